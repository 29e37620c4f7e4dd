/*
 * Reads text DXF drawings into blocks of entities and a table of layers. ReadToken turns each pair
 * of lines into a group code and a value, classed by the code and checked for form and range.
 * Texts are converted to UTF-8 using the version and code page that the header sets as it passes
 * through ReadToken. The section readers walk these tokens and push a keyword back with UngetToken
 * when it ends what they read, while StoreGroup puts each group into the entity being read. After
 * the parse, block references find their blocks by name; ReadDxfFile first writes a filtered copy
 * of the drawing to a temporary file and then parses that copy with text decoding off.
 */
#include "cadora/dxf_reader.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "cadora/filter.h"
#include "platform/text.h"

namespace cadora {

namespace {

// A keyword and its number. The number is what ReadToken stores in DxfToken::keyword and what the
// section readers compare.
struct KeywordEntry {
  const char* name;
  int number;
};

// In the order they enter the hash table.
constexpr KeywordEntry kKeywords[] = {
    {"3DFACE", 1},   {"3DLINE", 2},     {"APPID", 3},    {"ARC", 4},        {"ATTDEF", 5},
    {"ATTRIB", 6},   {"BLOCK", 7},      {"BLOCKS", 8},   {"CIRCLE", 9},     {"CLASSES", 46},
    {"DIMENSION", 10}, {"DIMSTYLE", 11}, {"DWGMGR", 12},  {"ENDBLK", 13},    {"ENDSEC", 14},
    {"ENDTAB", 15},  {"ENTITIES", 16},  {"EOF", 17},     {"HEADER", 20},    {"INSERT", 21},
    {"LAYER", 22},   {"LINE", 25},      {"LTYPE", 28},   {"LWPOLYLINE", 26}, {"OBJECTS", 47},
    {"ONE", 30},     {"POINT", 31},     {"POLYLINE", 32}, {"SECTION", 33},  {"SEQEND", 34},
    {"SHAPE", 35},   {"SOLID", 36},     {"STYLE", 37},   {"TABLE", 38},     {"TABLES", 39},
    {"TEXT", 40},    {"TRACE", 41},     {"UCS", 42},     {"VERTEX", 43},    {"VIEW", 44},
    {"VPORT", 45},   {"$EXTMIN", 19},   {"$EXTMAX", 18}, {"$LIMMIN", 24},   {"$LIMMAX", 23},
    {"$LTSCALE", 27}, {"$MENU", 29},    {"MINSERT", 48},   {"ELLIPSE", 49},   {"SPLINE", 50},
    {"MLINE", 51},   {"MESH", 52},
};
// 52 names in 256 slots, so a probe always finds a free slot while the table is built.
static_assert(std::size(kKeywords) == 52);

// Ignores case. Each lowercase character minus 32 is weighted 1, 2, 4 and so on up to 128, then
// from 1 again; the sum is cut to 8 bits. For ONE: 79*1 + 78*2 + 69*4 = 511, and 511 & 255 = 255.
unsigned KeywordHash(std::string_view text) {
  unsigned sum = 0, w = 1;
  for (char ch : text) {
    sum += w * static_cast<unsigned>(std::tolower(static_cast<unsigned char>(ch)) - 32);
    w = w == 128 ? 1 : w * 2;
  }
  return sum & 255u;
}

// Open addressing with linear probing, filled in array order: a name whose slot is taken goes to
// the next free slot, wrapping after 255. A lookup can stop at the first empty slot because no
// entry is ever removed.
struct KeywordTable {
  std::array<const KeywordEntry*, 256> slots{};
  KeywordTable() {
    for (const KeywordEntry& e : kKeywords) {
      const unsigned h = KeywordHash(e.name);
      for (unsigned i = 0; i < 256; ++i) {
        auto& slot = slots[(h + i) & 255u];
        if (!slot) {
          slot = &e;
          break;
        }
      }
    }
  }
};

// Lengths are compared first, then the bytes one by one after std::tolower.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The key under which layers and block names are looked up, so that lookups ignore case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Decimal text to an integer as the C conversions read it (leading blanks, sign, digits),
// saturating instead of overflowing.
long long ParseInteger(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  long long v = 0;
  while (*s >= '0' && *s <= '9') {
    // Once the value reaches 10^15, further digits are read past but not added. Seventeen nines
    // give 9999999999999999, which is still out of range for every code and value class, so the
    // range checks report it. Text with no digits gives 0.
    if (v < 1000000000000000LL) v = v * 10 + (*s - '0');
    ++s;
  }
  return negative ? -v : v;
}

// Text to double in the classic notation, whatever the user's locale.
double ParseReal(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < n && s[i] == '+') ++i;
  double v = 0;
  // from_chars takes no leading '+', which is why it is skipped above. A result out of range goes
  // to strtod, which gives HUGE_VAL for a huge value. Any other failure, such as text with no
  // number, gives 0. Trailing text is ignored: 1.5x gives 1.5.
  auto r = std::from_chars(s + i, s + n, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) return std::strtod(std::string(s + i, n - i).c_str(), nullptr);
  return r.ec == std::errc() ? v : 0.0;
}

std::string Format(const char* fmt, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// A linear search; 0 and unknown numbers give the empty string.
const char* KeywordName(int number) {
  for (const KeywordEntry& e : kKeywords)
    if (e.number == number && number != 0) return e.name;
  return "";
}

// The table is built on the first call. The probe starts at the text's hash and stops at the first
// empty slot, which gives 0: not a keyword. Both the hash and the compare ignore case.
int KeywordNumber(std::string_view text) {
  static const KeywordTable table;
  const unsigned h = KeywordHash(text);
  for (unsigned i = 0; i < 256; ++i) {
    const KeywordEntry* e = table.slots[(h + i) & 255u];
    if (!e) return 0;
    if (SameNoCase(e->name, text)) return e->number;
  }
  return 0;
}

// Any code not listed, such as 100 or 330, is Text. For example, 70 is Short, 90 is Long and 1040
// is Real.
DxfValueClass ClassOfGroup(int code) {
  if (code == 0) return DxfValueClass::Keyword;
  if ((code >= 1 && code <= 9) || (code >= 1000 && code <= 1009)) return DxfValueClass::Text;
  if ((code >= 10 && code <= 59) || (code >= 140 && code <= 147) || (code >= 210 && code <= 239) ||
      (code >= 1010 && code <= 1059))
    return DxfValueClass::Real;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 178)) return DxfValueClass::Short;
  if ((code >= 80 && code <= 99) || (code >= 1060 && code <= 1079)) return DxfValueClass::Long;
  return DxfValueClass::Text;
}

