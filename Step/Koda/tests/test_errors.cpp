// Malformed files of both forms: the messages, the counts and what is kept.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>

#include "toy_schema.h"

namespace {

const std::string H = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('TOY'));\nENDSEC;\nDATA;\n";  // data from line 6
// Cases that leave F off end inside the DATA section, and they expect "Missing ENDSEC" on the last
// line that was read.
const std::string F = "ENDSEC;\nEND-ISO-10303-21;\n";
const std::string X = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n";

// One row of the text-form table: the input, whether the schema is checked, and what the read must
// return, report and keep.
struct Case {
  const char* what;
  std::string input;
  // Passed as the last argument of STEPreadText. The "other schema" rows show the effect: with
  // true the file is refused with one message and no instances, with false the POINT is read.
  bool checkSchema;
  // The return value of STEPreadText. In every row of TextCases it equals the number of messages,
  // so it acts as an error count.
  int result;
  std::vector<std::string> messages;  // each after "STEP error: t.stp "
  // How many instances Count finds in the model after the read. Instances whose attributes had
  // faults are still counted.
  int instances;
  // Lets gtest name a failing parameter by its description instead of printing the whole input
  // text.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

// Builds the part of a message that follows the file name, for example M(6, "POINT", "Syntax")
// gives "(6) [POINT]Syntax". There is no blank between "]" and the message text.
std::string M(int line, const char* entity, const std::string& msg) {
  return "(" + std::to_string(line) + ") [" + entity + "]" + msg;
}

// Walks the model's chain from Inst() through NextHead and counts each link. A model with no
// instances gives 0.
int Count(const STEPmodel& m) {
  int n = 0;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) ++n;
  return n;
}

