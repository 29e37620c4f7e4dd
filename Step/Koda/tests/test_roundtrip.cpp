// Both file forms: byte-for-byte round trips and equal models across the forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "toy_schema.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("koda_rt_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    SetStepClock(ToyClock);
    SetStepProductVersion("7.10.2.13");
    ToyMessages().clear();
  }
  void TearDown() override {
    SetStepClock(nullptr);
    fs::remove_all(dir_);
  }
  std::string P(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(RoundTrip, TextFormIsReproducedByteForByte) {
  ToyModel a(ToyCollect);
  BuildToyModel(&a);
  ASSERT_EQ(a.Write(P("a.stp").c_str(), "Vexo version 7.10.2.13"), 9);
  ToyModel b(ToyCollect);
  EXPECT_EQ(b.Read(true, P("a.stp").c_str()), 0);
  EXPECT_EQ(DumpModel(&a), DumpModel(&b));
  EXPECT_FALSE(b.Changed());
  ASSERT_EQ(b.Write(P("b.stp").c_str(), "Vexo version 7.10.2.13"), 9);
  std::string first = Slurp(P("a.stp"));
  std::string text = first;
  // FILE_NAME differs only by the file name.
  text.replace(text.find("FILE_NAME('a.stp'"), 17, "FILE_NAME('b.stp'");
  EXPECT_EQ(text, Slurp(P("b.stp")));
  EXPECT_TRUE(ToyMessages().empty());

  // The frame and the value forms as they stand in the file.
  EXPECT_EQ(first.substr(0, first.find("#1")),
            "ISO-10303-21;\n\nHEADER;\n"
            "FILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA','Vexo version 7.10.2.13','Text escapes X0A X0D X5C'));\n"
            "FILE_NAME('a.stp','13.05.2024 09.07');\nFILE_SCHEMA(('TOY'));\nENDSEC;\n\nDATA;\n");
  EXPECT_NE(first.find("#1 = SHAPE('Shape1','O''Brien''s <plan> & co',-42,.T.,.STAR.,(#2,$,#3),"
                       "(0.1234567,1e-07,100000,1e+06),('first','it''s','a<b & c>d'),#3);"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("#5 = NOTE('Note',.T.,#4,(.SQUARE.,.ROUND.),0.5,$);"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.size() - 29), ";\nENDSEC;\n\nEND-ISO-10303-21;\n");
}

TEST_F(RoundTrip, XmlFormIsReproducedByteForByte) {
  ToyModel a(ToyCollect);
  BuildToyModel(&a);
  ASSERT_EQ(a.WriteXml(P("a.xml").c_str(), "Vexo"), 9);
  ToyModel b(ToyCollect);
  b.Name(P("a.xml").c_str());
  EXPECT_EQ(b.ReadXml(nullptr), 0);
  EXPECT_EQ(DumpModel(&a), DumpModel(&b));
  ASSERT_EQ(b.WriteXml(P("a.xml").c_str(), "Vexo"), 9);  // same name: same bytes
  std::string first = Slurp(P("a.xml"));
  ToyModel c(ToyCollect);
  EXPECT_EQ(c.ReadXml(first.c_str()), 0);  // from memory
  EXPECT_EQ(DumpModel(&a), DumpModel(&c));
  ASSERT_EQ(c.WriteXml(P("c.xml").c_str(), "Vexo"), 9);
  std::string again = Slurp(P("c.xml"));
  again.replace(again.find("FILE_NAME('c.xml'"), 17, "FILE_NAME('a.xml'");
  EXPECT_EQ(first, again);
  EXPECT_TRUE(ToyMessages().empty());

  EXPECT_EQ(first.substr(0, first.find("\t<")),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
            "<!-- FILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA','Vexo')); -->\n"
            "<!-- FILE_NAME('a.xml','13.05.2024 09.07'); -->\n"
            "<TOY format=\"1\" version=\"7.10.2.13\">\n");
  EXPECT_NE(first.find("\t<SHAPE rid=\"#1\"><id>Shape1</id><name>O'Brien's &lt;plan&gt; &amp; co</name>"
                       "<count>-42</count><visible>.T.</visible><kind>.STAR.</kind><points>#2 $ #3</points>"
                       "<weights>0.1234567;1e-07;100000;1e+06</weights>"
                       "<tags>'first';'it''s';'a&lt;b &amp; c&gt;d'</tags><anchor>#3</anchor></SHAPE>\n"),
            std::string::npos)
      << first;
  EXPECT_EQ(first.substr(first.size() - 7), "</TOY>\n");
}

TEST_F(RoundTrip, TextAndXmlGiveEqualModels) {
  ToyModel a(ToyCollect);
  BuildToyModel(&a);
  ASSERT_EQ(a.Write(P("m.stp").c_str()), 9);
  ToyModel fromText(ToyCollect);
  ASSERT_EQ(fromText.Read(true, P("m.stp").c_str()), 0);
  ASSERT_EQ(fromText.WriteXml(P("m.xml").c_str()), 9);
  ToyModel fromXml(ToyCollect);
  fromXml.Name(P("m.xml").c_str());
  ASSERT_EQ(fromXml.ReadXml(), 0);
  EXPECT_EQ(DumpModel(&a), DumpModel(&fromXml));
  ASSERT_EQ(fromXml.Write(P("n.stp").c_str()), 9);
  ToyModel back(ToyCollect);
  ASSERT_EQ(back.Read(true, P("n.stp").c_str()), 0);
  EXPECT_EQ(DumpModel(&a), DumpModel(&back));
  // Read falls back to the XML form after telling that the text form did not fit.
  ToyModel viaRead(ToyCollect);
  EXPECT_EQ(viaRead.Read(false, P("m.xml").c_str()), 0);
  EXPECT_EQ(DumpModel(&a), DumpModel(&viaRead));
  ASSERT_EQ(ToyMessages().size(), 1u);
  EXPECT_EQ(ToyMessages()[0], "STEP error: " + P("m.xml") + " (15) [Read]Not a STEP file");
}

// Texts beyond ASCII: any XML reader gets the characters the program shows (8-bit texts as
// Windows-1252, a path text of a name without such a form as its UTF-8), and the program reads
// the same bytes back; the 8-bit bytes of files written before still read as they were.
TEST_F(RoundTrip, XmlTextsReadAsTheirCharactersByAnyReader) {
  struct Case {
    const char* bytes;  // the model's text
    const char* shown;  // its characters (UTF-8)
  } cases[] = {
      {"\xC5rhus", "Århus"},
      {"\x80 5", "€ 5"},
      {"C:/\xC5\x81\xC3\xB3" "d\xC5\xBA/Standard.zandb", "C:/Łódź/Standard.zandb"},
      {"\xC3\xA9t\xE9", "Ã©té"},  // 8-bit text that only looks like UTF-8 at its start
  };
  if (std::system("python3 -c 'import xml.etree.ElementTree' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    ToyModel a(ToyCollect);
    auto* shape = new ToyShape(&a);
    shape->Id("S");
    shape->name = k.bytes;
    ASSERT_EQ(a.WriteXml(P("t.xml").c_str(), "Vexo"), 1);
    const std::string command = "python3 -c \"import sys, xml.etree.ElementTree as E; "
                                "open(sys.argv[2], 'wb').write(E.parse(sys.argv[1]).find('.//name').text"
                                ".encode('utf-8'))\" '" + P("t.xml") + "' '" + P("t.out") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(P("t.out")), k.shown);
    ToyModel b(ToyCollect);
    b.Name(P("t.xml").c_str());
    ASSERT_EQ(b.ReadXml(nullptr), 0);
    auto* back = static_cast<ToyShape*>(b.FindFirst(TOY_SHAPE));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back->name.c_str()), k.bytes);
  }
  // A file of the earlier form: the text's own bytes under the same declaration.
  {
    ToyModel a(ToyCollect);
    auto* shape = new ToyShape(&a);
    shape->Id("S");
    shape->name = "PLACE";
    ASSERT_EQ(a.WriteXml(P("old.xml").c_str(), "Vexo"), 1);
    std::string text = Slurp(P("old.xml"));
    text.replace(text.find("PLACE"), 5, "C:/\xC5\x81\xC3\xB3" "d\xC5\xBA/x \xC5rhus");
    std::ofstream(P("old.xml"), std::ios::binary) << text;
  }
  ToyModel old(ToyCollect);
  old.Name(P("old.xml").c_str());
  ASSERT_EQ(old.ReadXml(nullptr), 0);
  auto* shape = static_cast<ToyShape*>(old.FindFirst(TOY_SHAPE));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(std::string(shape->name.c_str()), "C:/\xC5\x81\xC3\xB3" "d\xC5\xBA/x \xC5rhus");
}

