// Probing a model file's form, format and producer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "toy_schema.h"

namespace fs = std::filesystem;

namespace {

// One table row holds the input bytes and the fields ProbeFileBuffer is expected to fill. As the
// rows show, kind is 1 for XML, 2 for the text form and 0 for neither, and unset version parts are
// -1. PrintTo makes test output show the label.
struct ProbeCase {
  const char* what;
  std::string input;
  int status, kind, format;
  std::vector<int> version;
  const char* producer;
  const char* note;
  const char* description;
  friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.what; }
};

// Puts the matching byte-order mark first, then turns each byte into two bytes with a zero, with
// the zero second for little endian and first for big endian.
std::string Utf16(const std::string& s, bool little) {
  std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
  for (char ch : s) {
    if (little) {
      out.push_back(ch);
      out.push_back('\0');
    } else {
      out.push_back('\0');
      out.push_back(ch);
    }
  }
  return out;
}

const std::string kText =
    "ISO-10303-21;\n\nHEADER;\nFILE_DESCRIPTION(('ZAN2 model', 'Koda version 7, 7, 10, 29','KVA','Vexo version 7.10.2.13 (64-bit)'));\n"
    "FILE_NAME('house','13.05.2024 09.07');\nENDSEC;\nDATA;\n";
// Only the prolog is here, with the header inside comments. Each row appends its own root tag.
const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<!-- FILE_DESCRIPTION(('ZAN2 model', 'Koda version 7, 7, 10, 29','KVA','Vexo')); -->\n"
    "<!-- FILE_NAME('house','13.05.2024 09.07'); -->\n";

