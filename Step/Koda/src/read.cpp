// Text form reader: tokenizer, sections and instance dispatch.
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "context.h"
#include "platform/text.h"

namespace {

struct Keyword {
  const char* name;
  int code;
};
constexpr Keyword kKeywords[] = {
    {"ISO-10303-21", S_START}, {"STEP", S_START},   {"HEADER", S_HEADER},      {"DATA", S_DATA},
    {"ENDSEC", S_ENDSEC},      {"END-ISO-10303-21", S_END}, {"ENDSTEP", S_END},
};

int KeywordCode(const char* name) {
  for (const Keyword& k : kKeywords)
    if (plat::EqualNoCase(k.name, name)) return k.code;
  return S_OTHER;
}

bool IsLetter(unsigned char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

bool EndsToken(char ch) {
  switch (ch) {
    case '\t': case '\n': case '\r': case ' ': case '#': case '$': case '\'': case '(': case ')':
    case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Keeps one more character of a token or text; reports once when the limit is reached.
void Keep(STEPcontext* c, int& len, bool& reported, char ch) {
  // Characters past kMaxToken are dropped, and the "too long" error is reported only once per
  // token because the caller's flag is set the first time the limit is reached.
  if (len < kMaxToken) c->text[len++] = ch;
  if (len >= kMaxToken && !reported) {
    reported = true;
    ReportStepError(c, "Too long element, truncated");
  }
}

// Called after the opening apostrophe has been read; reads up to the closing one. A doubled
// apostrophe keeps one apostrophe, carriage returns are dropped, and backslash escapes are decoded
// only when c->escapes is set.
int ReadText(STEPcontext* c) {
  int len = 0;
  bool reported = false;
  bool nul = false;
  // A NUL byte, which no model text can hold, is left out and told with what was kept.
  struct NulReport {
    STEPcontext* c;
    const bool& nul;
    // Runs on every return path, after c->text has been terminated, so the report shows exactly
    // the kept text.
    ~NulReport() {
      if (nul) ReportStepErrorF(c, "NUL character left out of a text, kept as '%s'", c->text);
    }
  } nulReport{c, nul};
  for (;;) {
    if (c->in >= c->inEnd) {
      c->text[len] = 0;
      c->token.s = c->text;
      ReportStepError(c, "Unterminated textstring");
      if (len == 0) {
        ReportStepError(c, "Unexpected EOF");
        return T_EOF_IN_TOKEN;
      }
      return T_TEXT;
    }
    char ch = *c->in++;
    if (ch == '\'') {
      // The lookahead is bounded by inEnd, so an apostrophe on the final byte closes the text
      // instead of reading past the input.
      if (c->in < c->inEnd && *c->in == '\'') {
        ++c->in;
        Keep(c, len, reported, '\'');
        continue;
      }
      break;
    }
    if (ch == '\r') continue;
    if (ch == '\0') {
      nul = true;
      continue;
    }
    if (ch == '\\' && c->escapes) {
      // The view starts at the backslash. On success the four characters after it are skipped, so
      // the five-character escape "\X\0A" that PutQuoted writes becomes one kept character. A
      // negative result keeps the backslash as an ordinary character.
      const int escaped = StepTextEscape(std::string_view(c->in - 1, static_cast<size_t>(c->inEnd - c->in + 1)));
      if (escaped >= 0) {
        c->in += 4;
        Keep(c, len, reported, static_cast<char>(escaped));
        continue;
      }
    }
    // A line end cannot be inside a text: it is counted, ends the text and is reported, and
    // reading goes on from the next line.
    if (ch == '\n') {
      ++c->line;
      c->text[len] = 0;
      c->token.s = c->text;
      ReportStepError(c, "Unterminated textstring");
      return T_TEXT;
    }
    Keep(c, len, reported, ch);
  }
  c->text[len] = 0;
  c->token.s = c->text;
  return T_TEXT;
}

}  // namespace

// A pushed-back token is returned first. Otherwise blanks are skipped and line feeds counted,
// one-character punctuation is returned directly, and other characters gather until EndsToken. The
// token is then classified: "#12" gives T_INST, "ABC" gives T_NAME, ".T." gives T_ENUM, "-12"
// gives T_INT, and "1.5E3" or a lone "-" (no digits) gives T_REAL.
int NextToken(STEPcontext* c) {
  if (c->pushback >= 0) {
    int t = c->pushback;
    c->pushback = -1;
    return t;
  }
  for (;;) {
    if (c->in >= c->inEnd) return T_EOF;
    char ch = *c->in;
    if (ch == '\n') {
      ++c->line;
    } else if (ch != '\t' && ch != '\r' && ch != ' ') {
      break;
    }
    ++c->in;
  }
  char ch = *c->in;
  // A 0xFF byte ends the input like the real end.
  if (static_cast<unsigned char>(ch) == 0xFF) return T_EOF;
  ++c->in;
  switch (ch) {
    case '$': case '*': return T_NULL;
    case '(': return T_OPEN;
    case ')': return T_CLOSE;
    case ',': return T_COMMA;
    case ';': return T_SEMI;
    case '=': return T_EQ;
    case '\'': return ReadText(c);
    default: break;
  }
  int len = 0;
  bool reported = false;
  Keep(c, len, reported, ch);
  // A token whose first character is the last byte of the input is reported as an unexpected end
  // rather than classified.
  if (c->in >= c->inEnd) {
    c->text[len] = 0;
    ReportStepError(c, "Unexpected EOF");
    return T_EOF_IN_TOKEN;
  }
  while (c->in < c->inEnd && !EndsToken(*c->in)) Keep(c, len, reported, *c->in++);
  c->text[len] = 0;
  c->token.s = c->text;
  unsigned char first = static_cast<unsigned char>(c->text[0]);
  if (first == '#') {
    // Kept whole: a number beyond the table's range is an error where it is used.
    c->token.i = std::strtoll(c->text + 1, nullptr, 10);
    return T_INST;
  }
  if (IsLetter(first)) return T_NAME;
  if (first == '.' && IsLetter(static_cast<unsigned char>(c->text[1]))) return T_ENUM;
  const char* p = c->text + ((first == '+' || first == '-') ? 1 : 0);
  // The flag starts false for an empty remainder, so "+" alone is not an integer.
  bool digits = *p != 0;
  for (const char* q = p; *q; ++q)
    if (!IsDigit(static_cast<unsigned char>(*q))) digits = false;
  if (digits) {
    // Kept whole (saturated): one beyond the integer range is refused where it is read.
    c->token.i = std::strtoll(c->text, nullptr, 10);
    return T_INT;
  }
  c->token.r = std::strtod(c->text, nullptr);  // the read runs in the classic locale
  return T_REAL;
}

// Once a ';' has been seen, state latches it and later calls return T_SEMI without reading. This
// keeps an attribute reader from eating the next instance. Callers reset state to -1 before each
// entity reader.
int NextAttributeToken(STEPcontext* c) {
  if (c->state == T_SEMI) return T_SEMI;
  int t = NextToken(c);
  if (t == T_COMMA) t = NextToken(c);
  if (t == T_SEMI) c->state = T_SEMI;
  return t;
}

// t is the first token of a value that has already been read. A list is skipped to its first ')'.
// A ';' is always pushed back so the instance loop still sees the end, and after a ')' the next
// token is consumed unless it is ';' or the end.
void SkipValue(STEPcontext* c, int t) {
  if (t == T_OPEN) {
    for (;;) {
      int u = NextToken(c);
      if (u == T_CLOSE || u == T_EOF) return;
      if (u == T_SEMI) {
        c->pushback = u;
        return;
      }
    }
  }
  if (t == T_CLOSE) {
    int u = NextToken(c);
    if (u == T_SEMI || u == T_EOF) c->pushback = u;
    return;
  }
  if (t == T_SEMI) c->pushback = t;
}

namespace {

// Consumes up to and including the ';' (or the end), so a broken instance costs at most its own
// statement.
void SkipToSemicolon(STEPcontext* c) {
  for (;;) {
    int t = NextToken(c);
    if (t == T_SEMI || t == T_EOF) return;
  }
}

// Every token that is not a table keyword is skipped; the end of input gives S_OTHER.
int ReadSectionKeyword(STEPcontext* c) {
  for (;;) {
    int t = NextToken(c);
    if (t == T_EOF) return S_OTHER;
    if (t != T_NAME) continue;
    int k = KeywordCode(c->text);
    if (k != S_OTHER) return k;
  }
}

// Header rows.
STEPheader* SkipHeaderEntity(STEPcontext* c) {
  // The ';' is pushed back so ReadHeaderSection's closing check reads it and accepts the row.
  for (;;) {
    int t = NextToken(c);
    if (t == T_EOF) return nullptr;
    if (t == T_SEMI) {
      c->pushback = t;
      return nullptr;
    }
  }
}

// FILE_DESCRIPTION: skipped as ever, noting whether the writer marked its escapes.
STEPheader* ReadFileDescription(STEPcontext* c) {
  for (;;) {
    int t = NextToken(c);
    if (t == T_EOF) return nullptr;
    // The mark may appear in any text of the row; once seen, escapes are decoded for every later
    // text in the file.
    if (t == T_TEXT && std::strcmp(c->text, kEscapesMark) == 0) c->escapes = true;
    if (t == T_SEMI) {
      c->pushback = t;
      return nullptr;
    }
  }
}

STEPheader* ReadFileSchema(STEPcontext* c) {
  // The schema names gathered here are what SchemaListed checks before a DATA section is read.
  xrSTEPtextAggr(c, "schema", &c->schemas);
  return nullptr;
}

// The row with a null name ends the table; FILE_NAME is recognised but its contents are skipped.
const APPentity kHeaderRows[] = {
    {"FILE_DESCRIPTION", ReadFileDescription, nullptr, 501, nullptr},
    {"FILE_NAME", SkipHeaderEntity, nullptr, 502, nullptr},
    {"FILE_SCHEMA", ReadFileSchema, nullptr, 500, nullptr},
    {nullptr, nullptr, nullptr, -1, nullptr},
};
APPobject0 g_headerSchema = {nullptr, "header", nullptr, nullptr, nullptr, kHeaderRows};

// Returns S_ENDSEC at ENDSEC and S_OTHER at the end of input. Tokens that are not names are
// ignored, which also swallows the ';' left after a row that ended with ')'.
int ReadHeaderSection(STEPcontext* c) {
  for (;;) {
    int t = NextToken(c);
    if (t == T_EOF) return S_OTHER;
    if (t != T_NAME) continue;
    if (KeywordCode(c->text) == S_ENDSEC) return S_ENDSEC;
    const APPentity* row = FindEntity(&g_headerSchema, c->text);
    if (!row) {
      ReportStepErrorF(c, "Unknown entity %s", c->text);
      SkipToSemicolon(c);
      continue;
    }
    SetEntity(c, row->name);
    int u = NextToken(c);
    bool ok = u == T_OPEN && row->read;
    if (ok) {
      c->state = -1;
      row->read(c);
      if (c->state != T_SEMI) {
        u = NextToken(c);
        ok = u == T_CLOSE || u == T_SEMI;
        if (u == T_SEMI) continue;
      }
    }
    if (!ok) {
      // Pushed back so that SkipToSemicolon stops at this entity's own ';'.
      c->pushback = u;  // a ';' read here still ends the entity
      ReportStepErrorF(c, "Syntax error in: %s", row->name);
      SkipToSemicolon(c);
    }
  }
}

// A name at instance level ends the section and returns its keyword code; a name that is not a
// keyword gives S_OTHER, which stops the read. An instance must begin "#n = NAME", or the rest of
// the section is abandoned.
int ReadDataSection(STEPcontext* c) {
  for (;;) {
    int t = NextToken(c);
    if (t == T_EOF) return S_OTHER;
    if (t == T_NAME) return KeywordCode(c->text);
    if (t != T_INST) continue;
    long long number = c->token.i;
    // Short-circuit: when '=' is missing, the second token is not read.
    if (NextToken(c) != T_EQ || NextToken(c) != T_NAME) return S_OTHER;
    int n = 0;
    if (!InstanceNumber(c, number, &n)) {
      SkipToSemicolon(c);
      continue;
    }
    // The entity is named first: a number used twice is reported at the instance that reuses it.
    SetEntity(c, c->text);
    STEPheader** entry = NewEntry(c, n);
    const APPentity* row = FindEntity(c->schema, c->text);
    if (!row) {
      ReportStepErrorF(c, "Unknown entity %s", c->text);
      SkipToSemicolon(c);
      continue;
    }
    int u = NextToken(c);
    if (!row->read || u != T_OPEN) {
      c->pushback = u;
      ReportStepError(c, "Syntax");
      SkipToSemicolon(c);
      continue;
    }
    // Clears a ';' latched by the previous instance so NextAttributeToken reads again.
    c->state = -1;
    *entry = row->read(c);
    if (c->state == T_SEMI) continue;
    u = NextToken(c);
    // The ';' after ')' is left for the next loop, which skips it as a non-instance token.
    if (u == T_CLOSE) continue;
    c->pushback = u;
    ReportStepError(c, "Syntax");
    SkipToSemicolon(c);
  }
}

bool SchemaListed(STEPcontext* c) {
  // A missing schema name is compared as "", and an empty FILE_SCHEMA list matches nothing.
  const char* want = c->schema && c->schema->schema ? c->schema->schema : "";
  for (STEPlist* l = c->schemas ? c->schemas->first : nullptr; l; l = l->next)
    if (l->value.text && plat::EqualNoCase(l->value.text, want)) return true;
  return false;
}

// Reading begins only at a start keyword. The schema is checked when DATA is reached, so a DATA
// section before any FILE_SCHEMA fails the check.
void ReadSections(STEPcontext* c, bool checkSchema) {
  if (ReadSectionKeyword(c) != S_START) {
    ReportStepError(c, "Not a STEP file");
    return;
  }
  for (;;) {
    int k = ReadSectionKeyword(c);
    if (k == S_HEADER || k == S_DATA) {
      if (k == S_DATA) {
        if (checkSchema && !SchemaListed(c)) {
          ReportStepErrorF(c, "Data does not belong to schema '%s'", c->schema && c->schema->schema ? c->schema->schema : "");
          return;
        }
        k = ReadDataSection(c);
      } else {
        k = ReadHeaderSection(c);
      }
      if (k != S_ENDSEC) ReportStepError(c, "Missing ENDSEC");
      // S_OTHER means the end of input or a stray name, so nothing more can be read.
      if (k == S_OTHER) return;
      continue;
    }
    if (k == S_END) return;
    // Any other keyword here, such as a stray ENDSEC, is reported, and the search for the next
    // section goes on.
    ReportStepError(c, "Missing section");
    if (k == S_OTHER) return;
  }
}

}  // namespace

namespace {
// A null data pointer reads as empty input. References are resolved only after the reading scope
// closes, and the error count is taken before the context is freed.
int RunText(STEPcontext* c, const char* data, size_t size, bool checkSchema) {
  c->in = data ? data : "";
  c->inEnd = c->in + (data ? size : 0);
  {
    ReadingScope reading(c);
    ReadSections(c, checkSchema);
  }
  ResolveRefs(c);
  CheckCutIds(c);
  int errors = c->errors;
  FreeContext(c);
  return errors;
}

// The size comes from seeking to the end, and the buffer is trimmed to what was actually read. An
// empty file gives empty data and true.
bool ReadWholeFile(const std::string& path, std::string& data) {
  std::ifstream in(plat::PathFromText(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  data.resize(static_cast<size_t>(size));
  in.read(data.data(), size);
  data.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}
}  // namespace

int STEPreadText(const char* data, size_t size, const char* path, APPobject0* schema, bool checkSchema) {
  // Held for the whole call so that strtod in NextToken reads '.' as the decimal point.
  plat::ClassicLocale english;
  STEPcontext* c = CreateContext(path, MessageOf(schema), schema, false);
  if (!c) return 1;
  c->deferReports = true;
  SetEntity(c, "Read");
  return RunText(c, data, size, checkSchema);
}

// A file that cannot be opened costs one "File not found" error, and that count is returned.
int STEPread(const char* path, APPobject0* schema, bool checkSchema) {
  plat::ClassicLocale english;
  STEPcontext* c = CreateContext(path, MessageOf(schema), schema, false);
  if (!c) return 1;
  c->path = ReadPathOf(path);
  c->deferReports = true;
  SetEntity(c, "Read");
  std::string data;
  if (!ReadWholeFile(c->path, data)) {
    ReportStepError(c, "File not found");
    int errors = c->errors;
    FreeContext(c);
    return errors;
  }
  return RunText(c, data.data(), data.size(), checkSchema);
}