// Numbers of 100 or more count by their leading digits: 231 gives 23, tens 2 and units 3, so
// category 4. 9, 10 and 99 have their own categories. Any other number with a tens or units digit
// of 0 or 9 gives 0, as 20 and 95 do.
int LayerCategory(int number) {
  int n = number >= 100 ? number / 10 : number;
  if (n == 9) return 1;
  if (n == 10) return 2;
  if (n == 99) return 11;
  const int tens = n / 10, units = n % 10;
  if (tens >= 1 && tens <= 8 && units >= 1 && units <= 8) return tens + 2;
  return 0;
}

// The first character names the domain, in either case. The next three characters are code places:
// a '$' in the first place is skipped, digits build the number until the first non-digit, and the
// later places are passed over. For A$23XYZW this gives domain 1, number 23, info XYZW and
// category 4.
DxfLayerCode DecodeLayerName(std::string_view name) {
  DxfLayerCode code;
  if (name.empty()) return code;
  code.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  switch (code.letter) {
    case 'A': code.domain = 1; break;
    case 'K': code.domain = 2; break;
    case 'V': code.domain = 3; break;
    case 'E': code.domain = 4; break;
    default: code.domain = 0;
  }
  size_t i = 1;
  bool counting = true;
  for (int place = 0; place < 3 && i < name.size(); ++place, ++i) {
    const char c = name[i];
    if (place == 0 && c == '$') continue;
    if (counting && c >= '0' && c <= '9')
      code.number = code.number * 10 + (c - '0');
    else
      counting = false;
  }
  // Information only for names that filled all three code places.
  if (name.size() >= 4)
    for (int k = 0; k < 4 && i < name.size(); ++k, ++i)
      code.info[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  code.category = LayerCategory(code.number);
  return code;
}

std::string LayerCodeText(const DxfLayerCode& code) {
  static const char* const kDomains[] = {"???", "ARK", "KON", "VVS", "EL"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%s %d %s)", kDomains[code.domain], code.number, code.info);
  return buf;
}

// The vertices actually read, which may differ from the count given by group 90.
int DxfEntity::StoredVertices() const { return static_cast<int>(vertices.size()); }

// ---- reader ------------------------------------------------------------------------------

DxfReader::DxfReader(StatusSink status) : status_(std::move(status)) {}
DxfReader::~DxfReader() {
  // The converter is opened by DecodeText when first needed and is kept across texts.
  if (converter_) iconv_close(static_cast<iconv_t>(converter_));
}

// Clears what a parse has built, but not the layers, which FreeLayers clears. With withMainBlock
// the first block is #MainBlock. FindBlock and ResolveBlocks start at the second block, so the
// main block is never found by name.
void DxfReader::ResetBlocks(bool withMainBlock) {
  blocks_.clear();
  entityKinds_.clear();
  unended_.clear();
  outOfMemory_ = false;
  if (withMainBlock) NewBlock("#MainBlock");
}

void DxfReader::FreeLayers() {
  layers_.clear();
  layerIndex_.clear();
}

// Blocks are held through unique_ptr, so the pointers that entities and the name index keep stay
// valid as the vector grows.
DxfBlock* DxfReader::NewBlock(std::string_view name) {
  auto b = std::make_unique<DxfBlock>();
  b->name.assign(name);
  blocks_.push_back(std::move(b));
  return blocks_.back().get();
}

// Returns the first block of that name, ignoring case; a later block with the same name is never
// found.
DxfBlock* DxfReader::FindBlock(std::string_view name) const {
  for (size_t i = 1; i < blocks_.size(); ++i)
    if (SameNoCase(blocks_[i]->name, name)) return blocks_[i].get();
  return nullptr;
}

// Names that differ only in case share one entry: Walls and WALLS map to the entry that keeps the
// first spelling read. Entries are held through unique_ptr, so the pointers that entities keep
// stay valid.
DxfLayerEntry* DxfReader::FindOrAddLayer(std::string_view name) {
  std::string key = Lower(name);
  auto it = layerIndex_.find(key);
  if (it != layerIndex_.end()) return it->second;
  auto e = std::make_unique<DxfLayerEntry>();
  e->name.assign(name);
  DxfLayerEntry* p = e.get();
  layers_.push_back(std::move(e));
  layerIndex_.emplace(std::move(key), p);
  return p;
}

// Resets the input and every counter and header state of one read; blocks and layers are kept. The
// text must outlive the read, because pos_ points into it.
void DxfReader::SetInput(std::string_view text) {
  in_ = nullptr;
  pos_ = text.data();
  end_ = text.data() + text.size();
  pushedBack_ = false;
  haveToken_ = false;
  line_ = tokenLine_ = 0;
  badCodeLine_ = badCodes_ = cutLine_ = keywords_ = 0;
  emptyCodeLine_ = emptyCodes_ = textCodeLine_ = emptyLines_ = 0;
  rangeCodeLine_ = rangeCodes_ = 0;
  headerVariable_ = 0;
  utf8Drawing_ = false;
  codePage_.clear();
  lastStatus_.clear();
}

void DxfReader::SetInput(std::istream& in) {
  SetInput(std::string_view());
  // A stream is read in pieces of 64 KiB through Refill; the counters are reset as for a text.
  buffer_.resize(1 << 16);
  in_ = &in;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A group code line, and an integer value, hold a decimal number (an optional sign and digits).
bool IsGroupCode(std::string_view v) {
  // +5 and -12 are codes; +, 5.0 and an empty line are not.
  size_t i = v.size() > 0 && (v[0] == '-' || v[0] == '+') ? 1 : 0;
  if (i >= v.size()) return false;
  for (; i < v.size(); ++i)
    if (!IsDigit(v[i])) return false;
  return true;
}

// A real in decimal notation: sign, digits with an optional point (at least one digit), an
// optional exponent. No hexadecimal, no decimal comma, no "inf" or "nan".
bool IsDecimalReal(std::string_view v) {
  // .5 and 5. pass; ., 1e and 1,5 do not.
  size_t i = 0;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
  size_t digits = 0;
  while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    if (i >= v.size() || !IsDigit(v[i])) return false;
    while (i < v.size() && IsDigit(v[i])) ++i;
  }
  return i == v.size();
}

}  // namespace

