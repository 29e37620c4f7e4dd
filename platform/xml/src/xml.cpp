// SAX-style reading over expat. External entities and DTD loading stay off; any entity
// declaration stops the parse, which also rules out entity expansion attacks.
#include "platform/xml.h"

#include "platform/text.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace plat::xml {

namespace {

struct State {
  Handler& handler;
  XML_Parser parser;
  std::vector<Attribute> attrs;
  bool refused = false;
  int undefinedLine = 0;  // an entity reference that no declaration defines
  bool doctype = false;   // a DOCTYPE was met: undefined references may pass unreported
  bool tagWanted = false;  // the start tag being delivered is passed to OnDefault
};

std::string_view LocalName(const XML_Char* name) {
  std::string_view n(name);
  size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

void Stop(State* s) { XML_StopParser(s->parser, XML_FALSE); }


void SetLine(State* s, Handler& h) {
  h.SetLine(static_cast<int>(XML_GetCurrentLineNumber(s->parser)));
}

// An entity reference in a start tag (so in an attribute value) other than the five that
// need no declaration, or a character reference.
bool UndefinedReference(std::string_view tag) {
  static constexpr std::string_view kPredefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  for (size_t at = tag.find('&'); at != std::string_view::npos; at = tag.find('&', at + 1)) {
    const std::string_view rest = tag.substr(at + 1);
    if (rest.starts_with('#')) continue;
    bool known = false;
    for (std::string_view p : kPredefined) known = known || rest.starts_with(p);
    if (!known) return true;
  }
  return false;
}

// The start tag as written, passed here by XML_DefaultCurrent.
void XMLCALL OnDefault(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<State*>(data);
  if (!s->tagWanted) return;
  s->tagWanted = false;
  if (!s->undefinedLine && UndefinedReference(std::string_view(text, static_cast<size_t>(len))))
    s->undefinedLine = static_cast<int>(XML_GetCurrentLineNumber(s->parser));
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<State*>(data)->doctype = true;
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<State*>(data);
  if (s->handler.Aborted()) return;
  // Under a DOCTYPE expat drops an undefined entity in an attribute value without a word (the
  // DTD, never loaded, might define it): the tag as written tells, and it is refused as in text.
  if (s->doctype && atts[0]) {
    s->tagWanted = true;
    XML_DefaultCurrent(s->parser);
    s->tagWanted = false;
    if (s->undefinedLine) {
      Stop(s);
      return;
    }
  }
  s->attrs.clear();
  for (int i = 0; atts[i]; i += 2) s->attrs.push_back({LocalName(atts[i]), std::string_view(atts[i + 1])});
  SetLine(s, s->handler);
  s->handler.StartElement(LocalName(name), s->attrs.data(), static_cast<int>(s->attrs.size()));
  if (s->handler.Aborted()) Stop(s);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* s = static_cast<State*>(data);
  if (s->handler.Aborted()) return;
  SetLine(s, s->handler);
  s->handler.EndElement(LocalName(name));
  if (s->handler.Aborted()) Stop(s);
}

void XMLCALL OnText(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<State*>(data);
  if (s->handler.Aborted()) return;
  s->handler.Characters(std::string_view(text, static_cast<size_t>(len)));
  if (s->handler.Aborted()) Stop(s);
}

void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* s = static_cast<State*>(data);
  s->refused = true;
  Stop(s);
}

// With a DOCTYPE that names an outside DTD, expat lets undefined entity references pass (the DTD,
// never loaded, might have defined them): they are refused as they are without a DOCTYPE.
void XMLCALL OnSkippedEntity(void* data, const XML_Char*, int) {
  auto* s = static_cast<State*>(data);
  if (!s->undefinedLine) s->undefinedLine = static_cast<int>(XML_GetCurrentLineNumber(s->parser));
  Stop(s);
}

// Expat knows no Windows-1252 by itself; a one-byte table teaches it.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  if (!EqualNoCase(name, "windows-1252") && !EqualNoCase(name, "cp1252")) return XML_STATUS_ERROR;
  for (int b = 0; b < 256; ++b) info->map[b] = static_cast<int>(Cp1252CodePoint(static_cast<unsigned char>(b)));
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

XML_Parser Create(State*& state, Handler& handler, const char* encoding) {
  XML_Parser p = XML_ParserCreate(encoding);
  if (!p) return nullptr;
  state = new State{handler, p, {}};
  XML_SetUserData(p, state);
  XML_SetElementHandler(p, OnStart, OnEnd);
  XML_SetCharacterDataHandler(p, OnText);
  XML_SetEntityDeclHandler(p, OnEntityDecl);
  XML_SetSkippedEntityHandler(p, OnSkippedEntity);
  XML_SetDoctypeDeclHandler(p, OnDoctype, nullptr);
  XML_SetDefaultHandlerExpand(p, OnDefault);
  XML_SetUnknownEncodingHandler(p, OnUnknownEncoding, nullptr);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  return p;
}

Result Finish(State* s, XML_Status status) {
  Result r = Result::Ok;
  if (s->refused) {
    s->handler.Error("entity declarations are not accepted", static_cast<int>(XML_GetCurrentLineNumber(s->parser)));
    r = Result::Error;
  } else if (s->undefinedLine) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "%s (line %d)", XML_ErrorString(XML_ERROR_UNDEFINED_ENTITY), s->undefinedLine);
    s->handler.Error(msg, s->undefinedLine);
    r = Result::Error;
  } else if (s->handler.Aborted()) {
    r = Result::Aborted;
  } else if (status == XML_STATUS_ERROR) {
    int line = static_cast<int>(XML_GetCurrentLineNumber(s->parser));
    char msg[160];
    std::snprintf(msg, sizeof msg, "%s (line %d)", XML_ErrorString(XML_GetErrorCode(s->parser)), line);
    s->handler.Error(msg, line);
    r = Result::Error;
  }
  XML_ParserFree(s->parser);
  delete s;
  return r;
}

}  // namespace

