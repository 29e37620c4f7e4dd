// Output parameters of the hourly log: the vocabulary and the value of every parameter at
// the end of an hour.
#include "qorn5/params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qorn5/options.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace unit {
const char* const kDegC = "\xB0" "C";
const char* const kKW = "kW";
const char* const kKWm2 = "kW/m\xB2";
const char* const kM3s = "m\xB3/s";
const char* const kMs = "m/s";
const char* const kKgKg = "kg/kg";
const char* const kKgH = "kg/h";
const char* const kPerH = "/h";
const char* const kPercent = "%";
const char* const kNone = "-";
const char* const kDeg = "deg";
const char* const kLux = "lux";
}  // namespace unit

namespace {

constexpr double kPi = 3.141592654;
const char* const kWm2 = "W/m\xB2";
const char* const kM3h = "m\xB3/h";
const char* const kRsurf = "m\xB2 K/W";

// Every *ParamDesc accessor returns this for an index outside its table, so callers get an empty
// name and unit instead of reading past the array.
const ParamDesc kEmpty{"", "", 1, 0, 0};

const ParamDesc kBuilding[] = {
    {"ExtTmp", unit::kDegC, 1, 2, 0},   {"HumRatio", unit::kKgKg, 1, 4, 0}, {"NormRad", unit::kKWm2, 1000, 3, 0},
    {"DifRad", unit::kKWm2, 1000, 3, 0}, {"CldCover", unit::kNone, 1, 0, 0}, {"WindSpeed", unit::kMs, 1, 2, 0},
    {"SunAz", unit::kDeg, 1, 1, 0},     {"SunH", unit::kDeg, 1, 1, 0},      {"SkyTmp", unit::kDegC, 1, 2, 0},
    {"RelHumid", unit::kPercent, 1, 2, 0}, {"WindDir", unit::kDeg, 1, 1, 0}, {"AtmPres", "Pa", 1, 0, 0},
};

// The position of each entry is the index that ZoneParamSource and ZoneWorkedOut switch on (13 to
// 23 are the eleven balance terms, 81 their sum), so inserting or reordering entries shifts every
// later index and the switches must change with it.
const ParamDesc kZone[] = {
    {"Top", unit::kDegC, 1, 2, 1},
    {"Ti", unit::kDegC, 1, 2, 1},
    {"TzFloor", unit::kDegC, 1, 2, 1},
    {"TzInlet", unit::kDegC, 1, 2, 1},
    {"Tmrt", unit::kDegC, 1, 2, 1},
    {"AirChange", unit::kPerH, 1, 2, 1},
    {"GrossSun", unit::kKW, 1000, 3, 1},
    {"AdjacSun", unit::kKW, 1000, 3, 1},
    {"DayIllum", unit::kLux, 1, 0, 1},
    {"TotIllum", unit::kLux, 1, 0, 1},
    {"ElecLight", unit::kLux, 1, 0, 1},
    {"HumRatio", unit::kKgKg, 1, 4, 1},
    {"RelHumid", unit::kPercent, 1, 2, 1},
    {"qHeating", unit::kKW, 1000, 3, 3},
    {"qCooling", unit::kKW, 1000, 3, 3},
    {"qInfilt", unit::kKW, 1000, 3, 3},
    {"qVenting", unit::kKW, 1000, 3, 3},
    {"qSunRad", unit::kKW, 1000, 3, 3},
    {"qPeople", unit::kKW, 1000, 3, 3},
    {"qEquipment", unit::kKW, 1000, 3, 3},
    {"qLighting", unit::kKW, 1000, 3, 3},
    {"qTransmis", unit::kKW, 1000, 3, 3},
    {"qMixing", unit::kKW, 1000, 3, 3},
    {"qVentilat", unit::kKW, 1000, 3, 3},
    {"qHeatPump", unit::kKW, 1000, 3, 3},
    {"qHeatPumpEl", unit::kKW, 1000, 3, 3},
    {"Infilt", unit::kM3s, 1, 4, 2},
    {"Exfilt", unit::kM3s, 1, 4, 2},
    {"MixIn", unit::kM3s, 1, 5, 2},
    {"MixOut", unit::kM3s, 1, 5, 2},
    {"VentIn", unit::kM3s, 1, 4, 2},
    {"VentOut", unit::kM3s, 1, 4, 2},
    {"VentilIn", unit::kM3s, 1, 4, 2},
    {"VentilOut", unit::kM3s, 1, 4, 2},
    {"xPeople", unit::kKgH, 1, 3, 4},
    {"xLoad", unit::kKgH, 1, 3, 4},
    {"xMixing", unit::kKgH, 1, 3, 4},
    {"xVentilat", unit::kKgH, 1, 3, 4},
    {"xVenting", unit::kKgH, 1, 3, 4},
    {"xInfilt", unit::kKgH, 1, 3, 4},
    {"FanPow", unit::kKW, 1, 3, 5},
    {"HtRec", unit::kKW, 1, 3, 5},
    {"ClRec", unit::kKW, 1, 3, 5},
    {"HtCoil", unit::kKW, 1, 3, 5},
    {"ClCoil", unit::kKW, 1, 3, 5},
    {"Humidif", unit::kKW, 1, 3, 5},
    {"HumRec", unit::kKgH, 1, 3, 5},
    {"InletTmp", unit::kDegC, 1, 2, 6},
    {"InletHum", unit::kKgKg, 1, 4, 6},
    {"ExtractTmp", unit::kDegC, 1, 2, 6},
    {"ExtractHum", unit::kKgKg, 1, 4, 6},
    {"InVol", unit::kM3s, 1, 4, 6},
    {"ExVol", unit::kM3s, 1, 4, 6},
    {"RtnFrac", unit::kNone, 1, 3, 6},
    {"TzReturn", unit::kDegC, 1, 2, 1},
    {"TopMean", unit::kDegC, 1, 2, 1},
    {"PAQ", unit::kNone, 1, 3, 1},
    {"Co2", "ppm", 1, 1, 1},
    {"VentFrac", unit::kNone, 1, 3, 2},
    {"VentPi", "Pa", 1, 2, 2},
    {"DayIllum2", unit::kLux, 1, 0, 1},
    {"TiMean", unit::kDegC, 1, 2, 1},
    {"InVolMean", unit::kM3s, 1, 4, 6},
    {"ExVolMean", unit::kM3s, 1, 4, 6},
    {"NvWaterTemp", unit::kDegC, 1, 2, 5},
    {"qPow0", unit::kKW, 1000, 3, 7},
    {"qPow1", unit::kKW, 1000, 3, 7},
    {"qPow2", unit::kKW, 1000, 3, 7},
    {"qPow3", unit::kKW, 1000, 3, 7},
    {"qPow4", unit::kKW, 1000, 3, 7},
    {"qPow5", unit::kKW, 1000, 3, 7},
    {"qPow6", unit::kKW, 1000, 3, 7},
    {"qPow7", unit::kKW, 1000, 3, 7},
    {"qSunIn", unit::kKW, 1000, 6, 3},
    {"qSunSurf", unit::kKW, 1000, 6, 3},
    {"qSunGlass", unit::kKW, 1000, 6, 3},
    {"qSunLost", unit::kKW, 1000, 6, 3},
    {"qSunToAir", unit::kKW, 1000, 6, 3},
    {"qSunExt", unit::kKW, 1000, 6, 3},
    {"qSunGlassOut", unit::kKW, 1000, 6, 3},
    {"qSunGlassAdj", unit::kKW, 1000, 6, 3},
    {"qHeatBal", unit::kKW, 1000, 6, 3},
    {"qConvGap", unit::kKW, 1000, 6, 3},
};

// These fixed entries take face indexes 0 to kFaceCount-1; the per-node temperature, humidity and
// moisture parameters are numbered after them by Classify.
const ParamDesc kFace[] = {
    {"SurfTmp1", unit::kDegC, 1, 2, 0},  {"SurfTmp2", unit::kDegC, 1, 2, 0},
    {"DirRad", kWm2, 1, 1, 0},          {"SkyRad", kWm2, 1, 1, 0},
    {"GroundRad", kWm2, 1, 1, 0},       {"qRad1", kWm2, 1, 3, 0},
    {"qRad2", kWm2, 1, 3, 0},           {"qCon1", kWm2, 1, 3, 0},
    {"qCon2", kWm2, 1, 3, 0},           {"SurfMoist1", unit::kKgKg, 1, 4, 0},
    {"SurfMoist2", unit::kKgKg, 1, 4, 0}, {"qHeatCool", unit::kKW, 1, 3, 0},
    {"SensorTmp", unit::kDegC, 1, 2, 0}, {"RSurf1", kRsurf, 1, 3, 0},
    {"RSurf2", kRsurf, 1, 3, 0},        {"CondRisk1", unit::kNone, 1, 2, 0},
    {"CondRisk2", unit::kNone, 1, 2, 0}, {"NyDuct", unit::kMs, 1, 2, 0},
    {"Filtration", kM3h, 1, 2, 0},      {"WaterTempMean", unit::kDegC, 1, 2, 0},
    {"WaterTempSupply", unit::kDegC, 1, 2, 0}, {"WaterMassFlowSupply", "kg/s", 1, 3, 0},
    {"qFaceBal", unit::kKW, 1, 6, 0},   {"qSunAbs1", unit::kKW, 1, 6, 0},
    {"qSunAbs2", unit::kKW, 1, 6, 0},
};

const ParamDesc kWindoor[] = {
    {"SurfTmp1", unit::kDegC, 1, 2, 0}, {"SurfTmp2", unit::kDegC, 1, 2, 0}, {"GrossSun", unit::kKW, 1000, 3, 0},
    {"NetSun", unit::kKW, 1000, 3, 0},  {"SolarShd", unit::kNone, 1, 2, 0}, {"Shutter", unit::kNone, 1, 2, 0},
    {"ShadFrac", unit::kNone, 1, 2, 0}, {"WinIllum", unit::kLux, 1, 0, 0},  {"CondRisk1", unit::kNone, 1, 0, 0},
    {"CondRisk2", unit::kNone, 1, 0, 0}, {"VentDPi", "Pa", 1, 2, 0},       {"VentSpeed", unit::kMs, 1, 2, 0},
    {"VentCp", unit::kNone, 1, 3, 0},   {"VentOfrac", unit::kNone, 1, 3, 0}, {"WinIllum2", unit::kLux, 1, 0, 0},
    {"ExtIllum", unit::kLux, 1, 0, 0},  {"vbAngle", unit::kDeg, 1, 1, 0},
};

constexpr int kBuildingCount = sizeof kBuilding / sizeof kBuilding[0];
constexpr int kZoneCount = sizeof kZone / sizeof kZone[0];
constexpr int kFaceCount = sizeof kFace / sizeof kFace[0];
constexpr int kWindoorCount = sizeof kWindoor / sizeof kWindoor[0];
// Pinning the table sizes makes any added or removed entry fail to compile until the index
// switches and hard-coded ranges below are checked against it.
static_assert(kBuildingCount == 12 && kZoneCount == 83 && kFaceCount == 25 && kWindoorCount == 17);

// The twelve entries here are the canonical unit pointers; kWm2, kM3h, kRsurf and literals such as
// "Pa", "ppm" or "kg/s" are not among them.
const char* const* Units() {
  static const char* const units[] = {unit::kDegC, unit::kKW,    unit::kKWm2,    unit::kM3s,
                                      unit::kMs,   unit::kKgKg,  unit::kKgH,     unit::kPerH,
                                      unit::kPercent, unit::kNone, unit::kDeg,   unit::kLux};
  return units;
}

// Buffer of the generated face parameter names.
char g_parmName[32];

}  // namespace

