// Writers: frame, numbering, skipped instances, file names and extensions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toy_schema.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte, carriage returns included, so the expected texts below are
// compared byte for byte.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test works in its own folder and with a fixed clock; TearDown resets the two global hooks
// because they outlive the test and would change the header of every later write.
class Write : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run side by side out of each
    // other's files.
    dir_ = fs::path(::testing::TempDir()) / ("koda_w_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // A fixed clock makes the time stamp in FILE_NAME the same on every run, so whole files can be
    // compared.
    SetStepClock(ToyClock);
    ToyMessages().clear();
  }
  void TearDown() override {
    SetStepClock(nullptr);
    SetStepProductVersion(nullptr);
    fs::remove_all(dir_);
  }
  std::string P(const std::string& name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Write, EmptyModelWritesOnlyTheFrame) {
  ToyModel m(ToyCollect);
  EXPECT_EQ(m.Write(P("empty").c_str()), 0);  // no extension: ".stp" added, FILE_NAME as given
  EXPECT_EQ(Slurp(P("empty.stp")),
            "ISO-10303-21;\n\nHEADER;\nFILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA','','Text escapes X0A X0D X5C'));\n"
            "FILE_NAME('empty','13.05.2024 09.07');\nFILE_SCHEMA(('TOY'));\nENDSEC;\n\nDATA;\nENDSEC;\n\nEND-ISO-10303-21;\n");
  // Set before the XML write; that file's expected header and root element carry no version.
  SetStepProductVersion("");
  EXPECT_EQ(m.WriteXml(P("it's--a---b.xml").c_str()), 0);
  // XML comments may not hold "--", so in the name each dash followed by another dash becomes '_':
  // "it's--a---b" gives "it's_-a__-b".
  EXPECT_EQ(Slurp(P("it's--a---b.xml")),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
            "<!-- FILE_DESCRIPTION(('TOY model', 'Koda version 7, 7, 10, 29','KVA','')); -->\n"
            "<!-- FILE_NAME('it's_-a__-b.xml','13.05.2024 09.07'); -->\n<TOY format=\"1\">\n</TOY>\n");
  // An extension other than ".stp" is kept, and the apostrophe is doubled inside the STEP string:
  // o'neil.dat appears as 'o''neil.dat'.
  EXPECT_EQ(m.Write(P("o'neil.dat").c_str()), 0);
  EXPECT_NE(Slurp(P("o'neil.dat")).find("FILE_NAME('o''neil.dat',"), std::string::npos);
  EXPECT_TRUE(ToyMessages().empty());
}

TEST_F(Write, InstancesAreNumberedWhenFirstMet) {
  ToyModel m(ToyCollect);
  auto* p = new ToyShape;
  auto* q = new ToyPoint;
  auto* r = new ToyPoint;
  p->anchor = r;
  auto* label = new ToyPoint;
  label->Type(TOY_LABEL);  // a row without writer: skipped silently
  auto* stray = new ToyPoint;
  stray->Type(99);  // no row at all
  p->Id("P");
  q->Id("Q");
  r->Id("R");
  // Write returns the count of instances written: the shape and the two named points, not the
  // label, whose row has no writer, nor the stray type.
  EXPECT_EQ(m.Write(P("n.stp").c_str()), 3);
  std::string text = Slurp(P("n.stp"));
  // 6 is the length of "DATA;\n", so the cut starts at the first record.
  size_t data = text.find("DATA;\n") + 6;
  std::string lines = text.substr(data, text.find("ENDSEC;\n\nEND") - data);
  // Lines stay in model order, but numbers are given when an instance is first met: R, referenced
  // by P's anchor, gets #2 while P is written, so Q, written next, gets #3.
  EXPECT_EQ(lines,
            "#1 = SHAPE('P','',0,.F.,.ROUND.,(),(),(),#2);\n#3 = POINT('Q',0,0,0);\n#2 = POINT('R',0,0,0);\n");
  EXPECT_EQ(p->Number(), 1);
  EXPECT_EQ(r->Number(), 2);
  // Only the instance whose type has no row at all is reported; the label is passed over without a
  // message.
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: " + P("n.stp") + " (13) [POINT]Unknown STEP object"}));
}

