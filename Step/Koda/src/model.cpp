// Instances, models, schema chains and their lookup hash.
#include <cstring>

#include "context.h"
#include "koda/stepio.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

// The model that instances built without one join; a model made by the default or int constructor
// makes itself current, Read and ReadXml swap it in and restore the previous one, and a destroyed
// current model resets it to null.
STEPmodel* g_current = nullptr;
// Result buffer of AutoId: 64 bytes cover a prefix of up to 63 bytes plus terminator, the extra 8
// hold the appended number; each call overwrites it.
char g_autoId[64 + 8];

// Each schema row gets two nodes, one in the bucket of its name hash and one in bucket type & 127;
// only nodes found by name carry the subtype links.
struct HashNode {
  HashNode* next;     // same bucket
  HashNode* sub;      // first subtype (name nodes)
  HashNode* sibling;  // next subtype of the same supertype
  const APPentity* row;
};

}  // namespace

// 128 buckets, the range of both NameHash and type & 127; users counts the models holding this
// hash, so models sharing one schema chain share one hash.
struct STEPhash {
  HashNode* buckets[128] = {};
  int users = 0;
};

namespace {

// Case-insensitive: uppercased bytes are weighted 1, 2, 4 ... 64 and then from 1 again, the sum
// kept to 8 bits and the result to 7. Example "AB": 65*1 + 66*2 = 197, and 197 & 127 = 69.
unsigned NameHash(const char* name) {
  unsigned sum = 0, w = 1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    sum = (sum + static_cast<unsigned char>(plat::AsciiUpper(static_cast<char>(*p))) * w) & 255u;
    w = (w * 2 < 127) ? w * 2 : 1;
  }
  return sum & 127u;
}

bool SameName(const char* a, const char* b) { return a && b && plat::EqualNoCase(a, b); }

// Leaves every bucket null, so the same STEPhash can be filled again.
void FreeNodes(STEPhash* h) {
  for (HashNode*& b : h->buckets) {
    while (b) {
      HashNode* n = b->next;
      delete b;
      b = n;
    }
  }
}

// The first node of the name's bucket whose row has that name; nodes are pushed at the bucket
// head, so a row added later wins over an earlier one of the same name.
HashNode* NameNode(const STEPhash* h, const char* name) {
  for (HashNode* n = h->buckets[NameHash(name)]; n; n = n->next)
    if (SameName(n->row->name, name)) return n;
  return nullptr;
}

// Two passes: the first pushes both nodes of every row in the chain, the second links each row
// under its supertype, which needs all names present. Each entity table ends at a row with a null
// name.
void FillHash(STEPhash* h, const APPobject0* chain) {
  for (const APPobject0* d = chain; d; d = d->next) {
    if (!d->entities) continue;
    for (const APPentity* r = d->entities; r->name; ++r) {
      unsigned nb = NameHash(r->name);
      h->buckets[nb] = new HashNode{h->buckets[nb], nullptr, nullptr, r};
      unsigned tb = static_cast<unsigned>(r->type) & 127u;
      h->buckets[tb] = new HashNode{h->buckets[tb], nullptr, nullptr, r};
    }
  }
  for (const APPobject0* d = chain; d; d = d->next) {
    if (!d->entities) continue;
    for (const APPentity* r = d->entities; r->name; ++r) {
      if (!r->supertype) continue;
      HashNode* self = NameNode(h, r->name);
      HashNode* super = NameNode(h, r->supertype);
      // A row is linked only through the node its own name finds, so a duplicated name links one
      // node once; subtypes are pushed at the front, in reverse table order.
      if (!self || !super || self->row != r) continue;
      self->sibling = super->sub;
      super->sub = self;
    }
  }
}