// Returns the table's own pointer for a text equal by strcmp, so callers can compare units by
// pointer afterwards. Null or unlisted text gives nullptr. The loop bound of 12 must match the
// size of the Units() array.
const char* FindUnit(const char* text) {
  if (!text) return nullptr;
  const char* const* units = Units();
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(units[i], text) == 0) return units[i];
  return nullptr;
}

int BuildingParamCount() { return kBuildingCount; }
int ZoneParamCount() { return kZoneCount; }
int WindoorParamCount() { return kWindoorCount; }
int FaceFixedParamCount() { return kFaceCount; }
// The table accessors clamp nothing; each out-of-range index falls back to kEmpty.
const ParamDesc& BuildingParamDesc(int i) { return i >= 0 && i < kBuildingCount ? kBuilding[i] : kEmpty; }
const ParamDesc& ZoneParamDesc(int i) { return i >= 0 && i < kZoneCount ? kZone[i] : kEmpty; }
const ParamDesc& WindoorParamDesc(int i) { return i >= 0 && i < kWindoorCount ? kWindoor[i] : kEmpty; }
const ParamDesc& FaceParamDesc(int i) { return i >= 0 && i < kFaceCount ? kFace[i] : kEmpty; }

// The inner term is the specific enthalpy of moist air in kJ/kg. For t = 20 and x = 0.008 it is
// 20.1 + 0.008 * 2537.1 = 40.40, which gives 1.662 - 1.333 = 0.329. The result is clamped to [-1,
// 1].
double PerceivedAirQuality(double t, double x) {
  return std::clamp(1.662 - 0.033 * (1.005 * t + x * (2501.0 + 1.805 * t)), -1.0, 1.0);
}

