/*
 * Tests for thermal zones, rooms, buildings, walls and the editor hook that opens a system sheet,
 * mostly checked through the model's write and read path. The file tests write a model into a
 * directory made for each test, look at the written text with Slurp and AfterId, sometimes edit
 * that text, and read it back into a fresh ZanTotalModel to see what the reader keeps. The hook
 * test installs a recording systemSheet hook with SetEditorHooks and installs an empty set again
 * at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "encl_topology.h"
#include "zanmdl/editor_hooks.h"

namespace {

// Reads in binary mode so the bytes compare exactly as written; an unopened file yields an empty
// string, so the later AfterId lookup fails the test instead of reading garbage.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own directory, named from the process id and the test name so that runs and
// tests do not share files; TearDown removes it with everything in it.
class SpaceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zan_spaces_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Position just after the identifier of the first instance of `entity` in a written file,
// or npos.
size_t AfterId(const std::string& text, const std::string& entity) {
  // Finds the first "ENTITY('" and then the "'," that closes the identifier. In
  // "THERMAL_ZONE('ThermalZone1',0.35,..." the result is the index of the 0 of 0.35, the first
  // attribute value.
  size_t at = text.find(entity + "('");
  if (at == std::string::npos) return at;
  at = text.find("',", at + entity.size() + 2);
  return at == std::string::npos ? at : at + 2;
}

// Returns the first instance of T's entity type in the model, or nullptr when there is none.
template <class T>
T* First(STEPmodel& m) {
  return static_cast<T*>(m.FindFirst(T::kType));
}

TEST(SpaceValues, IdentifiersAndZoneDefaults) {
  ZanTotalModel model;
  ThermalZone zone;
  // rfind with start position 0 can only match at the beginning, so this checks that the generated
  // id starts with the class name.
  EXPECT_EQ(std::string(static_cast<STEPheader&>(zone).Id()).rfind("ThermalZone", 0), 0u);
  EXPECT_EQ(zone.solar_to_air_fact, 0.2);  // the value a file without it gives
  EXPECT_EQ(zone.solar_to_ceil_ratio, 0.15);
  EXPECT_EQ(zone.solar_to_wall_ratio, 0.3);
  EXPECT_EQ(zone.solar_to_floor_ratio, 0.55);
  EXPECT_EQ(zone.kappa, 1.0);
  EXPECT_EQ(zone.top_height, 1.1);
  EXPECT_EQ(zone.top_frac, 0.5);
  EXPECT_EQ(zone.sim, nullptr);
  EXPECT_EQ(std::string(Building().Id()).rfind("Building", 0), 0u);
  EXPECT_EQ(std::string(Room().Id()).rfind("Room", 0), 0u);
  EXPECT_EQ(std::string(Ground().Id()).rfind("Ground", 0), 0u);
  EXPECT_EQ(std::string(RoomTemp().Id()).rfind("RoomTemp", 0), 0u);
  EXPECT_EQ(Building().mark, 0);
}

TEST(SpaceValues, NaturalVentilationNames) {
  const char* names[] = {"NoNatVent", "Single Sided One Level", "Single Sided Dif Level", "Single Sided Horizontal",
                         "Cross", "Combined Two Levels", "Combined"};
  // Indices 0 to 6 give the names in order; out-of-range indices give an empty string rather than
  // a null pointer.
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(ThermalZone::NatVentId(i), names[i]);
  EXPECT_STREQ(ThermalZone::NatVentId(-1), "");
  EXPECT_STREQ(ThermalZone::NatVentId(7), "");
}

TEST_F(SpaceFiles, ZoneKeepsItsValuesAndDropsTheObsoleteFactor) {
  const std::string path = Path("zone.stp");
  {
    ZanTotalModel model;
    auto* zone = new ThermalZone();
    zone->solar_to_air_fact = 0.35;
    zone->kappa = 0.8;
    zone->top_frac = 0.4;
    auto* room = new Room();
    zone->composed_of->Append(room);
    // A null member is added so the read-back can check that an empty list slot is kept as a
    // member.
    zone->has_service->Append(static_cast<STEPheader*>(nullptr));
    ASSERT_GT(model.Write(path.c_str()), 0);
  }
  std::string text = Slurp(path);
  // Air factor, ceiling, wall, floor, obsolete factor (always null), kappa ...
  const std::string values = "0.35,0.15,0.3,0.55,$,0.8,";
  const size_t at = AfterId(text, "THERMAL_ZONE");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.compare(at, values.size(), values), 0) << text;
  {
    ZanTotalModel model;
    model.Read(true, path.c_str());
    auto* zone = First<ThermalZone>(model);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->solar_to_air_fact, 0.35);
    EXPECT_EQ(zone->kappa, 0.8);
    EXPECT_EQ(zone->top_frac, 0.4);
    EXPECT_EQ(zone->composed_of->GetMemberCount(), 1);
    EXPECT_EQ(zone->has_service->GetMemberCount(), 1);  // the empty member survives
  }
  // A null air factor reads as 0.2.
  text.replace(at, 4, "$");
  // Rewritten in binary so no other byte of the file changes before it is read again.
  std::ofstream(path, std::ios::binary) << text;
  ZanTotalModel model;
  model.Read(true, path.c_str());
  ASSERT_NE(First<ThermalZone>(model), nullptr);
  EXPECT_EQ(First<ThermalZone>(model)->solar_to_air_fact, 0.2);
}

TEST_F(SpaceFiles, ConstructionUValueOfTheLaterAttributeWins) {
  const std::string path = Path("wall.stp");
  {
    ZanTotalModel model;
    auto* wall = new Wall();
    wall->u_value = 0.25;
    ASSERT_GT(model.Write(path.c_str()), 0);
  }
  std::string text = Slurp(path);
  // Attribute 4 and attribute 10 hold the same value; make the later one differ.
  const std::string written = "0,0,'',0.25,0,$,(),(),0,0.25,";
  const size_t at = AfterId(text, "WALL");
  ASSERT_NE(at, std::string::npos) << text;
  ASSERT_EQ(text.compare(at, written.size(), written), 0) << text;
  // Only the tenth attribute changes, to 0.4, while the fourth keeps 0.25; reading 0.4 shows the
  // later attribute is applied after the earlier one.
  text.replace(at, written.size(), "0,0,'',0.25,0,$,(),(),0,0.4,");
  std::ofstream(path, std::ios::binary) << text;
  ZanTotalModel model;
  model.Read(true, path.c_str());
  ASSERT_NE(First<Wall>(model), nullptr);
  EXPECT_EQ(First<Wall>(model)->u_value, 0.4);
}

TEST(ThermalZoneSelectSystem, SheetByStoredSystemTypeWithBuildingWhereNeeded) {
  ZanTotalModel model;
  ThermalZone zone;
  Building building;
  System s;
  s.system_type = HeatSys;
  EXPECT_FALSE(zone.SelectSystem(&s, &building, 0));  // no editor: cancelled
  std::vector<zanmdl::SystemSheetCall> calls;
  zanmdl::EditorHooks hooks;
  // Records every call and answers kSheetOk, which SelectSystem reports as true.
  hooks.systemSheet = [&calls](const zanmdl::SystemSheetCall& c) {
    calls.push_back(c);
    return zanmdl::kSheetOk;
  };
  zanmdl::SetEditorHooks(std::move(hooks));
  const struct {
    SysType type;
    const char* title;
    bool building;
  } cases[] = {{EquipSys, "Equipment", false},       {PeopSys, "PeopleLoad", false},
               {LightSys, "Lighting", false},        {MixSys, "Mixing", false},
               {HeatSys, "Heating", true},           {CoolSys, "Cooling", true},
               {VentingSys, "Venting", true},        {InfiltSys, "Infiltration", false},
               {VentilationSys, "Ventilation", true}, {MoistureSys, "MoistureLoad", false},
               {FloorhtSys, "Floor Heating", true},  {HeatPumpSys, "Heat Pump", true}};
  for (const auto& c : cases) {
    s.system_type = c.type;
    calls.clear();
    EXPECT_TRUE(zone.SelectSystem(&s, &building, 0)) << c.title;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, c.type);
    EXPECT_STREQ(calls[0].title, c.title);
    EXPECT_EQ(calls[0].zone, &zone);
    EXPECT_EQ(calls[0].system, &s);
    // Only the types flagged true in the table receive the building; the others get nullptr even
    // though a building is passed in.
    EXPECT_EQ(calls[0].building, c.building ? &building : nullptr) << c.title;
  }
  calls.clear();
  // These three types open no sheet: SelectSystem returns false and the hook is never called,
  // which the empty call list after the loop confirms.
  for (SysType type : {ShutterSys, ShadingSys, WinregSys}) {
    s.system_type = type;
    EXPECT_FALSE(zone.SelectSystem(&s, &building, 0));
  }
  EXPECT_TRUE(calls.empty());
  // An empty hook set replaces the recorder, whose lambda refers to the local vector, so later
  // tests do not call it.
  zanmdl::SetEditorHooks({});
}

}  // namespace