// Every real reads back as the same double in both forms; where six digits keep the value the
// text is the one files always held.
TEST_F(RoundTrip, RealsReadBackBitForBit) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {512345.678, "512345.678"}, {6172839.123, "6172839.123"}, {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"}, {1e-9, "1e-09"}, {-0.0, "-0"}, {0, "0"}, {5, "5"},
      {100000, "100000"}, {1e6, "1e+06"}, {-2.5, "-2.5"}, {123456789012.0, "123456789012"},
      {1.0000001e-10, "1.0000001e-10"},
  };
  for (bool xml : {false, true}) {
    ToyModel a(ToyCollect);
    auto* shape = new ToyShape(&a);
    shape->Id("S");
    for (const Case& c : cases) shape->weights->Append(c.value);
    const std::string path = P(xml ? "reals.xml" : "reals.stp");
    ASSERT_EQ(xml ? a.WriteXml(path.c_str()) : a.Write(path.c_str()), 1);
    const std::string file = Slurp(path);
    std::string expected;
    for (const Case& c : cases) expected += (expected.empty() ? "" : xml ? ";" : ",") + std::string(c.text);
    EXPECT_NE(file.find(xml ? "<weights>" + expected + "</weights>" : "(" + expected + ")"), std::string::npos) << file;
    ToyModel b(ToyCollect);
    if (xml) {
      b.Name(path.c_str());
      ASSERT_EQ(b.ReadXml(), 0);
    } else {
      ASSERT_EQ(b.Read(true, path.c_str()), 0);
    }
    auto* back = static_cast<ToyShape*>(b.Inst());
    ASSERT_NE(back, nullptr);
    size_t i = 0;
    for (STEPlist* l = back->weights->first; l; l = l->next, ++i) {
      ASSERT_LT(i, std::size(cases));
      EXPECT_EQ(std::memcmp(&l->value.real, &cases[i].value, sizeof(double)), 0) << cases[i].text << (xml ? " xml" : " text");
    }
    EXPECT_EQ(i, std::size(cases));
  }
  EXPECT_TRUE(ToyMessages().empty());
}