// Rows show what is kept beside what is reported: both instances sharing a number stay, and an
// unknown entity is dropped while references to it are reported. A lower-case enumeration such as
// .star. passes, but an unknown bool does not.
std::vector<Case> TextCases() {
  // The first eight SHAPE attributes are id, name, count, visible, kind and three lists, the
  // second list holding weights. The ninth, the anchor reference, is left to each case together
  // with the closing ");".
  const std::string shape = "SHAPE('s','n',1,.T.,.ROUND.,(),(),(),";
  // Cases that end inside a text show the cascade of recovery: each attribute the reader still
  // expects gives its own "Missing ..." message. The messages must appear in this exact order.
  return {
      {"short keywords, no blanks, schema case", "STEP;HEADER;FILE_SCHEMA(('toy'));ENDSEC;DATA;#1=POINT('a',1,2,3);ENDSEC;ENDSTEP;",
       true, 0, {}, 1},
      {"not a STEP file", X + "<TOY></TOY>\n", false, 1, {M(3, "Read", "Not a STEP file")}, 0},
      {"unknown entity and references to it",
       H + "#1=CIRCLE(1);\n#2=POINT('p',1,2,3);\n#3=SHAPE('s','n',1,.T.,.ROUND.,(#1),(),(),#1);\n" + F, false, 3,
       {M(6, "CIRCLE", "Unknown entity CIRCLE"), M(8, "SHAPE", "Reference to unknown object #1"),
        M(8, "SHAPE", "Reference to unknown object #1")},
       2},
      {"one attribute too many", H + "#1=POINT('p',1,2,3,4);\n" + F, false, 1, {M(6, "POINT", "Syntax")}, 1},
      {"other schema", "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('OTHER'));\nENDSEC;\nDATA;\n#1=POINT('p',1,2,3);\n" + F,
       true, 1, {M(5, "FILE_SCHEMA", "Data does not belong to schema 'TOY'")}, 0},
      {"other schema unchecked", "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('OTHER'));\nENDSEC;\nDATA;\n#1=POINT('p',1,2,3);\n" + F,
       false, 0, {}, 1},
      {"no FILE_SCHEMA", "ISO-10303-21;\nDATA;\n#1=POINT('p',1,2,3);\n" + F, true, 1,
       {M(2, "Read", "Data does not belong to schema 'TOY'")}, 0},
      {"ends inside DATA", H + "#1=POINT('p',1,2,3);\n", false, 1, {M(7, "POINT", "Missing ENDSEC")}, 1},
      {"number used twice", H + "#1=POINT('a',1,2,3);\n#1=POINT('b',1,2,3);\n" + F, false, 1,
       {M(7, "POINT", "Entity #1 already used")}, 2},
      {"unknown reference", H + "#1=" + shape + "#9);\n" + F, false, 1, {M(6, "SHAPE", "Unknown reference #9")}, 1},
      {"forward reference of another family", H + "#3=" + shape + "#12);\n#12=NOTE('n',.U.,$,(),1.,$);\n" + F, false, 1,
       {M(6, "SHAPE", "Reference to wrong object type: #12 is NOTE 'n', expected POINT")}, 2},
      {"unknown bool, enumeration in lower case", H + "#1=SHAPE('s','n',1,.X.,.star.,(),(),(),$);\n" + F, false, 1,
       {M(6, "SHAPE", "Unknown bool '.X.'")}, 1},
      {"unknown enumeration", H + "#1=SHAPE('s','n',1,.T.,.OVAL.,(),(),(),$);\n" + F, false, 1,
       {M(6, "SHAPE", "Unknown enumeration '.OVAL.'")}, 1},
      {"null in a list without nulls", H + "#1=GROUP('g',(#2,$,#3));\n#2=" + shape + "$);\n" + F, false, 1,
       {M(6, "GROUP", "Missing reference")}, 2},
      {"list member of the wrong kind", H + "#1=POINT('p',1,2,3);\n#2=GROUP('g',(#1));\n" + F, false, 1,
       {M(7, "GROUP", "Reference to wrong object type: #1 is POINT 'p', expected SHAPE")}, 2},
      {"reference to the instance itself", H + "#1=" + shape + "#1);\n" + F, false, 1,
       {M(6, "SHAPE", "Reference of #1 to itself")}, 1},
      // Lines 6 to 9: POINT, ENDSEC, DATA, NOTE.
      {"number used again in a second DATA section",
       H + "#1=POINT('a',1,2,3);\nENDSEC;\nDATA;\n#1=NOTE('n',.T.,1,(),$,$);\n" + F, false, 1,
       {M(9, "NOTE", "Entity #1 already used")}, 2},
      // References resolved at the end take their lines' places among the other faults.
      {"faults in file order", H + "#1=" + shape + "#8);\n#2=" + shape + "#9);\n#3=POINT('p',1,2,3,4);\n" + F, false, 3,
       {M(6, "SHAPE", "Unknown reference #8"), M(7, "SHAPE", "Unknown reference #9"), M(8, "POINT", "Syntax")}, 3},
      // The name the token kept is still more than the model holds.
      {"too long text", H + "#1=POINT('" + std::string(300, 'x') + "',1,2,3);\n" + F, false, 2,
       {M(6, "POINT", "Too long element, truncated"),
        M(6, "POINT", "Name of 256 bytes too long for the model (at most 63), kept as '" + std::string(63, 'x') + "'")},
       1},
      // The rest of the line is taken as the next attributes, and the recovery eats ENDSEC.
      {"text broken by a line end", H + "#1=NOTE('n',.T.,'a\nb',());\n" + F, false, 8,
       {M(7, "NOTE", "Unterminated textstring"), M(7, "NOTE", "Missing primitive in list"),
        M(8, "NOTE", "Unterminated textstring"), M(8, "NOTE", "Missing real"), M(8, "NOTE", "Missing real"),
        M(8, "NOTE", "Syntax"), M(9, "NOTE", "Missing ENDSEC"), M(10, "NOTE", "Missing section")},
       1},
      {"end of file inside a text", H + "#1=POINT('p", false, 6,
       {M(6, "POINT", "Unterminated textstring"), M(6, "POINT", "Missing real"), M(6, "POINT", "Missing real"),
        M(6, "POINT", "Missing real"), M(6, "POINT", "Syntax"), M(6, "POINT", "Missing ENDSEC")},
       1},
      {"end of file after an apostrophe", H + "#1=POINT('", false, 8,
       {M(6, "POINT", "Unterminated textstring"), M(6, "POINT", "Unexpected EOF"), M(6, "POINT", "Missing text"),
        M(6, "POINT", "Missing real"), M(6, "POINT", "Missing real"), M(6, "POINT", "Missing real"),
        M(6, "POINT", "Syntax"), M(6, "POINT", "Missing ENDSEC")},
       1},
      {"end of file inside a name", H + "#1=P", false, 2, {M(6, "FILE_SCHEMA", "Unexpected EOF"), M(6, "FILE_SCHEMA", "Missing ENDSEC")},
       0},
      {"unknown header entity", "ISO-10303-21;\nHEADER;\nFOO(1);\nFILE_SCHEMA(('TOY'));\nENDSEC;\nDATA;\n#1=POINT('p',1,2,3);\n" + F,
       true, 1, {M(3, "Read", "Unknown entity FOO")}, 1},
      {"broken header entity", "ISO-10303-21;\nHEADER;\nFILE_NAME;\nENDSEC;\nDATA;\n#1=POINT('p',1,2,3);\n" + F, false, 1,
       {M(3, "FILE_NAME", "Syntax error in: FILE_NAME")}, 1},
      {"section missing", "ISO-10303-21;\nENDSEC;\nDATA;\n#1=POINT('p',1,2,3);\n" + F, false, 1,
       {M(2, "Read", "Missing section")}, 1},
      {"malformed instance head ends the data", H + "#1 POINT('p',1,2,3);\n#2=POINT('q',1,2,3);\n" + F, false, 1,
       {M(6, "FILE_SCHEMA", "Missing ENDSEC")}, 0},
      {"entity without reader", H + "#1=LABEL(1);\n#2=POINT('p',1,2,3);\n" + F, false, 1, {M(6, "LABEL", "Syntax")}, 1},
      {"byte FF ends the file", H + "#1=POINT('p',1,2,3);\n\xff#2=POINT('q',1,2,3);\n" + F, false, 1,
       {M(7, "POINT", "Missing ENDSEC")}, 1},
      // The early ")" costs the list a message; the reals after it take their defaults.
      {"defaults for null and missing trailing values", H + "#1=NOTE('n',.T.,1,(),$,$);\n#2=NOTE('m',.T.,2);\n" + F, false, 1,
       {M(7, "NOTE", "Missing primitive in list")}, 2},
      {"empty file", "", false, 1, {M(1, "Read", "Not a STEP file")}, 0},
  };
}

// A parameterised fixture with no state of its own; each test instance gets one Case through
// GetParam.
class Errors : public ::testing::TestWithParam<Case> {};

TEST_P(Errors, TextForm) {
  const Case& k = GetParam();
  // The model is built before the read, and the instances read appear in it, as Count(m) checks. A
  // fresh model per case keeps instances from other cases out of the count.
  ToyModel m(ToyCollect);
  // The message list outlives each test, so it is emptied before the read; otherwise messages from
  // earlier tests would break the exact comparison.
  ToyMessages().clear();
  // Reads from memory with length k.input.size(). "t.stp" is only the name used in messages, and
  // each message starts "STEP error: t.stp ".
  int r = STEPreadText(k.input.data(), k.input.size(), "t.stp", &toySchema, k.checkSchema);
  EXPECT_EQ(r, k.result);
  std::vector<std::string> expected;
  // The table holds only the part after the file name, so the common prefix is added here before
  // the whole list is compared.
  for (const std::string& s : k.messages) expected.push_back("STEP error: t.stp " + s);
  EXPECT_EQ(ToyMessages(), expected);
  EXPECT_EQ(Count(m), k.instances);
}

