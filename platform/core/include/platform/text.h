#pragma once
// Texts, numbers and paths at the platform's edges.
//
// Model and file texts are Windows-1252 bytes held in std::string. They are converted to
// UTF-8 only where they leave the program's own data: file-system paths, the terminal, Qt.
// Numbers in files always use the classic "C" form, whatever the user's locale.
#include <cstdarg>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// ---- Character sets -------------------------------------------------------------------
std::string Cp1252ToUtf8(std::string_view text);
// Appends the UTF-8 bytes of a code point of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, unsigned cp);
// Well-formed UTF-8 holding at least one character beyond ASCII.
bool IsWideUtf8(std::string_view text);
// The Unicode code point of one Windows-1252 byte; the five unassigned bytes of 0x80-0x9F
// stand for their C1 code points.
unsigned Cp1252CodePoint(unsigned char byte);
// Characters that Windows-1252 cannot hold become `replacement`; malformed UTF-8 bytes are
// taken as Windows-1252 bytes unchanged (so a Windows-1252 text passes through).
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// The length of the longest start of `text` of at most `max` bytes that ends between two
// characters: a text of UTF-8 characters (a path text of a name with no Windows-1252 form) is
// never cut inside one; a Windows-1252 text has a character in every byte.
size_t TextCutLength(std::string_view text, size_t max);

// ASCII-only case folding, independent of the locale.
char AsciiUpper(char c);
char AsciiLower(char c);
int CompareNoCase(std::string_view a, std::string_view b);  // <0, 0, >0 like strcmp
bool EqualNoCase(std::string_view a, std::string_view b);

// ---- Numbers --------------------------------------------------------------------------
// Sets the classic "C" locale for the calling thread while alive (the "English" locale
// around file reads and writes); the previous thread locale comes back on destruction.
class ClassicLocale {
 public:
  ClassicLocale();
  ~ClassicLocale();
  ClassicLocale(const ClassicLocale&) = delete;
  ClassicLocale& operator=(const ClassicLocale&) = delete;

 private:
  void* previous_;
};

// printf in the classic locale: "%lg" of 0.05 is "0.05" whatever the process locale.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);
// The same with a decimal comma in every floating-point conversion (the "Danish" form);
// literal text of the format is kept as it stands.
std::string FormatComma(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends to `out` instead of returning (hot paths reuse their buffer).
void AppendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The decimal sign of the numbers a person reads. A window program keeps the C library's numbers
// in the "C" form and records the sign of the user's own locale at start-up (RecordUserDecimalPoint);
// inside a ClassicLocale guard it is the guard's '.', and in a program that recorded nothing it is
// the C library's current one.
char UserDecimalPoint();
// Records the C library's current decimal sign as the user's.
void RecordUserDecimalPoint();
// `text` (classic form) with its decimal points turned into the user's decimal sign.
std::string UserNumber(std::string text);

// A real as files keep it, in the classic form whatever the locale: "%lg" when its six digits
// read back as the same double (so 0, 5, 0.1 and 1e+06 look as they always have), else the
// shortest text that does ("512345.678"). Writes at most 32 characters and returns their count.
size_t FormatExactReal(char* out, double value);
std::string ExactReal(double value);

// strtod / strtol in the classic locale. `end` (optional) receives the number of characters
// used; 0 when no number was read.
double ParseDouble(const char* text, size_t* used = nullptr);
long ParseLong(const char* text, size_t* used = nullptr, int base = 10);

// ---- Paths ----------------------------------------------------------------------------
// Paths read from models and settings may use '\' or '/'. A path text is Windows-1252 when every
// character of the name has a byte there, else it holds the name's UTF-8 bytes (a folder such as
// "Łódź" or "项目" has no Windows-1252 form): a path text read back names the same file.
std::filesystem::path PathFromText(std::string_view text);
// A file-system path as a path text with '/' separators (for storing in models).
std::string TextFromPath(const std::filesystem::path& path);
// A UTF-8 file name (terminal, Qt) as a path text, and back; separators are kept.
std::string PathTextFromUtf8(std::string_view utf8);
std::string Utf8FromPathText(std::string_view text);

struct PathParts {
  std::string folder;     // with a trailing separator when not empty
  std::string name;       // without extension
  std::string extension;  // with the leading dot, or empty
};
// Splits a path text at either separator; the text's own bytes are kept.
PathParts SplitPath(std::string_view text);

// The folder of the running program (where its modules and data sit beside it).
std::filesystem::path ProgramDir();

}  // namespace plat
