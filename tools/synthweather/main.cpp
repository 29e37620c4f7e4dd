// synthweather <output file> [year]: makes a synthetic weather year, so that the example
// project runs without measured data in the repository. The year goes the way of any hourly
// weather data: a text data file (<output stem>.dat, one line per hour) and its weather
// definition file (<output stem>.wdf) are written beside the output, and the engine's weather
// conversion turns them into the binary weather file, which is then given the output's name.
//
// The year is made, not measured; its site description says so. Each hour is built from:
// - temperature: a seasonal cosine (coldest late January, warmest late July) plus a daily
//   cosine (coldest at 3, warmest at 15), plus a slow day-to-day wander;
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
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/helper_args.h"
#include "platform/text.h"
#include "qorn5/convert.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979;
constexpr double kLatitude = 55.7;
constexpr double kLongitude = 12.5;
constexpr double kTimeZone = 1;
constexpr double kAltitude = 10;
constexpr double kPressure = 101300;  // Pa
constexpr const char* kDescription = "SYNTHETIC (not measured)";
// The conversion's calendar is that of this year plus the definition's year number.
constexpr int kFirstYear = 1999;

// Columns of the data file and their definition rows (units in the files' Windows-1252).
constexpr const char* kRows =
    "'Month' 1 0 1 'no'\n"
    "'Day' 2 0 1 'no'\n"
    "'Hour' 3 0 1 'no'\n"
    "'Ambient Temp.' 4 0 1 '\xB0 C'\n"
    "'Humidity Ratio' 5 0 1 'kg/kg'\n"
    "'Normal Radiation' 6 0 1 'W/m\xB2'\n"
    "'Diffuse Sky Radiation' 7 0 1 'W/m\xB2'\n"
    "'Cloud Cover' 8 0 1 'oktas'\n"
    "'Wind Direction' 9 0 1 'deg'\n"
    "'Wind Speed' 10 0 1 'm/s'\n"
    "'Atmospheric Pressure' 11 0 1 'Pa'\n";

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

// The hourly data lines of the year.
bool WriteData(const fs::path& path, int year) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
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
  std::string line;
  for (int dn = 1; dn <= calendar.Days(); ++dn) {
    int month = 0, day = 0;
    calendar.mDay(dn, month, day);
    sun.Date(dn, month);
    tempWander = 0.8 * tempWander + 1.2 * random.Normal();
    cloudWander = std::fmin(8, std::fmax(0, 0.6 * cloudWander + 0.4 * 5 + 1.6 * random.Normal()));
    windWander = 0.7 * windWander + 0.8 * random.Normal();
    dirWander += 25 * random.Normal();
    const double season = std::cos(2 * kPi * (dn - 205) / calendar.Days());
    const double dailyMean = 8.5 + 8.0 * season + tempWander;
    const double cloudCut = cloudWander / 8;
    const double amplitude = 4.5 * (1 - 0.6 * cloudCut);
    for (int h = 0; h < 24; ++h) {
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
      const double x = 0.622 * pv / (kPressure - pv);
      const double speed = std::fmax(0.3, 4.0 + 1.2 * season + windWander + 0.5 * random.Normal());
      const double direction = std::fmod(std::fmod(dirWander, 360) + 360, 360);
      line.clear();
      plat::AppendFormat(line, "%d %d %d %.2f %.6f %.1f %.1f %.2f %.0f %.2f %.0f\n", month, day, h + 1, t, x,
                         beam, diffuse, octas, direction, speed, kPressure);
      out << line;
    }
  }
  out.close();
  return !out.fail();
}

bool WriteDefinition(const fs::path& path, const fs::path& data, int year) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << '\'' << data.string() << "'\n";
  out << "'free' 0 " << year - kFirstYear << '\n';
  out << plat::Format("%g %g %g %g '%s'\n", kLatitude, kLongitude, kTimeZone, kAltitude, kDescription);
  out << kRows;
  out.close();
  return !out.fail();
}

std::string conversionLog;
void KeepLine(const char* text) { (conversionLog += text) += '\n'; }

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: synthweather <output file> [year]\n"
      "  writes a synthetic weather year (not measured data) as the engine's weather file,\n"
      "  with its data (.dat) and definition (.wdf) beside it; the year defaults to 2001\n";
  if (const int answer = plat::HelperOptions(argc, argv, kUsage); answer >= 0) return answer;
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int year = argc > 2 ? std::atoi(argv[2]) : 2001;
  if (year < kFirstYear || year > 2099) {
    std::fprintf(stderr, "synthweather: the year must be %d to 2099\n", kFirstYear);
    return 2;
  }
  const fs::path output = plat::PathFromText(argv[1]);
  fs::path stem = output;
  stem.replace_extension();
  const fs::path data = fs::path(stem).concat(".dat");
  const fs::path definition = fs::path(stem).concat(".wdf");
  // The definition names its data file in quotes: a quote in the path cannot be written.
  if (data.string().find('\'') != std::string::npos || data.string().size() > 255) {
    std::fprintf(stderr, "synthweather: unusable output path %s\n", argv[1]);
    return 2;
  }
  if (!WriteData(data, year) || !WriteDefinition(definition, data, year)) {
    std::fprintf(stderr, "synthweather: cannot write beside %s\n", argv[1]);
    return 1;
  }

  // The conversion reports through the engine's log; its lines matter only when it fails.
  Qorn5SetLogCallback(KeepLine);
  const bool converted = qorn5::ConvertTry(definition.string());
  Qorn5SetLogCallback(nullptr);
  const fs::path convertedFile = plat::PathFromText(WeatherFileOfDefinition(definition.string()));
  if (!converted) {
    std::fprintf(stderr, "%ssynthweather: the conversion of %s failed\n", conversionLog.c_str(),
                 definition.string().c_str());
    return 1;
  }
  std::error_code error;
  if (convertedFile != output) fs::rename(convertedFile, output, error);
  if (error) {
    std::fprintf(stderr, "synthweather: cannot write %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  return 0;
}