// Tests are named case0, case1 and so on by their place in TextCases, so adding a row renames
// every test after it. PrintTo still shows the description.
INSTANTIATE_TEST_SUITE_P(Table, Errors, ::testing::ValuesIn(TextCases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ErrorsDetail, ValuesKeptAfterErrors) {
  ToyModel m(ToyCollect);
  ToyMessages().clear();
  // Each instance carries one fault: #1 is given twice, SHAPE has a lower-case kind, one NOTE has
  // $ for scale, another stops after its value, and GROUP has a null between members.
  std::string in = H + "#1=POINT('a',1,2,3);\n#1=POINT('b',1,2,3);\n#2=SHAPE('s','n',1,.T.,.star.,(),(),(),#1);\n" +
                   "#3=NOTE('n',.T.,1,(),$,$);\n#4=NOTE('m',.T.,2);\n#5=GROUP('g',(#2,$,#6));\n#6=BOX('b','',0,.F.,.ROUND.,(),(),(),$,1);\n" + F;
  // The result is not checked here; this test looks only at the values left in the model after the
  // faults.
  STEPreadText(in.data(), in.size(), "t.stp", &toySchema, true);
  // FindFirst gives the first instance of that type in model order, which here is the SHAPE
  // numbered #2.
  auto* s = static_cast<ToyShape*>(m.FindFirst(TOY_SHAPE));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->anchor, nullptr);
  // The two instances numbered #1 are "a" and "b", and the anchor reference resolves to "b".
  EXPECT_STREQ(s->anchor->Id(), "b");  // the instance read last
  // The lower-case .star. is still taken and stored as kind 2, not refused as an unknown
  // enumeration.
  EXPECT_EQ(s->kind, 2);
  auto* n = static_cast<ToyNote*>(m.FindFirst(TOY_NOTE));
  // A $ for scale leaves the default of 1.0, not 0.
  EXPECT_EQ(n->scale, 1.0);
  // A NOTE that stops after its third attribute also keeps the default scale for the missing ones.
  EXPECT_EQ(static_cast<ToyNote*>(n->NextHead())->scale, 1.0);
  EXPECT_EQ(static_cast<ToyNote*>(n->NextHead())->value.GetInt(), 2);
  auto* g = static_cast<ToyGroup*>(m.FindFirst(TOY_GROUP));
  // GROUP members are (#2,$,#6); #6 after the null is not kept, so one member remains.
  ASSERT_EQ(g->members->GetMemberCount(), 1);  // the list ends at the null
  EXPECT_EQ(g->members->first->value.inst, s);
}

// What the model finds after a file whose references name instances of another kind: empty
// slots and lists without the stranger, never the stranger itself; in both forms, whether the
// referenced instance comes before or after.
TEST(ErrorsDetail, WrongKindNeverReachesTheModel) {
  // The expected 6 is three wrong-kind references from #2 (points #1 and #4, anchor #1), two from
  // #3 (#1 and #4) and one from #5 (anchor #4). Both #1, read before, and #4, read after, are
  // covered.
  const std::string text = H + "#1=NOTE('n',.U.,$,(),1.,$);\n#2=SHAPE('s','n',1,.T.,.ROUND.,(#1,#4,$),(),(),#1);\n" +
                           "#3=GROUP('g',(#1,#2,#5,#4));\n#4=NOTE('m',.U.,$,(),1.,$);\n#5=SHAPE('t','n',1,.T.,.ROUND.,(),(),(),#4);\n" + F;
  // The same instances in XML form, one element per instance and the attributes as child elements.
  // The references are written as "#n" and "$" separated by blanks.
  const std::string xml =
      "<TOY><NOTE rid=\"#1\"><id>n</id></NOTE>"
      "<SHAPE rid=\"#2\"><id>s</id><visible>.T.</visible><kind>.ROUND.</kind><points>#1 #4 $</points><anchor>#1</anchor></SHAPE>"
      "<GROUP rid=\"#3\"><id>g</id><members>#1 #2 #5 #4</members></GROUP><NOTE rid=\"#4\"><id>m</id></NOTE>"
      "<SHAPE rid=\"#5\"><id>t</id><visible>.T.</visible><kind>.ROUND.</kind><anchor>#4</anchor></SHAPE></TOY>";
  // Both forms run over the same checks, so a difference between the text and XML readers fails
  // with the form named by SCOPED_TRACE.
  for (bool isXml : {false, true}) {
    SCOPED_TRACE(isXml ? "xml" : "text");
    ToyModel m(ToyCollect);
    ToyMessages().clear();
    int r = isXml ? STEPreadXmlText(xml.data(), xml.size(), "t.xml", &toySchema)
                  : STEPreadText(text.data(), text.size(), "t.stp", &toySchema, false);
    // The XML form gives the same count of 6 as the text form.
    EXPECT_EQ(r, 6);
    auto* s = static_cast<ToyShape*>(m.FindFirst(TOY_SHAPE));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor, nullptr);
    // A list that takes nulls keeps the place of the failed member.
    ASSERT_EQ(s->points->GetMemberCount(), 3);
    // The points list holds #1, #4 and $; the first two failed as wrong kind, so all three slots
    // are null.
    for (STEPlist* l = s->points->first; l; l = l->next) EXPECT_EQ(l->value.inst, nullptr);
    // Model order is #1 NOTE, #2 SHAPE, #3 GROUP, #4 NOTE, #5 SHAPE, so three steps from s reach
    // #5.
    auto* t = static_cast<ToyShape*>(s->NextHead()->NextHead()->NextHead());
    ASSERT_EQ(t->Type(), TOY_SHAPE);
    EXPECT_EQ(t->anchor, nullptr);
    auto* g = static_cast<ToyGroup*>(m.FindFirst(TOY_GROUP));
    std::vector<STEPheader*> members;
    for (STEPlist* l = g->members->first; l; l = l->next) members.push_back(l->value.inst);
    // The GROUP list takes no nulls, so the failed members #1 and #4 are removed, not kept as
    // empty slots, leaving #2 and #5 in order.
    EXPECT_EQ(members, (std::vector<STEPheader*>{s, t}));
    // The list still grows at its end after a member was taken out.
    g->members->Append(s);
    EXPECT_EQ(g->members->GetMemberCount(), 3);
    EXPECT_EQ(g->members->first->next->next->value.inst, s);
  }
}