bool DxfReader::Refill() {
  // Text input has no stream, so reading ends at the text's end. At the end of the stream, or on
  // failure, pos_ and end_ stay as they were.
  if (!in_) return false;
  in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  const std::streamsize n = in_->gcount();
  if (n <= 0) return false;
  pos_ = buffer_.data();
  end_ = pos_ + n;
  return true;
}

// Reads one line into value_: with keepBlanks, up to the carriage return or line feed; otherwise
// only its first word. It returns false only when the input runs out before the line starts, and a
// blank line gives an empty value. raw_ keeps the whole line for messages, and trailing_ tells
// whether anything other than blanks follows the value.
bool DxfReader::ReadValueLine(bool keepBlanks) {
  // A UTF-8 byte-order mark before the first line is no part of the drawing.
  if (line_ == 0 && More() && end_ - pos_ >= 3 && std::memcmp(pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
  // Leading blanks and control characters, but not the line feed.
  while (More() && static_cast<unsigned char>(*pos_) <= 32 && *pos_ != '\n') ++pos_;
  if (!More()) return false;
  // line_ counts every line read, code and value lines alike, so messages can name it.
  ++line_;
  valueLength_ = rawLength_ = 0;
  trailing_ = false;
  if (*pos_ == '\n') {
    ++pos_;
    value_[0] = raw_[0] = 0;
    return true;
  }
  // A position is a character: the continuation bytes of a UTF-8 character take none, so a
  // value is never cut inside a character.
  size_t positions = 0;
  // Bytes below 32, including a tab inside a text, are dropped. Bytes beyond kValueCharacters
  // characters or kValueBytes bytes are read past but not stored, so a long value is cut while its
  // whole line is still consumed.
  auto store = [&](unsigned char c) {
    if ((c & 0xC0) != 0x80) ++positions;
    if (positions <= kValueCharacters && c >= 32 && valueLength_ < kValueBytes) value_[valueLength_++] = static_cast<char>(c);
  };
  if (keepBlanks) {
    while (More() && *pos_ != '\n' && *pos_ != '\r') store(static_cast<unsigned char>(*pos_++));
  } else {
    while (More() && static_cast<unsigned char>(*pos_) > 32) store(static_cast<unsigned char>(*pos_++));
  }
  value_[valueLength_] = 0;
  // raw_ starts with the stored value, at most 254 bytes, and the rest of the line is appended
  // below.
  rawLength_ = std::min<size_t>(valueLength_, 254);
  std::memcpy(raw_, value_, rawLength_);
  // The rest of the line up to its line feed: kept for messages only (a value is its first
  // word).
  while (More()) {
    const unsigned char c = static_cast<unsigned char>(*pos_++);
    if (c == '\n') break;
    if (c > 32) trailing_ = true;
    if (rawLength_ < 254 && c >= 32) raw_[rawLength_++] = static_cast<char>(c);
  }
  while (rawLength_ > 0 && raw_[rawLength_ - 1] == ' ') --rawLength_;
  raw_[rawLength_] = 0;
  return true;
}

// Reads a code line and a value line as one token into token_, which the next call overwrites. A
// pushed-back token is returned again without reading; if the last call produced no token, reading
// goes on. Comment groups (999) and negative codes are passed over.
const DxfToken* DxfReader::ReadToken() {
  if (pushedBack_) {
    pushedBack_ = false;
    if (haveToken_) return &token_;
  }
  for (;;) {
    haveToken_ = false;
    if (!ReadValueLine(false)) return nullptr;
    tokenLine_ = line_;
    // A code counts as a number only when its line is one decimal word. A bad line is still read
    // by its leading digits: a code line "10 x" is counted as bad, yet taken as code 10.
    const bool codeIsNumber = IsGroupCode(std::string_view(value_, valueLength_)) && !trailing_;
    // Every bad code line is counted, and the line number of the first is kept for the message.
    if (!codeIsNumber && badCodes_++ == 0) badCodeLine_ = line_;
    const bool emptyCode = !codeIsNumber && valueLength_ == 0 && !trailing_;
    if (!codeIsNumber) {
      if (emptyCode && emptyCodes_++ == 0) emptyCodeLine_ = line_;
      if (emptyCode) ++emptyLines_;
      if (!emptyCode && !textCodeLine_) textCodeLine_ = line_;
    }
    // A code line with no leading digits gives code 0, so its value is then read as a keyword.
    const long long raw = ParseInteger(value_);
    // A group code beyond 16 bits is no other group code: it is told, never wrapped.
    const bool codeInRange = raw >= INT16_MIN && raw <= INT16_MAX;
    if (codeIsNumber && !codeInRange && rangeCodes_++ == 0) rangeCodeLine_ = line_;
    // An out-of-range code is stored as 0, but its token is classed Text below, so it is never
    // taken for a keyword. For example, 70000 gives code 0 and class Text, with its value read as
    // one word.
    const int16_t code = codeInRange ? static_cast<int16_t>(raw) : int16_t{0};
    // Text values keep their blanks (a layer "Walls outer"); numbers and keywords are one word.
    if (!ReadValueLine(codeInRange && code != 0 && ClassOfGroup(code) == DxfValueClass::Text)) {
      // The input ended right after a code line; the line number of that code is kept.
      cutLine_ = tokenLine_;
      return nullptr;
    }
    // Both lines of a blank pair count as empty lines.
    if (emptyCode && valueLength_ == 0 && !trailing_) ++emptyLines_;
    if (!codeInRange) {
      token_.code = code;
      token_.cls = DxfValueClass::Text;
      token_.text = std::string_view(value_, valueLength_);
      token_.line = std::string_view(raw_, rawLength_);
      token_.codeIsNumber = codeIsNumber;
      token_.codeInRange = false;
      token_.valueIsNumber = token_.valueInRange = true;
      token_.realValue = 0;
      token_.shortValue = 0;
      token_.longValue = 0;
      token_.keyword = 0;
      haveToken_ = true;
      return &token_;
    }
    token_.code = code;
    token_.codeInRange = true;
    token_.valueInRange = true;
    // A negative code is reported and its pair dropped.
    if (code < 0) {
      Status(Format("Unknown DXF tag '%d'", code));
      continue;
    }
    if (code == 999) continue;
    token_.cls = ClassOfGroup(code);
    token_.text = std::string_view(value_, valueLength_);
    token_.line = std::string_view(raw_, rawLength_);
    token_.codeIsNumber = codeIsNumber;
    token_.valueIsNumber = true;
    switch (token_.cls) {
      case DxfValueClass::Keyword:
        token_.keyword = KeywordNumber(token_.text);
        ++keywords_;
        break;
      case DxfValueClass::Real:
        // valueIsNumber needs the whole line in strict decimal form, while realValue is still
        // parsed from the value's leading text. A well-formed value that overflows, such as 1e999,
        // parses as HUGE_VAL and is marked out of range.
        token_.valueIsNumber = !trailing_ && IsDecimalReal(token_.text);
        token_.realValue = ParseReal(value_, valueLength_);
        token_.valueInRange = !token_.valueIsNumber || std::isfinite(token_.realValue);
        break;
      case DxfValueClass::Short: {
        token_.valueIsNumber = !trailing_ && IsGroupCode(token_.text);
        const long long v = ParseInteger(value_);
        token_.valueInRange = v >= INT16_MIN && v <= INT16_MAX;
        // Only the low 16 bits are kept, and valueInRange tells whether anything was lost: 70000
        // is stored as 4464 and marked out of range, while -1 stays -1.
        token_.shortValue = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu));
        break;
      }
      case DxfValueClass::Long: {
        token_.valueIsNumber = !trailing_ && IsGroupCode(token_.text);
        const long long v = ParseInteger(value_);
        token_.valueInRange = v >= INT32_MIN && v <= INT32_MAX;
        // As for Short, keeping the low 32 bits.
        token_.longValue = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(v) & 0xFFFFFFFFu));
        break;
      }
      case DxfValueClass::Text:
        // NoteHeader sees the bytes before decoding. decodeText_ is off while the UTF-8 copy is
        // parsed, so its texts are not decoded twice.
        NoteHeader(token_);
        if (decodeText_) token_.text = DecodeText(token_.text);
        break;
      default: break;
    }
    haveToken_ = true;
    return &token_;
  }
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The iconv name of a $DWGCODEPAGE: "ANSI_1251" and "DOS866" are Windows and DOS code pages by
// number, "ISO8859-2" a part of ISO 8859; any other name is tried as it stands.
std::string ConverterName(std::string_view page) {
  // Upper-cases the name first, so dos866 becomes CP866.
  std::string up(page);
  for (char& c : up) c = plat::AsciiUpper(c);
  if (up.rfind("ANSI_", 0) == 0) return "CP" + up.substr(5);
  if (up.rfind("DOS", 0) == 0) return "CP" + up.substr(3);
  if (up.rfind("ISO8859-", 0) == 0) return "ISO-8859-" + up.substr(8);
  return up;
}

