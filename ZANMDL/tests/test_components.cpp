// Components of the systems schema: the whole schema's file forms, the reader rules for
// older records, and the inline sums of the zone and window components.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "koda/stepio.h"
#include "system_components.h"

namespace fs = std::filesystem;

namespace {

// Shared by every test that passes Collect to its model. SystemFiles::SetUp clears it.
std::vector<std::string> gMessages;
void Collect(const char* text) { gMessages.emplace_back(text); }

// Read in binary, so text written by two runs can be compared byte for byte.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The records of a text-form file from the schema's head entity on: the header names the
// file, and the entities linked to (zone, construction, points, profile) belong elsewhere.
std::string OwnRecords(const std::string& file) {
  // Returns everything from the newline before the SYSTEM_COMPONENTS record to the end of the
  // file. With no such record the result is empty, and comparing two files would then prove
  // nothing.
  size_t at = file.find(" = SYSTEM_COMPONENTS(");
  return at == std::string::npos ? std::string() : file.substr(file.rfind('\n', at));
}

// Messages about the systems schema's own entities.
std::vector<std::string> OwnMessages() {
  // Keeps only messages that name none of the four linked entity types in brackets.
  std::vector<std::string> own;
  for (const std::string& m : gMessages)
    if (m.find("[THERMAL_ZONE]") == std::string::npos && m.find("[CONSTRUCTION]") == std::string::npos &&
        m.find("[REF_POINT]") == std::string::npos && m.find("[DAY_PROFILE]") == std::string::npos)
      own.push_back(m);
  return own;
}


// Linear search over every instance for the first one of type T whose id matches exactly; nullptr
// if there is none.
template <class T>
T* Find(STEPmodel& m, const char* id) {
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (h->Type() == T::kType && std::string(h->Id()) == id) return static_cast<T*>(h);
  return nullptr;
}

class SystemFiles : public ::testing::Test {
 protected:
  // Same scheme as the cell tests: one directory per process, removed in TearDown, with messages
  // cleared first.
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("zan_cmpctl_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    gMessages.clear();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const char* name) { return (dir_ / name).string(); }

  // Reads a text-form file made of `records` into `m`.
  int ReadRecords(ZanTotalModel& m, const std::string& records) {
    // Wraps the records in a minimal exchange file with a ZAN2 schema header. The second test
    // shows that Read returns the number of reported errors.
    std::ofstream(P("in.stp"), std::ios::binary)
        << "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('ZAN2'));\nENDSEC;\nDATA;\n"
        << records << "ENDSEC;\nEND-ISO-10303-21;\n";
    CurrentModel(&m);
    return m.Read(true, P("in.stp").c_str());
  }
  fs::path dir_;
};

TEST_F(SystemFiles, EveryEntityRoundTripsInBothForms) {
  ZanTotalModel a(Collect);
  // Builds one instance of every entity. The enumeration literals are built separately, so their
  // values can be checked apart from the main records.
  SystemComponentsFixture f = BuildSystemComponents(&a);
  BuildEnumerationLiterals(&a);
  ASSERT_GT(a.Write(P("a.stp").c_str()), 0);
  // The first text write is the reference that every later route is compared against.
  const std::string first = OwnRecords(Slurp(P("a.stp")));

  // Attribute order and value forms as they stand in the file.
  auto n = [](STEPheader* h) { return "#" + std::to_string(h->Number()); };
  const std::string Z = n(f.zone), W = n(f.wall);
  // Each attribute gets its own value (1.5, 2.5, ...), so a value found in the wrong place shows a
  // misordered attribute. Whole numbers appear without a decimal point, and booleans as .T.
  const std::vector<std::string> records = {
      "SYSTEM_COMPONENTS('');",
      "HEATING('Heating',1.5,2.5,3.5,4,.T.);",
      "MIXING('Mixing',1.5," + Z + ");",
      "PEOPLE('People',1.5,2.5,3,4.5,5.5);",
      "PEOPLE_LOAD('PeopleLoad',1.5," + n(f.people) + ");",
      "VENTING_GEOMETRY('Geometry',1.5,2.5,3.5,4.5);",
      "VENTING('Venting',1.5,2.5,3.5,4.5,5.5,6,7.5," + n(f.geometry) + "," + Z + ");",
      "INFILTRATION('Infiltration',1.5,2.5,3.5,4.5);",
      "COOLING('Cooling',1.5,2.5,3,.T.);",
      "LIGHTING('Lighting',1.5,2.5,3.5,4,5.5,6.5);",
      "EQUIPMENT('Equipment',1.5,2.5);",
      "FAN('SupplyFan',1.5,2.5,3.5,4.5);",
      "RECOVERING_UNIT('Recovery',1.5,2.5,3.5,4.5);",
      "VENTILATION('Ventilation',1.5,2.5,3.5,4.5,.T.,.T.," + n(f.supplyFan) + "," +
          n(f.exhaustFan) + "," + n(f.recovery) + "," + Z + ");",
      "MOISTURE_LOAD('MoistureLoad',1.5,2,3.5," + W + ");",
      "SHUTTER('Shutter',1.5,2.5);",
      "SHADING('Shading',1.5,2.5,3.5,4,5.5,6.5,7.5,8.5,'text 9',.SH_VB.);",
      "WINDOW_REG('WindowReg');",
      "HEATING_CTRL('HeatingCtrl',1.5,2.5,3.5,4.5,5.5," + Z + ");",
      "MIXING_CTRL('MixingCtrl',1.5,2.5,3.5,4.5," + n(f.profile) + ");",
      "VENTING_CTRL('VentingCtrl',1.5,2.5,3.5);",
      "LIGHT_CTRL('LightCtrl',1.5,2.5,3.5,4.5);",
      "INLET_CTRL('InletCtrl',1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5);",
      "ZONE_TEMP_CTRL('ZoneTempCtrl',1.5,2.5,3.5,4.5,5.5,6.5," + Z + ");",
      "MOISTURE_CTRL('MoistureCtrl',1.5,2.5,3.5,4.5,5.5);",
      "VAV_CTRL('VavCtrl',1.5,2.5,3.5,4.5,5.5,6.5,7.5);",
      "VAV2_CTRL('Vav2Ctrl',1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,11.5,12.5,13.5);",
      "NIGHT_COOL_CTRL('NightCoolCtrl',1.5,2.5,3.5,4.5,5.5,6.5,7," + Z + "," + W + ");",
      "TEMP_CTRL('TempCtrl',1.5,2.5);",
      "SHADING_CTRL('ShadingCtrl',1.5,2.5,3.5,4.5,5.5,6.5,.ON_OFF_FORM.);",
      "DAYLIGHT_CTRL('DaylightCtrl',1.5,2.5,.DAY_STEP2.);",
      "FAN_COIL_CTRL('FanCoilCtrl',1.5,2.5,3.5,4.5);",
      "RAC_CTRL('RacCtrl',1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10);",
      "SENSOR_CTRL('SensorCtrl',1.5,2.5,3.5,4.5,5.5);",
      "BLIND_CTRL('BlindCtrl',1.5,2.5,3.5,4.5,5.5,.T.,7.5," + n(f.eye) + ");",
      "GLARE_CTRL('GlareCtrl',1.5,2.5,3.5," + n(f.eye) + "," + n(f.work) + ");",
      "NVVK_CTRL('NvvkCtrl',1.5,2.5,3.5,4.5,5.5);",
      "HP_CMP('HeatingUnit',1.5,2.5,3.5,4.5,5.5,.HP_INLET.,.HP_OUTLET.);",
      "HEAT_PUMP('HeatPump',.HP_TYPE_ROOM.," + n(f.heatingUnit) + "," + n(f.dhwUnit) + ");",
      "FLOOR_HEAT_CTRL('FloorHeatCtrl',1.5,2.5,3.5,4.5,5.5,6.5,7,8.5,9.5,'text 10',11.5," + W + ");",
      "FLOOR_HT('FloorHt',1.5,2.5,3.5,4.5,5.5,6.5,7.5,8,.G_TYPE.," + W + ");",
      "FHT_DATA('HeatData',1.5,2.5,3.5,4.5,5.5,6.5,.T.,8.5,9.5,.T.);",
      "FLOOR_HT_CTRL('FloorHtCtrl',.HEAT_BASIC.," + n(f.heatData) + "," + n(f.coolData) + "," + Z + ");",
  };
  // " = " before and a newline after make each expectation match a whole record, not a fragment of
  // one.
  for (const std::string& r : records) EXPECT_NE(first.find(" = " + r + "\n"), std::string::npos) << r;
  // Literals from BuildEnumerationLiterals only need to appear somewhere in the schema's records.
  for (const char* literal : {".SH_CURTAIN.", ".ON_HALF_OFF_FORM.", ".DAY_USER.", ".HP_TYPE_DUO.",
                              ".HP_HEAT.", ".HP_OUTDOOR.", ".OTHER_TYPE.", ".H_AV."})
    EXPECT_NE(first.find(literal), std::string::npos) << literal;

  // Text form: what was written reads back and writes the same records.
  ZanTotalModel b(Collect);
  // Each read or write is preceded by making that model current.
  CurrentModel(&b);
  b.Read(true, P("a.stp").c_str());
  ASSERT_GT(b.Write(P("b.stp").c_str()), 0);
  // Read and written again, the schema's records must match the first write exactly.
  EXPECT_EQ(first, OwnRecords(Slurp(P("b.stp"))));

  // XML form, then back to text: the same records again.
  CurrentModel(&a);
  ASSERT_GT(a.WriteXml(P("a.xml").c_str()), 0);
  ZanTotalModel c(Collect);
  CurrentModel(&c);
  // The XML reader takes its file from the model's name.
  c.Name(P("a.xml").c_str());
  c.ReadXml();
  ASSERT_GT(c.Write(P("c.stp").c_str()), 0);
  EXPECT_EQ(first, OwnRecords(Slurp(P("c.stp"))));
  // Only messages about the schema's own entities fail the test; reports about the linked entities
  // are tolerated.
  for (const std::string& msg : OwnMessages()) ADD_FAILURE() << msg;

  // Links are resolved to the entities, not just written back alike.
  auto* ventilation = Find<Ventilation>(c, "Ventilation");
  ASSERT_NE(ventilation, nullptr);
  ASSERT_NE(ventilation->has_recovery_unit, nullptr);
  EXPECT_STREQ(ventilation->has_recovery_unit->Id(), "Recovery");
  auto* mixing = Find<Mixing>(b, "Mixing");
  ASSERT_NE(mixing, nullptr);
  ASSERT_NE(mixing->AirSource().GetSTEPobj(), nullptr);
  EXPECT_STREQ(mixing->AirSource().GetSTEPobj()->Id(), "Zone");
}

// Older files: records that end before the later attributes, and "$" links. The attribute
// readers report each attribute missing before ")" and store its zero value; the entity is
// kept in any case.
TEST_F(SystemFiles, LegacyRecordsFollowTheReaderRules) {
  ZanTotalModel m(Collect);
  // Short records: SHADING, MIXING_CTRL, VAV_CTRL and HP_CMP end early. VENTILATION and
  // NIGHT_COOL_CTRL use "$" for links, and VENTILATION names #8 before that record appears.
  const int errors = ReadRecords(m,
                        "#1=PEOPLE('Office',100,0.05,0,0,0);\n"
                        "#2=PEOPLE('Idle',0,0.05,0,0,0);\n"
                        "#3=PEOPLE('Given',100,0.05,0,5,0);\n"
                        "#4=SHADING('Awning',0.5,300);\n"
                        "#5=MIXING_CTRL('Mix',24,2,5);\n"
                        "#6=VAV_CTRL('Vav',1.2,14,22,25,0.008);\n"
                        "#7=VENTILATION('Unit',1000,800,12,0,.F.,.F.,#8,#8,$,$);\n"
                        "#8=FAN('Fan',0.5,600,0.6,1);\n"
                        "#9=NIGHT_COOL_CTRL('Night',1,24,2,1,16,0.008,0,$,$);\n"
                        "#10=SHADING_CTRL('Half',1,200,26,0.3,50,400,.ON_HALF_OFF_FORM.);\n"
                        "#11=DAYLIGHT_CTRL('User',500,600,.DAY_USER.);\n"
                        "#12=FHT_DATA('Heat',21,45,-12,25,15,0.1,.T.,5,2,.T.);\n"
                        "#13=FLOOR_HEAT_CTRL('Slab',1,21,-12,0,15,29,2,0.1,0.2,'',0.3,$);\n"
                        "#14=HP_CMP('Old',10,4);\n");
  // Only the four short records are reported.
  EXPECT_EQ(errors, int(gMessages.size()));
  std::set<std::string> reported;
  // Each message is cut from its first '['. The entity name between '[' and ']' is kept, and the
  // set removes repeats from one entity.
  for (const std::string& msg : gMessages) reported.insert(msg.substr(msg.find('[')));
  std::set<std::string> rows;
  for (const std::string& r : reported) rows.insert(r.substr(1, r.find(']') - 1));
  // "$" links and full-length records are not reported; only the short records are.
  EXPECT_EQ(rows, (std::set<std::string>{"SHADING", "MIXING_CTRL", "VAV_CTRL", "HP_CMP"}));
  gMessages.clear();

  struct Co2Case { const char* id; double co2; };
  // Office has heat 100 and CO2 0, so it is filled with 20400. Idle has heat 0 and stays 0. Given
  // is already 5 and is kept.
  for (const Co2Case& c : {Co2Case{"Office", 20400}, Co2Case{"Idle", 0}, Co2Case{"Given", 5}}) {
    auto* p = Find<People>(m, c.id);
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_DOUBLE_EQ(p->PersonCO2(), c.co2) << c.id;
  }

  auto* shade = Find<Shading>(m, "Awning");
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(shade->max_wind, 0.0);
  EXPECT_EQ(shade->slat_dist, 0.0);
  EXPECT_EQ(shade->has_shading_type, ShSimple);
  EXPECT_TRUE(shade->ShadTable().IsEmpty());
  // A zero max_wind falls back to Shading::defMaxWind, 30 unless changed (see ShadingWindLimit).
  EXPECT_DOUBLE_EQ(shade->GetMaxWind(), 30.0);

  auto* mix = Find<MixingCtrl>(m, "Mix");
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->factor, 0.0);
  EXPECT_EQ(mix->has_profile, nullptr);