// ---- building and weather --------------------------------------------------------------

namespace {

// One worked-out value after the other, each as `Work` alone gives it.
template <float (*Work)(void*, int)>
void FillFrom(void* object, const int* index, const std::size_t* offset, int count, unsigned char* out) {
  // For each k, the value worked out for index[k] is written as 4 raw bytes at out + offset[k].
  // memcpy places the float without needing out to be aligned for it.
  for (int k = 0; k < count; ++k) {
    const float v = Work(object, index[k]);
    std::memcpy(out + offset[k], &v, 4);
  }
}

// Builds a source that remembers the object and index and calls Work only when it is read. The
// fill member lets a caller write many indexes of one object in one pass through FillFrom.
template <float (*Work)(void*, int)>
ParamSource Worked(void* object, int i) {
  ParamSource s;
  s.index = i;
  s.work = Work;
  s.fill = FillFrom<Work>;
  s.object = object;
  return s;
}

// Adapts the untyped object pointer that ParamSource carries back to the building.
float BuildingWorkedOut(void* building, int i) { return BuildingParamValue(*static_cast<SimBuilding*>(building), i); }

}  // namespace

ParamSource BuildingParamSource(SimBuilding& b, int i) { return Worked<BuildingWorkedOut>(&b, i); }

float BuildingParamValue(SimBuilding& b, int i) {
  SunradModel* w = b.solar;
  // Without a solar model every building parameter reads 0.
  if (!w) return 0.0f;
  const TX& out = w->outdoor.air;
  // The outdoor air pressure serves as the humidity ratio's total pressure and as the fallback for
  // index 11.
  double pb = out.Pb();
  double v = 0;
  switch (i) {
    case 0: v = w->T(); break;
    case 1: v = HumidityRatio(out.Pv(), pb); break;
    case 2: v = w->Si(); break;
    case 3: v = w->Sd(); break;
    case 4: v = w->Sky(); break;
    case 5: v = w->Wv(0.0); break;
    // The radians are converted to degrees and shifted by 180, so an azimuth of -pi/2 gives -90 +
    // 180 = 90.
    case 6: v = b.hourSunAz * 180.0 / kPi + 180.0; break;
    case 7: v = b.hourSunHs * 180.0 / kPi; break;
    // The sky temperature is converted from kelvin to Celsius.
    case 8: v = w->SkyTemperature() - 273.15; break;
    case 9: {
      // Relative humidity is the outdoor vapour pressure over the saturation pressure at the
      // outdoor temperature, capped at 100 %. For example, 1169 over 2338 gives 50. A non-positive
      // saturation pressure yields 0.
      double ps = TX::PvsW(w->T());
      v = ps > 0 ? 100.0 * std::min(out.Pv() / ps, 1.0) : 0.0;
      break;
    }
    // Any direction above 360 is reported as 0.
    case 10: v = w->Wd() > 360.0 ? 0.0 : w->Wd(); break;
    // The weather's own pressure is used only when it is positive; otherwise the outdoor air's
    // pressure is reported.
    case 11: v = w->Pb() > 0 ? w->Pb() : pb; break;
    default: break;
  }
  return static_cast<float>(v);
}

