// synthweather <output file> [year]: writes a synthetic weather year in the binary "@DXY"
// form, so that the example project runs without measured data in the repository.
//
// The year is made, not measured; its station text says so. Each hour is built from:
// - temperature: a seasonal cosine (coldest late January, warmest late July) plus a daily
//   cosine (coldest at 5, warmest at 15), plus a slow day-to-day wander;
// - cloudiness: a day-to-day wander in octas with a smaller hourly wobble;
// - radiation: the model's clear-sky beam and diffuse radiation of the Sun for the site,
//   the beam cut and the diffuse raised by the cloud cover;
// - humidity: a relative humidity falling by day and rising with the cloud cover, turned
//   into a humidity ratio at the hour's temperature;
// - wind: a day-to-day wander of speed and direction with stronger wind in winter.
// The wandering parts come from a fixed-seed generator, so every run writes the same file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "weather_writer.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kLatitude = 55.7;
constexpr double kLongitude = 12.5;
constexpr double kTimeZone = 1;

// Small fixed-seed generator: the file is the same on every machine.
class Wander {
 public:
  explicit Wander(uint32_t seed) : state_(seed) {}
  double Uniform() {  // 0 .. 1
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) / 16777216.0;
  }
  double Normal() {  // mean 0, spread about 1
    double s = 0;
    for (int i = 0; i < 12; ++i) s += Uniform();
    return s - 6;
  }

 private:
  uint32_t state_;
};

// Saturation vapour pressure over water, Pa.
double SaturationPressure(double t) { return 610.78 * std::exp(17.27 * t / (t + 237.3)); }

int16_t Clamp16(double v) { return static_cast<int16_t>(std::lround(std::fmax(-32000.0, std::fmin(32000.0, v)))); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: synthweather <output file> [year]\n");
    return 2;
  }
  const int year = argc > 2 ? std::atoi(argv[2]) : 2001;
  Calendar calendar(year);

  ZanTotalModel model;
  auto* location = new Location(&model);
  location->Latitude(kLatitude);
  location->Longitude(kLongitude);
  location->TimeZone(kTimeZone);
  Sun sun;
  sun.Locate(location, year);

  Wander random(20010101u);
  double tempWander = 0, cloudWander = 4, windWander = 0, dirWander = 240;
  std::vector<zanfix::WeatherDay> days;
  for (int dn = 1; dn <= calendar.Days(); ++dn) {
    zanfix::WeatherDay day;
    calendar.mDay(dn, day.month, day.day);
    sun.Date(dn, day.month);
    tempWander = 0.8 * tempWander + 1.2 * random.Normal();
    cloudWander = std::fmin(8, std::fmax(0, 0.6 * cloudWander + 0.4 * 5 + 1.6 * random.Normal()));
    windWander = 0.7 * windWander + 0.8 * random.Normal();
    dirWander += 25 * random.Normal();
    const double season = std::cos(2 * kPi * (dn - 205) / calendar.Days());
    const double dailyMean = 8.5 + 8.0 * season + tempWander;
    const double cloudCut = cloudWander / 8;
    const double amplitude = 4.5 * (1 - 0.6 * cloudCut);
    for (int h = 0; h < 24; ++h) {
      zanfix::WeatherHour& w = day.hours[h];
      const double t = dailyMean + amplitude * std::cos(2 * kPi * (h + 0.5 - 15) / 24);
      const double octas = std::fmin(8, std::fmax(0, cloudWander + 0.8 * random.Normal()));
      sun.Time(h + 0.5);
      double beam = 0, diffuse = 0;
      if (sun.Sinh() > 0) {
        const double cut = octas / 8;
        beam = sun.Si() * (1 - 0.95 * std::pow(cut, 1.8));
        diffuse = sun.Sd() * (1 + 1.2 * cut) + 0.15 * sun.Si() * cut * sun.Sinh();
      }
      double rh = 0.80 - 0.15 * std::cos(2 * kPi * (h + 0.5 - 4) / 24) * (1 - octas / 8) + 0.08 * octas / 8;
      rh = std::fmin(0.98, std::fmax(0.35, rh));
      const double pv = rh * SaturationPressure(t);
      const double x = 0.622 * pv / (101325 - pv);
      const double speed = std::fmax(0.3, 4.0 + 1.2 * season + windWander + 0.5 * random.Normal());
      w.temperature = Clamp16(t * 10);
      w.humidity = Clamp16(x * 1e5);
      w.rad1 = Clamp16(beam);
      w.rad2 = Clamp16(diffuse);
      w.sky = static_cast<uint8_t>(std::lround(octas));
      w.direction = Clamp16(std::fmod(std::fmod(dirWander, 360) + 360, 360));
      w.speed = Clamp16(speed * 10);
      w.pressure = 1013;
    }
    days.push_back(day);
  }

  zanfix::WeatherHeader header;
  header.kind = 2;
  header.station = "SYNTHETIC (not measured)";
  header.latitude = kLatitude;
  header.longitude = kLongitude;
  header.timeZone = kTimeZone;
  header.elevation = 10;
  if (!zanfix::WriteWeatherFile(argv[1], header, days)) {
    std::fprintf(stderr, "synthweather: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
