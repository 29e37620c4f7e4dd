// The schemas of the building model: the chained lookups, the supertype chains, two models
// side by side, and files of both forms written and read back.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "koda/stepio.h"
#include "project_records.h"
#include "zanmdl/entities.h"

namespace {

// One expected entity: its type number, its name as the schema spells it, and its direct
// supertype, or null for a root.
struct Row {
  int type;
  const char* name;
  const char* supertype;
};

// Every entity of the eight schemas with its type number and direct supertype.
const Row kRows[] = {
    {0, "ZAN_PROJECT", nullptr}, {1, "DEFAULTS", nullptr}, {2, "PARAM_LIST", nullptr}, {3, "PARAMS", nullptr}, 
    {4, "DESIGN_PARM", nullptr}, {5, "MOIST_INIT", nullptr}, {6, "CONST_LIST", nullptr}, {8, "SPACE_MDL", 
    nullptr}, {9, "BUILDING", nullptr}, {10, "SPACE", nullptr}, {11, "GROUND", "SPACE"}, {12, "ROOM", "SPACE"}, 
    {13, "ROOM_TEMP", nullptr}, {14, "THERMAL_ZONE", nullptr}, {15, "ENCLOSURE_MDL", nullptr}, {16, 
    "ENCLOSING_ELEMENT", nullptr}, {17, "CONSTRUCTION", "ENCLOSING_ELEMENT"}, {18, "WALL", "CONSTRUCTION"}, {19, 
    "FLOOR", "CONSTRUCTION"}, {20, "CEILING", "CONSTRUCTION"}, {21, "FINISH", nullptr}, {22, "HOLE", 
    "ENCLOSING_ELEMENT"}, {23, "WINDOOR", "CONSTRUCTION"}, {24, "RELATIVE_POSITION", nullptr}, {25, "PV_ARRAY", 
    "ENCLOSING_ELEMENT"}, {26, "CP_REF", nullptr}, {27, "PRESSURE_COEFF", nullptr}, {28, "SOLAR_LIGHT_FACTOR", 
    nullptr}, {29, "THERMAL_BRIDGE", nullptr}, {30, "TOPOLOGY_3D_MDL", nullptr}, {31, "CELL", nullptr}, {32, 
    "FACE_SIDE", nullptr}, {33, "FACE", nullptr}, {34, "EDGE", nullptr}, {35, "VERTEX", nullptr}, {36, 
    "VECTOR3D", nullptr}, {37, "REF_POINT", "VECTOR3D"}, {38, "SITE_MDL", nullptr}, {39, "SITE", nullptr}, {40, 
    "LOCATION", nullptr}, {41, "ASPECT", nullptr}, {42, "BUILDING_ELEMENT", nullptr}, {43, 
    "CONSTRUCTION_ELEMENT", "BUILDING_ELEMENT"}, {44, "COMPLETION_ELEMENT", "BUILDING_ELEMENT"}, {45, "MATERIAL", 
    nullptr}, {46, "LAYERED_MATERIAL", "MATERIAL"}, {47, "ENVIRONMENT_MATERIAL", "MATERIAL"}, {48, 
    "MATERIAL_AMOUNT", "ASPECT"}, {49, "FINISH_MATERIAL", "MATERIAL"}, {50, "LAYER", "ASPECT"}, {51, 
    "CONSTRUCTION_MATERIAL", "LAYERED_MATERIAL"}, {52, "GLAZING_MATERIAL", "LAYERED_MATERIAL"}, {53, 
    "FRAME_MATERIAL", "LAYERED_MATERIAL"}, {54, "MOISTURE_MATERIAL", "CONSTRUCTION_MATERIAL"}, {55, 
    "PV_MATERIAL", "MATERIAL"}, {56, "CURVE_POINT", nullptr}, {57, "PCM_MATERIAL", nullptr}, {59, "SCHEDULE", 
    nullptr}, {60, "CONTROL", nullptr}, {61, "TIME_DEFINITION", nullptr}, {62, "SYSTEM", nullptr}, {63, 
    "COMPONENT", nullptr}, {64, "DAY_PROFILE", "CONTROL"}, {74, "SYSTEM_COMPONENTS", nullptr}, {75, "HEATING", 
    "COMPONENT"}, {76, "HEATING_CTRL", "CONTROL"}, {77, "MIXING", "COMPONENT"}, {78, "MIXING_CTRL", "CONTROL"}, 
    {79, "PEOPLE_LOAD", "COMPONENT"}, {80, "PEOPLE", nullptr}, {81, "VENTING", "COMPONENT"}, {82, 
    "VENTING_GEOMETRY", nullptr}, {83, "VENTING_CTRL", "CONTROL"}, {84, "INFILTRATION", "COMPONENT"}, {85, 
    "COOLING", "COMPONENT"}, {86, "LIGHTING", "COMPONENT"}, {87, "LIGHT_CTRL", "CONTROL"}, {88, "EQUIPMENT", 
    "COMPONENT"}, {89, "VENTILATION", "COMPONENT"}, {90, "FAN", nullptr}, {91, "RECOVERING_UNIT", nullptr}, {92, 
    "INLET_CTRL", "CONTROL"}, {93, "ZONE_TEMP_CTRL", "CONTROL"}, {94, "MOISTURE_CTRL", "CONTROL"}, {95, 
    "VAV_CTRL", "CONTROL"}, {96, "VAV2_CTRL", "CONTROL"}, {97, "NIGHT_COOL_CTRL", "CONTROL"}, {98, 
    "MOISTURE_LOAD", "COMPONENT"}, {99, "SHUTTER", "COMPONENT"}, {100, "SHADING", "COMPONENT"}, {101, 
    "TEMP_CTRL", "CONTROL"}, {102, "SHADING_CTRL", "CONTROL"}, {103, "DAYLIGHT_CTRL", "CONTROL"}, {104, 
    "FLOOR_HEAT_CTRL", "CONTROL"}, {105, "WINDOW_REG", "COMPONENT"}, {106, "FAN_COIL_CTRL", "CONTROL"}, {107, 
    "RAC_CTRL", "CONTROL"}, {108, "FLOOR_HT", "COMPONENT"}, {109, "FLOOR_HT_CTRL", "CONTROL"}, {110, "FHT_DATA", 
    nullptr}, {111, "SENSOR_CTRL", "CONTROL"}, {112, "HEAT_PUMP", "COMPONENT"}, {113, "HP_CMP", nullptr}, {114, 
    "BLIND_CTRL", "CONTROL"}, {115, "GLARE_CTRL", "CONTROL"}, {116, "NVVK_CTRL", "CONTROL"},
};

TEST(Schemas, EveryEntityResolvesByNameAndTypeNumber) {
  ZanTotalModel model;
  // Constructing a model makes it the current one, and a fresh model holds no instances.
  EXPECT_EQ(CurrentModel(), &model);
  EXPECT_TRUE(model.IsEmpty());
  // Schema returns the first descriptor of a chain; lookups walk every descriptor on it, by name
  // or by type number.
  const APPobject0* chain = model.Schema();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const APPentity* byName = FindEntity(chain, row.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->type, row.type);
    // A null supertype is compared as an empty text so that both sides can go to EXPECT_STREQ.
    EXPECT_STREQ(byName->supertype ? byName->supertype : "", row.supertype ? row.supertype : "");
    const APPentity* byType = FindEntity(chain, row.type);
    ASSERT_NE(byType, nullptr);
    EXPECT_STREQ(byType->name, row.name);
    EXPECT_STREQ(model.EntityName(row.type), row.name);
  }
  // Nothing more than the table: the chain holds exactly these rows.
  size_t rows = 0;
  // Each descriptor's entity array ends at an entry with a null name. The count over all
  // descriptors must equal the table's size, so no entity exists that the table lacks.
  for (const APPobject0* d = chain; d; d = d->next)
    for (const APPentity* e = d->entities; e->name; ++e) ++rows;
  EXPECT_EQ(rows, std::size(kRows));
  // Type numbers 7 and 58 fall in gaps of the numbering and resolve to nothing.
  EXPECT_EQ(FindEntity(chain, 7), nullptr);
  EXPECT_EQ(FindEntity(chain, 58), nullptr);
  EXPECT_EQ(FindEntity(chain, "NO_SUCH_ENTITY"), nullptr);
  EXPECT_NE(FindEntity(chain, "hp_cmp"), nullptr);  // names compare without case
}

