// Attribute readers of both forms.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "context.h"
#include "platform/text.h"

namespace {

// ---- XML attribute texts --------------------------------------------------------------
const char* XmlText(STEPcontext* c, const char* name) {
  // Never returns null: a missing attribute and one without text both give "". The pointer refers
  // into the attribute's own string.
  const XmlAttribute* a = FindAttribute(c, name);
  return a && a->hasText ? a->text.c_str() : "";
}

// Case-insensitive match; the first matching index wins. A null table and null entries are
// skipped, and -1 means no match.
int NameIndex(const char* text, const char* const names[], int n) {
  for (int i = 0; names && i < n; ++i)
    if (names[i] && plat::EqualNoCase(names[i], text)) return i;
  return -1;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// Creates the list on first need, so a present attribute leaves an empty list rather than null. A
// null slot yields null.
STEPaggr* Head(STEPaggr** slot) {
  if (!slot) return nullptr;
  if (!*slot) *slot = new STEPaggr;
  return *slot;
}

STEPtextAggr* TextHead(STEPtextAggr** slot) {
  if (!slot) return nullptr;
  if (!*slot) *slot = new STEPtextAggr;
  return *slot;
}

// A reference "#n" to the instance table: the instance now, or a pending reference. The slot
// stays empty when the instance is missing or of another kind (the model casts what it finds).
void RefTo(STEPcontext* c, int n, int expected, STEPheader** slot) {
  // With no entry yet, the slot is queued and filled later by ResolveRefs. With an entry, CheckRef
  // decides: an instance still being read or one of another kind leaves null.
  STEPheader** entry = FindEntry(c, n);
  if (!entry) {
    QueueRef(c, n, expected, slot);
    return;
  }
  *slot = CheckRef(c, n, expected, entry) ? *entry : nullptr;
}

// List member "#n": appended when its instance is there and of the expected kind, queued when
// it comes later.
void AppendRef(STEPcontext* c, STEPaggr* list, int n, int expected, bool nullsAllowed) {
  // An entry without an instance yet, such as a reference to the instance being read, is only
  // reported: the member is dropped even when nulls are allowed. An unknown number gets a null
  // node whose address is queued along with the list, so ResolveRefs can fill the node or delete
  // it.
  STEPheader** entry = FindEntry(c, n);
  if (entry && !*entry) {
    CheckRef(c, n, expected, entry);
    return;
  }
  if (entry && !CheckRef(c, n, expected, entry)) {
    if (nullsAllowed) list->AppendNode()->value.inst = nullptr;  // the member's place is kept
    return;
  }
  STEPlist* node = list->AppendNode();
  node->value.inst = nullptr;
  if (!entry) {
    QueueRef(c, n, expected, &node->value.inst, list, nullsAllowed);
    return;
  }
  node->value.inst = *entry;
}

// A whole number the model's integers cannot hold is refused, not changed: the attribute keeps
// its default.
int IntOf(STEPcontext* c, long long v, const char* text) {
  // For example, "3000000000" exceeds INT_MAX (2147483647), so it is reported and 0 is returned.
  if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
  ReportStepErrorF(c, "Integer %s out of range, 0 kept", text);
  return 0;
}

// An XML attribute text as an integer (0 when empty or not a number).
int XmlInt(STEPcontext* c, const char* text) {
  // errno is cleared so a stale ERANGE is not read. Overflow in either direction becomes
  // LLONG_MAX, which IntOf then reports. Text that is not a number gives 0 from strtoll.
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE) v = LLONG_MAX;
  return IntOf(c, v, text);
}

// An integer token where a real is expected, read from its text: "-0" keeps its sign and a
// whole number beyond the integer range keeps its value.
double WholeReal(const STEPcontext* c) { return plat::ParseDouble(c->text); }

// Infinities and NaN ("1e999", "inf", "nan") make no quantity of a model: told, and the
// attribute keeps its default.
double Finite(STEPcontext* c, double v, double def) {
  if (std::isfinite(v)) return v;
  ReportStepError(c, "Real value out of range");
  return def;
}

// Reads list items up to ")" after a failed item, leaving a ";" for the instance's end.
void SkipRestOfList(STEPcontext* c, int t) {
  // The failed token itself decides the skip: ";" and end of file are pushed back so the instance
  // reader meets them. ")" means the list is already closed. Any other token leaves the rest to
  // SkipValue, called with T_OPEN.
  if (t == T_SEMI || t == T_EOF) {
    c->pushback = t;
    return;
  }
  if (t == T_CLOSE) return;
  SkipValue(c, T_OPEN);
}

}  // namespace