// A drawing without a $DWGCODEPAGE counts as Windows-1252.
bool IsWindows1252(std::string_view page) { return page.empty() || plat::EqualNoCase(page, "ANSI_1252"); }

}  // namespace

// $ACADVER tells whether the drawing's texts are UTF-8 (R2007, AC1021, and later), $DWGCODEPAGE
// the code page of the older ones.
void DxfReader::NoteHeader(const DxfToken& t) {
  // A header variable is a code 9 name followed by its value. The name sets headerVariable_; the
  // next value of code 1 (the version) or code 3 (the code page) is taken and clears it, and any
  // other code 9 name clears it too. The HEADER section is skipped by reading its tokens through
  // ReadToken, so this still runs while it is skipped.
  if (t.code == 9) {
    headerVariable_ = plat::EqualNoCase(t.text, "$ACADVER") ? 1 : plat::EqualNoCase(t.text, "$DWGCODEPAGE") ? 2 : 0;
    return;
  }
  if (headerVariable_ == 1 && t.code == 1) {
    // The version text after AC is compared as a string: AC1021 and AC1032 mark UTF-8, AC1018 does
    // not. A version shorter than six characters never does.
    utf8Drawing_ = t.text.size() >= 6 && plat::EqualNoCase(t.text.substr(0, 2), "AC") && t.text.substr(2) >= "1021";
    headerVariable_ = 0;
  } else if (headerVariable_ == 2 && t.code == 3) {
    codePage_.assign(t.text);
    headerVariable_ = 0;
  }
}

// Before R2007 a text is in the drawing's code page (Windows-1252 when it names none), and the
// characters the page lacks are written \U+XXXX. A text that is whole UTF-8 already (some
// programs write UTF-8 whatever the version) is taken as it is: a code-page text is hardly ever
// whole UTF-8.
std::string_view DxfReader::DecodeText(std::string_view raw) {
  // A text with no byte above 0x7F and no \U+ escape is returned as it came. Otherwise the result
  // lives in decoded_, so the returned view stays valid only until the next decoding.
  bool high = false, escape = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (static_cast<unsigned char>(raw[i]) >= 0x80) high = true;
    else if (raw[i] == '\\' && i + 2 < raw.size() && (raw[i + 1] == 'U' || raw[i + 1] == 'u') && raw[i + 2] == '+') escape = true;
  }
  if (!high && !escape) return raw;
  std::string text(raw);
  if (high && !utf8Drawing_ && !plat::IsWideUtf8(text)) {
    if (IsWindows1252(codePage_)) {
      text = plat::Cp1252ToUtf8(raw);
    } else {
      // One converter is kept for the code page last used and is reopened only when the page
      // changes. A page that iconv cannot open is remembered as such, and its texts are taken as
      // Windows-1252 without trying again.
      if (converterFor_ != codePage_) {
        if (converter_) iconv_close(static_cast<iconv_t>(converter_));
        const iconv_t cd = iconv_open("UTF-8", ConverterName(codePage_).c_str());
        converter_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
        converterFor_ = codePage_;
      }
      if (!converter_) {
        text = plat::Cp1252ToUtf8(raw);
      } else {
        // A byte the page does not hold is taken as Windows-1252: nothing is dropped.
        const iconv_t cd = static_cast<iconv_t>(converter_);
        // Resets the converter's shift state before each text.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        text.clear();
        char* in = const_cast<char*>(raw.data());
        size_t inLeft = raw.size();
        char buf[1024];
        while (inLeft > 0) {
          char* out = buf;
          size_t outLeft = sizeof buf;
          // E2BIG means the buffer is full: what was converted is appended, and the loop goes on
          // with an empty buffer. Any other error stops at one byte, which is taken as
          // Windows-1252; the state is then reset and conversion resumes after that byte.
          const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
          text.append(buf, static_cast<size_t>(out - buf));
          if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            text += plat::Cp1252ToUtf8(std::string_view(in, 1));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
          }
        }
      }
    }
  }
  if (escape) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      // An escape needs four hex digits after \U+, so \U+0041 becomes A. Zero, a surrogate code
      // point or a non-hex digit leaves the escape as it stands.
      if (text[i] == '\\' && i + 6 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') && text[i + 2] == '+') {
        unsigned cp = 0;
        bool hex = true;
        for (size_t k = 3; k < 7; ++k) {
          const int d = HexDigit(text[i + k]);
          hex = hex && d >= 0;
          cp = cp * 16 + static_cast<unsigned>(std::max(d, 0));
        }
        if (hex && cp != 0 && (cp < 0xD800 || cp > 0xDFFF)) {
          plat::AppendUtf8(out, cp);
          i += 6;
          continue;
        }
      }
      out += text[i];
    }
    text.swap(out);
  }
  decoded_.swap(text);
  return decoded_;
}