TEST(Schemas, ChainOrderIsFixedAndASecondModelAddsNothing) {
  const std::vector<std::string> order = {"ZAN2", "TOP3D", "SPAC2", "ENCL", "SIT2", "COMP2", "SYST", "CMPCTL2"};
  // Collects the schema names along the chain in order.
  auto names = [](const STEPmodel& m) {
    std::vector<std::string> out;
    for (const APPobject0* d = m.Schema(); d; d = d->next) out.push_back(d->schema);
    return out;
  };
  ZanTotalModel first;
  // A second model sees the same eight descriptors in the same order, so they are not appended
  // again.
  EXPECT_EQ(names(first), order);
  {
    ZanTotalModel second;
    EXPECT_EQ(names(second), order);
    EXPECT_EQ(CurrentModel(), &second);
  }
  // The first model still looks names up after the second has gone.
  EXPECT_NE(FindEntity(first.Schema(), "WALL"), nullptr);
  // The second model was current when it was destroyed, so the first is made current again. A Wall
  // created without a model argument then attaches to it.
  CurrentModel(&first);
  auto* wall = new Wall;
  EXPECT_EQ(wall->Model(), &first);
  // Construction is WALL's direct supertype, so IsKindOf finds it one step up.
  EXPECT_TRUE(wall->IsKindOf(Construction::kType));
}