// ---- Single values --------------------------------------------------------------------
int rSTEPint(STEPcontext* c, const char* name) {
  // XML reads the named attribute; the text form reads the next token and ignores name. A ";"
  // means the attribute is absent and gives 0 with no report. Any other token is reported and
  // pushed back for the next reader.
  if (c->xml) return XmlInt(c, XmlText(c, name));
  int t = NextAttributeToken(c);
  if (t == T_INT) return IntOf(c, c->token.i, c->text);
  if (t == T_SEMI) return 0;
  ReportStepError(c, "Missing integer");
  c->pushback = t;
  return 0;
}

// An integer token is read again from its text through WholeReal, not from token.i.
double rSTEPreal(STEPcontext* c, const char* name) {
  if (c->xml) return Finite(c, plat::ParseDouble(XmlText(c, name)), 0.0);
  int t = NextAttributeToken(c);
  if (t == T_INT) return WholeReal(c);
  if (t == T_REAL) return Finite(c, c->token.r, 0.0);
  if (t == T_SEMI) return 0.0;
  ReportStepError(c, "Missing real");
  c->pushback = t;
  return 0.0;
}

// In XML an absent attribute gives def, but an attribute present without text gives 0.0. In the
// text form "$" and ";" give def.
double rSTEPrealDef(STEPcontext* c, const char* name, double def) {
  if (c->xml) {
    const XmlAttribute* a = FindAttribute(c, name);
    if (!a) return def;
    return a->hasText ? Finite(c, plat::ParseDouble(a->text.c_str()), def) : 0.0;
  }
  int t = NextAttributeToken(c);
  if (t == T_INT) return WholeReal(c);
  if (t == T_REAL) return Finite(c, c->token.r, def);
  if (t == T_NULL || t == T_SEMI) return def;
  ReportStepError(c, "Missing real");
  c->pushback = t;
  return def;
}

// A token of the wrong kind is skipped with SkipValue, where the number readers push it back
// instead.
const char* rSTEPtext(STEPcontext* c, const char* name) {
  if (c->xml) return XmlText(c, name);
  int t = NextAttributeToken(c);
  if (t == T_TEXT) return c->token.s;
  if (t == T_NULL || t == T_SEMI) return "";
  ReportStepError(c, "Missing text");
  SkipValue(c, t);
  return "";
}

// Both forms end in the same comparison of ".T." or ".F.", ignoring case. An empty XML text is
// reported as an unknown bool.
bool rSTEPbool(STEPcontext* c, const char* name) {
  const char* text;
  if (c->xml) {
    text = XmlText(c, name);
  } else {
    int t = NextAttributeToken(c);
    if (t == T_NULL || t == T_SEMI) return false;
    if (t != T_ENUM) {
      ReportStepError(c, "Missing bool");
      SkipValue(c, t);
      return false;
    }
    text = c->token.s;
  }
  if (plat::EqualNoCase(text, ".F.")) return false;
  if (plat::EqualNoCase(text, ".T.")) return true;
  ReportStepErrorF(c, "Unknown bool '%s'", text);
  return false;
}

// The result is an index into names. Null, unknown and missing values all give 0, the same as the
// first name.
int rSTEPenum(STEPcontext* c, const char* name, const char* const names[], int n) {
  const char* text;
  if (c->xml) {
    text = XmlText(c, name);
  } else {
    int t = NextAttributeToken(c);
    if (t == T_NULL || t == T_SEMI) return 0;
    if (t != T_ENUM) {
      ReportStepError(c, "Missing enumeration");
      SkipValue(c, t);
      return 0;
    }
    text = c->token.s;
  }
  int i = NameIndex(text, names, n);
  if (i >= 0) return i;
  ReportStepErrorF(c, "Unknown enumeration '%s'", text);
  return 0;
}

// Index minus one maps ".U.", ".F." and ".T." to -1, 0 and 1: ".T." is at index 2 and yields 1.
// Null, a missing value and an empty XML text give -1.
int rSTEPlog(STEPcontext* c, const char* name) {
  static const char* const kLogical[] = {".U.", ".F.", ".T."};
  const char* text;
  if (c->xml) {
    text = XmlText(c, name);
    if (!*text) return -1;
  } else {
    int t = NextAttributeToken(c);
    if (t == T_NULL || t == T_SEMI) return -1;
    if (t != T_ENUM) {
      ReportStepError(c, "Missing logical");
      SkipValue(c, t);
      return -1;
    }
    text = c->token.s;
  }
  int i = NameIndex(text, kLogical, 3);
  if (i >= 0) return i - 1;
  ReportStepErrorF(c, "Unknown logical '%s'", text);
  return -1;
}