// Returns 1 once the keyword is read and -1 at the end of input; the keyword itself is consumed.
int DxfReader::SkipToKeyword(int keyword) {
  while (const DxfToken* t = ReadToken())
    if (t->cls == DxfValueClass::Keyword && t->keyword == keyword) return 1;
  return -1;
}

// Returns the next keyword token; callers push it back with UngetToken when their own loop must
// read it.
const DxfToken* DxfReader::SkipToNextKeyword() {
  while (const DxfToken* t = ReadToken())
    if (t->cls == DxfValueClass::Keyword) return t;
  return nullptr;
}

// Blocks and layers from earlier parses are kept; ResetBlocks and FreeLayers clear them.
int DxfReader::ParseSections(std::string_view text) {
  SetInput(text);
  return ParseAndResolve();
}

int DxfReader::ParseSections(std::istream& in) {
  SetInput(in);
  return ParseAndResolve();
}

// Memory running out ends the parse, never the program: what was read stays.
int DxfReader::ParseAndResolve() {
  // r is ParseInput's answer, or -1 when memory ran out.
  int r;
  try {
    r = ParseInput();
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    Status("Out of memory: the rest of the drawing is not read");
    r = -1;
  }
  // Without memory for the index of names each reference looks its block up by itself.
  try {
    // Blocks are resolved even after a failed parse, so the entities read so far still find their
    // blocks.
    ResolveBlocks();
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    // This fallback searches once per reference and reports no unknown names.
    for (const auto& b : blocks_)
      for (DxfEntity& e : b->entities)
        if (e.kind == kKwInsert && !e.block && !e.blockName.empty()) e.block = FindBlock(e.blockName);
  }
  return r;
}

// Block references find their blocks once every block is read: a block may insert one that is
// defined after it, and the ENTITIES may stand before the BLOCKS.
void DxfReader::ResolveBlocks() {
  // The first block of each name, as FindBlock finds it, without a search per reference.
  std::unordered_map<std::string, DxfBlock*> byName;
  for (size_t i = 1; i < blocks_.size(); ++i) byName.emplace(Lower(blocks_[i]->name), blocks_[i].get());
  for (const auto& b : blocks_)
    for (DxfEntity& e : b->entities) {
      // A reference that is already resolved, or that has no name, is left as it is. StoreGroup
      // clears block whenever it reads a name, so every named reference is resolved here.
      if (e.kind != kKwInsert || e.block || e.blockName.empty()) continue;
      const auto it = byName.find(Lower(e.blockName));
      e.block = it == byName.end() ? nullptr : it->second;
      if (!e.block) Status("Unknown block '" + e.blockName + "' in insert");
    }
}

// Outside a section only SECTION is expected: any other token is reported and counted, and the
// read goes on. If no section fails, the end of input gives 1, or 0 when anything was counted.
int DxfReader::ParseInput() {
  int errors = 0;
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return errors == 0 ? 1 : 0;
    if (t->cls == DxfValueClass::Keyword && t->keyword == kKwEof) return -1;
    if (t->cls == DxfValueClass::Keyword && t->keyword == kKwSection) {
      t = ReadToken();
      if (!t) return -1;
      // The section name is the token after SECTION and must be a text, normally code 2.
      if (t->cls != DxfValueClass::Text) {
        Status("Unknown tag");
        continue;
      }
      int r = 1;
      switch (KeywordNumber(t->text)) {
        case kKwBlocks:
          Status("Parsing BLOCKS...");
          r = ReadBlocks();
          break;
        case kKwEntities:
          Status("Parsing ENTITIES...");
          r = ReadEntities(MainBlock());
          break;
        case kKwTables:
          Status("Parsing TABLES...");
          r = ReadTables();
          break;
        case kKwHeader:
          Status("Parsing HEADER...");
          // The header is skipped, yet NoteHeader still sees every header text as it passes, which
          // sets the version and code page used for decoding.
          r = SkipToKeyword(kKwEndSec);
          break;
        case kKwClasses:
          Status("Skipping CLASSES...");
          r = SkipToKeyword(kKwEndSec);
          break;
        case kKwObjects:
          Status("Skipping OBJECTS...");
          r = SkipToKeyword(kKwEndSec);
          break;
        default:
          Status("Unknown section '" + std::string(t->text) + "'");
          r = SkipToKeyword(kKwEndSec);
      }
      // Any section reader's -1 ends the parse.
      if (r < 0) return -1;
      continue;
    }
    Status("SECTION is missing");
    ++errors;
  }
}

// Inside TABLES the LAYER table is read and any other table is skipped to its ENDTAB. A
// non-keyword is counted as an error, and an unexpected keyword skips to the next ENDSEC and
// counts an error.
int DxfReader::ReadTables() {
  int errors = 0;
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return errors == 0 ? 1 : 0;
    if (t->cls != DxfValueClass::Keyword) {
      Status("SECTION is missing");
      ++errors;
      continue;
    }
    if (t->keyword == kKwEndSec) return errors == 0 ? 1 : 0;
    if (t->keyword == kKwEof) return -1;
    if (t->keyword == kKwTable) {
      t = ReadToken();
      if (!t) return -1;
      if (t->cls != DxfValueClass::Text) {
        Status("Unknown tag");
        continue;
      }
      if (KeywordNumber(t->text) == kKwLayer) {
        if (ReadLayerTable() < 0) return -1;
      } else if (SkipToKeyword(kKwEndTab) < 0) {
        return -1;
      }
      continue;
    }
    if (SkipToKeyword(kKwEndSec) < 0) return -1;
    Status("SECTION is missing");
    ++errors;
  }
}

