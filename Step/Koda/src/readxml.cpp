// XML form reader: one element per instance, one child element per attribute.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "context.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

constexpr size_t kMaxName = 260;

class XmlParser : public plat::xml::Handler {
 public:
  explicit XmlParser(STEPcontext* c) : c_(c) { name_.reserve(kMaxName); }

  void StartDocument() override { depth_ = 0; }

  void StartElement(std::string_view localName, const plat::xml::Attribute* attrs, int count) override {
    Narrow(localName, name_);
    if (depth_ == 0) {
      const char* schema = c_->schema && c_->schema->schema ? c_->schema->schema : "";
      if (plat::EqualNoCase(name_, schema)) depth_ = 1;
      return;
    }
    if (depth_ == 1) {
      StartEntity(attrs, count);
      return;
    }
    if (depth_ == 2) {
      if (c_->attributes.size() <= c_->attributeCount) c_->attributes.emplace_back();
      XmlAttribute& a = c_->attributes[c_->attributeCount++];
      a.name.assign(name_, 0, 63);
      a.text.clear();
      a.hasText = false;
      current_ = &a;
    }
    ++depth_;
  }

  void Characters(std::string_view text) override {
    if (!current_ || depth_ <= 2) return;
    // Gathered as UTF-8 and made a model text when the attribute ends (its characters decide).
    current_->text.append(text);
    current_->hasText = true;
  }

  void EndElement(std::string_view) override {
    if (depth_ == 3 && current_ && current_->hasText) current_->text = plat::xml::NarrowText(current_->text);
    if (depth_ == 2) {
      c_->line = Line();
      if (entry_ && row_ && row_->read) {
        c_->state = -1;
        STEPheader* inst = row_->read(c_);
        *entry_ = inst;
        if (inst) inst->Number(rid_);
      }
      entry_ = nullptr;
      row_ = nullptr;
      current_ = nullptr;
    }
    if (depth_ > 0) --depth_;
  }

  void Error(std::string_view message, int) override {
    std::string msg;
    plat::xml::AppendNarrow(message, msg);
    if (msg.size() > 127) msg.resize(127);
    // Told first: the references it left unresolved follow, however many (the message names
    // its own line).
    const int line = c_->line;
    c_->line = 0;
    TellStep(c_, msg.c_str());
    c_->line = line;
    c_->errors = -1;
    c_->parseFailed = true;
  }

 private:
  void StartEntity(const plat::xml::Attribute* attrs, int count) {
    SetEntity(c_, name_.c_str());
    c_->line = Line();
    const plat::xml::Attribute* rid = nullptr;
    for (int i = 0; i < count; ++i) {
      if (!plat::EqualNoCase(attrs[i].name, "rid")) {
        rid = nullptr;
        break;
      }
      rid = &attrs[i];
    }
    if (!rid) {
      // Told directly, not counted; the document is not read further.
      TellStep(c_, "Missing entity 'Rid'");
      c_->parseFailed = true;
      Abort();
      return;
    }
    // The number after the first character ("#").
    long long n = 0;
    bool negative = false;
    std::string_view v = rid->value.size() > 1 ? rid->value.substr(1) : std::string_view();
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    // Saturated as the text form's tokenizer does, so that both forms name the same number.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
      const int digit = v[i] - '0';
      n = n > (LLONG_MAX - digit) / 10 ? LLONG_MAX : n * 10 + digit;
    }
    if (negative) n = n == LLONG_MAX ? LLONG_MIN : -n;
    c_->attributeCount = 0;
    current_ = nullptr;
    depth_ = 2;
    if (!InstanceNumber(c_, n, &rid_)) {  // the element is not read
      entry_ = nullptr;
      row_ = nullptr;
      return;
    }
    entry_ = NewEntry(c_, rid_);
    row_ = FindEntity(c_->schema, name_.c_str());
  }

  static void Narrow(std::string_view utf8, std::string& out) {
    out.clear();
    plat::xml::AppendNarrow(utf8, out);
    if (out.size() > kMaxName) out.resize(kMaxName);
  }

  STEPcontext* c_;
  int depth_ = 0;
  STEPheader** entry_ = nullptr;
  const APPentity* row_ = nullptr;
  XmlAttribute* current_ = nullptr;
  int rid_ = 0;
  std::string name_;
};

int Finish(STEPcontext* c) {
  ResolveRefs(c);
  CheckCutIds(c);
  // A document that could not be parsed is a failure whatever else was counted.
  int result = c->parseFailed ? -1 : c->errors;
  FreeContext(c);
  return result;
}

}  // namespace

int STEPreadXmlText(const char* data, size_t size, const char* path, APPobject0* schema) {
  plat::ClassicLocale english;
  STEPcontext* c = CreateContext(path, MessageOf(schema), schema, true);
  if (!c) return 0;
  c->deferReports = true;
  SetEntity(c, "Read");
  XmlParser parser(c);
  {
    ReadingScope reading(c);
    // The text's bytes are its characters (8-bit), whatever its declaration says.
    plat::xml::Reader::ParseText(std::string_view(data ? data : "", data ? size : 0), parser, "ISO-8859-1");
  }
  return Finish(c);
}

int STEPreadXml(const char* path, APPobject0* schema, const char* text) {
  if (text) return STEPreadXmlText(text, std::strlen(text), path, schema);
  plat::ClassicLocale english;
  STEPcontext* c = CreateContext(path, MessageOf(schema), schema, true);
  if (!c) return 0;
  c->path = ReadPathOf(path);
  c->deferReports = true;
  SetEntity(c, "Read");
  XmlParser parser(c);
  {
    ReadingScope reading(c);
    plat::xml::Reader::ParseFile(plat::PathFromText(c->path), parser);
  }
  return Finish(c);
}