namespace {
// "#n" into a select: the instance of the entry (no kind test), or a pending reference.
void SelectRef(STEPcontext* c, STEPselect* sel, long long number) {
  // A number out of range leaves a null object. For a number not yet read, the select is set to a
  // null object first, so GetSTEPObjAddr gives the slot that is queued.
  int n = 0;
  if (!InstanceNumber(c, number, &n)) {
    sel->SetSTEPobj(nullptr);
    return;
  }
  STEPheader** entry = FindEntry(c, n);
  sel->SetSTEPobj(entry ? *entry : nullptr);
  if (!entry) QueueRef(c, n, -1, sel->GetSTEPObjAddr());
}

// Integer or real syntax of the XML select text.
int NumberKind(const char* s) {
  // "-12" gives SEL_INT, "1.5e3" and "1." give SEL_REAL. "12abc" gives 0, and so does ".5", since
  // a digit must come first.
  const char* p = s;
  if (*p == '+' || *p == '-') ++p;
  if (!IsDigit(*p)) return 0;
  while (IsDigit(*p)) ++p;
  if (!*p) return SEL_INT;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p;
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    while (IsDigit(*p)) ++p;
  }
  return *p ? 0 : SEL_REAL;
}
}  // namespace

// XML text: "#n" is a reference, "$" a null object, and a number by its syntax; other text is kept
// as a duplicated string. Empty text, a word, or a dotted word leaves the select unchanged. In the
// text form ";" also leaves it unchanged.
void rSTEPsel(STEPcontext* c, const char* name, STEPselect* sel) {
  if (!sel) return;
  if (c->xml) {
    const char* s = XmlText(c, name);
    while (IsSpace(*s)) ++s;
    if (*s == '#') {
      SelectRef(c, sel, std::strtoll(s + 1, nullptr, 10));
      return;
    }
    if (*s == '$') {
      sel->SetSTEPobj(nullptr);
      return;
    }
    if (!*s || IsLetter(*s) || (*s == '.' && IsLetter(s[1]))) return;
    switch (NumberKind(s)) {
      case SEL_INT: sel->SetInt(XmlInt(c, s)); return;
      case SEL_REAL: sel->SetReal(Finite(c, plat::ParseDouble(s), 0.0)); return;
      default: sel->SetCharPtr(STEPdupText(s)); return;
    }
  }
  int t = NextAttributeToken(c);
  switch (t) {
    case T_INST: SelectRef(c, sel, c->token.i); return;
    case T_INT: sel->SetInt(IntOf(c, c->token.i, c->text)); return;
    case T_REAL: sel->SetReal(Finite(c, c->token.r, 0.0)); return;
    case T_TEXT: sel->SetCharPtr(STEPdupText(c->token.s)); return;
    case T_NULL: sel->SetSTEPobj(nullptr); return;
    case T_SEMI: return;
    default:
      SkipValue(c, t);
      ReportStepError(c, "Missing reference");
  }
}

// The last parameter is unused. XML text other than "#n" with n above 0 gives a null slot. In the
// text form ";" leaves the slot unchanged, and a wrong token is skipped and reported without
// touching it.
void xrSTEPref(STEPcontext* c, const char* name, STEPheader** slot, int expected, int) {
  if (!slot) return;
  if (c->xml) {
    const char* s = XmlText(c, name);
    long long n = *s == '#' ? std::strtoll(s + 1, nullptr, 10) : 0;
    int number = 0;
    if (n <= 0 || !InstanceNumber(c, n, &number)) {
      *slot = nullptr;
      return;
    }
    RefTo(c, number, expected, slot);
    return;
  }
  int t = NextAttributeToken(c);
  if (t == T_INST) {
    int number = 0;
    if (InstanceNumber(c, c->token.i, &number))
      RefTo(c, number, expected, slot);
    else
      *slot = nullptr;
  } else if (t == T_NULL) {
    *slot = nullptr;
  } else if (t != T_SEMI) {
    SkipValue(c, t);
    ReportStepError(c, "Missing reference");
  }
}