// ---- zones -----------------------------------------------------------------------------

namespace {

// Stores the address of v, not its value, so v must outlive every use of the returned source; the
// hour's value is whatever v holds when the source is read.
ParamSource Kept(const double& v) { return {ParamSource::kDouble, 0, &v}; }

// The eleven heat balance terms in the order of the statistics record.
constexpr double ZoneSums::* kBalanceTerms[11] = {
    &ZoneSums::qHeating, &ZoneSums::qCooling, &ZoneSums::qInfilt,   &ZoneSums::qVenting,
    &ZoneSums::qSunRad,  &ZoneSums::qPeople,  &ZoneSums::qEquipment, &ZoneSums::qLighting,
    &ZoneSums::qTransmis, &ZoneSums::qMixing, &ZoneSums::qVentilat};

// The zone's values worked out at the end of the hour.
float ZoneWorkedOut(void* object, int i) {
  // Only indexes that ZoneParamSource does not bind to a stored value arrive here, for example 1,
  // 2, 9, 11, 12, 48, 50, 56, 57 and 81.
  const SimZone& z = *static_cast<const SimZone*>(object);
  const TX& a = z.air.air;
  double pb = a.Pb();
  double v = 0;
  const ZoneSums* s = z.sums;
  const VentUnit* unit = z.unit;
  // A zone without balance sums reads 0 for every balance term and for their total, instead of
  // dereferencing null.
  auto balance = [s](int k) -> double { return s ? s->*kBalanceTerms[k] : 0.0; };
  switch (i) {
    case 1: v = z.air.Ti(); break;
    case 2: v = z.air.At(0.0); break;
    // TotIllum is the sum of DayIllum (sunHour[10], index 8) and ElecLight (sunHour[12], index
    // 10).
    case 9: v = z.sunHour[10] + z.sunHour[12]; break;
    case 11: v = HumidityRatio(a.Pv(), pb); break;
    // RHw is a fraction; it is capped at 1 and then given as a percentage.
    case 12: v = 100.0 * std::min(a.RHw(), 1.0); break;
    // Indexes 47, 49, 51, 52 and 53 reach this function only when the zone has no ventilation
    // unit, so they give 0. Indexes 48 and 50 are always worked out here.
    case 47: v = unit ? unit->supply.T() : 0.0; break;
    case 48: v = unit ? HumidityRatio(unit->supply.Pv(), pb) : 0.0; break;
    case 49: v = unit ? unit->extract.T() : 0.0; break;
    case 50: v = unit ? HumidityRatio(unit->extract.Pv(), pb) : 0.0; break;
    case 51: v = unit ? unit->supplyFlow : 0.0; break;
    case 52: v = unit ? unit->extractFlow : 0.0; break;
    case 53: v = unit ? unit->returnFraction : 0.0; break;
    // The zone air's temperature and humidity ratio are fed to the same formula as above.
    case 56: v = PerceivedAirQuality(a.T(), HumidityRatio(a.Pv(), pb)); break;
    case 57: v = a.Ppm(); break;
    // Index 81 adds up all eleven balance terms; each term is 0 when the zone has no sums.
    case 81:
      for (int k = 0; k < 11; ++k) v += balance(k);
      break;
    default:
      // Index 13 + k maps to kBalanceTerms[k], so 15 gives qInfilt. This branch is reached only
      // when the zone has no sums, since ZoneParamSource binds the term directly otherwise.
      if (i >= 13 && i <= 23) v = balance(i - 13);
      break;
  }
  return static_cast<float>(v);
}

}  // namespace

