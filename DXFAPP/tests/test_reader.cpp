// The DXF reader on small hand-made drawings: tokens, sections, entities, layer names, and
// damaged input that must end in the reader's messages, never in a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cadora/dxf_reader.h"
#include "cadora/filter.h"

using namespace cadora;
namespace fs = std::filesystem;

namespace {

// Collects, in order, every text the reader reports through its sink, so a test can check that a
// message is present and count them all.
struct Recorder {
  std::vector<std::string> texts;
  StatusSink Sink() {
    // The sink captures this, so the Recorder must outlive every reader built with it; each test
    // keeps both in one scope.
    return [this](const std::string& t) { texts.push_back(t); };
  }
  // Exact match only: a message with more text around it does not count.
  bool Has(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
};

// Wraps entity records in one ENTITIES section with no EOF record after it, e.g.
// Entities("0\nLINE\n") gives the four pairs SECTION, ENTITIES, LINE and ENDSEC.
std::string Entities(const std::string& body) { return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n"; }

}  // namespace

TEST(DxfTokens, ValueLinesAndClassesByGroupCode) {
  Recorder rec;
  DxfReader r(rec.Sink());
  // 300 characters, to see a text value cut to its first 254.
  const std::string longValue(300, 'x');
  // Each pair is a group-code line and a value line. The code "  1  " reads as 1 despite its
  // blanks. The "-5" pair is skipped with a message and the 999 pair without one, so neither
  // appears in the table below.
  const std::string text = "8\nABC DEF\n1\nABC DEF\n  1  \n" + longValue + "\n-5\nzz\n999\ncomment\n100\nAcDb\n330\n1F\n1071\n7\n175\n-3\n179\n12\n70\n70000\n10\n1.5e3\n0\nSection\n0\nSECTIONX\n";
  r.SetInput(text);
  struct Expect {
    int code;
    DxfValueClass cls;
    std::string text;
  } expected[] = {
      // Every text group keeps its blanks: a layer "ABC DEF" is not the layer "ABC".
      {8, DxfValueClass::Text, "ABC DEF"},     {1, DxfValueClass::Text, "ABC DEF"},
      {1, DxfValueClass::Text, longValue.substr(0, 254)},
      {100, DxfValueClass::Text, "AcDb"},      {330, DxfValueClass::Text, "1F"},
      {1071, DxfValueClass::Long, "7"},        {175, DxfValueClass::Short, "-3"},
      {179, DxfValueClass::Text, "12"},        {70, DxfValueClass::Short, "70000"},
      {10, DxfValueClass::Real, "1.5e3"},      {0, DxfValueClass::Keyword, "Section"},
      {0, DxfValueClass::Keyword, "SECTIONX"},
  };
  for (const Expect& e : expected) {
    const DxfToken* t = r.ReadToken();
    ASSERT_NE(t, nullptr) << e.code;
    EXPECT_EQ(t->code, e.code);
    EXPECT_EQ(t->cls, e.cls) << e.code;
    EXPECT_EQ(std::string(t->text), e.text) << e.code;
    if (e.code == 175) {
      EXPECT_EQ(t->shortValue, -3);
    }
    if (e.code == 70) {
      // A code-70 value is kept in 16 bits: 70000 & 0xFFFF is 4464, so 70000 reads back as 4464.
      EXPECT_EQ(t->shortValue, static_cast<int16_t>(70000 & 0xFFFF));
    }
    if (e.code == 10) {
      // The text "1.5e3" is kept as written while realValue holds 1500.
      EXPECT_DOUBLE_EQ(t->realValue, 1500);
    }
    if (e.code == 1071) {
      EXPECT_EQ(t->longValue, 7);
    }
  }
  // Two ungets in a row step back only one token: the next read gives SECTIONX again, with keyword
  // number 0 since it matches no known word, and the read after it finds the input at its end.
  r.UngetToken();
  r.UngetToken();
  EXPECT_EQ(r.ReadToken()->keyword, 0);  // SECTIONX, returned once
  EXPECT_EQ(r.ReadToken(), nullptr);
  EXPECT_TRUE(rec.Has("Unknown DXF tag '-5'"));
  // That warning is the only message: the 999 comment, the cut long value and the wrapped 70000
  // report nothing.
  EXPECT_EQ(rec.texts.size(), 1u);
  // Keyword lookup ignores case, and header variables such as $LTSCALE have keyword numbers too.
  EXPECT_EQ(KeywordNumber("section"), kKwSection);
  EXPECT_EQ(KeywordNumber("$LTSCALE"), kKwLtScale);
  EXPECT_EQ(KeywordNumber("LWPOLYLINE"), kKwLwPolyline);
}

TEST(DxfLayers, NamesDecodedByTheConvention) {
  struct Case {
    const char* name;
    char letter;
    int domain, number, category;
    const char* info;
  } cases[] = {
      {"A21-X", 'A', 1, 21, 4, "X---"},   {"K312U-O-", 'K', 2, 312, 5, "U-O-"}, {"A$23", 'A', 1, 23, 4, "----"},
      {"0", '0', 0, 0, 0, "----"},        {"v9", 'V', 3, 9, 1, "----"},         {"e99abcdef", 'E', 4, 99, 11, "BCDE"},
      {"A2x5QQ", 'A', 1, 2, 0, "QQ--"},   {"", ' ', 0, 0, 0, "----"},           {"A100", 'A', 1, 100, 2, "----"},
  };
  // Letters are taken upper-case ("v9" gives 'V'), and info is padded to four characters with '-'.
  // Names off the pattern still decode: "" gives letter ' ' and zeros, and "A2x5QQ" gives number 2
  // and info "QQ--".
  for (const Case& c : cases) {
    DxfLayerCode code = DecodeLayerName(c.name);
    EXPECT_EQ(code.letter, c.letter) << c.name;
    EXPECT_EQ(code.domain, c.domain) << c.name;
    EXPECT_EQ(code.number, c.number) << c.name;
    EXPECT_EQ(code.category, c.category) << c.name;
    EXPECT_STREQ(code.info, c.info) << c.name;
  }
  // LayerCodeText puts the decoded fields in parentheses; the exact text is pinned here for one
  // name.
  EXPECT_EQ(LayerCodeText(DecodeLayerName("K312U-O-")), "(KON 312 U-O-)");
}

TEST(DxfSections, EntitiesBlocksAndTables) {
  Recorder rec;
  DxfReader r(rec.Sink());
  r.ResetBlocks(true);
  const std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA21-X\n0\nLAYER\n70\n1\n0\nENDTAB\n0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASH\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nDoor\n8\nA31-X\n10\n10\n20\n0\n30\n1\n38\n2\n0\nLINE\n8\nA31-X\n10\n10\n20\n0\n11\n11\n21\n0\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nPOLYLINE\n8\na21-x\n66\n1\n70\n1\n30\n2.5\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n0\n0\nVERTEX\n10\n1\n20\n1\n0\nSEQEND\n8\n0\n"
      "0\nLWPOLYLINE\n8\nA21-X\n90\n2\n70\n0\n20\n9\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n5\n"
      "0\nINSERT\n8\n0\n2\nWindow\n10\n1\n20\n2\n"
      "0\nINSERT\n8\n0\n2\nDOOR\n"
      "0\nCIRCLE\n8\n0\n10\n1\n40\n2\n"
      "0\n3DLINE\n10\n1\n"
      "0\nTRACE\n70\n3\n"
      "0\nENDSEC\n"
      "0\nSECTION\n2\nTHUMBNAILIMAGE\n90\n4\n0\nENDSEC\n";
  // The same reader parses three times. A text ending after its last ENDSEC gives 1; once an EOF
  // record follows, it gives -1.
  EXPECT_EQ(r.ParseSections(text), 1);
  EXPECT_EQ(r.ParseSections(text + "0\nEOF\n"), -1);
  // Blocks and layers from the first two parses are cleared, so the checks below see what one
  // parse left.
  r.ResetBlocks(true);
  r.FreeLayers();
  ASSERT_EQ(r.ParseSections(text), 1);

  // Two blocks: Door at index 1 and another ahead of it. The entities of the ENTITIES section are
  // reached through MainBlock(), not by the name #MainBlock.
  ASSERT_EQ(r.Blocks().size(), 2u);
  const DxfBlock& door = *r.Blocks()[1];
  EXPECT_EQ(door.name, "Door");
  EXPECT_DOUBLE_EQ(door.base.z, 3);  // 1 raised by the elevation 2
  ASSERT_EQ(door.entities.size(), 1u);
  EXPECT_EQ(door.entities[0].kind, kKwLine);
  // Block lookup ignores case, so the insert of "DOOR" below also finds Door.
  EXPECT_EQ(r.FindBlock("DOOR"), &door);
  EXPECT_EQ(r.FindBlock("#MainBlock"), nullptr);

  const auto& e = r.MainBlock()->entities;
  ASSERT_EQ(e.size(), 7u);  // the circle is kept to be told, not drawn
  EXPECT_EQ(e[0].kind, kKwPolyline);
  ASSERT_EQ(e[0].vertices.size(), 4u);  // closed: the first vertex again
  EXPECT_DOUBLE_EQ(e[0].vertices[3].p.x, 0);
  EXPECT_DOUBLE_EQ(e[0].elevation, 2.5);
  EXPECT_EQ(e[0].layer->name, "A21-X");  // layers compare without case
  EXPECT_EQ(e[1].kind, kKwLwPolyline);
  EXPECT_EQ(e[1].StoredVertices(), 3);  // its count says 2: every vertex given is kept
  EXPECT_DOUBLE_EQ(e[1].vertices[1].p.x, 5);
  EXPECT_DOUBLE_EQ(e[1].vertices[2].p.y, 5);
  EXPECT_EQ(e[2].kind, kKwInsert);
  // An insert of a block that is not defined leaves block null and is reported, but the insert
  // stays among the entities.
  EXPECT_EQ(e[2].block, nullptr);
  EXPECT_EQ(e[3].block, &door);
  EXPECT_EQ(e[4].kind, kKwCircle);
  // 3DLINE is read as a line and TRACE as a solid, the trace keeping its flags 70 = 3.
  EXPECT_EQ(e[5].kind, kKwLine);
  EXPECT_EQ(e[6].kind, kKwSolid);
  EXPECT_EQ(e[6].flags, 3);
  EXPECT_TRUE(rec.Has("Unknown block 'Window' in insert"));
  EXPECT_TRUE(rec.Has("Unknown section 'THUMBNAILIMAGE'"));
  EXPECT_TRUE(rec.Has("Parsing TABLES..."));
  std::vector<std::string> layers;
  for (const auto& l : r.Layers()) layers.push_back(l->name);
  // Layers in first-seen order: the named table entry, then the block's layer, then layer 0 from
  // the entities. The unnamed table entry and the lower-case a21-x add none.
  EXPECT_EQ(layers, (std::vector<std::string>{"A21-X", "A31-X", "0"}));
}

// Damaged drawings: the result and a message of the reader, and the entities read so far.
TEST(DxfSections, DamagedInputGivesMessagesNotCrashes) {
  // The binary texts carry an explicit length because they hold NUL bytes, where the char-pointer
  // constructor would stop.
  struct Case {
    std::string name, text;
    int result;
    std::string message;
  } cases[] = {
      {"truncated inside an entity", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n1", -1, "Parsing ENTITIES..."},
      {"truncated after a group code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n", -1, "Parsing ENTITIES..."},
      {"no SECTION", "0\nLINE\n8\nA\n", 0, "SECTION is missing"},
      {"section name not a text", "0\nSECTION\n10\n1\n", 1, "Unknown tag"},
      {"values outside entities", Entities("8\nA\n10\n1\n"), 1, "ENTITIES syntax error"},
      // The polyline ends at the LINE, which is read, and so is the rest of the drawing.
      {"polyline without end", Entities("0\nPOLYLINE\n8\nA\n0\nLINE\n8\nA\n"), 1, "POLYLINE without SEQEND"},
      {"huge counts", Entities("0\nLWPOLYLINE\n8\nA\n90\n2147483647\n10\n1\n20\n1\n10\n2\n20\n2\n90\n99999999999999\n"), 1, "Parsing ENTITIES..."},
      // A binary drawing reads as one line: its sentinel, then a keyword buried in binary data.
      {"binary drawing", std::string("AutoCAD Binary DXF\r\n\x1a\0\0SECTION\0\x02ENTITIES\0\0LINE\0", 45), -1, ""},
      {"binary drawing with line feeds", std::string("AutoCAD Binary DXF\r\n\x1a\0\n\0\nSECTION\n\x02\n\x0a\n", 37), 0, "SECTION is missing"},
      {"block without name", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\nA\n0\nENDBLK\n0\nENDSEC\n", 1, "Undefined BLOCK"},
      {"layer table without name", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n70\n0\n0\nENDTAB\n0\nENDSEC\n", 1, "Missing layer name"},
      {"overflowing numbers", Entities("0\nLINE\n8\nA\n99999999999999999999\n1\n10\n1e999\n20\nnan\n70\n-99999999999\n"), 1, "Parsing ENTITIES..."},
  };
  for (const Case& c : cases) {
    // A fresh recorder and reader for each case, so no message or block of one case is seen by the
    // next.
    Recorder rec;
    DxfReader r(rec.Sink());
    r.ResetBlocks(true);
    EXPECT_EQ(r.ParseSections(c.text), c.result) << c.name;
    // An empty message checks the result alone, as for the binary drawing.
    EXPECT_TRUE(c.message.empty() || rec.Has(c.message)) << c.name;
  }
}

TEST(DxfFiles, ReadThroughAPrivateCopyThatIsRemoved) {
  // A folder named by the process id, so concurrent runs use different folders; it is removed at
  // the end.
  const fs::path dir = fs::temp_directory_path() / ("cadora-reader-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path drawing = dir / "plan.dxf";
  // A file beside the drawing with the drawing's stem and a .TMP extension; it must still hold its
  // text after the read.
  const fs::path beside = dir / "plan.TMP";
  { std::ofstream(beside) << "a file of the user's"; }
  { std::ofstream(drawing) << Entities("0\nLINE\n8\nA21-X\n10\n0\n20\n0\n11\n1000\n21\n0\n"); }
  // A temporary folder of this test's own, to see that the copy leaves nothing behind.
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  // The old TMPDIR is copied into a string before setenv, since setenv may invalidate the pointer
  // that getenv returned.
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string kept = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  DxfReader r;
  r.ResetBlocks(true);
  FilterSettings filter;
  EXPECT_EQ(r.ReadDxfFile(drawing, filter), -1);  // the copy ends with EOF
  // The one line of the drawing was read into the main block.
  EXPECT_EQ(r.MainBlock()->entities.size(), 1u);
  // A file that does not exist gives 0.
  EXPECT_EQ(r.ReadDxfFile(dir / "missing.dxf", filter), 0);
  if (oldTmp)
    ::setenv("TMPDIR", kept.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::ifstream in(beside);
  std::string user;
  std::getline(in, user);
  EXPECT_EQ(user, "a file of the user's");
  // The private copy was made in the test's TMPDIR and removed, leaving the folder empty.
  EXPECT_TRUE(fs::is_empty(tmp));
  fs::remove_all(dir);
}