TEST(Schemas, IsKindOfFollowsTheSupertypeChains) {
  ZanTotalModel model;
  struct Case {
    STEPheader* instance;
    int type;
    bool expected;
  };
  STEPheader* wall = new Wall(&model);
  STEPheader* moist = new MoistureMaterial(&model);
  STEPheader* profile = new DayProfile(&model);
  STEPheader* heating = new Heating(&model);
  STEPheader* heatingCtrl = new HeatingCtrl(&model);
  STEPheader* layer = new Layer(&model);
  STEPheader* refPoint = new RefPoint(&model);
  const Case cases[] = {
      {wall, 18, true},         {wall, 17, true},         {wall, 16, true},          {wall, 21, false},
      {wall, 19, false},        {moist, 54, true},        {moist, 51, true},         {moist, 46, true},
      {moist, 45, true},        {moist, 52, false},       {moist, 57, false},        {profile, 64, true},
      {profile, 60, true},      {profile, 63, false},     {heating, 75, true},       {heating, 63, true},
      {heating, 60, false},     {heatingCtrl, 76, true},  {heatingCtrl, 60, true},   {layer, 50, true},
      {layer, 41, true},        {layer, 48, false},       {refPoint, 37, true},      {refPoint, 36, true},
      {wall, -1, true},
  };
  // The cases trace the table's chains. MOISTURE_MATERIAL goes 54, 51, 46, 45, so 52 (a sibling)
  // and 57 (unrelated) are false. HEATING is a COMPONENT but not a CONTROL, and LAYER is an ASPECT
  // but not its sibling MATERIAL_AMOUNT. IsKindOf(-1) is true for the wall.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instance->EntityName()) + " as " + std::to_string(c.type));
    EXPECT_EQ(c.instance->IsKindOf(c.type), c.expected);
  }
  // The class tree follows the same chains.
  EXPECT_NE(dynamic_cast<LayeredMaterial*>(moist), nullptr);
  EXPECT_NE(dynamic_cast<Component*>(heating), nullptr);
  EXPECT_NE(dynamic_cast<Control*>(heatingCtrl), nullptr);
}

// Messages of two models (the project and a database's private one) stay apart, and the
// shared lookup hash lives as long as any model uses it.
std::vector<std::string> g_project;
// Each handler appends every message to its own model's list, so the test can check which model
// received which text.
std::vector<std::string> g_database;
void ProjectMessage(const char* t) { g_project.push_back(t); }
void DatabaseMessage(const char* t) { g_database.push_back(t); }

TEST(Schemas, TwoModelsKeepTheirMessagesAndLookups) {
  g_project.clear();
  g_database.clear();
  ZanTotalModel project(ProjectMessage);
  {
    Comp2Model database(DatabaseMessage);
    ZanTotalModel later(nullptr);  // rewrites every descriptor's callback
    CurrentModel(&database);
    // Each read of a missing file reports through the handler of the model that read it. The
    // checks below show that neither handler received a message naming the other model's file,
    // even with a third model constructed without a handler.
    database.Read(false, "/nonexistent/components");
    CurrentModel(&project);
    project.Read(false, "/nonexistent/project");
    EXPECT_FALSE(g_database.empty());
    EXPECT_FALSE(g_project.empty());
    for (const auto& t : g_project) EXPECT_EQ(t.find("components"), std::string::npos) << t;
    for (const auto& t : g_database) EXPECT_EQ(t.find("project"), std::string::npos) << t;
  }
  // The later total model and the database are gone; the project keeps its hash.
  EXPECT_NE(project.Schema()->hash, nullptr);
  EXPECT_EQ(FindEntity(project.Schema(), "MOISTURE_MATERIAL")->type, 54);
  auto* layer = new Layer(&project);
  EXPECT_TRUE(layer->IsKindOf(Aspect::kType));
}