// Line ends in texts read back from the text form; texts of files written before, backslashes
// of paths included, read as they always did.
TEST_F(RoundTrip, TextFormKeepsLineEndsAndOlderTexts) {
  const char* texts[] = {"two\nlines", "dos\r\nend\n", "C:\\plans\\X\\0Anew", "\\X\\5C", "C:\\Weather\\Dk.dxy"};
  ToyModel a(ToyCollect);
  auto* shape = new ToyShape(&a);
  shape->Id("S");
  shape->name = texts[0];
  for (const char* t : texts) shape->tags->Append(t);
  ASSERT_EQ(a.Write(P("lines.stp").c_str()), 1);
  const std::string file = Slurp(P("lines.stp"));
  EXPECT_NE(file.find("'two\\X\\0Alines'"), std::string::npos) << file;
  ToyModel b(ToyCollect);
  ASSERT_EQ(b.Read(true, P("lines.stp").c_str()), 0);
  auto* back = static_cast<ToyShape*>(b.Inst());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, texts[0]);
  std::vector<std::string> tags;
  for (STEPlist* l = back->tags->first; l; l = l->next) tags.push_back(l->value.text);
  EXPECT_EQ(tags, std::vector<std::string>(std::begin(texts), std::end(texts)));
  EXPECT_TRUE(ToyMessages().empty());

  // A file written before: its texts hold backslashes and no escapes.
  const std::string older =
      "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('TOY'));\nENDSEC;\nDATA;\n"
      "#1 = SHAPE('S','D:\\X\\12-plans\\a\\b',0,.F.,.ROUND.,(),(),('\\\\server\\X\\'),$);\nENDSEC;\nEND-ISO-10303-21;\n";
  std::ofstream(P("older.stp"), std::ios::binary) << older;
  ToyModel c(ToyCollect);
  ASSERT_EQ(c.Read(true, P("older.stp").c_str()), 0);
  auto* old = static_cast<ToyShape*>(c.Inst());
  ASSERT_NE(old, nullptr);
  EXPECT_STREQ(old->name, "D:\\X\\12-plans\\a\\b");
  EXPECT_STREQ(old->tags->first->value.text, "\\\\server\\X\\");
}

