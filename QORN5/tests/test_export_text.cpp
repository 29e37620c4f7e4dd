// Text exports: golden zone geometry and older-engine files of two projects, mixing between
// zones, a model without zones and a failing stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_bench.h"
#include "qorn5/export_text.h"
#include "qorn5/qorn5.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "run_fixture.h"
#include "weather_fixture.h"

namespace {

namespace fs = std::filesystem;

// Golden files beside this test; VEXO_UPDATE_GOLDEN=1 rewrites them.
void CompareGolden(const std::string& name, const std::string& text) {
  const fs::path path = fs::path(QORN5_TESTS_DIR) / "golden" / name;
  if (std::getenv("VEXO_UPDATE_GOLDEN")) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  EXPECT_EQ(text, qtest::ReadAll(path)) << name;
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = qtest::MakeRunProject(config.Path() / "project");
    facade.model = project->model.get();
  }
  std::string Qo3() {
    std::ostringstream out;
    EXPECT_TRUE(facade.DoSaveQo3(out, "C:\\projects\\two-zones.zan")) << ::testing::PrintToString(capture.Texts());
    return out.str();
  }
  std::string Geo() {
    std::ostringstream out;
    EXPECT_TRUE(facade.DoSaveGeometry(out, "two-zones")) << ::testing::PrintToString(capture.Texts());
    return out.str();
  }
  // Mixing in both zones from the other one, and a second one in the west zone.
  void AddMixing() {
    STEPmodel* m = project->model.get();
    ThermalZone* west = project->rooms.project.zones[0];
    ThermalZone* east = project->rooms.project.zones[1];
    auto mixing = [&](const char* id, ThermalZone* to, ThermalZone* from) {
      auto* c = new Mixing(m);
      c->Id(id);
      c->AirFlow(0.05);
      c->AirSource().SetSTEPobj(from);
      auto* ctrl = new MixingCtrl(m);
      ctrl->Id((std::string(id) + " control").c_str());
      ctrl->TempLimit(22);
      qtest::AddZoneSystem(m, to, MixSys, c, ctrl);
    };
    mixing("East to west", west, east);
    mixing("West to east", east, west);
    mixing("Second east to west", west, east);
  }

  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  qtest::MessageCapture capture;
  std::unique_ptr<qtest::RunProject> project;
  qorn5 facade;
};

TEST_F(ExportTest, TwoZonesGolden) {
  const std::string qo3 = Qo3();
  ASSERT_EQ(qo3.rfind("#QORN3-B 28\n\n#comment\n", 0), 0u);
  CompareGolden("two_zones.qo3", qo3);
  EXPECT_NE(facade.building, nullptr);  // the building stays with the façade
  CompareGolden("two_zones.geo", Geo());
  // Sections of classes without instances are left out, not written empty.
  EXPECT_EQ(qo3.find("#mixing"), std::string::npos);
  EXPECT_EQ(qo3.find("#fan"), std::string::npos);
  // No ventilation unit: the zone line with the unknown unit.
  EXPECT_NE(qo3.find("1 1.0 0 -9999\n'\xA7unknown\xA7'\t-1\n"), std::string::npos);
  // The weather file by its own name.
  EXPECT_NE(qo3.find("'Denmark'\n'weather.dry'\n"), std::string::npos);
}

TEST_F(ExportTest, MixingGoesToTheSharedFaceOncePerSide) {
  AddMixing();
  const std::string qo3 = Qo3();
  bool linked = false;
  for (SimFace* f : facade.building->faceVec) linked = linked || (f->side[0] && f->side[1]);
  // The two rooms share one wall: the set-up gives it a side in each zone.
  ASSERT_TRUE(linked) << "the building set-up links no face to a zone on both sides";
  CompareGolden("two_zones_mixing.qo3", qo3);
  // The shared wall is the one face between the zones: one line per side; the second
  // mixing system of the west zone finds no free side and is dropped from the surfaces.
  const size_t surfaces = qo3.find("#surface");
  const size_t zones = qo3.find("#zone");
  const std::string part = qo3.substr(surfaces, zones - surfaces);
  EXPECT_NE(part.find("'East to west' 1 'East to west control' 'Always' -1\n"), std::string::npos);
  EXPECT_NE(part.find("'West to east' 1 'West to east control' 'Always' -1\n"), std::string::npos);
  EXPECT_EQ(part.find("Second east to west"), std::string::npos);
  EXPECT_NE(qo3.find("#mixing\n\n'East to west'\t0.050000\n"), std::string::npos);
}

TEST_F(ExportTest, ModelWithoutZonesWritesNothing) {
  project->rooms.project.building->HasThermalZones()->Clear();
  std::ostringstream qo3, geo;
  EXPECT_FALSE(facade.DoSaveQo3(qo3, "p"));
  EXPECT_FALSE(facade.DoSaveGeometry(geo, "p"));
  EXPECT_TRUE(qo3.str().empty());
  EXPECT_TRUE(geo.str().empty());
}

TEST_F(ExportTest, FailingStreamIsNoSuccess) {
  std::ofstream out(config.Path());  // a folder: the stream does not open
  EXPECT_FALSE(WriteQo3Text(facade, out, "p"));
  EXPECT_FALSE(WriteGeometryText(facade, out, "p"));
}

}  // namespace