// Instance numbers beyond 32 bits would wrap onto other instances: they are errors.
TEST(ErrorsDetail, InstanceNumbersBeyondThirtyTwoBits) {
  // 4294967297 is 2^32 + 1; cut to 32 bits it would be 1 and clash with #1. It is defined once and
  // referenced three times.
  const std::string text = H + "#1=POINT('p',1,2,3);\n#4294967297=POINT('q',1,2,3);\n" +
                           "#2=SHAPE('s','n',1,.T.,.ROUND.,(#4294967297,#1),(),(),#4294967297);\n" +
                           "#3=NOTE('n',.U.,#4294967297,(),1.,$);\n" + F;
  const std::string xml =
      "<TOY><POINT rid=\"#1\"><id>p</id></POINT><POINT rid=\"#4294967297\"><id>q</id></POINT>"
      "<SHAPE rid=\"#2\"><id>s</id><visible>.T.</visible><kind>.ROUND.</kind><points>#4294967297 #1</points>"
      "<anchor>#4294967297</anchor></SHAPE><NOTE rid=\"#3\"><value>#4294967297</value></NOTE></TOY>";
  for (bool isXml : {false, true}) {
    SCOPED_TRACE(isXml ? "xml" : "text");
    ToyModel m(ToyCollect);
    ToyMessages().clear();
    int r = isXml ? STEPreadXmlText(xml.data(), xml.size(), "t.xml", &toySchema)
                  : STEPreadText(text.data(), text.size(), "t.stp", &toySchema, false);
    // Four messages: one for the definition, and one each for the reference in points, in anchor
    // and in the NOTE value.
    EXPECT_EQ(r, 4);
    ASSERT_EQ(ToyMessages().size(), 4u);
    // The first message is the one for the definition, which comes before the references in the
    // file.
    EXPECT_NE(ToyMessages()[0].find("Instance number out of range #4294967297"), std::string::npos);
    EXPECT_EQ(Count(m), 3);  // the instance with that number is not read
    auto* s = static_cast<ToyShape*>(m.FindFirst(TOY_SHAPE));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor, nullptr);
    // Only the reference to #1 stays in points; the out-of-range reference is dropped rather than
    // kept as null.
    ASSERT_EQ(s->points->GetMemberCount(), 1);
    // m.Inst() is the first instance in the model, the POINT numbered #1.
    EXPECT_EQ(s->points->first->value.inst, m.Inst());
    auto* n = static_cast<ToyNote*>(m.FindFirst(TOY_NOTE));
    // The select value that named the out-of-range number is left with no object.
    EXPECT_EQ(n->value.GetSTEPobj(), nullptr);
  }
}

// Numbers beyond 64 bits are told as the largest number either reader holds, in both forms
// alike, and the instance is not read.
TEST(ErrorsDetail, InstanceNumbersBeyondSixtyFourBits) {
  struct Case {
    const char* number;
    const char* told;
  };
  // 9223372036854775807 is the largest signed 64-bit value and 9223372036854775808 is one more.
  // Every number past either end is reported as the nearest limit, for example
  // -99999999999999999999 as the smallest value.
  const Case cases[] = {{"99999999999999999999", "#9223372036854775807"},
                        {"9223372036854775808", "#9223372036854775807"},
                        {"-99999999999999999999", "#-9223372036854775808"}};
  for (const Case& k : cases) {
    for (bool isXml : {false, true}) {
      SCOPED_TRACE(std::string(k.number) + (isXml ? " xml" : " text"));
      const std::string text = H + "#1=POINT('p',1,2,3);\n#" + k.number + "=POINT('q',1,2,3);\n" + F;
      const std::string xml = std::string("<TOY><POINT rid=\"#1\"><id>p</id></POINT><POINT rid=\"#") + k.number +
                              "\"><id>q</id></POINT></TOY>";
      ToyModel m(ToyCollect);
      ToyMessages().clear();
      const int r = isXml ? STEPreadXmlText(xml.data(), xml.size(), "t.xml", &toySchema)
                          : STEPreadText(text.data(), text.size(), "t.stp", &toySchema, false);
      // One message, for the definition alone; nothing references the bad number.
      EXPECT_EQ(r, 1);
      ASSERT_EQ(ToyMessages().size(), 1u);
      EXPECT_NE(ToyMessages()[0].find(std::string("Instance number out of range ") + k.told), std::string::npos)
          << ToyMessages()[0];
      // Only #1 stays in the model; the instance with the bad number is not read.
      EXPECT_EQ(Count(m), 1);
    }
  }
}

