#pragma once
// Import of an EPW weather year (comma-separated text, 8 header lines, one line per hour):
// beside the EPW file it writes a tab-separated data file (".dat") and a weather definition
// file (".wdf") describing it, then converts them into the engine's weather file (".dry").
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "qorn5/api.h"

enum class EpwImportResult {
  Converted,         // the weather file was written
  CannotOpen,        // the EPW file does not open ("The file could not be opened")
  NoExtension,       // the path has no extension: nothing written, nothing converted
  DefinitionFailed,  // the definition file could not be written
  DataFailed,        // the data file could not be written
  DataRefused,       // a damaged line or a day without any value of a quantity (told); nothing written
  ConversionFailed,  // the converter answered false (it reported why)
};

struct EpwImportInfo {
  bool leapYear = false;       // the year holds a record of 29 February
  std::string definitionPath;  // <epw without extension>.wdf
  std::string dataPath;        // <epw without extension>.dat
  std::string weatherPath;     // <epw without extension>.dry
};

// True when the data lines of an EPW text hold a record of 29 February.
QORN5_API bool EpwIsLeapYear(std::istream& epw);

// Writes the definition and data files for `epwPath` and runs the converter; messages of the
// converter go to `window` (or the log callback).
QORN5_API EpwImportResult ImportEpw(std::string_view epwPath, plat::WindowHandle window,
                                    EpwImportInfo* info = nullptr);
