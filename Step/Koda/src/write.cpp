// Writers of both file forms and the attribute writers.
#include <cstring>
#include <string>

#include "context.h"
#include "koda/writefault.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/version.h"

namespace {

constexpr const char* kCannotCreate = "Can't create file";
constexpr const char* kWriteFailed = "error writing file";

StepClockFn g_clock = nullptr;
std::string g_productVersion = plat::kVersionText;

void Now(std::tm* t) {
  if (g_clock) {
    g_clock(t);
    return;
  }
  std::time_t now = std::time(nullptr);
  localtime_r(&now, t);
}

// ---- Small appenders (the whole write runs in the classic locale) ----------------------
void Put(STEPcontext* c, const char* s) { c->out.append(s); }
void Put(STEPcontext* c, char ch) { c->out.push_back(ch); }

void PutInt(STEPcontext* c, long long v) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%lld", v);
  c->out.append(buf, static_cast<size_t>(n));
}

// Every digit that tells the double: a plan at grid coordinates keeps its millimetres.
void PutReal(STEPcontext* c, double v) {
  char buf[32];
  c->out.append(buf, plat::FormatExactReal(buf, v));
}

void Separator(STEPcontext* c) {
  if (c->state != kGroupStart) Put(c, ',');
  c->state = 0;
}

void OpenTag(STEPcontext* c, const char* name) {
  Put(c, '<');
  Put(c, name);
  Put(c, '>');
}

void CloseTag(STEPcontext* c, const char* name) {
  Put(c, "</");
  Put(c, name);
  Put(c, '>');
}

// A text the file form cannot hold as it is: told naming the instance, and the write fails so
// that no file with the text changed takes the previous one's place.
void TextLost(STEPcontext* c, const std::string& why) {
  const char* id = c->writing ? c->writing->Id() : "";
  if (*id)
    ReportStepErrorF(c, "Text of '%s' %s", id, why.c_str());
  else
    ReportStepErrorF(c, "Text %s", why.c_str());
  c->textLost = true;
}

// The characters of a model text: its UTF-8 when it is a path text of a name with no
// Windows-1252 form (such as "Łódź"), else its Windows-1252 bytes.
std::string TextCharacters(const char* s) {
  const std::string_view v(s);
  if (plat::Utf8FromPathText(v) == v && plat::PathTextFromUtf8(v) == v) return std::string(v);
  return plat::Cp1252ToUtf8(v);
}

// The next character of valid UTF-8.
unsigned NextChar(const unsigned char*& p, const unsigned char* end) {
  const unsigned char b = *p++;
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  unsigned cp = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : (b & 0x1Fu);
  for (int i = 0; i < extra && p < end; ++i, ++p) cp = (cp << 6) | (*p & 0x3Fu);
  return cp;
}

// The document is declared ISO-8859-1 and kept to ASCII: every other character is written as a
// character reference, so any XML reader gets the characters the program shows.
void PutEscaped(STEPcontext* c, const char* s, bool doubleApostrophes) {
  int control = -1;
  const std::string chars = TextCharacters(s);
  const auto* p = reinterpret_cast<const unsigned char*>(chars.data());
  const auto* end = p + chars.size();
  while (p < end) {
    const unsigned cp = NextChar(p, end);
    if (cp >= 0x80) {
      Put(c, "&#");
      PutInt(c, cp);
      Put(c, ';');
      continue;
    }
    const char ch = static_cast<char>(cp);
    switch (ch) {
      case '&': Put(c, "&amp;"); break;
      case '<': Put(c, "&lt;"); break;
      case '>': Put(c, "&gt;"); break;
      case '\r': Put(c, "&#13;"); break;  // a parser would turn a bare one into a line feed
      case '\'':
        Put(c, '\'');
        if (doubleApostrophes) Put(c, '\'');
        break;
      default:
        if (cp < 0x20 && ch != '\t' && ch != '\n') {
          // No XML document can hold these characters, not even as references.
          Put(c, '?');
          if (control < 0) control = static_cast<int>(cp);
        } else {
          Put(c, ch);
        }
    }
  }
  if (control >= 0) TextLost(c, plat::Format("holds the control character 0x%02X, which the XML form cannot hold", control));
}