Result Reader::ParseText(std::string_view text, Handler& handler, const char* encoding) {
  State* s = nullptr;
  if (!Create(s, handler, encoding)) {
    handler.Error("out of memory", 0);
    return Result::Error;
  }
  handler.StartDocument();
  XML_Status st = XML_STATUS_OK;
  // Fed in pieces: expat takes int lengths.
  constexpr size_t kPiece = 1 << 20;
  size_t pos = 0;
  do {
    size_t n = std::min(kPiece, text.size() - pos);
    bool last = pos + n == text.size();
    st = XML_Parse(s->parser, text.data() + pos, static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
    pos += n;
  } while (st == XML_STATUS_OK && pos < text.size());
  return Finish(s, st);
}

Result Reader::ParseFile(const std::filesystem::path& path, Handler& handler) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    handler.Error("cannot open file", 0);
    return Result::Error;
  }
  State* s = nullptr;
  if (!Create(s, handler, nullptr)) {
    handler.Error("out of memory", 0);
    return Result::Error;
  }
  handler.StartDocument();
  std::vector<char> buf(1 << 16);
  XML_Status st = XML_STATUS_OK;
  while (st == XML_STATUS_OK) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    std::streamsize n = in.gcount();
    bool last = n < static_cast<std::streamsize>(buf.size());
    if (in.bad()) {
      handler.Error("error reading file", 0);
      XML_ParserFree(s->parser);
      delete s;
      return Result::Error;
    }
    st = XML_Parse(s->parser, buf.data(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
    if (last) break;
  }
  return Finish(s, st);
}

void AppendNarrow(std::string_view utf8, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++p;
      continue;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    unsigned cp = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : (b & 0x1Fu);
    if (extra == 0 || end - p < extra + 1) {
      out.push_back(static_cast<char>(b));  // not UTF-8: taken as it is
      ++p;
      continue;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) cp = (cp << 6) | (*p & 0x3Fu);
    out.push_back(static_cast<char>(cp & 0xFFu));
  }
}

std::string NarrowText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char b = *p;
    const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra <= 0 || end - p < extra + 1) {
      out.push_back(static_cast<char>(b));  // ASCII, or not UTF-8: taken as it is
      ++p;
      continue;
    }
    unsigned cp = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : (b & 0x1Fu);
    const auto* start = p++;
    for (int i = 0; i < extra; ++i, ++p) cp = (cp << 6) | (*p & 0x3Fu);
    if (cp <= 0xFF) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    const std::string one = plat::Utf8ToCp1252(std::string_view(reinterpret_cast<const char*>(start),
                                                                static_cast<size_t>(p - start)),
                                               '\0');
    if (one.size() != 1 || one[0] == '\0') return std::string(utf8);  // no 8-bit form
    out += one;
  }
  return out;
}

}  // namespace plat::xml