// Returns 0 at ENDTAB and -1 when the input ends inside the table.
int DxfReader::ReadLayerTable() {
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return -1;
    if (t->cls != DxfValueClass::Keyword) continue;
    if (t->keyword == kKwEndTab) return 0;
    if (t->keyword != kKwLayer) continue;
    t = ReadToken();
    if (!t) return -1;
    if (t->cls == DxfValueClass::Text)
      FindOrAddLayer(t->text);
    else
      Status("Missing layer name");
  }
}

int DxfReader::ReadBlocks() {
  int errors = 0;
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return errors == 0 ? 1 : 0;
    if (t->cls != DxfValueClass::Keyword) {
      Status("SECTION is missing");
      ++errors;
      continue;
    }
    switch (t->keyword) {
      case kKwBlock:
        if (ReadBlock() < 0) return -1;
        break;
      case kKwEndBlk:
        // An ENDBLK's groups are skipped, and the keyword after them is pushed back for this loop.
        if (SkipToNextKeyword()) UngetToken();
        break;
      case kKwEndSec: return errors == 0 ? 1 : 0;
      case kKwEof: return -1;
      default:
        if (SkipToKeyword(kKwEndSec) < 0) return -1;
        Status("SECTION is missing");
        ++errors;
    }
  }
}

// Reads the block's own groups up to the first keyword, which is pushed back for ReadEntities.
// Without a name (code 2) no block is made and 0 is returned.
int DxfReader::ReadBlock() {
  DxfBlock* block = nullptr;
  DxfLayerEntry* layer = nullptr;
  DxfPoint3 base;
  double elevation = 0;
  int flags = 0;
  std::string xrefPath;
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) break;
    if (t->cls == DxfValueClass::Keyword) {
      UngetToken();
      break;
    }
    switch (t->code) {
      case 2: block = NewBlock(t->text); break;
      case 8: layer = FindOrAddLayer(t->text); break;
      case 10: base.x = t->realValue; break;
      case 20: base.y = t->realValue; break;
      case 30: base.z = t->realValue; break;
      case 38: elevation = t->realValue; break;
      case 70: flags = t->shortValue; break;
      case 1: xrefPath.assign(t->text); break;
      default: break;
    }
  }
  if (!block) {
    Status("Undefined BLOCK");
    return 0;
  }
  block->layer = layer;
  block->flags = flags;
  block->xrefPath = std::move(xrefPath);
  block->elevation = elevation;
  block->base = base;
  // The stored base height includes the elevation given by code 38.
  block->base.z += elevation;
  if (ReadEntities(block) < 0) return -1;
  // ReadEntities returns at ENDBLK or at ENDSEC; pushing that token back lets ReadBlocks see which
  // one ended the block.
  UngetToken();
  return 0;
}

// Reads entity after entity into block until ENDBLK, which is pushed back for the block's reader,
// or until ENDSEC. A non-keyword between entities is counted as an error.
int DxfReader::ReadEntities(DxfBlock* block) {
  int errors = 0;
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return errors == 0 ? 1 : 0;
    if (t->cls != DxfValueClass::Keyword) {
      Status("ENTITIES syntax error");
      ++errors;
      continue;
    }
    // For the main block, each entity keyword is counted under its upper-cased name, including the
    // kinds that are not read. The ending, vertex and attribute keywords are not counted as
    // entities.
    if (block == MainBlock() && t->keyword != kKwEndBlk && t->keyword != kKwEndSec && t->keyword != kKwEof &&
        t->keyword != kKwSeqEnd && t->keyword != kKwVertex && t->keyword != kKwAttrib && !t->text.empty()) {
      std::string kind(t->text);
      for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ++entityKinds_[kind];
    }
    switch (t->keyword) {
      case kKw3DFace:
      case kKwLine:
      case kKw3DLine:
      case kKwInsert:
      case kKwMInsert:
      case kKwLwPolyline:
      case kKwPoint:
      case kKwPolyline:
      case kKwSolid:
      case kKwTrace:
      // Not drawn, but kept so that the import can say what it left out.
      case kKwArc:
      case kKwCircle:
      case kKwEllipse:
      case kKwSpline:
      case kKwMLine:
      case kKwMesh:
        if (ReadEntity(block, t->keyword) < 0) return -1;
        break;
      case kKwEndBlk:
        UngetToken();
        return errors == 0 ? 1 : 0;
      case kKwEndSec: return errors == 0 ? 1 : 0;
      case kKwEof: return -1;
      default:
        // Any other entity is skipped to the next keyword, which is pushed back.
        if (SkipToNextKeyword()) UngetToken();
    }
  }
}