// A comment's text in the declared encoding: characters beyond it become '?'.
std::string CommentText(const std::string& s) {
  std::string out;
  const std::string chars = TextCharacters(s.c_str());
  const auto* p = reinterpret_cast<const unsigned char*>(chars.data());
  const auto* end = p + chars.size();
  while (p < end) {
    const unsigned cp = NextChar(p, end);
    out.push_back(cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ? static_cast<char>(cp) : '?');
  }
  return out;
}

// A quoted text of the text form. Line ends, which a text line cannot hold, are written as the
// escapes the reader turns back into them; a backslash that would start such an escape is
// escaped itself. A text longer than the reader keeps is reported and fails the write.
void PutQuoted(STEPcontext* c, const char* s) {
  size_t len = 0;
  Put(c, '\'');
  for (const char* p = s; *p; ++p, ++len) {
    if (*p == '\n' || *p == '\r' || (*p == '\\' && StepTextEscape(p) >= 0)) {
      const char* hex = *p == '\n' ? "0A" : *p == '\r' ? "0D" : "5C";
      Put(c, "\\X\\");
      Put(c, hex);
      continue;
    }
    Put(c, *p);
    if (*p == '\'') Put(c, '\'');
  }
  Put(c, '\'');
  if (len >= static_cast<size_t>(kMaxToken)) TextLost(c, "too long for this file form");
}

void PutRef(STEPcontext* c, STEPheader* inst) {
  if (!inst) {
    Put(c, '$');
    return;
  }
  Put(c, '#');
  PutInt(c, NumberOf(c, inst));
}

const char* LogicalName(int v) { return v == 0 ? ".F." : v == 1 ? ".T." : ".U."; }

bool XmlNamed(const STEPcontext* c, const char* name) { return c->xml && name; }

// The file name part of a path: after the last '/', ':' or '\'.
std::string FileNamePart(const char* path) {
  const char* p = path ? path : "";
  const char* start = p;
  for (const char* q = p; *q; ++q)
    if (*q == '/' || *q == '\\' || *q == ':') start = q + 1;
  return start;
}

bool Flush(STEPcontext* c) {
  if (!c->out.empty() && std::fwrite(c->out.data(), 1, c->out.size(), c->file) != c->out.size()) return false;
  c->out.clear();
  return !std::ferror(c->file);
}

std::string NoDoubleDash(std::string s) {
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '-' && s[i + 1] == '-') s[i] = '_';
  return s;
}

std::string FilteredVersion() {
  std::string v;
  for (char ch : g_productVersion) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' ||
              ch == '-' || ch == '.' || ch == '_';
    if (ok && v.size() < 31) v.push_back(ch);
  }
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

enum class Form { Text, Xml };

