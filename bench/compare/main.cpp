// yearcompare <VexoCLI before> <VexoCLI after> [--rooms N] [--storeys N] [--options N]
// (--rooms box or box-overhang: the one-zone test box with ideal heating and cooling)
//
// Runs one year of the example office (or the building makeexample makes with N rooms per
// storey, on one or two storeys) through two builds of the runner and compares every value of the hourly log and of
// the daily statistics, so that a change meant only for speed can show that it left the
// results alone. Each runner takes the components database and the weather year of its own
// build (<bin>/../data/Standard.zandb, <bin>/Climate).
//
// Two values agree when |a - b| <= 1e-5 * (1 + max(|a|, |b|)): the files hold floats (7
// digits), so this admits round-off in the last digits of a value, nothing a change of
// physics would give. Exit 0 when all agree, 1 when some differ, 2 when a run fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qorn5/logfile.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr double kTolerance = 1e-5;

int Spawn(std::vector<std::string> args, const fs::path& logFile) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file of the given extension the run wrote into dir, without its extension.
std::string ResultBase(const fs::path& dir, const char* extension) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == extension) return (e.path().parent_path() / e.path().stem()).string();
  return {};
}

struct Tally {
  long values = 0, identical = 0, outside = 0;
  double worst = 0;  // largest |a - b| / (1 + max(|a|, |b|))
  std::string where;
  void Add(double a, double b, const std::string& (*name)(const void*), const void* ctx) {
    ++values;
    if (a == b) {
      ++identical;
      return;
    }
    const double d = std::fabs(a - b) / (1 + std::max(std::fabs(a), std::fabs(b)));
    if (!(d <= kTolerance)) ++outside;
    if (!(d <= worst)) {
      worst = d;
      where = name(ctx);
    }
  }
};

struct Spot {
  std::string text;
};
const std::string& SpotText(const void* p) { return static_cast<const Spot*>(p)->text; }

bool CompareLogs(const std::string& a, const std::string& b, Tally& t) {
  LogFile la, lb;
  if (!la.Open(a, 0) || !lb.Open(b, 0)) return false;
  if (la.Zones() != lb.Zones()) {
    std::printf("hourly log: %d against %d parameters\n", la.Zones(), lb.Zones());
    return false;
  }
  for (int i = 0; i < la.Zones(); ++i)
    if (std::strcmp(la.Entry(i).Id(), lb.Entry(i).Id()) != 0) {
      std::printf("hourly log: parameter %d is %s against %s\n", i, la.Entry(i).Id(), lb.Entry(i).Id());
      return false;
    }
  Spot spot;
  for (int day = 1; day <= BaseLogFile::kDays; ++day) {
    if ((la.Slot(day) < 0) != (lb.Slot(day) < 0)) return false;
    if (la.Slot(day) < 0) continue;
    if (!la.Read(day) || !lb.Read(day)) return false;
    for (int p = 0; p < la.Zones(); ++p)
      for (int h = 0; h < 24; ++h) {
        const double x = la.Parm(p, h), y = lb.Parm(p, h);
        if (x != y) spot.text = std::string(la.Entry(p).Id()) + ", day " + std::to_string(day) + ", hour " +
                                std::to_string(h + 1) + ": " + std::to_string(x) + " / " + std::to_string(y);
        t.Add(x, y, SpotText, &spot);
      }
  }
  return true;
}

bool CompareStats(const std::string& a, const std::string& b, Tally& t) {
  StatFile sa, sb;
  if (!sa.Open(a, 0) || !sb.Open(b, 0) || sa.Zones() != sb.Zones()) return false;
  Spot spot;
  for (int day = 1; day <= BaseLogFile::kDays; ++day) {
    if ((sa.Slot(day) < 0) != (sb.Slot(day) < 0)) return false;
    if (sa.Slot(day) < 0) continue;
    if (!sa.Read(day) || !sb.Read(day)) return false;
    spot.text = "outdoor mean, day " + std::to_string(day);
    t.Add(sa.OutdoorMean(), sb.OutdoorMean(), SpotText, &spot);
    for (int z = 0; z < sa.Zones(); ++z) {
      const StatZoneBlock x = sa.Block(z), y = sb.Block(z);
      spot.text = "zone " + std::to_string(z + 1) + ", day " + std::to_string(day);
      for (int k = 0; k < 11; ++k) t.Add(x.balance[k], y.balance[k], SpotText, &spot);
      const float StatZoneBlock::*fields[] = {
          &StatZoneBlock::top,     &StatZoneBlock::airChange,    &StatZoneBlock::relHumid,      &StatZoneBlock::co2,
          &StatZoneBlock::paq,     &StatZoneBlock::floorHeat,    &StatZoneBlock::floorCool,     &StatZoneBlock::hpHeat,
          &StatZoneBlock::hpElec,  &StatZoneBlock::centralHpHeat, &StatZoneBlock::centralHpPower,
          &StatZoneBlock::centralCool, &StatZoneBlock::centralCoolPower};
      for (auto f : fields) t.Add(x.*f, y.*f, SpotText, &spot);
      for (int k = 0; k < 4; ++k) t.Add(x.hours[k], y.hours[k], SpotText, &spot);
      for (int k = 0; k < 12; ++k) t.Add(x.unit[k], y.unit[k], SpotText, &spot);
    }
  }
  return true;
}