  auto* vav = Find<VavCtrl>(m, "Vav");
  ASSERT_NE(vav, nullptr);
  EXPECT_EQ(vav->max_inlet_air_temp, 0.0);
  // A zero max_inlet_air_temp is read as 50.
  EXPECT_DOUBLE_EQ(vav->MaxInletTemp(), 50.0);

  auto* unit = Find<Ventilation>(m, "Unit");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->has_recovery_unit, nullptr);
  EXPECT_EQ(unit->air_source, nullptr);
  ASSERT_NE(unit->has_input_fan, nullptr);
  // "$" gives null links, while both fans resolve to the same FAN record #8.
  EXPECT_EQ(unit->has_input_fan, unit->has_output_fan);

  auto* night = Find<NightCoolCtrl>(m, "Night");
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->sensor, nullptr);
  EXPECT_EQ(night->sensor_const, nullptr);

  auto* half = Find<ShadingCtrl>(m, "Half");
  ASSERT_NE(half, nullptr);
  // The test expects the form literals as these integer codes: .ON_HALF_OFF_FORM. is 2 and
  // .DAY_USER. is 5.
  EXPECT_EQ(half->has_control_form, 2);
  auto* user = Find<DaylightCtrl>(m, "User");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->has_control_form, 5);

  auto* heat = Find<FhtData>(m, "Heat");
  ASSERT_NE(heat, nullptr);
  EXPECT_EQ(heat->GetMode(), HeatBasic);
  EXPECT_EQ(heat->GetTMode(), 2);

  auto* old = Find<HpCmp>(m, "Old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->temp_warm, 0.0);
  // The missing warm temperature is 0, and the missing cold-side type is read as HpGround.
  EXPECT_EQ(old->has_type_cold, HpGround);

  // Written back: the CO2 value as normalised, literals and empty texts unchanged.
  ASSERT_GT(m.Write(P("out.stp").c_str()), 0);
  const std::string out = Slurp(P("out.stp"));
  // The written record carries the filled-in CO2 value, 20400, in place of 0.
  EXPECT_NE(out.find("PEOPLE('Office',100,0.05,0,20400,0);"), std::string::npos) << out;
  EXPECT_NE(out.find(",.ON_HALF_OFF_FORM.);"), std::string::npos);
  // The empty text '' and the "$" link are written as they were read.
  EXPECT_NE(out.find("FLOOR_HEAT_CTRL('Slab',1,21,-12,0,15,29,2,0.1,0.2,'',0.3,$);"),
            std::string::npos)
      << out;
  ZanTotalModel again(Collect);
  CurrentModel(&again);
  // Read back, the file that was written must raise no report.
  ASSERT_EQ(again.Read(true, P("out.stp").c_str()), 0) << gMessages.front();
  auto* slab = Find<FloorHeatCtrl>(again, "Slab");
  ASSERT_NE(slab, nullptr);
  EXPECT_TRUE(slab->ProgId().IsEmpty());
  EXPECT_DOUBLE_EQ(Find<People>(again, "Office")->person_co2, 20400);
}

