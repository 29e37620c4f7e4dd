/*
 * Holds the result-file helpers. TempFolder creates a uniquely named folder and removes it with
 * its contents. WriteLog turns the parameter specs into log entries and creates the file for the
 * given year. It then writes 24 hourly rows per listed day, each followed by a day save, and
 * closes the file. ReadBytes returns a file's whole contents.
 */
#include "results_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

namespace qtest {

TempFolder::TempFolder() {
  std::random_device rd;
  // The process id and a random number keep folders of parallel test runs apart.
  dir_ = std::filesystem::temp_directory_path() /
         ("qorn5-results-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string TempFolder::Path(const std::string& name) const { return (dir_ / name).string(); }

bool WriteLog(const std::string& path, int year, const std::vector<LogParm>& parms, const std::vector<int>& days,
              const std::function<double(int, int, int)>& value) {
  std::vector<LogEntry> entries(parms.size());
  for (std::size_t i = 0; i < parms.size(); ++i) {
    entries[i].Id(parms[i].id.c_str());
    entries[i].decimals = static_cast<int16_t>(parms[i].decimals);
    entries[i].divisor = parms[i].divisor;
  }
  SimOptions options;
  options.year = year;
  options.tstep = 2;
  LogFile log;
  // Returns false if creation fails, if any day save fails, or with Close's result.
  if (!log.CreateFrom(path, options, entries.data(), static_cast<int>(entries.size()), 0)) return false;
  std::vector<double> values(parms.size());
  for (int day : days) {
    for (int h = 0; h < 24; ++h) {
      for (std::size_t p = 0; p < parms.size(); ++p) values[p] = value(static_cast<int>(p), day, h);
      log.Save(values.data(), h);
    }
    if (!log.Save(day)) return false;
  }
  return log.Close();
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qtest