// The escapes are read only from files whose header carries the writer's mark: a file of the
// form written before them keeps every backslash of its texts, one written now reads back the
// model's texts, backslashes and line breaks alike.
TEST_F(RoundTrip, EscapesReadOnlyFromFilesMarkedWithThem) {
  const std::string site = "\\\\server\\X\\5C", weather = "C:\\X\\0A\\w.dry";
  const std::string body = "DATA;\n#1 = SHAPE('S','" + site + "',0,.F.,.ROUND.,(),(),('" + weather + "'),$);\nENDSEC;\n\nEND-ISO-10303-21;\n";
  const std::string earlier = "ISO-10303-21;\n\nHEADER;\nFILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA','Vexo'));\n"
                              "FILE_NAME('old.stp','13.05.2024 09.07');\nFILE_SCHEMA(('TOY'));\nENDSEC;\n\n" + body;
  std::ofstream(P("earlier.stp"), std::ios::binary) << earlier;
  ToyModel a(ToyCollect);
  ASSERT_EQ(a.Read(true, P("earlier.stp").c_str()), 0);
  auto* old = static_cast<ToyShape*>(a.Inst());
  ASSERT_NE(old, nullptr);
  EXPECT_STREQ(old->name, "\\\\server\\X\\5C");
  EXPECT_STREQ(old->tags->first->value.text, "C:\\X\\0A\\w.dry");

  // Written now: the same texts and a line break come back as they are in the model.
  old->tags->Append("two\nlines");
  ASSERT_EQ(a.Write(P("now.stp").c_str(), "Vexo"), 1);
  const std::string now = Slurp(P("now.stp"));
  EXPECT_NE(now.find("FILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA','Vexo','Text escapes X0A X0D X5C'));"),
            std::string::npos) << now;
  EXPECT_NE(now.find("'\\\\server\\X\\5CX\\5C'"), std::string::npos) << now;
  ToyModel b(ToyCollect);
  ASSERT_EQ(b.Read(true, P("now.stp").c_str()), 0);
  auto* back = static_cast<ToyShape*>(b.Inst());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "\\\\server\\X\\5C");
  std::vector<std::string> tags;
  for (STEPlist* l = back->tags->first; l; l = l->next) tags.push_back(l->value.text);
  EXPECT_EQ(tags, (std::vector<std::string>{"C:\\X\\0A\\w.dry", "two\nlines"}));
  EXPECT_TRUE(ToyMessages().empty());
}

}  // namespace