int WriteModel(Form form, const char* path, const char* text, STEPheader* first, APPobject0* schema,
               bool exact = false) {
  plat::ClassicLocale english;
  STEPcontext* c = CreateContext(path, MessageOf(schema), schema, form == Form::Xml);
  if (!c) return -1;
  if (exact) c->path = path ? path : "";
  SetEntity(c, "Write");
  // A new file beside the target, renamed over it when whole: a failed or interrupted save
  // leaves the previous model as it was.
  plat::ReplacingFile target;
  if (!target.Open(plat::PathFromText(c->path))) {
    ReportStepError(c, kCannotCreate);
    FreeContext(c);
    return -1;
  }
  c->file = target.File();
  c->out.reserve(4096);

  std::tm t{};
  Now(&t);
  char date[64];
  std::snprintf(date, sizeof date, "%u.%02u.%u %02u.%02u", static_cast<unsigned>(t.tm_mday),
                static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_year + 1900),
                static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min));
  const char* schemaName = schema && schema->schema ? schema->schema : "";
  std::string fileName = FileNamePart(path);
  std::string& o = c->out;
  if (form == Form::Text) {
    std::string quoted;
    for (char ch : fileName) {
      quoted.push_back(ch);
      if (ch == '\'') quoted.push_back('\'');
    }
    o += "ISO-10303-21;\n\nHEADER;\n";
    o += plat::Format("FILE_DESCRIPTION(('%s model', 'Koda version %s','%s','%s','%s'));\n", schemaName, STEPversion(),
                      "KVA", text ? text : "", kEscapesMark);
    o += plat::Format("FILE_NAME('%s','%s');\n", quoted.c_str(), date);
    o += plat::Format("FILE_SCHEMA(('%s'));\nENDSEC;\n\nDATA;\n", schemaName);
    c->line = 10;
  } else {
    char root[96];
    FormatRootAttributes(root, sizeof root, 1, FilteredVersion().c_str());
    o += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n";
    o += plat::Format("<!-- FILE_DESCRIPTION(('%s model', 'Koda version %s','%s','%s')); -->\n", schemaName,
                      STEPversion(), "KVA", NoDoubleDash(CommentText(text ? text : "")).c_str());
    o += plat::Format("<!-- FILE_NAME('%s','%s'); -->\n", NoDoubleDash(CommentText(fileName)).c_str(), date);
    o += plat::Format("<%s%s>\n", schemaName, root);
    c->line = 5;
  }
  bool failed = !Flush(c);
  bool reported = false;

  for (STEPheader* h = first; h; h = h->NextHead()) h->Number(0);
  int written = 0;
  for (STEPheader* h = first; h && !failed; h = h->NextHead()) {
    const APPentity* row = FindEntity(schema, h->Type());
    if (!row) {
      ReportStepError(c, "Unknown STEP object");
      continue;
    }
    if (!row->write) continue;
    SetEntity(c, row->name);
    c->writing = h;
    int n = NumberOf(c, h);
    if (form == Form::Text) {
      o += '#';
      PutInt(c, n);
      o += " = ";
      o += row->name;
      o += '(';
    } else {
      o += "\t<";
      o += row->name;
      o += " rid=\"#";
      PutInt(c, n);
      o += "\">";
    }
    c->state = kGroupStart;
    row->write(c, h);
    if (form == Form::Text) {
      o += ");\n";
    } else {
      o += "</";
      o += row->name;
      o += ">\n";
    }
    if (!Flush(c)) {
      ReportStepError(c, kWriteFailed);
      failed = reported = true;
      break;
    }
    ++written;
    ++c->line;
  }
  o.clear();
  if (form == Form::Text)
    o += "ENDSEC;\n\nEND-ISO-10303-21;\n";
  else
    o += plat::Format("</%s>\n", schemaName);
  // A file its own reader would refuse is not put in the previous one's place.
  bool ok = !failed && !c->textLost && Flush(c);
  if (c->textLost) reported = true;
  c->file = nullptr;
  if (ok) ok = target.Commit();
  target.Abandon();
  if (!ok && !reported) {
    SetEntity(c, "Write");
    ReportStepError(c, kWriteFailed);
  }
  failed = !ok;
  FreeContext(c);
  return failed ? -1 : written;
}

}  // namespace

int STEPwrite(const char* path, const char* text, STEPheader* first, APPobject0* schema) {
  return WriteModel(Form::Text, path, text, first, schema);
}

int STEPwriteXml(const char* path, const char* text, STEPheader* first, APPobject0* schema) {
  return WriteModel(Form::Xml, path, text, first, schema);
}

int STEPwriteExact(const char* path, bool xml, const char* text, STEPheader* first, APPobject0* schema) {
  return WriteModel(xml ? Form::Xml : Form::Text, path, text, first, schema, true);
}

int FormatRootAttributes(char* out, int size, int format, const char* version) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (format <= 0) return 0;
  int n = (version && *version) ? std::snprintf(out, static_cast<size_t>(size), " format=\"%d\" version=\"%s\"", format, version)
                                : std::snprintf(out, static_cast<size_t>(size), " format=\"%d\"", format);
  if (n < 0) return 0;
  return n < size ? n : size - 1;
}

void SetStepProductVersion(const char* version) { g_productVersion = version ? version : ""; }
void SetStepClock(StepClockFn clock) { g_clock = clock; }

bool STEPfileFault(const char* message) {
  const std::string_view m = message ? message : "";
  return m.ends_with(kCannotCreate) || m.ends_with(kWriteFailed);
}

// ---- Attribute writers ----------------------------------------------------------------
void wSTEPint(STEPcontext* c, const char* name, int v) {
  if (XmlNamed(c, name)) {
    OpenTag(c, name);
    PutInt(c, v);
    CloseTag(c, name);
    return;
  }
  Separator(c);
  PutInt(c, v);
}

void wSTEPreal(STEPcontext* c, const char* name, double v) {
  if (XmlNamed(c, name)) {
    OpenTag(c, name);
    PutReal(c, v);
    CloseTag(c, name);
    return;
  }
  Separator(c);
  PutReal(c, v);
}