// The checks run in order: live balance sums first, then the ventilation unit, then the zone's
// stored fields, then the index ranges. Whatever is left falls to ZoneWorkedOut.
ParamSource ZoneParamSource(SimZone& z, int i) {
  ZonePeriodSums& p = z.period;
  // The balance sums and the ventilation unit stay where they are once the set-up has made
  // them (the zone deletes them only with itself).
  if (ZoneSums* s = z.sums; s && i >= 13 && i <= 23) return Kept(s->*kBalanceTerms[i - 13]);
  // Without a unit, indexes 47 to 53 fall through every case below and end in ZoneWorkedOut.
  if (VentUnit* u = z.unit) switch (i) {
      case 47: return Kept(*u->supply.pT());
      case 49: return Kept(*u->extract.pT());
      case 51: return Kept(u->supplyFlow);
      case 52: return Kept(u->extractFlow);
      case 53: return Kept(u->returnFraction);
      default: break;
    }
  switch (i) {
    case 0: return Kept(z.air.Top);
    case 3: return Kept(z.air.Tin);
    case 4: return Kept(z.air.Tmrt);
    case 5: return Kept(p.airChange);
    // The sun and the light: the hour's means of its half hours.
    case 6: return Kept(z.sunHour[0]);
    case 7: return Kept(z.sunHour[1]);
    case 8: return Kept(z.sunHour[10]);
    case 10: return Kept(z.sunHour[12]);
    case 24: return Kept(z.hpHeat);
    case 25: return Kept(z.hpElec);
    case 26: return Kept(p.infilt);
    case 27: return Kept(p.exfilt);
    case 28: return Kept(p.mixIn);
    case 29: return Kept(p.mixOut);
    case 30: return Kept(p.ventingIn);
    case 31: return Kept(p.ventingOut);
    case 32: return Kept(p.ventIn);
    case 33: return Kept(p.ventOut);
    case 34: return Kept(z.xPeople);
    case 35: return Kept(z.xLoad);
    case 36: return Kept(p.xMixing);
    case 37: return Kept(p.xVentilat);
    case 38: return Kept(p.xVenting);
    case 39: return Kept(p.xInfilt);
    // TzReturn is bound to the zone air's own temperature.
    case 54: return Kept(*z.air.air.pT());
    case 55: return Kept(p.Top);
    case 58: return Kept(p.ventFrac);
    case 59: return Kept(p.innerPressure);
    case 60: return Kept(z.sunHour[11]);
    case 61: return Kept(p.Ttop);
    case 62: return Kept(p.supply);
    case 63: return Kept(p.extract);
    case 64: return Kept(p.nvWaterTemp);
    case 73: return Kept(z.sunHour[2]);
    case 74: return Kept(z.sunHour[3]);
    case 75: return Kept(z.sunHour[4]);
    case 76: return Kept(z.sunHour[5]);
    case 77: return Kept(z.sunHour[6]);
    case 78: return Kept(z.sunHour[7]);
    case 79: return Kept(z.sunHour[8]);
    case 80: return Kept(z.sunHour[9]);
    case 82: return Kept(p.qConvGap);
    default:
      // Indexes 40 to 46 (FanPow to HumRec) map to p.unit[0] to p.unit[6]; for example, 43 gives
      // p.unit[3], which is HtCoil.
      if (i >= 40 && i <= 46) return Kept(p.unit[i - 40]);
      // qPow is read through a float source, unlike the double fields above; 65 to 72 map to
      // qPow[0] to qPow[7].
      if (i >= 65 && i <= 72) return {ParamSource::kFloat, 0, &z.qPow[i - 65]};
      return Worked<ZoneWorkedOut>(&z, i);
  }
}

