// The SAX-style reader: events, texts in pieces, encodings, refusals and errors.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/xml.h"

namespace {

using plat::xml::Reader;
using plat::xml::Result;

struct Recorder : plat::xml::Handler {
  std::string log;
  std::string stopAt;
  void StartDocument() override { log += "doc;"; }
  void StartElement(std::string_view name, const plat::xml::Attribute* a, int n) override {
    log += "<" + std::string(name);
    for (int i = 0; i < n; ++i) log += " " + std::string(a[i].name) + "=" + std::string(a[i].value);
    log += ">";
    if (name == stopAt) Abort();
  }
  void Characters(std::string_view t) override { log += std::string(t); }
  void EndElement(std::string_view name) override { log += "</" + std::string(name) + ">"; }
  void Error(std::string_view m, int line) override { log += "!" + std::string(m) + "@" + std::to_string(line); }
};

TEST(Xml, EventsAndNames) {
  Recorder r;
  EXPECT_EQ(Reader::ParseText("<?xml version='1.0'?><!-- c --><a:root x='1' b:y=\"&lt;2&amp;\"><b>t&#65;<![CDATA[<c>]]></b><e/></a:root>", r),
            Result::Ok);
  EXPECT_EQ(r.log, "doc;<root x=1 y=<2&><b>tA<c></b><e></e></root>");
}

TEST(Xml, EncodingsAndNarrowing) {
  Recorder latin;
  EXPECT_EQ(Reader::ParseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>", latin), Result::Ok);
  std::string narrow;
  plat::xml::AppendNarrow(latin.log, narrow);
  EXPECT_EQ(narrow, "doc;<a>caf\xe9</a>");
  Recorder ansi;  // the euro sign and typographic quotes of Windows-1252
  EXPECT_EQ(Reader::ParseText("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80 \x93q\x94 \xe9</a>", ansi), Result::Ok);
  EXPECT_EQ(ansi.log, "doc;<a>\u20ac \u201cq\u201d \u00e9</a>");
  Recorder forced;  // the caller's encoding wins over the declaration
  EXPECT_EQ(Reader::ParseText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\x80\xff</a>", forced, "ISO-8859-1"), Result::Ok);
  narrow.clear();
  plat::xml::AppendNarrow(forced.log, narrow);
  EXPECT_EQ(narrow, "doc;<a>\x80\xff</a>");
  narrow.clear();
  plat::xml::AppendNarrow("\xe2\x82\xac x \xc3", narrow);  // a code point above 255 keeps its low byte; a cut sequence stays
  EXPECT_EQ(narrow, "\xac x \xc3");
}

TEST(Xml, StopsOnAbortErrorsAndEntityDeclarations) {
  Recorder abort;
  abort.stopAt = "b";
  EXPECT_EQ(Reader::ParseText("<a><b>x</b><c/></a>", abort), Result::Aborted);
  EXPECT_EQ(abort.log, "doc;<a><b>");
  Recorder broken;
  EXPECT_EQ(Reader::ParseText("<a>\n<b></a>", broken), Result::Error);
  EXPECT_EQ(broken.log, "doc;<a>\n<b>!mismatched tag (line 2)@2");
  Recorder bomb;
  EXPECT_EQ(Reader::ParseText("<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;\">]><a>&y;</a>", bomb), Result::Error);
  EXPECT_EQ(bomb.log, "doc;!entity declarations are not accepted@1");
  Recorder external;
  EXPECT_EQ(Reader::ParseText("<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a>x</a>", external), Result::Ok);
  EXPECT_EQ(external.log, "doc;<a>x</a>");  // the DTD is not fetched
  // An entity the document never defines is refused alike with or without an outside DTD.
  for (const char* doc : {"<a>\nAB&y;CD</a>", "<!DOCTYPE a SYSTEM \"a.dtd\"><a>\nAB&y;CD</a>",
                          "<!DOCTYPE a PUBLIC \"-//x//y\" \"a.dtd\"><a>\nAB&y;CD</a>"}) {
    Recorder undefined;
    EXPECT_EQ(Reader::ParseText(doc, undefined), Result::Error) << doc;
    EXPECT_NE(undefined.log.find("!undefined entity (line 2)@2"), std::string::npos) << doc << ": " << undefined.log;
    EXPECT_EQ(undefined.log.find("ABCD"), std::string::npos) << undefined.log;
  }
  // In an attribute value too (expat would drop it there without a word under the DOCTYPE),
  // while the references every document may hold stay as they are.
  for (const char* doc : {"<a>\n<b rid=\"#6&y;2\"/></a>", "<!DOCTYPE a SYSTEM \"a.dtd\"><a>\n<b rid=\"#6&y;2\"/></a>",
                          "<!DOCTYPE a SYSTEM \"a.dtd\"><a>\n<b x='1' rid='#6&y;2'/></a>"}) {
    Recorder undefined;
    EXPECT_EQ(Reader::ParseText(doc, undefined), Result::Error) << doc;
    EXPECT_NE(undefined.log.find("!undefined entity (line 2)@2"), std::string::npos) << doc << ": " << undefined.log;
    EXPECT_EQ(undefined.log.find("#62"), std::string::npos) << undefined.log;
  }
  Recorder defined;
  EXPECT_EQ(Reader::ParseText("<!DOCTYPE a SYSTEM \"a.dtd\"><a x=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\">&amp;</a>", defined),
            Result::Ok);
  EXPECT_EQ(defined.log, "doc;<a x=&<>\"'AB>&</a>");
}

TEST(Xml, Files) {
  auto path = std::filesystem::path(::testing::TempDir()) / ("platform_xml_test_" + std::to_string(::getpid()) + ".xml");
  {
    std::ofstream out(path, std::ios::binary);
    out << "\xFF\xFE" << std::string("<\0a\0>\0x\0<\0/\0a\0>\0", 16);  // UTF-16 with a byte-order mark
  }
  Recorder r;
  EXPECT_EQ(Reader::ParseFile(path, r), Result::Ok);
  EXPECT_EQ(r.log, "doc;<a>x</a>");
  std::filesystem::remove(path);
  Recorder missing;
  EXPECT_EQ(Reader::ParseFile(path, missing), Result::Error);
  EXPECT_EQ(missing.log, "!cannot open file@0");
}

}  // namespace
