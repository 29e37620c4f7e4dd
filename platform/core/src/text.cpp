/*
 * Converts text between Windows-1252 and UTF-8, compares and formats text independently of the
 * user's locale, and turns path text into filesystem paths and back. The encoding helpers feed the
 * path helpers: a name is stored as Windows-1252 only when that form converts back to the same
 * UTF-8 and cannot itself pass as UTF-8, so Utf8FromPathText can tell the two apart. Formatting
 * and number parsing switch the thread to the "C" locale, so the decimal point is always '.'.
 * FormatComma and UserNumber then put a comma or the user's decimal point into the output.
 */
#include "platform/text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// Unicode code points of Windows-1252 bytes 0x80-0x9F (0 = not assigned there).
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Inverse of Cp1252CodePoint: returns the byte for a code point, or -1 if Windows-1252 has none.
// For example U+20AC gives 0x80, U+0080 gives -1 because 0x80 holds the euro sign, and U+4E2D
// gives -1.
int ByteFor(unsigned cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] != 0 && kHigh1252[i] == cp) return 0x80 + i;
  // Unassigned 0x81, 0x8D, 0x8F, 0x90, 0x9D pass through as their C1 code points.
  if (cp >= 0x80 && cp < 0xA0 && kHigh1252[cp - 0x80] == 0) return static_cast<int>(cp);
  return -1;
}

// Created once on first use and shared by every caller; it is never freed.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

// Writes one to three bytes. For example 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Bytes below 0x80 and from 0xA0 up are their own code points. Only 0x80-0x9F go through the
// table, for example 0x80 gives U+20AC.
unsigned Cp1252CodePoint(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const unsigned cp = kHigh1252[byte - 0x80];
  return cp ? cp : byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  // The extra eighth is a guess at how many bytes will need two or three UTF-8 bytes.
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      AppendUtf8(out, Cp1252CodePoint(c));
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte gives the sequence length, and 0 marks a stray continuation byte or an invalid
    // lead.
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    unsigned cp = 0;
    if (ok) {
      // 0x7F >> len keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
      // four.
      cp = c & (0x7F >> len);
      for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (cc & 0x3F);
      }
      // Overlong forms are not UTF-8.
      if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)))
        ok = false;
    }
    // A lone 0xE9 followed by ASCII fails the continuation check, so it is copied unchanged as
    // Windows-1252 'é'.
    if (!ok) {
      out += static_cast<char>(c);  // a Windows-1252 byte already
      ++i;
      continue;
    }
    int b = ByteFor(cp);
    // Code points with no Windows-1252 byte, such as U+4E2D, become the replacement character and
    // consume their whole sequence.
    out += b >= 0 ? static_cast<char>(b) : replacement;
    i += len;
  }
  return out;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only ASCII letters fold. Other bytes compare as unsigned values, and a prefix sorts first, so
// "abc" against "ABD" gives -1 and "ab" against "abc" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
    unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// uselocale returns the thread's previous locale, which the destructor restores.
ClassicLocale::ClassicLocale() : previous_(uselocale(CLocale())) {}
ClassicLocale::~ClassicLocale() { uselocale(static_cast<locale_t>(previous_)); }

// The first pass uses a copy of args, because vsnprintf consumes the list and the second pass
// needs it again. Output of 256 characters or more is formatted a second time straight into a
// string of exact length. An encoding error returns an empty string.
std::string FormatV(const char* fmt, va_list args) {
  ClassicLocale guard;
  char buf[256];
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = FormatV(fmt, args);
  va_end(args);
  return s;
}

// Follows the same two-pass plan as FormatV, but appends to out, which is left unchanged if
// vsnprintf fails.
void AppendFormat(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ClassicLocale guard;
  char buf[256];
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n >= 0) {
    if (static_cast<size_t>(n) < sizeof buf) {
      out.append(buf, static_cast<size_t>(n));
    } else {
      size_t at = out.size();
      out.resize(at + static_cast<size_t>(n));
      std::vector<char> tmp(static_cast<size_t>(n) + 1);
      vsnprintf(tmp.data(), tmp.size(), fmt, args);
      std::memcpy(out.data() + at, tmp.data(), static_cast<size_t>(n));
    }
  }
  va_end(args);
}

