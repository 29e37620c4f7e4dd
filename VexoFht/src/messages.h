#pragma once
// The lines the floor-heating model prints on the process's standard output.
namespace fht {

namespace msg {
inline constexpr const char* kKind = "ERROR - Uncorrect Kind of radiant surface";
inline constexpr const char* kNoSurface = "ERROR - _ID is not among available surfaces";
inline constexpr const char* kCoolWaterRange = "ERROR - MinWaterTemp_C is greater than MaxWaterTemp_C";
inline constexpr const char* kHeatWaterRange = "ERROR - MinWaterTemp_H is greater than MaxWaterTemp_H";
inline constexpr const char* kLinkKind = "ERROR - _RefnThNode is not compatible with Kind";
inline constexpr const char* kPlate = "ERROR - The ThermalResistance can not be calculated.";
inline constexpr const char* kAxis = "ERROR - _nCoord is out of bounds";
inline constexpr const char* kPivot = "ERROR - Pivoting had not success";
inline constexpr const char* kZeroDiagonal = "ERROR - Diagonal elements equal to 0 are present";
inline constexpr const char* kStartSize = "ERROR - The SOLUTION vector is not consistent with A";
inline constexpr const char* kNotConverged = "ERROR - The solution has not converged";
inline constexpr const char* kCheck = "WARNING - Check: KO";
}  // namespace msg

// One whole line on standard output.
void Print(const char* line);

// Unset values of the model's records.
inline constexpr double kUnsetDouble = -1.7976931348623157e308;
inline constexpr int kUnsetInt = -2147483647;

}  // namespace fht
