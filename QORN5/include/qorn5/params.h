#pragma once
// The output vocabulary of the hourly log: name, unit, display divisor, decimals and group of
// every building, zone, construction and window parameter, and their values at the end of an
// hour. Names and units are Windows-1252 texts (degree sign 0xB0, superscripts 0xB2, 0xB3);
// units are canonical pointers, so curves of one unit can be matched by pointer.
#include <cstddef>

#include "qorn5/api.h"

class SimBuilding;
class SimFace;
class SimWindoor;
class SimZone;

struct ParamDesc {
  const char* name;
  const char* unit;
  int divisor;
  int decimals;
  int group;
};

// Canonical unit texts in FindUnit order.
namespace unit {
QORN5_API extern const char* const kDegC;    // "°C"
QORN5_API extern const char* const kKW;      // "kW"
QORN5_API extern const char* const kKWm2;    // "kW/m²"
QORN5_API extern const char* const kM3s;     // "m³/s"
QORN5_API extern const char* const kMs;      // "m/s"
QORN5_API extern const char* const kKgKg;    // "kg/kg"
QORN5_API extern const char* const kKgH;     // "kg/h"
QORN5_API extern const char* const kPerH;    // "/h"
QORN5_API extern const char* const kPercent; // "%"
QORN5_API extern const char* const kNone;    // "-"
QORN5_API extern const char* const kDeg;     // "deg"
QORN5_API extern const char* const kLux;     // "lux"
}  // namespace unit

// The canonical unit whose characters equal the text exactly, else null.
QORN5_API const char* FindUnit(const char* text);

QORN5_API int BuildingParamCount();  // 12
QORN5_API int ZoneParamCount();      // 83
QORN5_API int WindoorParamCount();   // 17
QORN5_API int FaceFixedParamCount(); // 25
// Descriptions by index; an index outside the table gives an empty description.
QORN5_API const ParamDesc& BuildingParamDesc(int i);
QORN5_API const ParamDesc& ZoneParamDesc(int i);
QORN5_API const ParamDesc& WindoorParamDesc(int i);
QORN5_API const ParamDesc& FaceParamDesc(int i);

// Building and weather value of the hour (0..11).
QORN5_API float BuildingParamValue(SimBuilding& building, int i);

// Humidity ratio of a vapour pressure at an atmospheric pressure.
inline double HumidityRatio(double pv, double pb) { return pb > pv ? 0.62198 * pv / (pb - pv) : 0.0; }
// Perceived acceptability of air at temperature t and humidity ratio x, within -1 .. 1.
QORN5_API double PerceivedAirQuality(double t, double x);

// Where the hourly log finds a parameter each hour, found once per run (after the set-up,
// which sizes the objects' node vectors): a value an object keeps, read as it stands, or a
// value worked out at the end of the hour by a function of the object.
struct ParamSource {
  // kCondensation: the condensation risk of side `index` of the face `object`, answered by
  // `work` as a worked-out value; the log works out each air's dew point once for all faces.
  enum Kind : unsigned char { kDouble, kFloat, kScaled, kWorked, kCondensation };
  Kind kind = kWorked;
  int index = 0;                // the parameter (kWorked), the side (kCondensation)
  const void* from = nullptr;   // the value
  double scale = 1.0;           // kScaled
  float (*work)(void* object, int index) = nullptr;  // kWorked
  void* object = nullptr;
  // kWorked, when the object has it: `work` of several parameters at once, the value of
  // index[k] stored as a float at out + offset[k].
  void (*fill)(void* object, const int* index, const std::size_t* offset, int count, unsigned char* out) = nullptr;

  // The value of a kept source before the cast to float.
  double KeptValue() const {
    switch (kind) {
      case kDouble: return *static_cast<const double*>(from);
      case kFloat: return *static_cast<const float*>(from);
      case kScaled: return *static_cast<const double*>(from) * scale;
      default: return 0.0;
    }
  }
  float Value() const { return kind >= kWorked ? work(object, index) : static_cast<float>(KeptValue()); }
};

// The sources of the parameters of the hourly log; GetParam(i) answers the source's Value().
QORN5_API ParamSource BuildingParamSource(SimBuilding& building, int i);
QORN5_API ParamSource ZoneParamSource(SimZone& zone, int i);
QORN5_API ParamSource FaceParamSource(SimFace& face, int i);
QORN5_API ParamSource WindoorParamSource(SimWindoor& windoor, int i);