// Infinite and NaN numbers are refused with a message in both forms; the attribute keeps its
// default, so no model quantity starts out non-finite.
TEST(ErrorsDetail, NonFiniteRealsAreRefused) {
  // The five refused values in text are 1e999 and -1E400 in POINT, the value and scale of NOTE,
  // and one weight. The XML input has five refused values too.
  const std::string text = H + "#1=POINT('p',1e999,-1E400,2);\n#2=NOTE('n',.U.,1e999,(),1e999,$);\n" +
                           "#3=SHAPE('s','n',1,.T.,.ROUND.,(),(1,1e999),(),$);\n" + F;
  const std::string xml =
      "<TOY><POINT rid=\"#1\"><id>p</id><x>nan</x><y>-inf</y><z>2</z></POINT>"
      "<NOTE rid=\"#2\"><value>1e999</value><scale>infinity</scale></NOTE>"
      "<SHAPE rid=\"#3\"><visible>.T.</visible><kind>.ROUND.</kind><weights>1 1e999</weights></SHAPE></TOY>";
  for (bool isXml : {false, true}) {
    SCOPED_TRACE(isXml ? "xml" : "text");
    ToyModel m(ToyCollect);
    ToyMessages().clear();
    int r = isXml ? STEPreadXmlText(xml.data(), xml.size(), "t.xml", &toySchema)
                  : STEPreadText(text.data(), text.size(), "t.stp", &toySchema, false);
    EXPECT_EQ(r, 5);
    for (const std::string& msg : ToyMessages()) EXPECT_NE(msg.find("Real value out of range"), std::string::npos) << msg;
    auto* p = static_cast<ToyPoint*>(m.FindFirst(TOY_POINT));
    // Refused coordinates stay at 0, while z, given as 2, is read normally.
    EXPECT_EQ(p->x, 0.0);
    EXPECT_EQ(p->y, 0.0);
    EXPECT_EQ(p->z, 2.0);
    auto* n = static_cast<ToyNote*>(m.FindFirst(TOY_NOTE));
    // The refused scale keeps 1.0, the same default a $ gives, and the refused select value stays
    // a real equal to 0.
    EXPECT_EQ(n->scale, 1.0);
    EXPECT_EQ(n->value.Type(), SEL_REAL);
    EXPECT_EQ(n->value.GetReal(), 0.0);
    auto* s = static_cast<ToyShape*>(m.FindFirst(TOY_SHAPE));
    std::vector<double> w;
    for (STEPlist* l = s->weights->first; l; l = l->next) w.push_back(l->value.real);
    // The refused weight keeps its place in the list as 0, so the list still has two members.
    EXPECT_EQ(w, (std::vector<double>{1, 0}));
  }
}