// Status, as the rows show: 2 for a numeric format attribute on the root, 3 when the root's format
// is 0, not a number, cut off or followed by a broken attribute, 1 when only header text was
// found, and 0 otherwise. In "past a word", 'X, Version R2 of 5.1 (x)' gives producer X, version
// {5,1} and note x. Seven digits give no version.
std::vector<ProbeCase> Cases() {
  return {
      {"xml with format and version", kXml + "<ZAN2 format=\"1\" version=\"7.10.2.13\">\n</ZAN2>\n", 2, 1, 1, {7, 10, 2, 13}, "", "",
       "7.10.2.13"},
      {"xml format 0", kXml + "<ZAN2 format=\"0\">", 3, 1, 0, {-1, -1, -1, -1}, "", "", ""},
      {"xml format not a number", kXml + "<ZAN2 format='x1' version=\"2.1\">", 3, 1, 0, {2, 1, -1, -1}, "", "", "2.1"},
      {"xml root cut off", kXml + "<ZAN2 version=\"7.1\" format=\"1", 3, 1, 0, {-1, -1, -1, -1}, "", "", ""},
      {"xml without format keeps the comment's header", kXml + "<ZAN2>", 1, 1, 0, {-1, -1, -1, -1}, "Vexo", "", "Vexo"},
      {"xml with doctype and bracket", "<!DOCTYPE a [<!ELEMENT a ANY>]><a format=\"12\"/>", 2, 1, 12, {-1, -1, -1, -1}, "", "", ""},
      {"xml quoted > inside the root tag", "<a x='>' format=\"3\">", 2, 1, 3, {-1, -1, -1, -1}, "", "", ""},
      {"xml broken attribute after format", "<a format=\"3\" junk>", 3, 1, 0, {-1, -1, -1, -1}, "", "", ""},
      {"text form with producer", kText, 1, 2, 0, {7, 10, 2, 13}, "Vexo", "64-bit", "Vexo version 7.10.2.13 (64-bit)"},
      {"text form with empty header text", "STEP ;\nHEADER;\nFILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA',''));\nENDSEC;",
       1, 2, 0, {-1, -1, -1, -1}, "", "", ""},
      {"producer without version", "ISO-10303-21;HEADER;FILE_DESCRIPTION(('a','b','c','  My Tool\t'));ENDSEC;", 1, 2, 0,
       {-1, -1, -1, -1}, "My Tool", "", "My Tool"},
      {"version number found past a word", "ISO-10303-21;HEADER;FILE_DESCRIPTION(('a','b','c','X, Version R2 of 5.1 (x)'));ENDSEC;", 1,
       2, 0, {5, 1, -1, -1}, "X", "x", "X, Version R2 of 5.1 (x)"},
      {"too many digits", "ISO-10303-21;HEADER;FILE_DESCRIPTION(('a','b','c','T version 1234567.1'));ENDSEC;", 1, 2, 0,
       {-1, -1, -1, -1}, "T", "", "T version 1234567.1"},
      {"description after ENDSEC is not looked at", "ISO-10303-21;HEADER;ENDSEC;FILE_DESCRIPTION(('a'));", 0, 2, 0,
       {-1, -1, -1, -1}, "", "", ""},
      {"fewer than four texts", "ISO-10303-21;HEADER;FILE_DESCRIPTION(('a', 'it''s'));ENDSEC;", 1, 2, 0, {-1, -1, -1, -1}, "", "", ""},
      {"utf-16 little endian", Utf16(kText, true), 1, 2, 0, {7, 10, 2, 13}, "Vexo", "64-bit", "Vexo version 7.10.2.13 (64-bit)"},
      {"utf-16 big endian xml", Utf16(kXml + "<ZAN2 format=\"1\" version=\"7.10.2.13\">", false), 2, 1, 1, {7, 10, 2, 13}, "", "",
       "7.10.2.13"},
      {"utf-8 mark and blanks", "\xEF\xBB\xBF \n ISO-10303-21 ;", 0, 2, 0, {-1, -1, -1, -1}, "", "", ""},
      {"neither form", "hello", 0, 0, 0, {-1, -1, -1, -1}, "", "", ""},
      {"empty", "", 0, 0, 0, {-1, -1, -1, -1}, "", "", ""},
  };
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

// Each row goes through the in-memory prober, and every field is compared.
TEST_P(Probe, Buffer) {
  const ProbeCase& k = GetParam();
  ModelFileInfo info;
  ProbeFileBuffer(k.input.data(), static_cast<int>(k.input.size()), &info);
  EXPECT_EQ(info.status, k.status);
  EXPECT_EQ(info.kind, k.kind);
  EXPECT_EQ(info.format, k.format);
  EXPECT_EQ(std::vector<int>(info.version, info.version + 4), k.version);
  EXPECT_STREQ(info.producer, k.producer);
  EXPECT_STREQ(info.note, k.note);
  EXPECT_STREQ(info.description, k.description);
}

// Rows are named by index, because the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(Table, Probe, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ProbeFile, WrittenFilesAndFailures) {
  // The per-process directory keeps parallel test runs apart.
  fs::path dir = fs::path(::testing::TempDir()) / ("koda_probe_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ToyModel m;
  BuildToyModel(&m);
  SetStepProductVersion("7.10.2.13");
  ASSERT_GT(m.WriteXml((dir / "m.vexoxml").string().c_str(), "Vexo version 7.10.2.13"), 0);
  ASSERT_GT(m.Write((dir / "m.zan").string().c_str(), ""), 0);
  SetStepProductVersion(nullptr);
  ModelFileInfo info;
  ASSERT_TRUE(ProbeFileFormat((dir / "m.vexoxml").string().c_str(), &info));
  EXPECT_EQ(info.kind, 1);
  EXPECT_EQ(info.status, 2);
  EXPECT_EQ(info.format, 1);
  EXPECT_EQ(info.version[3], 13);
  ASSERT_TRUE(ProbeFileFormat((dir / "m.zan").string().c_str(), &info));
  EXPECT_EQ(info.kind, 2);
  EXPECT_EQ(info.status, 1);
  // The text file was written with an empty description, so no version is found.
  EXPECT_EQ(info.version[0], -1);
  // A root start tag cut off by the 64 KB limit.
  {
    // A root start tag longer than the 64 KB read limit must be reported as cut off, which is
    // status 3.
    std::ofstream big(dir / "big.xml", std::ios::binary);
    big << "<ZAN2 format=\"1\" note=\"" << std::string(70000, 'x') << "\">";
  }
  ASSERT_TRUE(ProbeFileFormat((dir / "big.xml").string().c_str(), &info));
  EXPECT_EQ(info.status, 3);
  { std::ofstream empty(dir / "empty.xml"); }
  ASSERT_TRUE(ProbeFileFormat((dir / "empty.xml").string().c_str(), &info));
  EXPECT_EQ(info.kind, 0);
  // A missing file returns false and still resets info to status 0 and versions -1. Empty and null
  // paths also return false.
  EXPECT_FALSE(ProbeFileFormat((dir / "none.xml").string().c_str(), &info));
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.version[0], -1);
  EXPECT_FALSE(ProbeFileFormat("", &info));
  EXPECT_FALSE(ProbeFileFormat(nullptr, &info));
  fs::remove_all(dir);
}

}  // namespace