// Puts the current token into e: first the groups every entity shares, then those of its kind.
// Groups that the kind does not use are dropped.
void DxfReader::StoreGroup(DxfEntity& e) {
  const DxfToken& t = token_;
  const double r = t.realValue;
  switch (t.code) {
    case 8: e.layer = FindOrAddLayer(t.text); return;
    case 67: e.paperSpace = t.shortValue == 1; return;
    case 38: e.elevation = r; return;
    case 39: e.thickness = r; return;
    case 210: e.extrusion.x = r; return;
    case 220: e.extrusion.y = r; return;
    case 230: e.extrusion.z = r; return;
    default: break;
  }
  switch (e.kind) {
    case kKw3DFace:
    case kKwSolid:
      if (t.code == 70) e.flags = t.shortValue;
      else if (t.code >= 10 && t.code <= 13) {
        // Codes 10 to 13 are the x of corners 0 to 3; code 13 marks that a fourth corner was
        // given.
        e.p[t.code - 10].x = r;
        if (t.code == 13) e.fourthCorner = true;
      } else if (t.code >= 20 && t.code <= 23) e.p[t.code - 20].y = r;
      else if (t.code >= 30 && t.code <= 33) e.p[t.code - 30].z = r;
      break;
    case kKwLine:
      if (t.code == 10) e.p[0].x = r;
      else if (t.code == 20) e.p[0].y = r;
      else if (t.code == 30) e.p[0].z = r;
      else if (t.code == 11) e.p[1].x = r;
      else if (t.code == 21) e.p[1].y = r;
      else if (t.code == 31) e.p[1].z = r;
      break;
    case kKwInsert:
      if (t.code == 2) {
        e.blockName.assign(t.text);
        e.block = nullptr;
      } else if (t.code == 10) e.p[0].x = r;
      else if (t.code == 20) e.p[0].y = r;
      else if (t.code == 30) e.p[0].z = r;
      else if (t.code == 41) e.scale.x = r;
      else if (t.code == 42) e.scale.y = r;
      else if (t.code == 43) e.scale.z = r;
      else if (t.code == 50) e.rotation = r;
      else if (t.code == 70) e.columns = t.shortValue;
      else if (t.code == 71) e.rows = t.shortValue;
      else if (t.code == 44) e.columnSpacing = r;
      else if (t.code == 45) e.rowSpacing = r;
      break;
    case kKwLwPolyline:
      if (t.code == 70) {
        e.flags = t.shortValue;
      } else if (t.code == 90) {
        // The first positive count is kept, but it does not size the vertex array.
        if (e.count <= 0 && t.longValue > 0) e.count = t.longValue;
      } else if (t.code == 10) {
        // Every vertex the file holds, whether the count is missing, smaller or larger: the
        // array grows with the vertices themselves, never with the count.
        ++e.lastIndex;
        // Each x starts a new vertex, and the following 20 and 42 groups go to that vertex: a
        // count of 5 with three 10 groups gives three vertices. A y or bulge before any x is
        // dropped.
        e.vertices.emplace_back().p = {r, 0, 0};
      } else if (t.code == 20) {
        if (e.lastIndex >= 0) e.vertices[static_cast<size_t>(e.lastIndex)].p.y = r;
      } else if (t.code == 42) {
        if (e.lastIndex >= 0 && static_cast<size_t>(e.lastIndex) < e.vertices.size())
          e.vertices[static_cast<size_t>(e.lastIndex)].bulge = r;
      }
      break;
    case kKwPoint:
      if (t.code == 10) e.p[0].x = r;
      else if (t.code == 20) e.p[0].y = r;
      else if (t.code == 30) e.p[0].z = r;
      break;
    case kKwPolyline:
      if (t.code == 71) e.meshM = t.shortValue;
      else if (t.code == 72) e.meshN = t.shortValue;
      break;
    default: break;
  }
}

// The extrusion direction to length 1, scaled first by its largest part so that neither a huge
// nor a tiny one overflows or vanishes; one of no length, or not finite, is +Z and marked.
void DxfReader::FinishEntity(DxfEntity& e) {
  // (3, 4, 0) becomes (0.75, 1, 0) after division by its largest part, 4, then division by that
  // vector's length, 1.25, gives (0.6, 0.8, 0).
  DxfPoint3& n = e.extrusion;
  const double m = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
  if (!(m > 0) || !std::isfinite(m)) {
    e.extrusionOfNoLength = true;
    n = {0, 0, 1};
    return;
  }
  const double x = n.x / m, y = n.y / m, z = n.z / m;
  const double len = std::sqrt(x * x + y * y + z * z);
  n = {x / len, y / len, z / len};
}

int DxfReader::ReadEntity(DxfBlock* block, int keyword) {
  DxfEntity* e = nullptr;
  try {
    // Room for the entity is made first, so running out of memory ends the read before anything is
    // stored for it.
    e = &block->entities.emplace_back();
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    Status("Out of memory for lines");
    return -1;
  }
  // 3DLINE is read as LINE, TRACE as SOLID, and MINSERT as INSERT marked multiple.
  e->kind = keyword == kKw3DLine ? kKwLine : keyword == kKwTrace ? kKwSolid : keyword == kKwMInsert ? kKwInsert : keyword;
  e->multiple = keyword == kKwMInsert;
  // The position of this entity's keyword among all keywords read so far.
  e->keywordIndex = keywords_ - 1;
  // A polyline reads its vertices itself; other entities read groups until the next keyword.
  if (e->kind == kKwPolyline) return ReadPolyline(*e);
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return -1;
    if (t->cls == DxfValueClass::Keyword) {
      // The next entity's keyword is pushed back for ReadEntities.
      UngetToken();
      // Three corners given: the fourth is the third.
      if ((e->kind == kKwSolid || e->kind == kKw3DFace) && !e->fourthCorner) e->p[3] = e->p[2];
      FinishEntity(*e);
      return 0;
    }
    StoreGroup(*e);
  }
}

// Reads the polyline's own groups, then its VERTEX entities until a keyword that is not VERTEX.
// Code 30 sets the elevation, 70 the flags, 38 is dropped, and the rest goes through StoreGroup.
// Flags 1 with four vertices give five vertices; flags 17 or 65 add none.
int DxfReader::ReadPolyline(DxfEntity& e) {
  for (;;) {
    const DxfToken* t = ReadToken();
    if (!t) return -1;
    if (t->cls != DxfValueClass::Keyword) {
      if (t->code == 30) e.elevation = t->realValue;
      else if (t->code == 70) e.flags = t->shortValue;
      else if (t->code != 38) StoreGroup(e);
      continue;
    }
    while (t && t->cls == DxfValueClass::Keyword && t->keyword == kKwVertex) {
      DxfVertex v;
      // Each vertex takes its groups up to the next keyword. A vertex's layer is added to the
      // layer table but not kept with the vertex.
      for (t = ReadToken(); t && t->cls != DxfValueClass::Keyword; t = ReadToken()) {
        if (t->code == 10) v.p.x = t->realValue;
        else if (t->code == 20) v.p.y = t->realValue;
        else if (t->code == 30) v.p.z = t->realValue;
        else if (t->code == 70) v.flags = t->shortValue;
        else if (t->code == 42) v.bulge = t->realValue;
        else if (t->code >= 71 && t->code <= 74) v.face[t->code - 71] = t->shortValue;
        else if (t->code == 8) FindOrAddLayer(t->text);
      }
      e.vertices.push_back(v);
      if (!t) return -1;
    }
    // A closed line goes back to its first vertex; a mesh's bit 1 closes its M direction.
    if ((e.flags & 1) && !(e.flags & (16 | 64)) && !e.vertices.empty()) e.vertices.push_back(e.vertices.front());
    FinishEntity(e);
    // The groups of SEQEND are skipped, and the keyword after them is pushed back.
    if (t->keyword == kKwSeqEnd) {
      if (!SkipToNextKeyword()) return -1;
      UngetToken();
      return 0;
    }
    // Without its SEQEND the polyline ends at the next keyword, which is read as what it is: the
    // entities after it are not taken for its pairs.
    DxfUnendedPolyline u;
    // The entry records where the polyline began and ended, by keyword position, the keyword that
    // ended it (in capitals) and its layer's name.
    u.keywordIndex = e.keywordIndex;
    u.endKeywordIndex = keywords_ - 1;
    u.endKeyword.assign(t->text);
    for (char& c : u.endKeyword) c = plat::AsciiUpper(c);
    if (e.layer) u.layer = e.layer->name;
    unended_.push_back(std::move(u));
    Status("POLYLINE without SEQEND");
    UngetToken();
    return 0;
  }
}

