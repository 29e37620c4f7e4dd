#pragma once
// A small event-driven (SAX-style) XML reader. Names and texts arrive as UTF-8; documents
// without a declaration are UTF-8, the declaration's encoding (UTF-8, UTF-16, ISO-8859-1,
// US-ASCII, windows-1252) is honoured unless the caller forces one. DTDs and external entities are never
// loaded; a document that declares entities is refused.
#include <filesystem>
#include <string>
#include <string_view>

namespace plat::xml {

struct Attribute {
  std::string_view name;  // local name (a namespace prefix is dropped)
  std::string_view value;
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual void StartDocument() {}
  virtual void StartElement(std::string_view localName, const Attribute* attributes, int count) {
    (void)localName, (void)attributes, (void)count;
  }
  // Character data of an element; one run of text may arrive in several pieces.
  virtual void Characters(std::string_view text) { (void)text; }
  virtual void EndElement(std::string_view localName) { (void)localName; }
  // A document that is not well-formed; parsing stops after it.
  virtual void Error(std::string_view message, int line) { (void)message, (void)line; }

  // Asks the reader to stop after the current event (no Error is reported for it).
  void Abort() { aborted_ = true; }
  bool Aborted() const { return aborted_; }
  // Line of the event being delivered (1-based); set by the reader.
  int Line() const { return line_; }
  void SetLine(int line) { line_ = line; }

 private:
  bool aborted_ = false;
  int line_ = 0;
};

enum class Result { Ok, Aborted, Error };

class Reader {
 public:
  // `encoding`: null to follow the document, or a name ("ISO-8859-1") that overrides it.
  static Result ParseText(std::string_view text, Handler& handler, const char* encoding = nullptr);
  // A file that cannot be opened reports Error("cannot open file", 0).
  static Result ParseFile(const std::filesystem::path& path, Handler& handler);
};

// UTF-8 to 8-bit: each character becomes the low byte of its code point (so a Latin-1 text
// comes back unchanged). Appends to `out`.
void AppendNarrow(std::string_view utf8, std::string& out);

// UTF-8 to a model text: a text whose characters all have an 8-bit form comes back as those
// bytes (each character up to U+00FF its own byte, so 8-bit texts of older files read as they
// were written; the other Windows-1252 characters their byte). A text with any other character
// (a folder such as "Łódź") keeps its UTF-8 bytes, as its path text does.
std::string NarrowText(std::string_view utf8);

}  // namespace plat::xml
