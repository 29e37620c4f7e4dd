// Reading a year of weather the way the engine does: one Search per day, every hour Get and
// two half-hour GetSun calls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "weather_writer.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace {

void WeatherYear(benchmark::State& state) {
  // The process id keeps runs that go at the same time from sharing one file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("bench-weather-" + std::to_string(::getpid()) + ".try"))
                         .string();
  zanfix::WeatherHeader header;
  header.kind = 2;
  zanfix::WriteWeatherFile(path, header, zanfix::PatternYear(false));
  STEPmodel model;
  Weather weather(new Site(&model));
  Calendar cal(2001);
  // SkipWithError before the loop means the loop body is never entered.
  if (weather.Open(nullptr, path.c_str()) < 0) state.SkipWithError("weather file not readable");
  double sum = 0;
  for (auto _ : state) {
    // One Search per day, then for each hour a Get and two GetSun calls whose second argument is 0
    // and 1.
    for (int d = 1; d <= cal.Days(); ++d) {
      weather.Search(d, &cal);
      for (int h = 0; h < 24; ++h) {
        weather.Get(h, &cal);
        weather.GetSun(h, 0, &cal);
        weather.GetSun(h, 1, &cal);
        sum += weather.T() + weather.Si() + weather.Wv(10);
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  // Hours read are iterations × days × 24, for example 8760 per iteration for a 365-day calendar.
  state.SetItemsProcessed(state.iterations() * cal.Days() * 24);
  // The temporary file is removed once timing ends.
  std::filesystem::remove(path);
}
BENCHMARK(WeatherYear)->Unit(benchmark::kMillisecond);

}  // namespace