// What the model cannot hold as the file gives it is told, naming the instance and what was
// kept, in both forms; never cut inside a character, and a cut that makes two names one says so.
TEST(ErrorsDetail, ValuesTheModelCannotHoldAreTold) {
  // a100 is cut to a63, the longest id the model holds according to the messages.
  const std::string a100(100, 'a'), a63(63, 'a');
  // The two POINT names are 80 z's followed by "1" or "2", 81 bytes each. Cut to 63 bytes both
  // become z63. The NOTE id is exactly 63 bytes, fits uncut, and is not named in the sharing
  // message.
  const std::string z81 = std::string(80, 'z'), z63(63, 'z');
  // 62 + 3 = 65 bytes. A cut at 63 would leave one byte of the three-byte character, so the kept
  // name stops at 62 bytes.
  const std::string wide = std::string(62, 'A') + "\xe6\x9d\xb1";  // 62 letters and U+6771 in UTF-8
  struct Case {
    const char* what;
    std::string text, xml;  // the instances of each form
    std::vector<std::string> messages;  // after "(line) [entity]"
    std::vector<std::string> ids;       // of the instances, in model order
  } cases[] = {
      {"name longer than 63", "#1=POINT('" + a100 + "',1,2,3);", "<POINT rid=\"#1\"><id>" + a100 + "</id></POINT>",
       {"[POINT]Name of 100 bytes too long for the model (at most 63), kept as '" + a63 + "'"}, {a63}},
      {"never cut inside a character", "#1=POINT('" + wide + "',1,2,3);", "<POINT rid=\"#1\"><id>" + wide + "</id></POINT>",
       {"[POINT]Name of 65 bytes too long for the model (at most 63), kept as '" + std::string(62, 'A') + "'"},
       {std::string(62, 'A')}},
      {"two names made one", "#1=POINT('" + z81 + "1',1,2,3);#2=POINT('" + z81 + "2',1,2,3);#3=NOTE('" + z63 + "',.U.,$,(),1,$);",
       "<POINT rid=\"#1\"><id>" + z81 + "1</id></POINT><POINT rid=\"#2\"><id>" + z81 + "2</id></POINT>"
       "<NOTE rid=\"#3\"><id>" + z63 + "</id></NOTE>",
       {"[POINT]Name of 81 bytes too long for the model (at most 63), kept as '" + z63 + "'",
        "[POINT]Name of 81 bytes too long for the model (at most 63), kept as '" + z63 + "'",
        "[POINT]#1 and #2 share the name '" + z63 + "' once it is cut"},
       {z63, z63, z63}},
      {"whole number beyond the integer range",
       "#1=SHAPE('s','n',-99999999999999999999,.T.,.ROUND.,(),(),(),$);#2=NOTE('n',.U.,2147483648,(),1,$);",
       "<SHAPE rid=\"#1\"><id>s</id><count>-99999999999999999999</count><visible>.T.</visible><kind>.ROUND.</kind></SHAPE>"
       "<NOTE rid=\"#2\"><id>n</id><value>2147483648</value></NOTE>",
       {"[SHAPE]Integer -99999999999999999999 out of range, 0 kept", "[NOTE]Integer 2147483648 out of range, 0 kept"},
       {"s", "n"}},
      {"member of a set given three times",
       "#1=SHAPE('s','n',1,.T.,.ROUND.,(),(),(),$);#2=GROUP('g',(#1,#3,#1,#1));#3=SHAPE('t','n',1,.T.,.ROUND.,(),(),(),$);",
       "<SHAPE rid=\"#1\"><id>s</id><visible>.T.</visible><kind>.ROUND.</kind></SHAPE><GROUP rid=\"#2\"><id>g</id>"
       "<members>#1 #3 #1 #1</members></GROUP><SHAPE rid=\"#3\"><id>t</id><visible>.T.</visible><kind>.ROUND.</kind></SHAPE>",
       {"[GROUP]'g': #1 given 3 times in members, taken once"}, {"s", "g", "t"}},
  };
  // Each case runs through both readers, with the same expected messages apart from the file name
  // and line.
  for (const Case& k : cases) {
    for (bool isXml : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (isXml ? " xml" : " text"));
      const std::string in = isXml ? "<TOY>" + k.xml + "</TOY>" : H + k.text + "\n" + F;
      ToyModel m(ToyCollect);
      ToyMessages().clear();
      const int r = isXml ? STEPreadXmlText(in.data(), in.size(), "t.xml", &toySchema)
                          : STEPreadText(in.data(), in.size(), "t.stp", &toySchema, false);
      // The return counts the messages, and the cases below show that the instance is still read
      // with the cut or corrected value.
      EXPECT_EQ(r, static_cast<int>(k.messages.size()));
      std::vector<std::string> expected;
      for (const std::string& msg : k.messages) expected.push_back(std::string("STEP error: ") + (isXml ? "t.xml (1) " : "t.stp (6) ") + msg);
      EXPECT_EQ(ToyMessages(), expected);
      std::vector<std::string> ids;
      // The ids in model order show what was kept; after a cut two POINTs can end up with the same
      // id.
      for (STEPheader* h = m.Inst(); h; h = h->NextHead()) ids.push_back(h->Id());
      EXPECT_EQ(ids, k.ids);
      // Only the set case has a GROUP. Its members #1 #3 #1 #1 must come out as s then t, each
      // once.
      if (auto* g = static_cast<ToyGroup*>(m.FindFirst(TOY_GROUP))) {
        std::vector<std::string> members;
        for (STEPlist* l = g->members->first; l; l = l->next) members.push_back(l->value.inst ? l->value.inst->Id() : "$");
        EXPECT_EQ(members, (std::vector<std::string>{"s", "t"}));
      }
      // Selects the "whole number beyond the integer range" case by its first letter. Both sides
      // of the 32-bit range are refused and 0 is kept.
      if (k.what[0] == 'w') {
        EXPECT_EQ(static_cast<ToyShape*>(m.FindFirst(TOY_SHAPE))->count, 0);
      }
    }
  }
  // A NUL byte, which no model text holds, is left out of the text form's text with a word.
  const std::string nul = H + "#1=SHAPE('s','Off" + std::string(1, '\0') + "ice',1,.T.,.ROUND.,(),(),(),$);\n" + F;
  ToyModel m(ToyCollect);
  ToyMessages().clear();
  EXPECT_EQ(STEPreadText(nul.data(), nul.size(), "t.stp", &toySchema, false), 1);
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: t.stp (6) [SHAPE]NUL character left out of a text, kept as 'Office'"}));
  auto* s = static_cast<ToyShape*>(m.FindFirst(TOY_SHAPE));
  ASSERT_NE(s, nullptr);
  // The name holds the text on both sides of the NUL, joined.
  EXPECT_STREQ(s->name, "Office");
}

// A reader of int, real, text meeting "$", 2 and a text.
STEPheader* ReadTrio(STEPcontext* c) {
  // A ToyPoint is used as a holder: x takes the integer, y the real and Id the text, in the order
  // the file gives them.
  auto* p = new ToyPoint;
  p->x = rSTEPint(c, "a");
  p->y = rSTEPreal(c, "b");
  p->Id(rSTEPtext(c, "c"));
  return p;
}
// One row reads TRIO with ReadTrio. The row with a null name and -1 ends the table.
const APPentity kTrioRows[] = {{"TRIO", ReadTrio, nullptr, 1, nullptr}, {nullptr, nullptr, nullptr, -1, nullptr}};
// A schema named TRIO whose only entity is the one above, so the file's TRIO instance uses
// ReadTrio.
APPobject0 trioSchema = {nullptr, "TRIO", ToyCollect, nullptr, nullptr, kTrioRows};

TEST(ErrorsDetail, PushedBackNullKeepsReadersInStep) {
  ToyModel m;
  ToyMessages().clear();
  std::string in = "ISO-10303-21;\nDATA;\n#1=TRIO($,2,'t');\nENDSEC;\nEND-ISO-10303-21;\n";
  // The three messages count one each for the integer, the real and the syntax, and the read
  // returns 3.
  EXPECT_EQ(STEPreadText(in.data(), in.size(), "t.stp", &trioSchema, false), 3);
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: t.stp (3) [TRIO]Missing integer",
                                                      "STEP error: t.stp (3) [TRIO]Missing real",
                                                      "STEP error: t.stp (3) [TRIO]Syntax"}));
  ASSERT_NE(m.Inst(), nullptr);
  // An instance is still made, and its Id is empty, not "t".
  EXPECT_STREQ(m.Inst()->Id(), "");
}