// Formats each conversion on its own so that only the decimal points of floating-point
// conversions become commas; literal text keeps its dots.
std::string FormatComma(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ClassicLocale guard;
  std::string out;
  const char* p = fmt;
  char piece[64];
  char buf[512];
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Parses flags, width, precision and length by hand. Each '*' reads its int now, before the
    // value, as printf would, and only the first two are kept.
    const char* start = p++;
    int stars[2] = {0, 0};
    int nstars = 0;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    auto digitsOrStar = [&]() {
      if (*p == '*') {
        if (nstars < 2) stars[nstars] = va_arg(args, int);
        ++nstars;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') ++p;
      }
    };
    digitsOrStar();
    if (*p == '.') {
      ++p;
      digitsOrStar();
    }
    int lcount = 0;
    bool size_t_mod = false;
    while (*p && std::strchr("hlLqjzt", *p)) {
      if (*p == 'l') ++lcount;
      if (*p == 'z') size_t_mod = true;
      ++p;
    }
    char conv = *p ? *p++ : '\0';
    size_t len = static_cast<size_t>(p - start);
    // A trailing '%' or a conversion of 64 characters or more ends formatting, and whatever has
    // been built so far is returned.
    if (len >= sizeof piece || conv == '\0') break;
    std::memcpy(piece, start, len);
    piece[len] = '\0';
    int n = 0;
    switch (conv) {
      case 'f': case 'F': case 'g': case 'G': case 'e': case 'E': case 'a': case 'A': {
        double v = va_arg(args, double);
        n = nstars == 2 ? snprintf(buf, sizeof buf, piece, stars[0], stars[1], v)
            : nstars == 1 ? snprintf(buf, sizeof buf, piece, stars[0], v)
                          : snprintf(buf, sizeof buf, piece, v);
        // The bound on i matters because n is the untruncated length. For example "v=%.2f." with
        // 3.14159 gives "v=3,14.".
        for (int i = 0; i < n && i < static_cast<int>(sizeof buf); ++i)
          if (buf[i] == '.') buf[i] = ',';
        break;
      }
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': {
        long long v = size_t_mod ? static_cast<long long>(va_arg(args, size_t))
                      : lcount >= 2 ? va_arg(args, long long)
                      : lcount == 1 ? va_arg(args, long)
                                    : va_arg(args, int);
        // Re-issue with a long long modifier whatever the original length.
        std::string s(start, p - 1);
        while (!s.empty() && std::strchr("hlLqjzt", s.back())) s.pop_back();
        // For example "%5hd" becomes "%5lld", which matches the long long that v was widened to.
        s += "ll";
        s += conv;
        n = nstars == 2 ? snprintf(buf, sizeof buf, s.c_str(), stars[0], stars[1], v)
            : nstars == 1 ? snprintf(buf, sizeof buf, s.c_str(), stars[0], v)
                          : snprintf(buf, sizeof buf, s.c_str(), v);
        break;
      }
      case 's': {
        const char* v = va_arg(args, const char*);
        n = nstars == 2 ? snprintf(buf, sizeof buf, piece, stars[0], stars[1], v)
            : nstars == 1 ? snprintf(buf, sizeof buf, piece, stars[0], v)
                          : snprintf(buf, sizeof buf, piece, v);
        // Output of 512 characters or more is appended as the raw string instead. Width and
        // precision are dropped.
        if (n >= static_cast<int>(sizeof buf)) {  // long texts are kept whole
          out += v ? v : "(null)";
          n = 0;
        }
        break;
      }
      case 'p': {
        void* v = va_arg(args, void*);
        n = snprintf(buf, sizeof buf, piece, v);
        break;
      }
      default:
        n = 0;
        break;
    }
    // Truncated output is capped at the 511 characters that snprintf actually wrote.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
  }
  va_end(args);
  return out;
}

namespace {
// Set only by RecordUserDecimalPoint. The value is the locale's separator at that moment, or '.'
// if the locale gives none.
char g_userDecimalPoint = 0;  // 0: none recorded
}