// ".stp" is added only when the part after the last '/' or '\' has no dot, so a dot in a folder
// name does not count; the read's "File not found" message shows the name actually used.
TEST_F(Write, DefaultExtensionLooksAtTheLastComponentOnly) {
  ToyModel m(ToyCollect);
  struct {
    const char* given;
    const char* used;
  } cases[] = {{"C:\\data\\house", "C:\\data\\house.stp"},
               {"C:\\data.set\\house", "C:\\data.set\\house.stp"},
               {"/data.set/house", "/data.set/house.stp"},
               {"/data/house.xml", "/data/house.xml"}};
  for (const auto& c : cases) {
    ToyMessages().clear();
    STEPread(c.given, &toySchema, false);
    ASSERT_EQ(ToyMessages().size(), 1u);
    EXPECT_EQ(ToyMessages()[0], std::string("STEP error: ") + c.used + " (1) [Read]File not found");
  }
}

TEST_F(Write, LongPathsGiveWayToTheMessage) {
  ToyModel m(ToyCollect);
  // The path is 311 characters, longer than a message can carry.
  std::string path = "/" + std::string(300, 'd') + "/house.stp";
  STEPread(path.c_str(), &toySchema, false);
  ASSERT_EQ(ToyMessages().size(), 1u);
  const std::string& text = ToyMessages()[0];
  // The message is cut to 255 characters by putting "..." in place of the path's beginning, right
  // after "STEP error: ", so the file name and the reason at its end survive.
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 15), "STEP error: ...");
  EXPECT_EQ(text.substr(text.size() - 37), "dd/house.stp (1) [Read]File not found");
}

TEST_F(Write, XmlKeepsLineEndsAndRefusesControlCharacters) {
  ToyModel m(ToyCollect);
  auto* p = new ToyShape;
  // Carriage return, line feed and tab are legal in XML text and must come back unchanged on
  // reading.
  p->name = "one\r\ntwo\tthree";
  // BEL (0x07) is a control character that XML 1.0 text cannot hold.
  p->tags->Append("bell\x07");
  // A text no XML document can hold is not written changed and told as saved.
  EXPECT_EQ(m.WriteXml(P("c.xml").c_str()), -1);
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: " + P("c.xml") +
                                                     " (5) [SHAPE]Text holds the control character 0x07, which the XML form cannot hold"}));
  // The refused save leaves no file at all behind.
  EXPECT_FALSE(std::filesystem::exists(P("c.xml")));
  p->tags->Clear();
  p->tags->Append("bell");
  ToyMessages().clear();
  // One instance is written, now that the tag is plain text.
  ASSERT_EQ(m.WriteXml(P("c.xml").c_str()), 1);
  EXPECT_TRUE(ToyMessages().empty());
  ToyModel back(ToyCollect);
  // ReadXml reads the file set by Name.
  back.Name(P("c.xml").c_str());
  EXPECT_EQ(back.ReadXml(), 0);
  auto* q = static_cast<ToyShape*>(back.Inst());
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q->name, "one\r\ntwo\tthree");
  EXPECT_STREQ(q->tags->first->value.text, "bell");
}

TEST_F(Write, ProductVersionIsFiltered) {
  ToyModel m(ToyCollect);
  SetStepProductVersion("7.10 <beta> \"x\" & 1234567890123456789012345678901234567890");
  ASSERT_EQ(m.WriteXml(P("v.xml").c_str()), 0);
  EXPECT_NE(Slurp(P("v.xml")).find("<TOY format=\"1\" version=\"7.10 beta x  123456789012345678\">"), std::string::npos)
      << Slurp(P("v.xml"));
}

}  // namespace