// ---- XML form ----------------------------------------------------------------------------
struct XmlCase {
  const char* what;
  std::string input;
  int result;
  // These are compared as they stand. Parser failures and a missing rid carry no "STEP error:"
  // prefix, so no prefix is added by the test.
  std::vector<std::string> messages;  // exact texts
  int instances;
  friend void PrintTo(const XmlCase& c, std::ostream* os) { *os << c.what; }
};

std::vector<XmlCase> XmlCases() {
  auto E = [](const std::string& msg) { return "STEP error: t.xml (1) [" + msg; };
  // -1 marks a read that stops: a missing rid, a parser error or an entity declaration. Instances
  // read before the stop stay, as "attribute other than rid" and "truncated document" show with
  // one instance each.
  return {
      {"another root reads nothing", X + "<OTHER><POINT rid=\"#1\"><id>p</id></POINT></OTHER>", 0, {}, 0},
      {"root nested in another element", "<wrap><TOY><POINT rid=\"#1\"><id>p</id></POINT></TOY></wrap>", 0, {}, 1},
      {"attribute other than rid", "<TOY><POINT rid=\"#1\"/><POINT id=\"2\"/><POINT rid=\"#3\"/></TOY>", -1,
       {"Missing entity 'Rid'"}, 1},
      {"no attribute", "<TOY><POINT/></TOY>", -1, {"Missing entity 'Rid'"}, 0},
      {"empty entity element", "<TOY><SHAPE rid=\"#1\"/></TOY>", 2,
       {E("SHAPE]Unknown bool ''"), E("SHAPE]Unknown enumeration ''")}, 1},
      {"unknown entity skipped, references to it reported",
       "<TOY><CIRCLE rid=\"#1\"><r>2</r></CIRCLE><SHAPE rid=\"#2\"><visible>.F.</visible><kind>.round.</kind><anchor>#1</anchor></SHAPE></TOY>", 1,
       {E("SHAPE]Reference to unknown object #1")}, 1},
      {"number used twice", "<TOY><POINT rid=\"#1\"/><POINT rid=\"#1\"/></TOY>", 1, {E("POINT]Entity #1 already used")}, 2},
      {"unknown forward reference", "<TOY><SHAPE rid=\"#1\"><visible>.T.</visible><kind>.STAR.</kind><points>#5 $</points></SHAPE></TOY>", 1,
       {E("SHAPE]Unknown reference #5")}, 1},
      {"truncated document", "<TOY><POINT rid=\"#1\"><id>p</id></POINT><SHAPE rid=\"#2\"><anchor>#1", -1,
       {"no element found (line 1)"}, 1},
      {"not well-formed", "<TOY><POINT rid=\"#1\"></TOY>", -1, {"mismatched tag (line 1)"}, 0},
      {"entity declarations refused",
       "<!DOCTYPE TOY [<!ENTITY a \"aaaa\">]><TOY><POINT rid=\"#1\"><id>&a;</id></POINT></TOY>", -1,
       {"entity declarations are not accepted"}, 0},
      {"external entity refused",
       "<!DOCTYPE TOY [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><TOY><POINT rid=\"#1\"><id>&e;</id></POINT></TOY>", -1,
       {"entity declarations are not accepted"}, 0},
      {"empty text", "", -1, {"no element found (line 1)"}, 0},
  };
}

class XmlErrors : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlErrors, XmlForm) {
  const XmlCase& k = GetParam();
  // A fresh model and an empty message list per case, as in TextForm, so counts and messages
  // belong to this input only.
  ToyModel m(ToyCollect);
  ToyMessages().clear();
  // The result is compared directly, since -1 for a stopped read does not equal the message count.
  EXPECT_EQ(STEPreadXmlText(k.input.data(), k.input.size(), "t.xml", &toySchema), k.result);
  EXPECT_EQ(ToyMessages(), k.messages);
  EXPECT_EQ(Count(m), k.instances);
}

