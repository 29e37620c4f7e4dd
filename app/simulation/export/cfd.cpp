/*
 * Builds a text block of boundary conditions for one day and hour from a LogFile record, and
 * writes it to disk. CfdBlock must succeed before its text is worth passing to WriteCfdFile.
 */
#include "cfd.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/text.h"
#include "qorn5/logfile.h"
#include "zanmdl/calendar.h"

namespace vexo {

bool CfdBlock(LogFile& log, const Calendar& calendar, int day, int month, int hour, std::string& out) {
  // The calendar turns day and month into the day number that the log's Read takes.
  if (hour < 0 || hour > 23 || !log.IsOpen() || !log.Read(calendar.nDay(month, day))) return false;
  // The hour is printed one-based, so hour 0 prints as 1.
  out = plat::Format("Date %d.%d hour %d\n", day, month, hour + 1);
  for (int p = 0; p < log.Zones(); ++p) {
    const LogEntry& e = log.Entry(p);
    if (!std::strstr(e.Id(), "qCon") && !std::strstr(e.Id(), "SurfTmp")) continue;
    const double v = log.Parm(p, hour);
    // A name from the log stays on its own line and column.
    std::string name = e.Id();
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20) c = '_';
    // A divisor of 0 leaves the value unscaled.
    plat::AppendFormat(out, "%s\t%lg\n", name.c_str(), e.divisor != 0 ? v / e.divisor : v);
  }
  return true;
}

bool WriteCfdFile(const std::filesystem::path& file, const std::string& block, bool append) {
  std::string text;
  if (append && std::filesystem::is_regular_file(file)) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // A read error other than reaching the end aborts the write, so a part-read file never
    // replaces the whole one.
    if (!in.good() && !in.eof()) return false;
    text = s.str();
  }
  // Without append, or with no existing regular file, the block alone becomes the content.
  return plat::ReplaceFileContents(file, text + block);
}

}  // namespace vexo