// Depth-first, a row before its subtypes: depth 1 yields the row alone, depth 2 adds its direct
// subtypes, and so on, stopping once n reaches max. Without a hash each level rescans the whole
// chain for rows naming this one as supertype.
void Collect(const APPobject0* schema, const APPentity* row, int* out, int max, int depth, int& n) {
  if (n >= max) return;
  out[n++] = row->type;
  if (depth <= 1) return;
  if (schema->hash) {
    HashNode* self = NameNode(schema->hash, row->name);
    for (HashNode* s = self ? self->sub : nullptr; s; s = s->sibling) Collect(schema, s->row, out, max, depth - 1, n);
  } else {
    for (const APPobject0* d = schema; d; d = d->next) {
      if (!d->entities) continue;
      for (const APPentity* r = d->entities; r->name; ++r)
        if (SameName(r->supertype, row->name)) Collect(schema, r, out, max, depth - 1, n);
    }
  }
}

bool InSet(const int* set, int n, int t) {
  for (int i = 0; i < n; ++i)
    if (set[i] == t) return true;
  return false;
}

}  // namespace

// ---- Lookups --------------------------------------------------------------------------
const APPentity* FindEntity(const APPobject0* schema, const char* name) {
  // With a built hash only the hash is asked; without one the chain is scanned in order and its
  // first matching row returned.
  if (!schema || !name) return nullptr;
  if (schema->hash) {
    HashNode* n = NameNode(schema->hash, name);
    return n ? n->row : nullptr;
  }
  for (const APPobject0* d = schema; d; d = d->next) {
    if (!d->entities) continue;
    for (const APPentity* r = d->entities; r->name; ++r)
      if (SameName(r->name, name)) return r;
  }
  return nullptr;
}

const APPentity* FindEntity(const APPobject0* schema, int type) {
  if (!schema) return nullptr;
  if (schema->hash) {
    // Type nodes share buckets with name nodes, so each row's type is compared.
    for (HashNode* n = schema->hash->buckets[static_cast<unsigned>(type) & 127u]; n; n = n->next)
      if (n->row->type == type) return n->row;
    return nullptr;
  }
  for (const APPobject0* d = schema; d; d = d->next) {
    if (!d->entities) continue;
    for (const APPentity* r = d->entities; r->name; ++r)
      if (r->type == type) return r;
  }
  return nullptr;
}

bool IsKindOf(const APPobject0* schema, int expected, int actual) {
  // A negative expected type accepts any instance.
  if (expected < 0 || expected == actual) return true;
  const APPentity* row = FindEntity(schema, actual);
  // Walks up the supertype names from the actual type's row; false once a row has no supertype or
  // a name is unknown.
  for (int steps = 0; row && steps < 256; ++steps) {  // bound: a cyclic table ends the walk
    if (row->type == expected) return true;
    if (!row->supertype) break;
    row = FindEntity(schema, row->supertype);
  }
  return false;
}

int ExtractTypes(APPobject0* schema, int type, int* out, int max, int depth) {
  const APPentity* row = FindEntity(schema, type);
  // Returns 0 for an unknown type, null out or non-positive max; otherwise the type itself comes
  // first.
  if (!row || !out || max <= 0) return 0;
  int n = 0;
  Collect(schema, row, out, max, depth, n);
  return n;
}

// ---- STEPheader -----------------------------------------------------------------------
STEPheader::STEPheader(STEPmodel* m) {
  // With neither a given nor a current model, model stays null and the instance is linked into no
  // list.
  model = m ? m : CurrentModel();
  if (model) model->AddInst(this);
}

// Copies type, number, id and owner only; the copy is not appended to the model's list here.
STEPheader::STEPheader(const STEPheader& o) : type(o.type), number(o.number), model(o.model) {
  std::memcpy(id, o.id, sizeof id);
}

// The list links are not assigned, so this instance keeps its own place.
STEPheader& STEPheader::operator=(const STEPheader& o) {
  if (this != &o) {
    type = o.type;
    number = o.number;
    std::memcpy(id, o.id, sizeof id);
    model = o.model;
  }
  return *this;
}