// ---- Lists ----------------------------------------------------------------------------
namespace {

// The members of a set list met so far, and how often each was given.
class SetMembers {
 public:
  explicit SetMembers(bool set) : set_(set) {}
  // Whether member n is new (always so for a plain list).
  bool Take(int n) {
    // Returns true only the first time a number is seen. For #5, #7, #5 the calls give true, true,
    // false, with the count of 5 at 2. order_ keeps the first-seen order so Report lists repeats
    // in the order met.
    if (!set_) return true;
    auto [it, added] = counts_.try_emplace(n, 0);
    if (it->second++ == 0) order_.push_back(n);
    return added;
  }
  // The name being read, when set, prefixes each message in quotes.
  void Report(STEPcontext* c, const char* name) const {
    for (int n : order_) {
      const int times = counts_.at(n);
      if (times > 1)
        ReportStepErrorF(c, "%s%s%s#%d given %d times in %s, taken once", *c->readingId ? "'" : "", c->readingId,
                         *c->readingId ? "': " : "", n, times, name ? name : "the list");
    }
  }

 private:
  bool set_;
  std::unordered_map<int, int> counts_;
  std::vector<int> order_;
};

void ReadRefList(STEPcontext* c, const char* name, STEPaggr** slot, int expected, bool nullsAllowed, bool set) {
  SetMembers members(set);
  // The destructor reports repeated members on every return path, early ones included.
  struct Told {
    STEPcontext* c;
    const char* name;
    const SetMembers& members;
    ~Told() { members.Report(c, name); }
  } told{c, name, members};
  if (c->xml) {
    STEPaggr* list = Head(slot);
    const char* s = XmlText(c, name);
    // Scans for "#n" and "$", skipping other characters one by one. A "#" without a digit counts
    // like "$" (n stays 0). An overflowing number becomes LLONG_MAX, so it fails the INT_MAX test
    // and is reported by InstanceNumber.
    while (*s) {
      if (*s == '#' || *s == '$') {
        long long n = 0;
        if (*s == '#' && IsDigit(s[1])) {
          char* end = nullptr;
          n = std::strtoll(s + 1, &end, 10);
          s = end;
        } else {
          ++s;
        }
        int number = 0;
        if (n > INT_MAX) {
          InstanceNumber(c, n, &number);  // reported; not a member
        } else if (n > 0) {
          if (members.Take(static_cast<int>(n))) AppendRef(c, list, static_cast<int>(n), expected, nullsAllowed);
        } else if (nullsAllowed)
          list->AppendNode()->value.inst = nullptr;
        else
          ReportStepError(c, "Missing reference");
        continue;
      }
      ++s;
    }
    return;
  }
  // ";" leaves the slot untouched. "$" returns after Head, so the attribute gets an empty list.
  // Inside the list "$" is a member only when nulls are allowed; otherwise it ends the list with
  // an error.
  int t = NextAttributeToken(c);
  if (t == T_SEMI) return;
  STEPaggr* list = Head(slot);
  if (t == T_NULL) return;
  if (t != T_OPEN) {
    SkipValue(c, t);
    ReportStepError(c, "Missing reference");
    return;
  }
  for (;;) {
    t = NextToken(c);
    if (t == T_CLOSE) return;
    if (t == T_COMMA) continue;
    if (t == T_INST) {
      int number = 0;
      if (InstanceNumber(c, c->token.i, &number) && members.Take(number)) AppendRef(c, list, number, expected, nullsAllowed);
      continue;
    }
    if (t == T_NULL && nullsAllowed) {
      list->AppendNode()->value.inst = nullptr;
      continue;
    }
    SkipRestOfList(c, t);
    ReportStepError(c, "Missing reference");
    return;
  }
}

}  // namespace

// A plain list keeps repeated members; xrSTEPset drops them and reports each repeat once.
void xrSTEPaggr(STEPcontext* c, const char* name, STEPaggr** slot, int expected, bool nullsAllowed) {
  if (slot) ReadRefList(c, name, slot, expected, nullsAllowed, false);
}

void xrSTEPset(STEPcontext* c, const char* name, STEPaggr** slot, int expected, bool nullsAllowed) {
  if (slot) ReadRefList(c, name, slot, expected, nullsAllowed, true);
}