TEST(Components, KindsAnswerTheirSystemType) {
  ZanTotalModel m;
  const std::vector<std::pair<Component*, int>> kinds = {
      {new Equipment, 0}, {new PeopleLoad, 1}, {new Lighting, 2},     {new Mixing, 3},
      {new Heating, 4},   {new Cooling, 5},    {new Venting, 6},      {new Infiltration, 7},
      {new Ventilation, 8}, {new MoistureLoad, 9}, {new Shutter, 10}, {new Shading, 11},
      {new WindowReg, 12},  {new FloorHt, 13},     {new HeatPump, 14}};
  // Each kind answers a fixed code from 0 to 14, in the order listed.
  for (const auto& [component, type] : kinds)
    EXPECT_EQ(component->OfType(), type) << component->EntityName();
}

TEST(Components, PeopleLoadReadsItsPeopleAtCallTime) {
  ZanTotalModel m;
  PeopleLoad load;
  load.number_of_people = 2.5;
  // With no people type linked, each value is 0.
  EXPECT_EQ(load.PersonHeat(), 0.0);
  EXPECT_EQ(load.PersonCO2(), 0.0);
  People p;
  p.person_heat = 100, p.person_moist = 0.05, p.person_co2 = 18, p.person_lat_heat = 40;
  load.people_type = &p;
  // Each value is the number of people times the linked People field: 2.5 x 100 = 250, 2.5 x 0.05
  // = 0.125, 2.5 x 18 = 45, 2.5 x 40 = 100.
  EXPECT_DOUBLE_EQ(load.PersonHeat(), 250);
  EXPECT_DOUBLE_EQ(load.PersonMoist(), 0.125);
  EXPECT_DOUBLE_EQ(load.PersonCO2(), 45);
  EXPECT_DOUBLE_EQ(load.PersonLatHeat(), 100);
  // The values are read at call time, so changing p to 80 gives 2.5 x 80 = 200.
  p.person_heat = 80;
  EXPECT_DOUBLE_EQ(load.PersonHeat(), 200);
}