INSTANTIATE_TEST_SUITE_P(Table, XmlErrors, ::testing::ValuesIn(XmlCases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(XmlDetail, AttributeLookupAndValues) {
  ToyModel m(ToyCollect);
  ToyMessages().clear();
  // Each value tests one lookup rule: an empty scale, an upper-case VALUE with a leading blank, a
  // nested <b>, tags split by ";" or blanks with a doubled quote, and weights split by ";".
  std::string in =
      "<TOY><NOTE rid=\"#1\"><scale></scale><VALUE> #2</VALUE><id>n<b>ested</b></id></NOTE>"
      "<POINT rid=\"#2\"><id>p</id></POINT><NOTE rid=\"#3\"><value>$</value></NOTE>"
      "<SHAPE rid=\"#4\"><visible>.t.</visible><kind>.STAR.</kind><tags>'a';'b''c' 'd</tags><weights>1 2;3e1</weights></SHAPE></TOY>";
  // None of these forms is an error; all are read without a message.
  EXPECT_EQ(STEPreadXmlText(in.data(), in.size(), "t.xml", &toySchema), 0);
  EXPECT_TRUE(ToyMessages().empty());
  auto* n = static_cast<ToyNote*>(m.Inst());
  EXPECT_STREQ(n->Id(), "nested");       // a nested element adds its text
  EXPECT_EQ(n->scale, 0.0);              // present but empty
  EXPECT_EQ(n->value.GetSTEPobj(), n->NextHead());  // forward reference, name in any case
  // The instance number comes from rid "#1".
  EXPECT_EQ(n->Number(), 1);
  auto* n3 = static_cast<ToyNote*>(n->NextHead()->NextHead());
  EXPECT_EQ(n3->scale, 1.0);  // absent: the default
  // A $ value is held as an object select with no object, not as a missing value.
  EXPECT_EQ(n3->value.Type(), SEL_OBJ);
  EXPECT_EQ(n3->value.GetSTEPobj(), nullptr);
  auto* s = static_cast<ToyShape*>(n3->NextHead());
  EXPECT_TRUE(s->visible);
  std::vector<std::string> tags;
  for (STEPlist* l = s->tags->first; l; l = l->next) tags.emplace_back(l->value.text);
  // The doubled quote in 'b''c' gives one quote, and the unclosed 'd is taken as d.
  EXPECT_EQ(tags, (std::vector<std::string>{"a", "b'c", "d"}));
  std::vector<double> w;
  for (STEPlist* l = s->weights->first; l; l = l->next) w.push_back(l->value.real);
  // 3e1 is read as 30, so exponents are accepted in list members.
  EXPECT_EQ(w, (std::vector<double>{1, 2, 30}));
}

TEST(XmlDetail, TextsOfEightBitsSurviveBothWays) {
  ToyModel m(ToyCollect);
  ToyMessages().clear();
  // An in-memory text is taken byte for byte, whatever its declaration says.
  std::string in = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TOY><POINT rid=\"#1\"><id>caf\xe9 \x80</id></POINT></TOY>";
  EXPECT_EQ(STEPreadXmlText(in.data(), in.size(), "t.xml", &toySchema), 0);
  ASSERT_NE(m.Inst(), nullptr);
  EXPECT_STREQ(m.Inst()->Id(), "caf\xe9 \x80");
}

TEST(WriteErrors, ReportedAndCounted) {
  ToyModel m(ToyCollect);
  ToyMessages().clear();
  // Write adds ".stp" to a path without an extension, as the first message shows. Both writes
  // return -1 when the directory cannot be made.
  EXPECT_EQ(m.Write("/nonexistent-dir/x/model"), -1);
  EXPECT_EQ(m.WriteXml("/nonexistent-dir/x/model.xml"), -1);
  // Write failures use the same message prefix and line form as read errors, with [Write] as the
  // entity.
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: /nonexistent-dir/x/model.stp (1) [Write]Can't create file",
                                                     "STEP error: /nonexistent-dir/x/model.xml (1) [Write]Can't create file"}));
  // A text longer than the text form's reader keeps fails the write, naming its object; the
  // file written before stays as it was.
  auto* s = new ToyShape;
  // A line end in a name is not what fails this write; the message names the tag's length.
  s->name = "two\nlines";
  // 63 bytes, the longest id kept, so the message can show the whole id unchanged.
  s->Id(std::string(63, 'i').c_str());
  // The "too long text" case shows the text reader keeping 256 bytes of 300, so this tag could not
  // be read back whole, and the write refuses it.
  s->tags->Append(std::string(300, 't').c_str());
  ToyMessages().clear();
  // The process id in the name keeps runs that share TempDir from writing the same file.
  std::string path = ::testing::TempDir() + "/koda_write_errors_" + std::to_string(::getpid()) + ".stp";
  // The file is filled with "kept" first, so the test can show that the failed write leaves it
  // untouched.
  std::FILE* before = std::fopen(path.c_str(), "w");
  ASSERT_NE(before, nullptr);
  std::fputs("kept", before);
  std::fclose(before);
  EXPECT_EQ(m.Write(path.c_str()), -1);
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: " + path + " (10) [SHAPE]Text of '" + std::string(63, 'i') +
                                                     "' too long for this file form"}));
  // Zero-filled and larger than the four bytes expected, so kept stays a terminated string for
  // EXPECT_STREQ.
  char kept[8] = {};
  before = std::fopen(path.c_str(), "r");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(std::fread(kept, 1, sizeof kept, before), 4u);
  std::fclose(before);
  EXPECT_STREQ(kept, "kept");
  // A control character no XML document can hold fails the XML write alike, naming the object;
  // the text form holds it and gives it back.
  s->tags->Clear();
  // The literal is split because "\x01b" would be read as one hex escape, since b is a hex digit.
  s->name = "a\x01" "b";
  s->Id("S");
  ToyMessages().clear();
  const std::string xml = ::testing::TempDir() + "/koda_write_errors_" + std::to_string(::getpid()) + ".xml";
  before = std::fopen(xml.c_str(), "w");
  ASSERT_NE(before, nullptr);
  std::fputs("kept", before);
  std::fclose(before);
  // XML cannot hold 0x01, so the XML write fails and names the object by its Id "S".
  EXPECT_EQ(m.WriteXml(xml.c_str()), -1);
  EXPECT_EQ(ToyMessages(), (std::vector<std::string>{"STEP error: " + xml +
                                                     " (5) [SHAPE]Text of 'S' holds the control character 0x01, which the XML form cannot hold"}));
  before = std::fopen(xml.c_str(), "r");
  ASSERT_NE(before, nullptr);
  // The XML file still holds its four bytes of "kept"; the failed write did not replace it.
  EXPECT_EQ(std::fread(kept, 1, sizeof kept, before), 4u);
  std::fclose(before);
  std::remove(xml.c_str());
  ToyMessages().clear();
  // The text form takes the same name that XML refused, and this write succeeds over the earlier
  // "kept" file.
  ASSERT_EQ(m.Write(path.c_str()), 1);
  ToyModel back(ToyCollect);
  // The file is read back into a second model, with the schema checked, and gives no errors.
  ASSERT_EQ(back.Read(true, path.c_str()), 0);
  auto* read = static_cast<ToyShape*>(back.FindFirst(TOY_SHAPE));
  ASSERT_NE(read, nullptr);
  // The control character comes back unchanged, so the text form carries it both ways.
  EXPECT_STREQ(read->name, "a\x01" "b");
  EXPECT_TRUE(ToyMessages().empty());
  std::remove(path.c_str());
}

}  // namespace
