// Fuzz target: the binary weather file reader, opened and read day by day and hour by hour.
#include "fuzz_support.h"
#include "koda/step.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"
#include "zanmdl/weather.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One model with a site and its location serves every input.
  static ZanTotalModel* model = [] {
    auto* m = new ZanTotalModel(&fuzz::Quiet);
    CurrentModel(m);
    return m;
  }();
  static Site* site = new Site(model);
  static Location* location = new Location(model);
  const std::filesystem::path path = fuzz::WriteFile("weather.dry", fuzz::Bytes(data, size));
  Weather weather(site);
  if (weather.Open(location, path.c_str()) >= 0 && weather.IsOpen()) {
    Calendar calendar(2001);
    Sun sun;
    sun.Locate(location, 2001);
    for (int day = 1; day <= calendar.Days(); day += 1 + day / 40) {
      if (weather.Search(day, &calendar) < 0) continue;
      sun.Date(day, 1);
      for (int h = 0; h < 24; ++h) {
        weather.Get(h, &calendar);
        weather.GetSun(h, h % 2, &calendar, &sun);
      }
    }
  }
  return 0;
}