// XML items are separated by space, ';', tab, newline or CR. An item that does not parse still
// takes a place in the list with ParseDouble's result before it is skipped. Head at the end leaves
// an empty list when there are no items. In the text form "$" becomes 0.0.
void xrSTEPaggrPrim(STEPcontext* c, const char* name, STEPaggr** slot) {
  STEPaggr* list = nullptr;
  if (c->xml) {
    const char* s = XmlText(c, name);
    while (*s) {
      if (*s == ' ' || *s == ';' || *s == '\t' || *s == '\n' || *s == '\r') {
        ++s;
        continue;
      }
      size_t used = 0;
      double v = plat::ParseDouble(s, &used);
      if (used) v = Finite(c, v, 0.0);
      if (!list) list = Head(slot);
      if (list) list->AppendNode()->value.real = v;
      if (used == 0) {  // not a number: skip the item
        while (*s && *s != ' ' && *s != ';' && *s != '\t' && *s != '\n' && *s != '\r') ++s;
      } else {
        s += used;
      }
    }
    if (!list) Head(slot);
    return;
  }
  int t = NextAttributeToken(c);
  if (t == T_SEMI) return;
  list = Head(slot);
  if (t != T_OPEN) {
    SkipValue(c, t);
    ReportStepError(c, "Missing primitive in list");
    return;
  }
  for (;;) {
    t = NextToken(c);
    if (t == T_CLOSE) return;
    if (t == T_COMMA) continue;
    if (t == T_INT || t == T_REAL || t == T_NULL) {
      double v = t == T_INT ? WholeReal(c) : t == T_REAL ? Finite(c, c->token.r, 0.0) : 0.0;
      if (list) list->AppendNode()->value.real = v;
      continue;
    }
    SkipRestOfList(c, t);
    ReportStepError(c, "Missing primitive in list");
    return;
  }
}

// In XML only the text between apostrophes counts: "'it''s' 'b'" gives "it's" and "b". A segment
// left unclosed runs to the end of the text.
void xrSTEPtextAggr(STEPcontext* c, const char* name, STEPtextAggr** slot) {
  if (c->xml) {
    STEPtextAggr* list = TextHead(slot);
    const char* s = XmlText(c, name);
    std::string segment;
    while (*s) {
      if (*s != '\'') {
        ++s;
        continue;
      }
      ++s;
      segment.clear();
      // A doubled apostrophe inside a segment stands for one.
      while (*s) {
        if (*s == '\'') {
          if (s[1] == '\'') {
            segment.push_back('\'');
            s += 2;
            continue;
          }
          ++s;
          break;
        }
        segment.push_back(*s++);
      }
      if (list) list->Append(segment.c_str());
    }
    return;
  }
  int t = NextAttributeToken(c);
  if (t == T_SEMI) return;
  STEPtextAggr* list = TextHead(slot);
  if (t != T_OPEN) {
    SkipValue(c, t);
    ReportStepError(c, "Missing text in list");
    return;
  }
  for (;;) {
    t = NextToken(c);
    if (t == T_CLOSE) return;
    if (t == T_COMMA) continue;
    if (t == T_TEXT) {
      if (list) list->Append(c->token.s);
      continue;
    }
    SkipRestOfList(c, t);
    ReportStepError(c, "Missing text in list");
    return;
  }
}

// With no attribute name, XML has nothing to read, so the slot is left untouched.
void xrSTEPaggrEnum(STEPcontext* c, STEPaggr** slot, const char* const names[], int n) {
  if (c->xml) return;  // the text form only
  xrSTEPaggrEnum(c, nullptr, slot, names, n);
}

// XML items are separated by whitespace. An unknown name is reported and stored as index 0, as is
// "$" in the text form. A null name reads nothing in XML.
void xrSTEPaggrEnum(STEPcontext* c, const char* name, STEPaggr** slot, const char* const names[], int n) {
  if (c->xml) {
    if (!name) return;
    STEPaggr* list = Head(slot);
    const char* s = XmlText(c, name);
    std::string item;
    while (*s) {
      while (IsSpace(*s)) ++s;
      item.clear();
      while (*s && !IsSpace(*s)) item.push_back(*s++);
      if (item.empty()) break;
      int i = NameIndex(item.c_str(), names, n);
      if (i < 0) {
        ReportStepErrorF(c, "Unknown enumeration '%s'", item.c_str());
        i = 0;
      }
      if (list) list->AppendNode()->value.index = i;
    }
    return;
  }
  int t = NextAttributeToken(c);
  if (t == T_SEMI) return;
  STEPaggr* list = Head(slot);
  if (t != T_OPEN) {
    SkipValue(c, t);
    ReportStepError(c, "Missing primitive in list");
    return;
  }
  for (;;) {
    t = NextToken(c);
    if (t == T_CLOSE) return;
    if (t == T_COMMA) continue;
    if (t == T_ENUM || t == T_NULL) {
      int i = 0;
      if (t == T_ENUM) {
        i = NameIndex(c->token.s, names, n);
        if (i < 0) {
          ReportStepErrorF(c, "Unknown enumeration '%s'", c->token.s);
          i = 0;
        }
      }
      if (list) list->AppendNode()->value.index = i;
      continue;
    }
    SkipRestOfList(c, t);
    ReportStepError(c, "Missing primitive in list");
    return;
  }
}