// Builds a fresh source on every call and reads it once.
float SimZone::GetParam(int i) { return ZoneParamSource(*this, i).Value(); }

// ---- construction faces ----------------------------------------------------------------

int SimFace::Params() const {
  // A face counts as at least two nodes. Without moisture there are 25 fixed parameters plus the n
  // - 2 interior temperatures, which is n + 23. With moisture it adds n humidities and n moisture
  // contents, giving 3n + 23. For n = 5 that is 28 or 38.
  int n = std::max(nodeCount, 2);
  return Options().moisture ? 3 * n + 23 : n + 23;
}

// The first and last nodes are the surfaces. An interior node takes the first layer whose lastNode
// reaches it, or "?" when no layer matches or that layer has no material.
const char* SimFace::NodeLayerName(int i) const {
  int n = std::max(nodeCount, 2);
  if (i <= 0) return "Surf1";
  if (i >= n - 1) return "Surf2";
  for (const LayerRec& layer : layerTab)
    if (layer.lastNode >= i) return layer.material ? layer.material->Id() : "?";
  return "?";
}

namespace {

// Kind of a face parameter index: fixed, node temperature, humidity or moisture content,
// and the node number (1-based) it belongs to.
enum class FaceParm { Fixed, Temp, Rh, Mc, None };

// With n = 5 and moisture on: 0 to 24 are Fixed, 25 to 27 are Temp for nodes 2 to 4, 28 to 32 are
// Rh for nodes 1 to 5, 33 to 37 are Mc for nodes 1 to 5, and 38 upward is None. Surface
// temperatures are not repeated because fixed indexes 0 and 1 already hold them.
FaceParm Classify(int i, int n, bool moisture, int& node) {
  node = 0;
  if (i < 0) return FaceParm::None;
  if (i < kFaceCount) return FaceParm::Fixed;
  int k = i - kFaceCount;
  if (k < n - 2) {
    node = k + 2;
    return FaceParm::Temp;
  }
  if (!moisture) return FaceParm::None;
  k -= n - 2;
  if (k < n) {
    node = k + 1;
    return FaceParm::Rh;
  }
  k -= n;
  if (k < n) {
    node = k + 1;
    return FaceParm::Mc;
  }
  return FaceParm::None;
}

}  // namespace

const char* SimFace::ParmId(int i) const {
  int node;
  switch (Classify(i, std::max(nodeCount, 2), Options().moisture, node)) {
    case FaceParm::Fixed: return kFace[i].name;
    // Generated names go into the one shared buffer, so each call overwrites the text returned by
    // the previous one. Node 3 gives "T03". In Rh and Mc names the layer name is cut to at most 7
    // characters.
    case FaceParm::Temp: std::snprintf(g_parmName, sizeof g_parmName, "T%02d", node); break;
    case FaceParm::Rh: std::snprintf(g_parmName, sizeof g_parmName, "Rh%02d[%1.7s]", node, NodeLayerName(node - 1)); break;
    case FaceParm::Mc: std::snprintf(g_parmName, sizeof g_parmName, "Mc%02d[%1.7s]", node, NodeLayerName(node - 1)); break;
    case FaceParm::None: return "";
  }
  return g_parmName;
}