STEPheader::~STEPheader() {
  // RmInst returns at once for an instance not linked into that model.
  if (model) model->RmInst(this);
}

void STEPheader::Id(char* text) { Id(static_cast<const char*>(text)); }
void STEPheader::Id(const char* text) {
  // Never cut inside a character; a read is told what was kept.
  const std::string_view whole = text ? text : "";
  // At most sizeof id - 1 bytes are kept, and memmove allows text to overlap id; the read in
  // progress gets the whole text with the kept length.
  const size_t kept = plat::TextCutLength(whole, sizeof id - 1);
  std::memmove(id, whole.data(), kept);
  id[kept] = 0;
  NoteReadId(this, whole.data(), kept);
}
void STEPheader::Changed() {
  if (model) model->SetChanged(true);
}

const char* STEPheader::EntityName() const {
  const APPentity* r = model ? FindEntity(model->Schema(), type) : nullptr;
  // Empty when there is no model or the type is not in the schema.
  return r ? r->name : "";
}

bool STEPheader::IsKindOf(int t) const {
  if (t < 0 || t == type) return true;
  // Without a model only a negative t or the exact type matches.
  return model && ::IsKindOf(model->Schema(), t, type);
}

// ---- STEPmodel ------------------------------------------------------------------------
STEPmodel::STEPmodel(int l) : limit(l) { g_current = this; }
// limit is the message budget each read or write starts with (see ErrShow).
STEPmodel::STEPmodel() : STEPmodel(10) {}
// Shares the other model's chain and callback, is marked secondary and does not become current.
STEPmodel::STEPmodel(STEPmodel* other)
    : schema(other ? other->schema : nullptr), secondary(true), message(other ? other->message : nullptr) {}

STEPmodel::~STEPmodel() {
  Delete();
  // Only a model that is not secondary gives back its share of the hash.
  if (!secondary) RemoveHash();
  if (g_current == this) g_current = nullptr;
}

void STEPmodel::Name(const char* path) { name = path ? path : ""; }

void STEPmodel::AddInst(STEPheader* inst) {
  // Appends at the tail: tail points at the last instance's next field, or at first when empty.
  // Insert, not this, sets inst->model.
  inst->next = nullptr;
  inst->prev = last;
  inst->linkedIn = this;
  *tail = inst;
  tail = &inst->next;
  last = inst;
}

void STEPmodel::Insert(STEPheader* inst) {
  if (!inst) return;
  // The model an instance names and the list it sits in can differ, so both are left before it is
  // appended here.
  if (inst->model) inst->model->RmInst(inst);
  if (inst->linkedIn) inst->linkedIn->RmInst(inst);
  AddInst(inst);
  inst->model = this;
}

void STEPmodel::RmInst(STEPheader* inst) {
  if (!inst || inst->linkedIn != this) return;
  // link is the pointer referring to inst; removing the last instance moves tail back to it so the
  // next append lands there.
  STEPheader** link = inst->prev ? &inst->prev->next : &first;
  *link = inst->next;
  if (inst->next) {
    inst->next->prev = inst->prev;
  } else {
    tail = link;
    last = inst->prev;
  }
  inst->next = inst->prev = nullptr;
  inst->linkedIn = nullptr;
}

void STEPmodel::Delete() {
  while (first) {
    STEPheader* h = first;
    delete h;  // the base destructor unlinks it
    // When the head is unchanged after the delete it is unlinked here, so the loop always
    // advances.
    if (first == h) {  // a destructor that did not unlink: take it out here
      first = h->next;
      if (first) first->prev = nullptr;
    }
  }
  tail = &first;
  last = nullptr;
  // Restarts GetEntId numbering at 1.
  counter = 0;
}

STEPheader* STEPmodel::FindFirst(int t) const {
  for (STEPheader* h = first; h; h = h->next)
    if (h->type == t) return h;
  return nullptr;
}

