// Read and write context, instance table, pending references and error reporting.
#include "context.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>

#include <sys/stat.h>

#include "platform/text.h"

STEPcontext::~STEPcontext() {
  if (schemas) {
    schemas->Clear();
    delete schemas;
  }
}

// Only a dot after the last slash or backslash counts: "dir.v2/part" becomes "dir.v2/part.stp",
// while "part.step" stays. A null path becomes ".stp".
std::string WithDefaultExtension(const char* path) {
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("\\/");
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (p.find('.', start) == std::string::npos) p += ".stp";
  return p;
}

// If "model" exists as given, it is read as "model"; otherwise "model.stp" is tried.
std::string ReadPathOf(const char* path) {
  // A file written under a plain name is read under it: the default extension only serves a
  // name that names no file.
  std::string exact = path ? path : "";
  struct stat st {};
  if (!exact.empty() && ::stat(plat::PathFromText(exact).c_str(), &st) == 0) return exact;
  return WithDefaultExtension(path);
}

namespace {
// Both are process-wide. The scope objects save the previous value and restore it, so nested
// scopes unwind correctly.
StepMessageFn g_modelMessage = nullptr;  // own callback of the model in a read or write
STEPcontext* g_reading = nullptr;        // the read in progress
}  // namespace

ReadingScope::ReadingScope(STEPcontext* c) : saved_(g_reading) { g_reading = c; }
ReadingScope::~ReadingScope() { g_reading = saved_; }

// Works only inside a ReadingScope. readingId names the instance in later messages. When kept is
// shorter than the text, the cut is reported and recorded with number, line and entity for
// CheckCutIds.
void NoteReadId(STEPheader* inst, const char* text, size_t kept) {
  STEPcontext* c = g_reading;
  if (!c || !inst) return;
  std::memcpy(c->readingId, inst->Id(), sizeof c->readingId);
  if (kept >= std::strlen(text)) return;
  ReportStepErrorF(c, "Name of %zu bytes too long for the model (at most 63), kept as '%.*s'", std::strlen(text),
                   static_cast<int>(kept), text);
  CutId& cut = c->cutIds.emplace_back();
  cut.inst = inst;
  cut.number = c->current;
  cut.line = c->line;
  std::memcpy(cut.entity, c->entity, sizeof cut.entity);
}

// After a read, looks for cut names that now equal the name of another instance of the same type,
// keyed by "type:id". The model's instances are walked through NextHead. Each pair is reported
// once, at the line and entity where the cut happened, and line and entity are restored at the
// end. An instance absent from ids shows as #0.
void CheckCutIds(STEPcontext* c) {
  if (c->cutIds.empty()) return;
  // Every instance read, by entity and name, with its number in the file.
  std::unordered_map<const STEPheader*, int> numbers;
  for (const auto& [n, inst] : c->ids)
    if (inst) numbers.emplace(inst, n);
  std::unordered_map<std::string, std::vector<const STEPheader*>> named;
  for (const CutId& cut : c->cutIds)
    named.try_emplace(std::to_string(cut.inst->Type()) + ':' + cut.inst->Id());
  STEPmodel* m = c->cutIds.front().inst->Model();
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead())
    if (auto it = named.find(std::to_string(h->Type()) + ':' + h->Id()); it != named.end()) it->second.push_back(h);
  const int line = c->line;
  char entity[sizeof c->entity];
  std::memcpy(entity, c->entity, sizeof entity);
  std::set<std::pair<const STEPheader*, const STEPheader*>> told;
  for (const CutId& cut : c->cutIds) {
    const auto& group = named[std::to_string(cut.inst->Type()) + ':' + cut.inst->Id()];
    if (group.size() < 2) continue;
    const STEPheader* other = group[0] == cut.inst ? group[1] : group[0];
    if (!told.emplace(std::min<const STEPheader*>(other, cut.inst), std::max<const STEPheader*>(other, cut.inst)).second)
      continue;
    c->line = cut.line;
    std::memcpy(c->entity, cut.entity, sizeof c->entity);
    const auto n = numbers.find(other);
    const int a = n == numbers.end() ? 0 : n->second;
    ReportStepErrorF(c, "#%d and #%d share the name '%s' once it is cut", std::min(a, cut.number), std::max(a, cut.number),
                     cut.inst->Id());
  }
  c->line = line;
  std::memcpy(c->entity, entity, sizeof entity);
}