TEST(Components, PeopleNormalisationOnlyFillsAMissingCo2) {
  struct Case { double heat, co2, expected; };
  ZanTotalModel m;
  // CO2 is filled with 20400 only when it is zero or negative and heat is positive. With no
  // positive heat it stays 0, and a given 5 is kept.
  for (const Case& c : {Case{100, 0, 20400}, Case{100, -3, 20400}, Case{0, 0, 0},
                        Case{-5, 0, 0}, Case{100, 5, 5}}) {
    People p;
    p.person_heat = c.heat, p.person_co2 = c.co2;
    p.NormalizeLegacyFields();
    EXPECT_DOUBLE_EQ(p.person_co2, c.expected) << c.heat << " " << c.co2;
  }
}

TEST(Components, MoistureModelNames) {
  ZanTotalModel m;
  MoistureLoad load;
  // Only 1 and 2 have names; anything else, negative or out of range, is "Undefined".
  const std::map<int, std::string> names = {
      {-1, "Undefined"}, {0, "Undefined"}, {1, "Shah"}, {2, "Smith"}, {3, "Undefined"}};
  for (const auto& [model, name] : names) {
    load.evap_model = model;
    EXPECT_EQ(load.ModelName(), name) << model;
  }
}

TEST(Components, ShadingWindLimit) {
  ZanTotalModel m;
  Shading shade;
  // A new Shading starts with max_wind 10, which is used as it stands.
  EXPECT_EQ(shade.max_wind, 10.0);
  EXPECT_EQ(shade.GetMaxWind(), 10.0);
  shade.max_wind = 0;
  EXPECT_EQ(shade.GetMaxWind(), 30.0);
  // defMaxWind is static and shared by every Shading, so the test restores it before it ends.
  const double saved = Shading::defMaxWind;
  Shading::defMaxWind = 20;
  EXPECT_EQ(shade.GetMaxWind(), 20.0);
  // A negative limit falls back to the default, the same as zero.
  shade.max_wind = -1;
  EXPECT_EQ(shade.GetMaxWind(), 20.0);
  Shading::defMaxWind = saved;
  // ShadingInit resets max_wind to 10.
  shade.ShadingInit();
  EXPECT_EQ(shade.max_wind, 10.0);
}