namespace {

// A save that fails half-way (here at a file-size limit) leaves the previous file whole, in both
// forms, and no stray new file beside it.
TEST_F(Write, FailedSaveKeepsThePreviousFile) {
  // Both forms go through the same failure, text first, in the same folder.
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "xml" : "text");
    const std::string target = P(xml ? "kept.xml" : "kept.stp");
    {
      std::ofstream(target) << "previous model\n";
    }
    // Forking keeps the file-size limit and the ignored SIGXFSZ to the child, so the parent can
    // still read the folder and go on.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past 4096 bytes fails with an error instead of killing the
      // child; 2000 copies of the model make the save exceed that limit.
      rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ToyModel m;
      for (int i = 0; i < 2000; ++i) BuildToyModel(&m);
      // The child exits 0 only when the save returned a negative result, that is, reported its
      // failure.
      int r = xml ? m.WriteXml(target.c_str()) : m.Write(target.c_str());
      ::_exit(r < 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported";
    // The file being replaced must still hold exactly what it held before the save.
    EXPECT_EQ(Slurp(target), "previous model\n");
    int files = 0;
    // Counts every entry except the target, so a leftover temporary file would be counted.
    for (const auto& e : fs::directory_iterator(dir_)) files += e.path().filename() != fs::path(target).filename();
    EXPECT_EQ(files, xml ? 1 : 0);  // only the text form's target of the first round
  }
}

// A saved file has the mode of the file it replaces, or the umask's default for a new one, and
// its header names the file itself, never the name it was written under.
TEST_F(Write, ASavedFileKeepsItsModeAndNamesItself) {
  // With umask 027 a new file gets 0666 & ~027 = 0640; the previous mask is restored after the
  // loop.
  const mode_t mask = ::umask(027);
  struct Case {
    const char* name;
    bool xml;
    int before;  // the mode of the file replaced; -1: no file yet
    int after;
  };
  // The cases with a file before expect its mode kept, including modes the umask would have
  // narrowed, such as 0664.
  const Case cases[] = {
      {"new.stp", false, -1, 0640}, {"new.xml", true, -1, 0640},        {"shared.stp", false, 0664, 0664},
      {"own.xml", true, 0600, 0600}, {"group.xml", true, 0660, 0660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before >= 0) {
      std::ofstream(P(c.name)) << "previous\n";
      fs::permissions(P(c.name), static_cast<fs::perms>(c.before));
    }
    ToyModel m(ToyCollect);
    BuildToyModel(&m);
    EXPECT_GT(c.xml ? m.WriteXml(P(c.name).c_str()) : m.Write(P(c.name).c_str()), 0);
    // perms::all keeps only the permission bits, dropping the file-type bits.
    EXPECT_EQ(static_cast<int>(fs::status(P(c.name)).permissions() & fs::perms::all), c.after);
    // The header must name the final file, not the temporary one it was written under.
    EXPECT_NE(Slurp(P(c.name)).find(std::string("FILE_NAME('") + c.name + "','"), std::string::npos);
  }
  ::umask(mask);
  // One entry per case: no temporary file may be left over.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), std::size(cases));
}

// A save under a link lands in the file the link leads to: the link stays a link.
TEST_F(Write, SaveWritesThroughALinkToItsTarget) {
  const std::string other = P("other.stp");
  std::ofstream(other) << "the previous model\n";
  // The link points at other.stp through its full path.
  fs::create_symlink(other, P("link.stp"));
  ToyModel m(ToyCollect);
  BuildToyModel(&m);
  EXPECT_GT(m.Write(P("link.stp").c_str()), 0);
  EXPECT_TRUE(fs::is_symlink(P("link.stp")));
  EXPECT_NE(Slurp(other).find("END-ISO-10303-21;"), std::string::npos);
  // Only the target and the link remain: the save put nothing else in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