namespace {
int TypeSet(APPobject0* schema, int type, int depth, int* set) {
  // Depth 1 or less gives the type alone, even one the schema lacks; deeper sets hold at most 31
  // types and are empty for an unknown type.
  if (depth <= 1) {
    set[0] = type;
    return 1;
  }
  return ExtractTypes(schema, type, set, 31, depth);
}
}  // namespace

// A new list in model order that the caller owns.
STEPlist* STEPmodel::GetSTEPlist(int type, int depth) const {
  int set[31];
  int n = TypeSet(schema, type, depth, set);
  STEPlist* head = nullptr;
  STEPlist** tl = &head;
  for (STEPheader* h = first; h; h = h->next) {
    if (!InSet(set, n, h->type)) continue;
    STEPlist* node = new STEPlist;
    node->value.inst = h;
    *tl = node;
    tl = &node->next;
  }
  return head;
}

STEPaggr* STEPmodel::GetSTEPaggr(int type, int depth) const {
  STEPaggr* a = new STEPaggr;
  int set[31];
  int n = TypeSet(schema, type, depth, set);
  for (STEPheader* h = first; h; h = h->next)
    if (InSet(set, n, h->type)) a->Append(h);
  return a;
}

STEPaggr* STEPmodel::GetSTEPaggr(STEPaggr* from, int type, int depth) const {
  STEPaggr* a = new STEPaggr;
  // A null from gives an empty aggregate; null members are skipped.
  if (!from) return a;
  int set[31];
  int n = TypeSet(schema, type, depth, set);
  for (STEPlist* l = from->first; l; l = l->next)
    if (l->value.inst && InSet(set, n, l->value.inst->Type())) a->Append(l->value.inst);
  return a;
}

// Scans the chain directly; "Unknown" when no row has the type, where STEPheader::EntityName gives
// an empty text.
const char* STEPmodel::EntityName(int type) const {
  for (const APPobject0* d = schema; d; d = d->next) {
    if (!d->entities) continue;
    for (const APPentity* r = d->entities; r->name; ++r)
      if (r->type == type) return r->name;
  }
  return "Unknown";
}

bool STEPmodel::IsSchema(const char* n) const { return schema && SameName(schema->schema, n); }

int STEPmodel::AddModel(STEPmodel* other) {
  // Returns 0 only without a schema. Only the other's first schema object joins, at the end, with
  // its next cleared; nothing joins when that object or a same-named schema is already in the
  // chain.
  if (!schema) return 0;
  if (!other || !other->schema) return 1;
  APPobject0* add = other->schema;
  APPobject0* d = schema;
  for (;; d = d->next) {
    if (d == add || SameName(d->schema, add->schema)) return 1;
    if (!d->next) break;
  }
  d->next = add;
  add->next = nullptr;
  if (schema->hash) {  // keep a built hash in step with the longer chain
    FreeNodes(schema->hash);
    FillHash(schema->hash, schema);
  }
  return 1;
}

void STEPmodel::PrepareHash() {
  if (!schema) return;
  if (!schema->hash) {
    schema->hash = new STEPhash;
    FillHash(schema->hash, schema);
  }
  // holdsHash makes each model one user however often it calls.
  if (!holdsHash) {
    ++schema->hash->users;
    holdsHash = true;
  }
}

void STEPmodel::RemoveHash() {
  // Models that share a chain share its hash: the last one that built or used it frees it.
  if (!schema || !schema->hash || !holdsHash) return;
  holdsHash = false;
  if (--schema->hash->users > 0) return;
  FreeNodes(schema->hash);
  delete schema->hash;
  schema->hash = nullptr;
}

// With limit 10 the first ten calls after a read or write began return 1, the rest 0.
int STEPmodel::ErrShow() { return budget-- > 0; }

int STEPmodel::GetEntId() {
  // 1 to 99999, then 0, then 1 again.
  counter = counter < 99999 ? counter + 1 : 0;
  return counter;
}

void STEPmodel::SetLib(STEPlib* l) {
  // Only the first schema gets the library; GetLib searches the whole chain by name.
  if (schema) schema->lib = l;
}