const char* SimFace::ParmUnit(int i) const {
  int node;
  switch (Classify(i, std::max(nodeCount, 2), Options().moisture, node)) {
    case FaceParm::Fixed: return kFace[i].unit;
    case FaceParm::Temp: return unit::kDegC;
    case FaceParm::Rh: return unit::kNone;
    case FaceParm::Mc: return unit::kKgKg;
    case FaceParm::None: break;
  }
  return "";
}

int SimFace::Decimals(int i) const {
  int node;
  switch (Classify(i, std::max(nodeCount, 2), Options().moisture, node)) {
    case FaceParm::Fixed: return kFace[i].decimals;
    case FaceParm::Temp: return 2;
    case FaceParm::Rh:
    case FaceParm::Mc: return 3;
    case FaceParm::None: break;
  }
  return 0;
}

// Node parameters are always divided by 1.
int SimFace::Divide(int i) const { return i >= 0 && i < kFaceCount ? kFace[i].divisor : 1; }

namespace {

// A node's relative humidity or moisture content.
float FaceNodeMoisture(void* object, int i) {
  const SimFace& f = *static_cast<const SimFace*>(object);
  int node;
  // FaceParamSource sends indexes here only after rejecting faces with fewer than two nodes, so
  // the raw nodeCount matches the max(nodeCount, 2) used elsewhere.
  const FaceParm kind = Classify(i, f.nodeCount, Options().moisture, node);
  double v = 0;
  if (kind == FaceParm::Rh) {
    const TX& t = f.tx[static_cast<std::size_t>(node - 1)];
    // Relative humidity is kept as a fraction (Pv over Pvs), not a percentage, matching the
    // dimensionless unit given by ParmUnit.
    double ps = TX::Pvs(t.T());
    v = ps > 0 ? t.Pv() / ps : 0.0;
  } else if (kind == FaceParm::Mc) {
    // A missing moisture array, or a node beyond moist.n, gives 0.
    v = (f.moist.u && node - 1 < f.moist.n) ? f.moist.u[node - 1] : 0.0;
  }
  return static_cast<float>(v);
}

// The face's fixed values worked out at the end of the hour.
float FaceWorkedOut(void* object, int i) {
  SimFace& f = *static_cast<SimFace*>(object);
  double v = 0;
  const SourceRecord& src = f.src;
  // With a plug-in control and at least one summed step, indexes 11 and 19 to 21 are hourly means.
  // For example, supply sum 70, return sum 50 and flow 2 give a mean water temperature of 120 / 4
  // = 30.
  if (src.plugInCtrl && f.sumCount > 0 && (i == 11 || (i >= 19 && i <= 21))) {
    // Water-based floor heating: the hour's means, the water temperatures weighted by flow.
    const double flow = src.hourFlow;
    switch (i) {
      // The heat is averaged over the summed steps and scaled by 0.001; 36000 over 6 steps gives
      // 6.
      case 11: v = src.hourHeat / f.sumCount * 0.001; break;
      case 19: v = flow > 0 ? (src.hourFlowSupply + src.hourFlowReturn) / (2.0 * flow) : 0.0; break;
      case 20: v = flow > 0 ? src.hourFlowSupply / flow : 0.0; break;
      default: v = flow / f.sumCount; break;
    }
    return static_cast<float>(v);
  }
  const TX& s0 = f.tx[0];
  // The last node is taken as the second surface.
  const TX& s1 = f.tx[static_cast<std::size_t>(f.nodeCount - 1)];
  switch (i) {
    case 9: v = HumidityRatio(s0.Pv(), s0.Pb()); break;
    case 10: v = HumidityRatio(s1.Pv(), s1.Pb()); break;
    case 11: v = f.sourceSteps > 0 ? f.sourceHeat / f.sourceSteps * 0.001 : 0.0; break;  // the hour's mean
    case 12: v = src.sourceTemp ? *src.sourceTemp : 0.0; break;
    // The per-second filtration flow times the area is scaled by 3600 to give an hourly volume;
    // 0.0001 * 10 * 3600 = 3.6.
    case 18: v = f.filtFlow * f.area * 3600.0; break;
    case 19: v = src.sourceTemp ? *src.sourceTemp : 0.0; break;
    case 20: v = src.sourceTemp ? *src.sourceTemp : 0.0; break;
    case 21: v = 0.0; break;  // the engine keeps no water flow of its own
    default: break;
  }
  return static_cast<float>(v);
}

// Returns 0 for any index; used for faces that cannot be read and for indexes outside the face's
// range.
float Nothing(void*, int) { return 0.0f; }

}  // namespace