// The year's heating and cooling of all zones (kWh, from the hourly means in W) and the
// largest cooling of an hour (kW), so that a change of physics shows what it did to them.
void PrintEnergy(const char* which, const std::string& base) {
  LogFile log;
  if (!log.Open(base, 0)) return;
  std::vector<int> heating, cooling;
  for (int i = 0; i < log.Zones(); ++i) {
    const char* id = log.Entry(i).Id();
    if (std::strncmp(id, "qHeating(", 9) == 0) heating.push_back(i);
    if (std::strncmp(id, "qCooling(", 9) == 0) cooling.push_back(i);
  }
  double heat = 0, cool = 0, peak = 0;
  int peakDay = 0, peakHour = 0;
  for (int day = 1; day <= BaseLogFile::kDays; ++day) {
    if (log.Slot(day) < 0 || !log.Read(day)) continue;
    for (int h = 0; h < 24; ++h) {
      double c = 0;
      for (int i : heating) heat += log.Parm(i, h);
      for (int i : cooling) c += std::fabs(log.Parm(i, h));
      cool += c;
      if (c > peak) peak = c, peakDay = day, peakHour = h + 1;
    }
  }
  std::printf("%-7s heating %.1f kWh, cooling %.1f kWh, peak cooling %.3f kW (day %d, hour %d)\n", which,
              heat / 1000, cool / 1000, peak / 1000, peakDay, peakHour);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: yearcompare <VexoCLI before> <VexoCLI after> [--rooms N] [--storeys N] [--options N]\n");
    return 2;
  }
  const fs::path cli[2] = {fs::absolute(argv[1]), fs::absolute(argv[2])};
  std::string rooms, storeys = "2";
  int options = -1;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rooms") == 0) rooms = argv[i + 1];
    if (std::strcmp(argv[i], "--storeys") == 0) storeys = argv[i + 1];
    if (std::strcmp(argv[i], "--options") == 0) options = std::atoi(argv[i + 1]);
  }
  const fs::path dir = fs::temp_directory_path() / ("yearcompare-" + std::to_string(getpid()));
  std::string base[2][2];
  for (int k = 0; k < 2; ++k) {
    const fs::path sub = dir / (k == 0 ? "before" : "after");
    fs::create_directories(sub);
    const fs::path model = sub / "office.zan";
    if (!rooms.empty()) {
      if (Spawn({YEARCOMPARE_MAKEEXAMPLE, model.string(), rooms, "", storeys}, sub / "make.log") != 0) {
        std::fprintf(stderr, "yearcompare: makeexample failed\n");
        return 2;
      }
    } else {
      fs::copy_file(YEARCOMPARE_EXAMPLE, model);
    }
    std::vector<std::string> args = {cli[k].string(), "--model", model.string(), "--results", (sub / "r.txt").string(),
                                     "--database", (cli[k].parent_path().parent_path() / "data" / "Standard.zandb").string()};
    if (options >= 0) args.insert(args.end(), {"--options", std::to_string(options)});
    if (int code = Spawn(args, sub / "run.log"); code != 0) {
      std::fprintf(stderr, "yearcompare: %s ended with %d (log %s)\n", cli[k].c_str(), code, (sub / "run.log").c_str());
      return 2;
    }
    base[k][0] = ResultBase(sub, ".g97");
    base[k][1] = ResultBase(sub, ".s97");
  }
  PrintEnergy("before:", base[0][0]);
  PrintEnergy("after:", base[1][0]);
  Tally log, stat;
  const bool ok = CompareLogs(base[0][0], base[1][0], log) && CompareStats(base[0][1], base[1][1], stat);
  if (!ok) {
    std::printf("yearcompare: the result files do not match in layout (kept in %s)\n", dir.c_str());
    return 1;
  }
  for (const auto& [name, t] : {std::pair<const char*, const Tally&>{"hourly log", log}, {"daily statistics", stat}}) {
    std::printf("%-16s %10ld values, %10ld identical, %ld outside the tolerance; largest relative difference %.3g",
                name, t.values, t.identical, t.outside, t.worst);
    if (!t.where.empty()) std::printf(" (%s)", t.where.c_str());
    std::printf("\n");
  }
  const bool same = log.outside == 0 && stat.outside == 0;
  std::printf("%s (tolerance %.0e relative, with 1 unit as the floor)\n", same ? "agree" : "DIFFER", kTolerance);
  if (same) fs::remove_all(dir);
  return same ? 0 : 1;
}