STEPlib* STEPmodel::GetLib(const char* n) const {
  for (const APPobject0* d = schema; d; d = d->next)
    if (SameName(d->schema, n)) return d->lib;
  return nullptr;
}

int STEPmodel::Read(bool checkSchema, const char* path) {
  ModelMessageScope own(message);
  if (path) name = path;
  budget = limit;
  locked = true;
  // This model is current during the read so created instances join it. If the text-form read
  // leaves it empty, the path is read as XML and that result returned; clearing changed keeps read
  // instances from counting as changes.
  STEPmodel* saved = g_current;
  g_current = this;
  int r = STEPread(name.c_str(), schema, checkSchema);
  if (IsEmpty()) r = STEPreadXml(name.c_str(), schema, nullptr);
  changed = locked = false;
  g_current = saved;
  return r;
}

int STEPmodel::ReadXml(const char* text) {
  ModelMessageScope own(message);
  budget = limit;
  locked = true;
  STEPmodel* saved = g_current;
  g_current = this;
  int r = STEPreadXml(name.c_str(), schema, text);
  changed = locked = false;
  g_current = saved;
  return r;
}

int STEPmodel::Write(const char* path, const char* text) {
  ModelMessageScope own(message);
  budget = limit;
  locked = true;
  // Path defaults to the model's name; writes leave the current model alone. WriteExact and
  // WriteXml follow the same steps.
  int r = STEPwrite(path ? path : name.c_str(), text ? text : "", first, schema);
  changed = locked = false;
  return r;
}

int STEPmodel::WriteExact(const char* path, bool xml, const char* text) {
  ModelMessageScope own(message);
  budget = limit;
  locked = true;
  int r = STEPwriteExact(path ? path : name.c_str(), xml, text ? text : "", first, schema);
  changed = locked = false;
  return r;
}

int STEPmodel::WriteXml(const char* path, const char* text) {
  ModelMessageScope own(message);
  budget = limit;
  locked = true;
  int r = STEPwriteXml(path ? path : name.c_str(), text ? text : "", first, schema);
  changed = locked = false;
  return r;
}

// ---- Plain functions ------------------------------------------------------------------
STEPmodel* CurrentModel() { return g_current; }
void CurrentModel(STEPmodel* m) { g_current = m; }

const char* AutoId(int, const char* prefix) {
  static int orphanCounter = 0;  // no current model: a counter of our own instead of a crash
  // The first argument is unused; without a current model a counter of its own numbers the ids.
  // Example: prefix "P" and counter 4 give "P5".
  int n = g_current ? g_current->GetEntId() : (orphanCounter = orphanCounter < 99999 ? orphanCounter + 1 : 0);
  Copy(g_autoId, prefix ? prefix : "", 63);
  size_t len = std::strlen(g_autoId);
  std::snprintf(g_autoId + len, sizeof g_autoId - len, "%d", n);
  return g_autoId;
}

// Copies at most n bytes and always terminates, so dst needs n + 1 bytes; null src or non-positive
// n gives an empty text.
char* Copy(char* dst, const char* src, int n) {
  if (!dst) return dst;
  int i = 0;
  if (src)
    for (; i < n && src[i]; ++i) dst[i] = src[i];
  dst[i < 0 ? 0 : i] = 0;
  return dst;
}

const char* STEPversion() { return "7, 7, 10, 29"; }

void ShowStepError(const char* text) {
  plat::MessageBox(0, text ? text : "", "STEP error", plat::MB_OK | plat::MB_ICONERROR);
}

char* STEPdupText(const char* text) {
  // A null text gives an empty copy; it comes from new[], so release it with STEPfreeText.
  size_t n = text ? std::strlen(text) : 0;
  char* p = new char[n + 1];
  if (n) std::memcpy(p, text, n);
  p[n] = 0;
  return p;
}

void STEPfreeText(char* text) { delete[] text; }
