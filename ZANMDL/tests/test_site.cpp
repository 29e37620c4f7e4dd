#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "zanmdl/entities.h"
#include "zanmdl/site.h"

namespace {

int CountOfType(const STEPmodel& m, int type) {
  int n = 0;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) n += h->Type() == type;
  return n;
}

TEST(Site, DefaultsCo2AndTerrain) {
  STEPmodel m;
  auto* site = new Site(&m);
  Location* loc = site->HasLocation();
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(loc->Model(), &m);
  EXPECT_EQ(loc->Latitude(), 55.77);
  EXPECT_EQ(loc->Longitude(), 12.32);
  EXPECT_EQ(loc->TimeZone(), 1.0);
  EXPECT_EQ(loc->Elevation(), 0.0);

  EXPECT_EQ(site->Co2Cons(), 400.0);
  site->Co2(520);
  EXPECT_EQ(global_co2, 520.0);
  EXPECT_EQ(site->Co2Cons(), 520.0);
  // 0 stays 0 in the site but the level in use is the standard one.
  site->Co2(0);
  EXPECT_EQ(site->Co2(), 0.0);
  EXPECT_EQ(global_co2, 400.0);

  const char* texts[] = {"Open flat country", "Country with scattered windbreaks", "Urban", "City"};
  for (int t = 0; t < 4; ++t) {
    site->Terrain(t);
    EXPECT_STREQ(site->TerrainType(), texts[t]);
  }
  site->Terrain(4);
  EXPECT_STREQ(site->TerrainType(), "No Terrain");
  site->Terrain(-1);
  EXPECT_STREQ(site->TerrainType(), "No Terrain");
}

class SiteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("site-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string path_;
};

// Opening and saving a project again and again must not add a location each time, whether
// the file names the location after the site (as a new site writes it) or before it.
TEST_F(SiteFile, OpenAndSaveKeepOneLocation) {
  for (bool locationFirst : {false, true}) {
    {
      Sit2Model m;
      Site* site;
      if (locationFirst) {
        auto* own = new Location(&m);
        site = new Site(&m);
        delete site->HasLocation();
        site->HasLocation(own);
      } else {
        site = new Site(&m);
      }
      site->HasLocation()->Id("Lyngby");
      site->HasLocation()->Latitude(55.79);
      site->Co2(450);
      site->WeatherFile("weather.try");
      ASSERT_EQ(m.Write(path_.c_str()), 2);
    }
    for (int round = 0; round < 3; ++round) {
      global_co2 = 0;
      Sit2Model m;
      ASSERT_EQ(m.Read(true, path_.c_str()), 0) << round;
      EXPECT_EQ(CountOfType(m, Location::kType), 1) << locationFirst << " " << round;
      auto* site = static_cast<Site*>(m.FindFirst(Site::kType));
      ASSERT_NE(site, nullptr);
      ASSERT_NE(site->HasLocation(), nullptr);
      EXPECT_STREQ(site->HasLocation()->Id(), "Lyngby");
      EXPECT_EQ(site->HasLocation()->Latitude(), 55.79);
      EXPECT_EQ(site->Co2(), 450.0);
      EXPECT_EQ(global_co2, 450.0);  // the reader goes through the setter
      EXPECT_STREQ(site->WeatherFile(), "weather.try");
      ASSERT_EQ(m.Write(path_.c_str()), 2);
    }
  }
}

// A site written without a location reads back without one, and without a stray default.
TEST_F(SiteFile, SiteWithoutLocation) {
  {
    Sit2Model m;
    auto* site = new Site(&m);
    delete site->HasLocation();
    site->HasLocation(nullptr);
    ASSERT_EQ(m.Write(path_.c_str()), 1);
  }
  Sit2Model m;
  ASSERT_EQ(m.Read(true, path_.c_str()), 0);
  EXPECT_EQ(CountOfType(m, Location::kType), 0);
  auto* site = static_cast<Site*>(m.FindFirst(Site::kType));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->HasLocation(), nullptr);
}

}  // namespace
