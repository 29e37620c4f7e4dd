#pragma once
// The boundary conditions of a CFD program for one simulated hour: the surface heat flows and
// surface temperatures of the hourly log as a small text block, started anew or appended.
#include <filesystem>
#include <string>

class LogFile;
class Calendar;

namespace vexo {

// "Date d.m hour h+1" and a line per log parameter whose name holds "qCon" or "SurfTmp"; false
// when the log holds no record of that day (nothing is written to `out`).
bool CfdBlock(LogFile& log, const Calendar& calendar, int day, int month, int hour, std::string& out);

// Writes the block to `file` through a new file renamed into place; with `append` after what
// the file already holds. False when it could not be written (the file is then untouched).
bool WriteCfdFile(const std::filesystem::path& file, const std::string& block, bool append);

}  // namespace vexo