void RecordUserDecimalPoint() {
  const std::lconv* lc = std::localeconv();
  g_userDecimalPoint = lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

char UserDecimalPoint() {
  // Queries localeconv on each call while nothing is recorded or while this thread runs under its
  // own locale, such as within a ClassicLocale.
  if (g_userDecimalPoint == 0 || uselocale(static_cast<locale_t>(nullptr)) != LC_GLOBAL_LOCALE) {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
  }
  return g_userDecimalPoint;
}

// Replaces every '.', so with a comma locale "1.5" becomes "1,5".
std::string UserNumber(std::string text) {
  const char point = UserDecimalPoint();
  if (point != '.')
    for (char& c : text)
      if (c == '.') c = point;
  return text;
}

// The caller must supply 32 bytes. The six-digit form is kept when it parses back to the identical
// bits. For example 0.1 stays "0.1", but 1.0/3 fails the check and gets the shortest round-trip
// form, "0.3333333333333333". Non-finite values keep the first form.
size_t FormatExactReal(char* out, double value) {
  char* const end = out + 32;
  auto r = std::to_chars(out, end, value, std::chars_format::general, 6);  // "%.6g", no locale
  if (!std::isfinite(value)) return static_cast<size_t>(r.ptr - out);
  double back = 0;
  std::from_chars(out, r.ptr, back);
  if (std::memcmp(&back, &value, sizeof value) != 0) r = std::to_chars(out, end, value);
  return static_cast<size_t>(r.ptr - out);
}

std::string ExactReal(double value) {
  char buf[32];
  return std::string(buf, FormatExactReal(buf, value));
}

// Uses the "C" locale, so '.' is the decimal point whatever the user's locale. *used is 0 when
// nothing could be parsed.
double ParseDouble(const char* text, size_t* used) {
  char* end = nullptr;
  double v = strtod_l(text, &end, CLocale());
  if (used) *used = static_cast<size_t>(end - text);
  return v;
}

long ParseLong(const char* text, size_t* used, int base) {
  char* end = nullptr;
  long v = strtol_l(text, &end, base, CLocale());
  if (used) *used = static_cast<size_t>(end - text);
  return v;
}

// Well-formed UTF-8 holding at least one character beyond ASCII. Windows-1252 names almost never
// are: their accented letters would have to stand in lead-and-continuation pairs.
bool IsWideUtf8(std::string_view text) {
  // Pure ASCII returns false. Overlong forms, surrogates and code points above U+10FFFF reject the
  // whole text.
  bool wide = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    unsigned cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    wide = true;
    i += static_cast<size_t>(len);
  }
  return wide;
}

// Backs up from max so the cut never splits a UTF-8 character. For "aé" (61 C3 A9) with max 2,
// text[2] is a continuation byte, so the result is 1. Text that is not UTF-8 is cut at exactly
// max.
size_t TextCutLength(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  size_t n = max;
  if (IsWideUtf8(text))
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// "é" becomes the single byte E9, which converts back to "é" and is not valid UTF-8, so E9 is
// returned. A name with U+4E2D fails the round trip and stays UTF-8.
std::string PathTextFromUtf8(std::string_view utf8) {
  std::string cp = Utf8ToCp1252(utf8);
  // The Windows-1252 form only when it holds the whole name and cannot be taken for UTF-8.
  if (Cp1252ToUtf8(cp) == utf8 && !IsWideUtf8(cp)) return cp;
  return std::string(utf8);
}

// Inverse of PathTextFromUtf8: valid non-ASCII UTF-8 is kept, and anything else is read as
// Windows-1252.
std::string Utf8FromPathText(std::string_view text) {
  return IsWideUtf8(text) ? std::string(text) : Cp1252ToUtf8(text);
}

// Backslashes become '/' before conversion, so "a\\b" and "a/b" give the same path.
std::filesystem::path PathFromText(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\\') c = '/';
  return std::filesystem::path(Utf8FromPathText(s));
}

std::string TextFromPath(const std::filesystem::path& path) {
  return PathTextFromUtf8(path.generic_string());
}

// folder keeps its trailing separator, and extension includes its dot. A leading dot is not an
// extension. For example "a/b.tar.gz" gives "a/", "b.tar" and ".gz", while ".profile" gives the
// name ".profile".
PathParts SplitPath(std::string_view text) {
  PathParts parts;
  size_t slash = text.find_last_of("\\/");
  size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  parts.folder = std::string(text.substr(0, nameStart));
  std::string_view file = text.substr(nameStart);
  size_t dot = file.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) {
    parts.name = std::string(file);
  } else {
    parts.name = std::string(file.substr(0, dot));
    parts.extension = std::string(file.substr(dot));
  }
  return parts;
}

// Reads the /proc/self/exe link to find the executable. If that fails it uses the working
// directory, and if that also fails it returns an empty path.
std::filesystem::path ProgramDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace plat
