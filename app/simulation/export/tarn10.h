#pragma once
// The input file of the energy-frame calculation program for one building: its enclosure sorted
// into unheated spaces, opaque and transparent constructions with their shading (equal surfaces
// folded into one record), the zones' schedules walked over a year into average loads per
// square metre of floor, and a building record. One XML element to a line, numbered, referring
// to each other by number.
#include <string>

class ZanTotalModel;

namespace vexo {

// The whole file: header lines with the chosen path and the local time, the root and the body.
// Texts, the path too, are Windows-1252 as the file declares.
std::string Tarn10File(ZanTotalModel* model, const std::string& path, const std::string& dateTime);
// The numbered elements of the body for the model's building (nothing without a building).
std::string WriteTarn10Model(ZanTotalModel* model);

// The energy-frame program as configured: the folder of the machine key Software\Kelvara\Tarn06
// value "stylesheet" followed by the program's name. Empty unless that names an executable
// file by an absolute path: the export starts nothing it was not told to.
std::string Tarn10Program();
inline constexpr const char* kTarn10ProgramName = "tarn10";

}  // namespace vexo
