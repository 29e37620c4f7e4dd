// A year of an hourly log with 200 parameters: writing it and dumping it as text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qorn5/hourtable.h"
#include "qorn5/logfile.h"

namespace {

// Writes a year of hourly values for 200 log entries into a temporary file and times it, then
// times reading that file back as a tab-separated year table. WriteYear drives LogFile in a fixed
// order: CreateFrom, 24 hourly saves per day, a day save, then Close. BM_DumpYearTable prepares an
// HourTable on the written file and lists every entry by its id and position before dumping it.
// kParms is the entry count that the counters use.
constexpr int kParms = 200;

std::string TempPath() {
  // The process id keeps concurrent runs from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("qorn5-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / "Year.xml").string();
}

void WriteYear(const std::string& path) {
  std::vector<LogEntry> entries(kParms);
  for (int p = 0; p < kParms; ++p) {
    entries[static_cast<std::size_t>(p)].Id(("Top(Zone" + std::to_string(p) + ")C").c_str());
    entries[static_cast<std::size_t>(p)].decimals = 2;
    // Odd entries store values with a divisor of 1000 and even ones with 1.
    entries[static_cast<std::size_t>(p)].divisor = p % 2 ? 1000 : 1;
  }
  SimOptions options;
  options.year = 2001;
  LogFile log;
  log.CreateFrom(path, options, entries.data(), kParms, 0);
  std::vector<double> values(kParms);
  // 365 days of 24 hours give the 8760 hours in the counters.
  for (int day = 1; day <= 365; ++day) {
    for (int h = 0; h < 24; ++h) {
      // Values vary by parameter, hour and day. For example, p 3, h 5 and day 10 give 20.03 + 0.5
      // + 0.01 = 20.54.
      for (int p = 0; p < kParms; ++p) values[static_cast<std::size_t>(p)] = 20.0 + p * 0.01 + h * 0.1 + day * 0.001;
      log.Save(values.data(), h);
    }
    // Once its 24 hourly saves are done, the day is saved.
    log.Save(day);
  }
  log.Close();
}

void BM_WriteYearLog(benchmark::State& state) {
  std::string path = TempPath();
  for (auto _ : state) WriteYear(path);
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kParms * 8760, benchmark::Counter::kIsRate);
  // Removes the whole per-process directory, not only the file.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_WriteYearLog)->Unit(benchmark::kMillisecond);

void BM_DumpYearTable(benchmark::State& state) {
  std::string path = TempPath();
  WriteYear(path);
  HourTable table;
  table.Prepare(path, 0);
  ParameterList list;
  // The list holds every log entry under its own id and position.
  for (int p = 0; p < kParms; ++p) list.Add(table.Log()->Entry(p).Id(), p);
  list.OpenLog(table.Log());
  // Argument 0 writes decimal points; 1 writes decimal commas.
  table.Decimal(state.range(0) ? DecimalMark::Comma : DecimalMark::Point);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    table.DumpYearTable(out, list, nullptr, "Year");
    // Only the last iteration's size remains for the MB counter.
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kParms * 8760, benchmark::Counter::kIsRate);
  // The log is detached from the list before the table is cleaned up.
  list.CloseLog();
  table.CleanUp();
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_DumpYearTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