ParamSource FaceParamSource(SimFace& f, int i) {
  const int n = f.nodeCount;
  // This guard keeps every tx index below in range: too few nodes or too short a node array makes
  // every parameter read 0.
  if (n < 2 || static_cast<int>(f.tx.size()) < n) return Worked<Nothing>(&f, i);
  int node;
  const FaceParm kind = Classify(i, n, Options().moisture, node);
  // Interior node temperatures are bound directly to the node's stored temperature.
  if (kind == FaceParm::Temp) return Kept(*f.tx[static_cast<std::size_t>(node - 1)].pT());
  if (kind == FaceParm::Rh || kind == FaceParm::Mc) return Worked<FaceNodeMoisture>(&f, i);
  if (kind != FaceParm::Fixed) return Worked<Nothing>(&f, i);
  // Indexes 22 to 24 are read through a factor of 0.001 instead of the plain bound value.
  auto scaled = [](const double& v) { return ParamSource{ParamSource::kScaled, 0, &v, 0.001}; };
  switch (i) {
    case 0: return Kept(*f.tx[0].pT());
    case 1: return Kept(*f.tx[static_cast<std::size_t>(n - 1)].pT());
    case 2: return Kept(f.sunStat[0]);
    case 3: return Kept(f.sunStat[1]);
    case 4: return Kept(f.sunStat[2]);
    case 5: return Kept(f.sumQImp[0]);
    case 6: return Kept(f.sumQImp[1]);
    case 7: return Kept(f.sumQSurf[0]);
    case 8: return Kept(f.sumQSurf[1]);
    case 13: return Kept(f.rsfCur[0]);
    case 14: return Kept(f.rsfCur[1]);
    case 17: return Kept(f.cavitySpeed);
    // The side, 0 or 1, is carried in index, and CondRisc is called for it only when the source is
    // read.
    case 15:
    case 16: {
      ParamSource s;
      s.kind = ParamSource::kCondensation;
      s.index = i - 15;
      s.work = [](void* face, int side) { return static_cast<float>(static_cast<SimFace*>(face)->CondRisc(side)); };
      s.object = &f;
      return s;
    }
    case 22: return scaled(f.residual);
    case 23: return scaled(f.swAbsorbed[0]);
    case 24: return scaled(f.swAbsorbed[1]);
    default: return Worked<FaceWorkedOut>(&f, i);
  }
}

float SimFace::GetParam(int i) { return FaceParamSource(*this, i).Value(); }

// ---- windows and doors -----------------------------------------------------------------

namespace {

float WindoorWorkedOut(void* object, int i) {
  const SimWindoor& w = *static_cast<const SimWindoor*>(object);
  double v = 0;
  // Only VentSpeed (index 11) is worked out here; any other index that reaches this function gives
  // 0. Flow 0.5 over an open area of 0.25 gives 2. Open areas below 0.00001 give 0 instead of a
  // huge quotient.
  if (i == 11) {
    // The hour's flow over the hour's open area: the mean speed in the opening.
    const double open = w.nv.hourArea;
    v = open < 0.00001 ? 0.0 : w.nv.hourFlow / open;
  }
  return static_cast<float>(v);
}

}  // namespace

// Every index except 11 is bound to a stored field. Index 11 and any index outside 0 to 16 go to
// WindoorWorkedOut.
ParamSource WindoorParamSource(SimWindoor& w, int i) {
  switch (i) {
    case 0: return Kept(w.Tpane[0]);
    case 1: return Kept(w.Tpane[1]);
    case 2: return Kept(w.incidentSum);
    // The sun and the light: the hour's means of its half hours.
    case 3: return Kept(w.sunHour[0]);
    case 6: return Kept(w.sunHour[1]);
    case 4: return Kept(w.ctrlState);
    case 5: return Kept(w.shutterStop);
    case 7: return Kept(w.sunHour[2]);
    case 8: return Kept(w.condIndex[0]);
    case 9: return Kept(w.condIndex[1]);
    case 10: return Kept(w.nv.sumDp);
    case 12: return Kept(w.nv.cpNow);
    case 13: return Kept(w.nv.hourState);
    case 14: return Kept(w.sunHour[3]);
    case 15: return Kept(w.sunHour[4]);
    case 16: return Kept(w.ctrlValue);
    default: return Worked<WindoorWorkedOut>(&w, i);
  }
}

// As for zones and faces, a new source is built and read once per call.
float SimWindoor::GetParam(int i) { return WindoorParamSource(*this, i).Value(); }