TEST(Components, StackAirChange) {
  struct Case { double dh, in, out, eps, n, volume, expected; };
  ZanTotalModel m;
  VentingGeometry g;
  // base is about 0.1834, the value checked at the end of the test.
  const double base = std::sqrt(0.067274 / 2);
  // Doubling epsilon while halving the volume gives 4 x base. dh = 4 with n = 0.5 gives 2 x base.
  // n = 1 gives 0.067274 / 2 = 0.033637. A zero dh, area or epsilon, or a volume of 0 or below,
  // gives 0.
  for (const Case& c : {Case{1, 1, 1, 1, 0.5, 3600, base}, Case{1, 1, 1, 2, 0.5, 1800, 4 * base},
                        Case{4, 1, 1, 1, 0.5, 3600, 2 * base}, Case{1, 1, 1, 1, 1, 3600, 0.033637},
                        Case{0, 1, 1, 1, 0.5, 3600, 0}, Case{1, 0, 1, 1, 0.5, 3600, 0},
                        Case{1, 1, 0, 1, 0.5, 3600, 0}, Case{1, 1, 1, 0, 0.5, 3600, 0},
                        Case{1, 1, 1, 1, 0.5, 0, 0}, Case{1, 1, 1, 1, 0.5, -10, 0}}) {
    g.dh = c.dh, g.in_a_eff = c.in, g.out_a_eff = c.out, g.epsilon = c.eps;
    EXPECT_NEAR(g.HasB(c.n, c.volume), c.expected, 1e-6)
        << c.dh << " " << c.in << " " << c.out << " " << c.eps << " " << c.volume;
  }
  g.dh = g.in_a_eff = g.out_a_eff = g.epsilon = 1;
  EXPECT_NEAR(g.HasB(0.5, 3600), 0.1834, 1e-4);
}