// Lists the tokens as text, one keyword per line with its number; a layer name is followed by its
// decoded code. SetInput resets the reader's position, counters and header state, so calling this
// in the middle of a parse loses that parse's place.
std::string DxfReader::DumpTokens(std::string_view text) {
  SetInput(text);
  std::string out;
  char buf[400];
  while (const DxfToken* t = ReadToken()) {
    switch (t->cls) {
      case DxfValueClass::Short: std::snprintf(buf, sizeof buf, "%d ", t->shortValue); break;
      case DxfValueClass::Long: std::snprintf(buf, sizeof buf, "%ld ", static_cast<long>(t->longValue)); break;
      case DxfValueClass::Real: std::snprintf(buf, sizeof buf, "%lf ", t->realValue); break;
      case DxfValueClass::Text:
        std::snprintf(buf, sizeof buf, "'%.*s' ", static_cast<int>(t->text.size()), t->text.data());
        // For a layer, the name is added to out here, and buf then takes the name's decoded code.
        if (t->code == 8) {
          out += buf;
          std::snprintf(buf, sizeof buf, "%s ", LayerCodeText(DecodeLayerName(t->text)).c_str());
        }
        break;
      case DxfValueClass::Keyword:
        if (t->keyword)
          std::snprintf(buf, sizeof buf, "\n(%02d) '%.*s' ", t->keyword, static_cast<int>(t->text.size()), t->text.data());
        else
          buf[0] = 0;
        break;
      default: std::snprintf(buf, sizeof buf, "Unknown(%d) ", static_cast<int>(t->cls));
    }
    out += buf;
  }
  out += "\n";
  return out;
}

// ---- whole files -------------------------------------------------------------------------

namespace {
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // and a zero byte
}  // namespace

// An empty answer means a regular file whose first byte can be read. An empty file passes, because
// reaching its end is not a bad read.
std::string WhyUnreadable(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  switch (st.type()) {
    case fs::file_type::not_found: return "it does not exist";
    case fs::file_type::directory: return "it is a folder, not a file";
    case fs::file_type::fifo: return "it is a named pipe (FIFO), not a file";
    case fs::file_type::block:
    case fs::file_type::character: return "it is a device, not a file";
    case fs::file_type::socket: return "it is a socket, not a file";
    case fs::file_type::regular: break;
    default: return ec ? ec.message() : std::string("it is not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno;
    return err ? std::strerror(err) : std::string("it cannot be opened");
  }
  char c;
  in.read(&c, 1);
  if (in.bad()) return "reading it fails";
  return {};
}

// A file that is not regular, or is shorter than the sentinel, is not binary.
bool IsBinaryDxf(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  char head[sizeof kBinarySentinel] = {};
  in.read(head, sizeof head);
  return in.gcount() == static_cast<std::streamsize>(sizeof head) &&
         std::memcmp(head, kBinarySentinel, sizeof head) == 0;  // the sentinel's zero byte included
}

// Returns 0 for a file that cannot be read or is binary. Otherwise the filtered copy is parsed
// only when it was written whole and WriteFilteredCopy returned 1, and the parse's result is
// returned.
int DxfReader::ReadDxfFile(const std::filesystem::path& path, const FilterSettings& filter, DrawingCheck* check) {
  // Only a regular file is a drawing: a folder, a pipe or a device is refused before opening.
  if (!WhyUnreadable(path).empty()) return 0;
  if (IsBinaryDxf(path)) {
    // check is cleared first, so binary is its only finding.
    if (check) {
      *check = DrawingCheck{};
      check->binary = true;
    }
    return 0;
  }
  std::ifstream source(path, std::ios::binary);
  if (!source) return 0;
  // The copy goes to a new file of our own in the temporary folder, never to a name beside the
  // drawing that another file may already carry. Neither the drawing nor the copy is held in
  // memory whole: both are read in pieces.
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return 1;
  std::string tmpl = (dir / "cadora-XXXXXX").string();
  // mkstemp makes and opens a file under a new name, replacing the XXXXXX.
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return 1;
  bool ok = true;
  // write may take only part of a piece, so the loop goes on from where it stopped. After one
  // failed write ok stays false, and every later piece is dropped.
  auto spill = [&](std::string_view piece) {
    for (size_t done = 0; ok && done < piece.size();) {
      const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    return ok;
  };
  // WriteFilteredCopy gets this reader, whose input is now the drawing's stream, and sends the
  // copy out through spill.
  SetInput(source);
  int written = 0;
  // Memory running out while the copy is made leaves nothing read, and says so; the copy goes
  // in any case.
  try {
    // A bad_alloc leaves written at 0, so nothing is parsed.
    written = WriteFilteredCopy(*this, filter, spill, check);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    Status("Out of memory: the drawing is not read");
  }
  // The reader lets go of source before the copy's file is closed and reopened for reading.
  SetInput(std::string_view());
  ::close(fd);
  int result = 1;
  if (ok && written == 1) {
    try {
      std::ifstream parsed(tmpl, std::ios::binary);
      // The copy's texts are UTF-8 already.
      decodeText_ = false;
      // The copy is parsed into the blocks and layers like any drawing.
      if (parsed) result = ParseSections(parsed);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      result = -1;
    }
    // Decoding is turned on again even after running out of memory.
    decodeText_ = true;
    // The reader lets go of parsed, which was destroyed at the end of the try block.
    SetInput(std::string_view());
  }
  // The copy is removed on every path after mkstemp.
  std::filesystem::remove(tmpl, ec);
  return result;
}

}  // namespace cadora