ModelMessageScope::ModelMessageScope(StepMessageFn own) : saved_(g_modelMessage) { g_modelMessage = own; }
ModelMessageScope::~ModelMessageScope() { g_modelMessage = saved_; }

// First the model's own scope callback, then the first schema in the chain with a message, then
// ShowStepError.
StepMessageFn MessageOf(const APPobject0* schema) {
  if (g_modelMessage) return g_modelMessage;
  for (const APPobject0* d = schema; d; d = d->next)
    if (d->message) return d->message;
  return ShowStepError;
}

// nothrow allocation turns failure into a null return. The table reserves 1024 entries up front.
STEPcontext* CreateContext(const char* path, StepMessageFn message, APPobject0* schema, bool xml) {
  STEPcontext* c = new (std::nothrow) STEPcontext;
  if (!c) return nullptr;
  c->path = WithDefaultExtension(path);
  c->message = message;
  c->schema = schema;
  c->xml = xml;
  c->ids.reserve(1024);
  return c;
}

// The stable sort keeps same-line reports in their order. Deferred reports are delivered here,
// before the context is deleted.
void FreeContext(STEPcontext* c) {
  if (!c) return;
  // Faults found at the end (references) take their place among the others by line.
  std::stable_sort(c->reports.begin(), c->reports.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (c->message)
    for (const auto& r : c->reports) c->message(r.second.c_str());
  delete c;
}

void SetEntity(STEPcontext* c, const char* name) { Copy(c->entity, name, 63); }

// current feeds the self-reference test in CheckRef. A reused number is reported, but its existing
// entry is still returned for the caller to write into.
STEPheader** NewEntry(STEPcontext* c, int number) {
  c->current = number;
  c->readingId[0] = 0;
  auto [it, added] = c->ids.try_emplace(number, nullptr);
  if (!added) ReportStepErrorF(c, "Entity #%d already used", number);
  return &it->second;
}

STEPheader** FindEntry(STEPcontext* c, int number) {
  auto it = c->ids.find(number);
  return it == c->ids.end() ? nullptr : &it->second;
}

// slot must stay valid until ResolveRefs runs. Line and entity are captured so a fault points at
// the reference's writer.
void QueueRef(STEPcontext* c, int number, int expected, STEPheader** slot, STEPaggr* list, bool keepNull) {
  PendingRef& r = c->pending.emplace_back();
  r.number = number;
  r.expected = expected;
  r.slot = slot;
  r.list = list;
  r.keepNull = keepNull;
  r.line = c->line;
  std::memcpy(r.entity, c->entity, sizeof r.entity);
}

// On failure the number is reported and *out is left untouched.
bool InstanceNumber(STEPcontext* c, long long n, int* out) {
  if (n < INT_MIN || n > INT_MAX) {
    ReportStepErrorF(c, "Instance number out of range #%lld", n);
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}



bool CheckRef(STEPcontext* c, int n, int expected, STEPheader** entry) {
  if (!entry) {
    ReportStepErrorF(c, "Unknown reference #%d", n);
    return false;
  }
  if (!*entry) {
    // The instance being read is in the table only once it is whole.
    if (n == c->current)
      ReportStepErrorF(c, "Reference of #%d to itself", n);
    else
      ReportStepErrorF(c, "Reference to unknown object #%d", n);
    return false;
  }
  // The model casts what it finds in a slot: an instance of another kind never lands there.
  if (IsKindOf(c->schema, expected, (*entry)->Type())) return true;
  const APPentity* found = FindEntity(c->schema, (*entry)->Type());
  const APPentity* due = FindEntity(c->schema, expected);
  const char* id = (*entry)->Id();
  ReportStepErrorF(c, "Reference to wrong object type: #%d is %s%s%s%s, expected %s", n,
                   found && found->name ? found->name : "?", *id ? " '" : "", id, *id ? "'" : "",
                   due && due->name ? due->name : "?");
  return false;
}

// current is set to 0, so a failed pending reference is reported as unknown, never as a
// self-reference. A failed list member's node is found by its slot address and deleted unless
// nulls are kept.
void ResolveRefs(STEPcontext* c) {
  // A fault is reported at the line and entity that wrote the reference.
  const int line = c->line;
  char entity[sizeof c->entity];
  std::memcpy(entity, c->entity, sizeof entity);
  c->current = 0;
  for (auto it = c->pending.begin(); it != c->pending.end(); ++it) {
    c->line = it->line;
    std::memcpy(c->entity, it->entity, sizeof c->entity);
    STEPheader** entry = FindEntry(c, it->number);
    const bool ok = CheckRef(c, it->number, it->expected, entry);
    *it->slot = ok ? *entry : nullptr;
    if (!ok && it->list && !it->keepNull) {
      for (STEPlist* l = it->list->first; l; l = l->next)
        if (&l->value.inst == it->slot) {
          it->list->DeleteNode(l);
          break;
        }
    }
  }
  c->pending.clear();
  c->line = line;
  std::memcpy(c->entity, entity, sizeof entity);
}

// Only three escapes are known: "\X\0A" gives '\n', "\X\0D" gives '\r' and "\X\5C" gives '\\'.
// Anything else gives -1.
int StepTextEscape(std::string_view rest) {
  if (rest.size() < 5 || rest.substr(0, 3) != "\\X\\") return -1;
  const std::string_view hex = rest.substr(3, 2);
  return hex == "0A" ? '\n' : hex == "0D" ? '\r' : hex == "5C" ? '\\' : -1;
}

// Errors are counted even with no callback. room is 255 minus 12 for the prefix minus the tail: a
// 40-character tail leaves 203, so a 300-character path becomes "..." plus its last 200
// characters.
void ReportStepError(STEPcontext* c, const char* message) {
  if (!c) return;
  ++c->errors;
  if (!c->message) return;
  // The composed text keeps to 255 characters; a long path gives way (its start is cut) so
  // that the message itself is kept.
  const char* msg = message ? message : "";
  char tail[256];
  std::snprintf(tail, sizeof tail, " (%d) [%s]%s", c->line, c->entity, msg);
  size_t room = 255 - std::strlen("STEP error: ") - std::strlen(tail);
  std::string path = c->path;
  if (path.size() > room) path = room > 3 ? "..." + path.substr(path.size() - (room - 3)) : "";
  char buf[256];
  std::snprintf(buf, sizeof buf, "STEP error: %s%s", path.c_str(), tail);
  if (c->deferReports)
    c->reports.emplace_back(c->line, buf);
  else
    c->message(buf);
}

// Passes the text on as given, with no prefix and no error count.
void TellStep(STEPcontext* c, const char* text) {
  if (!c || !c->message) return;
  if (c->deferReports)
    c->reports.emplace_back(c->line, text ? text : "");
  else
    c->message(text ? text : "");
}

// The formatted message is cut to kMaxToken + 64 bytes by vsnprintf.
void ReportStepErrorF(STEPcontext* c, const char* fmt, ...) {
  char msg[kMaxToken + 64];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  ReportStepError(c, msg);
}

bool STEPisXml(const STEPcontext* c) { return c && c->xml; }

// Numbers are handed out on first request in request order, starting from count + 1.
int NumberOf(STEPcontext* c, STEPheader* inst) {
  if (inst->Number() == 0) inst->Number(++c->count);
  return inst->Number();
}

// Names match ignoring case, and the first match wins. A null name yields null.
const XmlAttribute* FindAttribute(STEPcontext* c, const char* name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < c->attributeCount; ++i)
    if (plat::EqualNoCase(c->attributes[i].name, name)) return &c->attributes[i];
  return nullptr;
}