TEST(Components, InitResetsRunTimeValues) {
  ZanTotalModel m;
  // The model's address serves only as two distinct non-null pointers. The test just stores and
  // compares them.
  auto* zone = reinterpret_cast<SimZone*>(&m);
  auto* face = reinterpret_cast<SimFace*>(&m);
  Heating heating;
  heating.run_value[0] = heating.run_value[1] = 3;
  // Each Init resets the run-time fields its component carries.
  heating.HeatingInit();
  EXPECT_EQ(heating.run_value[0] + heating.run_value[1], 0.0);
  Ventilation unit;
  unit.run_flag = 1, unit.run_value[3] = 2, unit.run_state[1] = 4;
  unit.VentilationInit();
  EXPECT_EQ(unit.run_flag, 0);
  EXPECT_EQ(unit.run_value[3], 0.0);
  EXPECT_EQ(unit.run_state[1], 0);
  Venting venting;
  venting.SetSensor(zone);
  EXPECT_EQ(venting.SensorZone(), zone);
  // VentingInit also drops the sensor zone set before.
  venting.VentingInit();
  EXPECT_EQ(venting.SensorZone(), nullptr);
  MoistureLoad load;
  load.SetWater(face, 3);
  EXPECT_EQ(load.TheWater(), face);
  EXPECT_EQ(load.No(), 3);
  // MoistureLoadInit clears both the water face and its number.
  load.MoistureLoadInit();
  EXPECT_EQ(load.TheWater(), nullptr);
  EXPECT_EQ(load.No(), 0);
}

}  // namespace