void wSTEPtext(STEPcontext* c, const char* name, const char* s) {
  if (XmlNamed(c, name)) {
    OpenTag(c, name);
    PutEscaped(c, s ? s : "", false);
    CloseTag(c, name);
    return;
  }
  Separator(c);
  if (s)
    PutQuoted(c, s);
  else
    Put(c, '$');
}

namespace {
void PutSymbol(STEPcontext* c, const char* name, const char* sym) {
  if (XmlNamed(c, name)) {
    OpenTag(c, name);
    Put(c, sym);
    CloseTag(c, name);
    return;
  }
  Separator(c);
  Put(c, sym);
}
}  // namespace

void wSTEPbool(STEPcontext* c, const char* name, bool b) { PutSymbol(c, name, b ? ".T." : ".F."); }

void wSTEPenum(STEPcontext* c, const char* name, int index, const char* const names[], int n) {
  bool valid = names && index >= 0 && (n < 0 || index < n) && names[index];
  if (!valid) {  // an index outside the table has no name: written as null
    if (!c->xml) {
      Separator(c);
      Put(c, '$');
    }
    return;
  }
  PutSymbol(c, name, names[index]);
}

void wSTEPlog(STEPcontext* c, const char* name, int v) { PutSymbol(c, name, LogicalName(v)); }

void wSTEPnull(STEPcontext* c, const char*) {
  if (c->xml) return;
  Separator(c);
  Put(c, '$');
}

void wSTEPsel(STEPcontext* c, const char* name, const STEPselect* sel) {
  SelType k = sel ? sel->Type() : SEL_NONE;
  switch (k) {
    case SEL_INT: wSTEPint(c, name, sel->GetInt()); return;
    case SEL_REAL: wSTEPreal(c, name, sel->GetReal()); return;
    case SEL_TEXT: wSTEPtext(c, name, sel->GetCharPtr()); return;
    default: xwSTEPref(c, name, k == SEL_OBJ ? sel->GetSTEPobj() : nullptr); return;
  }
}

void xwSTEPref(STEPcontext* c, const char* name, STEPheader* inst) {
  if (XmlNamed(c, name)) {
    OpenTag(c, name);
    PutRef(c, inst);
    CloseTag(c, name);
    return;
  }
  Separator(c);
  PutRef(c, inst);
}

namespace {
template <class Item>
void PutList(STEPcontext* c, const char* name, const STEPaggr* list, char xmlSeparator, Item item) {
  if (XmlNamed(c, name)) {
    OpenTag(c, name);
    bool firstItem = true;
    for (STEPlist* l = list ? list->first : nullptr; l; l = l->next) {
      if (!firstItem) Put(c, xmlSeparator);
      firstItem = false;
      item(l);
    }
    CloseTag(c, name);
    return;
  }
  Separator(c);
  Put(c, '(');
  c->state = kGroupStart;
  for (STEPlist* l = list ? list->first : nullptr; l; l = l->next) {
    Separator(c);
    item(l);
  }
  Put(c, ')');
  c->state = 0;
}
}  // namespace

void xwSTEPaggr(STEPcontext* c, const char* name, const STEPaggr* list) {
  PutList(c, name, list, ' ', [c](STEPlist* l) { PutRef(c, l->value.inst); });
}

void xwSTEPaggrPrim(STEPcontext* c, const char* name, const STEPaggr* list) {
  PutList(c, name, list, ';', [c](STEPlist* l) { PutReal(c, l->value.real); });
}

void xwSTEPtextAggr(STEPcontext* c, const char* name, const STEPaggr* list) {
  PutList(c, name, list, ';', [c](STEPlist* l) {
    const char* s = l->value.text ? l->value.text : "";
    if (c->xml) {
      // Apostrophes are doubled so that the segments read back whole.
      Put(c, '\'');
      PutEscaped(c, s, true);
      Put(c, '\'');
    } else {
      PutQuoted(c, s);
    }
  });
}

void xwSTEPaggrEnum(STEPcontext* c, const STEPaggr* list, const char* const names[], int n) {
  if (c->xml) return;  // the text form only
  xwSTEPaggrEnum(c, nullptr, list, names, n);
}

void xwSTEPaggrEnum(STEPcontext* c, const char* name, const STEPaggr* list, const char* const names[], int n) {
  if (c->xml && !name) return;
  PutList(c, name, list, ' ', [c, names, n](STEPlist* l) {
    int i = l->value.index;
    bool valid = names && i >= 0 && (n < 0 || i < n) && names[i];
    Put(c, valid ? names[i] : "$");
  });
}
