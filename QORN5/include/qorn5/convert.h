#pragma once
// Conversion of hourly weather data in text form into the engine's binary weather file
// (".dry"), driven by a weather definition file (".wdf"): data file, format, site and the
// column, offset, factor and unit of each weather quantity. Progress, errors and the monthly
// summary go out as log lines through ShowMessage.
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "qorn5/api.h"

// The weather file written for a definition file: its extension (after the last '.' behind
// the last separator) replaced by ".dry", or ".dry" appended when it has none.
QORN5_API std::string WeatherFileOfDefinition(std::string_view definitionPath);

// Converts the data file a definition names. True when the conversion ran to the end of the
// data; false when the definition file cannot be read or is wrong, a needed quantity is
// missing, the data file does not open, or the weather file cannot be written. A conversion
// that stops leaves no weather file behind (an older one of the same name stays).
QORN5_API bool ConvertWeather(std::string_view definitionPath, plat::WindowHandle window);

// Conversion messages, one table so that callers and tests use the same texts.
namespace wconv {
inline constexpr const char* kCantOpenDefinition = "Can't open definition file";
inline constexpr const char* kWrongSkip = "Wrong lines to skip";
inline constexpr const char* kWrongFormat = "Wrong data file format";
inline constexpr const char* kWrongLatitude = "Wrong latitude";
inline constexpr const char* kWrongLongitude = "Wrong longitude";
inline constexpr const char* kWrongTimeZone = "Wrong time zone";
inline constexpr const char* kWrongAltitude = "Wrong altitude";
inline constexpr const char* kWrongDescription = "Wrong file description";
inline constexpr const char* kWrongLocation = "Wrong location";
inline constexpr const char* kWrongWidths = "Wrong field widths";
inline constexpr const char* kWrongParameter = "Wrong description of parameter";
inline constexpr const char* kUndefinedParameter = "A parameter is undefined";
inline constexpr const char* kDoubleParameter = "A parameter defined more than ones";
inline constexpr const char* kNoParameters = "No parameters";
inline constexpr const char* kTooManyParameters = "Too many parameters";
inline constexpr const char* kMissingDate = "Missing date";
inline constexpr const char* kMissingTemperature = "Missing temperature";
inline constexpr const char* kMissingMoisture = "Missing moisture";
inline constexpr const char* kMissingIrradiation = "Missing Irradiation data";
inline constexpr const char* kMissingWindSpeed = "Missing wind speed";
inline constexpr const char* kMissingWindDirection = "Missing wind direction";
inline constexpr const char* kCantCreate = "Can't create dry-file";
inline constexpr const char* kCantCreateHeader = "Can't create file header";
inline constexpr const char* kCantSkip = "Can't skip the first lines";
inline constexpr const char* kMissingData = "Missing data";
inline constexpr const char* kMonthError = "Month error";
inline constexpr const char* kDayError = "Day error";
inline constexpr const char* kDateError = "Date error";
inline constexpr const char* kHourError = "Hour error";
inline constexpr const char* kCantWrite = "Can't write record";
inline constexpr const char* kReadError = "Can't read data file";
inline constexpr const char* kIncomplete = "The data ends inside its period: no weather file written";
inline constexpr const char* kNoHours = "The data holds no hour";
inline constexpr const char* kNotANumber = "Not a number";
inline constexpr const char* kLineTooLong = "Line too long";
// "Value out of range: <quantity> clamped (<count> hours)" at the end of the data.
inline constexpr const char* kOutOfRange = "Value out of range";
// A conversion that stops on a line says which: the texts above lead, the line, the file and
// the fault follow, then this ending.
inline constexpr const char* kNothingWritten = "; no weather file written";
}  // namespace wconv
