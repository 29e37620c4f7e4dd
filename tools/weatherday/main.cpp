// Prints the 24 hours of one day of a binary weather file, scaled as the engine reads them.
#include <cstdio>
#include <string>

#include "platform/text.h"
#include "platform/helper_args.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace {

// Shared by HelperOptions, which answers the help request, and by Usage, which prints it on every
// argument error.
constexpr const char* kUsage =
    "usage: weatherday <weather file> <day of year | month/day> [year]\n"
    "  prints the hours of one day: temperature, humidity ratio, the two radiation\n"
    "  values (not averaged), cloud cover, wind speed and direction, pressure\n";

// Every argument error goes through here, so exit code 1 means bad arguments, 2 an unreadable file
// and 3 a missing day.
int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// A whole number that uses the whole text.
bool Number(const char* text, long& value) {
  size_t used = 0;
  value = plat::ParseLong(text, &used);
  // A value is accepted only if something was parsed and nothing follows it: "12a" stops after two
  // characters, text[2] is 'a', so it fails.
  return used > 0 && text[used] == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // A non-negative answer means HelperOptions has already handled the command line, and the
  // program exits with that code before any argument is read.
  if (const int answer = plat::HelperOptions(argc, argv, kUsage); answer >= 0) return answer;
  if (argc < 3 || argc > 4) return Usage();
  long year = 2001;
  // The optional year builds the Calendar, so month lengths and Days() come from that year;
  // without it the year is 2001.
  if (argc == 4 && (!Number(argv[3], year) || year < 1 || year > 9999)) return Usage();
  Calendar cal(static_cast<int>(year));

  long dayOfYear = 0;
  std::string day = argv[2];
  size_t slash = day.find('/');
  if (slash == std::string::npos) {
    if (!Number(day.c_str(), dayOfYear)) return Usage();
  } else {
    long month = 0, dom = 0;
    // DaysInMonth takes a zero-based month, hence month - 1.
    if (!Number(day.substr(0, slash).c_str(), month) || !Number(day.substr(slash + 1).c_str(), dom) ||
        month < 1 || month > 12 || dom < 1 || dom > cal.DaysInMonth(static_cast<int>(month) - 1))
      return Usage();
    dayOfYear = cal.nDay(static_cast<int>(month), static_cast<int>(dom));
  }
  // Both the plain and the month/day forms are checked against the same range.
  if (dayOfYear < 1 || dayOfYear > cal.Days()) return Usage();

  STEPmodel model;
  auto* site = new Site(&model);
  auto* location = new Location(&model);
  Weather weather(site);
  // Paths and station names are Windows-1252 texts inside the library; the terminal is UTF-8.
  int last = weather.Open(location, plat::PathTextFromUtf8(argv[1]).c_str());
  if (last < 0) {
    std::fprintf(stderr, "weatherday: cannot read %s as a weather file (code %d)\n", argv[1], last);
    return 2;
  }
  int fm, fd, lm, ld;
  weather.Period(fm, fd, lm, ld);
  std::string out = plat::Format(
      "station: %s  latitude %.2f  longitude %.2f  time zone %.1f  elevation %.0f m\n"
      "kind: %s  records: %d  period: %d/%d - %d/%d\n",
      plat::Cp1252ToUtf8(location->Id()).c_str(), location->Latitude(), location->Longitude(), location->TimeZone(),
      location->Elevation(), weather.Type(), last + 1, fm, fd, lm, ld);
  int r = weather.Search(static_cast<int>(dayOfYear), &cal);
  if (r < 0) {
    // The station header is still written before the error, so the caller sees which period the
    // file covers.
    std::fputs(out.c_str(), stdout);
    std::fprintf(stderr, "weatherday: day %ld is not in the file (code %d)\n", dayOfYear, r);
    return 3;
  }
  int month = 0, dom = 0;
  cal.mDay(static_cast<int>(dayOfYear), month, dom);
  plat::AppendFormat(out, "day %ld (%d %s %ld), record %d\n", dayOfYear, dom,
                     Calendar::MonthName(month), year, r);
  out += "hour  T[C]  X[kg/kg]  Si[W/m2]  Sd[W/m2]  sky  wind[m/s]  dir[deg]  pb[Pa]\n";
  // For each hour, Get and GetSun are called before the accessors are read.
  for (int h = 0; h < 24; ++h) {
    weather.Get(h, &cal);
    weather.GetSun(h, 1, &cal);
    plat::AppendFormat(out, "%4d %6.1f %9.5f %9.0f %9.0f %4.0f %10.2f %9.0f %7.0f\n", h,
                       weather.T(), weather.X(), weather.Si(), weather.Sd(), weather.Sky(),
                       weather.Wv(), weather.Wd(), weather.Pb());
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}