// Every written header gets this fixed time, so two writes compare byte for byte.
void FixedClock(std::tm* t) {
  *t = std::tm{};
  t->tm_year = 124;
  t->tm_mon = 2;
  t->tm_mday = 4;
  t->tm_hour = 10;
}

std::string Slurp(const std::filesystem::path& p) {
  // Binary mode keeps the bytes exactly as written for comparison.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RoundTrip : public ::testing::Test {
 protected:
  // The clock is fixed before each test and restored in TearDown; each process gets its own
  // folder, which is removed afterwards.
  void SetUp() override {
    SetStepClock(FixedClock);
    dir_ = std::filesystem::path(::testing::TempDir()) / ("zan_roundtrip_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    SetStepClock(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Joins a file name onto this test's folder.
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

std::vector<std::string> g_readErrors;
// Collects the read errors of both copies; the test expects none.
void ReadError(const char* t) { g_readErrors.push_back(t); }

TEST_F(RoundTrip, EveryRecordSurvivesBothFileForms) {
  ZanTotalModel original;
  fixtures::ProjectRecords r = fixtures::BuildProjectRecords(&original);
  // The fixture holds every entity of the project, element and system schemas.
  for (int type : {0, 1, 2, 3, 4, 5, 6, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 59, 60,
                   61, 62, 63, 64})
    EXPECT_NE(original.FindFirst(type), nullptr) << type;

  // Each file keeps one name in its own folder, so whole files compare.
  for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directories(dir_ / sub);
  const std::string text1 = Path("a/m.stp"), xml1 = Path("a/m.xml");
  // Write and WriteXml return the number of instances written, which must be positive.
  ASSERT_GT(original.Write(text1.c_str()), 0);
  ASSERT_GT(original.WriteXml(xml1.c_str()), 0);

  g_readErrors.clear();
  ZanTotalModel fromText(ReadError);
  // Read returns 0 when the file was read without error.
  EXPECT_EQ(fromText.Read(true, text1.c_str()), 0);
  ZanTotalModel fromXml(ReadError);
  // ReadXml takes its path from the model's name, so the name is set first.
  fromXml.Name(xml1.c_str());
  EXPECT_EQ(fromXml.ReadXml(), 0);
  // The streamed message is built only when the expectation fails, that is, when the list holds at
  // least one entry.
  EXPECT_TRUE(g_readErrors.empty()) << g_readErrors.front();

  // Written again, each copy gives the same file as the original, in both forms.
  const std::string text2 = Path("b/m.stp"), text3 = Path("c/m.stp"), xml2 = Path("b/m.xml");
  fromText.Write(text2.c_str());
  // The copy read from XML is written as text, so its match with text1 also checks the XML form
  // against the text form.
  fromXml.Write(text3.c_str());
  fromText.WriteXml(xml2.c_str());
  EXPECT_EQ(Slurp(text2), Slurp(text1));
  EXPECT_EQ(Slurp(text3), Slurp(text1));
  EXPECT_EQ(Slurp(xml2), Slurp(xml1));

  // A few values straight from the copy: references, lists, texts and the enumeration.
  auto* project = static_cast<ZanProject*>(fromXml.FindFirst(ZanProject::kType));
  ASSERT_NE(project, nullptr);
  EXPECT_STREQ(project->Id(), "House");
  // The fixture's options word matches the value built from the flags in the project tests.
  EXPECT_EQ(project->Options(), 0x14C5);
  ASSERT_NE(project->HasDesignParm(), nullptr);
  EXPECT_DOUBLE_EQ(project->HasDesignParm()->Tu(), -12);
  ASSERT_EQ(project->Description()->GetMemberCount(), 2);
  // The second description line holds a quote and a backslash, which must survive escaping.
  EXPECT_STREQ(project->Description()->First()->next->value.text, "with 'quotes' and \\ backslash");
  auto* system = static_cast<System*>(fromText.FindFirst(System::kType));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->SystemType(), ShadingSys);
  ASSERT_EQ(system->HasSchedule()->GetMemberCount(), 2);
  // The schedule list keeps its order, and its first entry refers to a DayProfile through its
  // Control reference.
  auto* first = static_cast<Schedule*>(system->HasSchedule()->First()->value.inst);
  ASSERT_NE(first->HasControl(), nullptr);
  EXPECT_EQ(first->HasControl()->Type(), DayProfile::kType);
  auto* plaster = static_cast<ConstructionMaterial*>(fromText.FindFirst(ConstructionMaterial::kType));
  ASSERT_NE(plaster, nullptr);
  ASSERT_NE(plaster->HasPcm(), nullptr);
  // The PCM record reached through the plaster keeps its one-point lambda curve.
  EXPECT_EQ(plaster->HasPcm()->LambdaCurve()->GetMemberCount(), 1);
  auto* def = static_cast<TimeDefinition*>(fromText.FindFirst(TimeDefinition::kType));
  EXPECT_STREQ(def->Month(), "1-3 10-12");
  EXPECT_EQ(def->TariffClass(), 2);
  (void)r;
}

TEST_F(RoundTrip, EmptyTimeTextsStayEmpty) {
  // Empty texts read back empty: the construction defaults do not come back.
  const std::string path = Path("t.stp");
  {
    ZanTotalModel m;
    auto* def = new TimeDefinition(&m);
    def->Id("T");
    def->Hour("");
    def->Day("");
    ASSERT_GT(m.Write(path.c_str()), 0);
  }
  ZanTotalModel copy;
  // Empty hour and day texts must read back empty, not as the texts a new TimeDefinition starts
  // with.
  EXPECT_EQ(copy.Read(true, path.c_str()), 0);
  auto* def = static_cast<TimeDefinition*>(copy.FindFirst(TimeDefinition::kType));
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->Hour(), "");
  EXPECT_STREQ(def->Day(), "");
}

// Coordinates and other reals read back from both project forms as the doubles written; six
// digits would move a point at grid coordinates by decimetres.
TEST_F(RoundTrip, RealsReadBackBitForBit) {
  // These are large grid coordinates, fractions without a short decimal form, a tiny value and
  // negative zero; each is written as X, with Y = -v and Z = 2v.
  const double values[] = {512345.678, 6172839.123, 0.1, 1.0 / 3.0, 1e-9, -0.0, 5, 0.1234567, 1e6};
  // The extension picks the form: .vexoxml writes XML, anything else writes text.
  for (const char* name : {"reals.zan", "reals.vexoxml"}) {
    const std::string path = Path(name);
    {
      ZanTotalModel m;
      CurrentModel(&m);
      for (double v : values) {
        auto* p = new Vector3d(&m);
        p->X(v);
        p->Y(-v);
        p->Z(v * 2);
      }
      const bool xml = path.ends_with(".vexoxml");
      // Both writers return the instance count, nine here.
      ASSERT_EQ(xml ? m.WriteXml(path.c_str()) : m.Write(path.c_str()), static_cast<int>(std::size(values)));
    }
    ZanTotalModel back;
    back.Name(path.c_str());
    // Text reads take the path directly, while XML reads use the name set just above.
    ASSERT_EQ(path.ends_with(".zan") ? back.Read(true, path.c_str()) : back.ReadXml(), 0) << name;
    size_t i = 0;
    // memcmp compares the bits, so -0.0 differs from 0.0 and any rounding shows.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Instances are walked in stored order, so the i-th Vector3d must carry the i-th value.
    for (STEPheader* h = back.Inst(); h; h = h->NextHead()) {
      if (h->Type() != Vector3d::kType) continue;
      ASSERT_LT(i, std::size(values));
      auto* p = static_cast<Vector3d*>(h);
      EXPECT_TRUE(same(p->X(), values[i]) && same(p->Y(), -values[i]) && same(p->Z(), values[i] * 2))
          << name << " " << values[i];
      ++i;
    }
    EXPECT_EQ(i, std::size(values)) << name;
  }
  // Where six digits keep the value the file reads as before: 0.1, 5 and 1e+06 as they were.
  const std::string text = Slurp(Path("reals.zan"));
  // 512345.678 prints as written and 1/3 with sixteen digits, enough to read back the same double.
  EXPECT_NE(text.find("VECTOR3D('',512345.678,-512345.678,1024691.356)"), std::string::npos) << text;
  EXPECT_NE(text.find("VECTOR3D('',0.3333333333333333,-0.3333333333333333,0.6666666666666666)"), std::string::npos);
  EXPECT_NE(text.find("VECTOR3D('',0.1,-0.1,0.2)"), std::string::npos);
  // Negative zero prints as -0; its negation gives Y as plain 0, while Z = 2 × -0.0 stays -0.
  EXPECT_NE(text.find("VECTOR3D('',-0,0,-0)"), std::string::npos);
  EXPECT_NE(text.find("VECTOR3D('',5,-5,10)"), std::string::npos);
  // 1e6 keeps the exponent form 1e+06.
  EXPECT_NE(text.find("VECTOR3D('',1e+06,-1e+06,2e+06)"), std::string::npos);
}

}  // namespace
