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

const ParamDesc kEmpty{"", "", 1, 0, 0};

const ParamDesc kBuilding[] = {
    {"ExtTmp", unit::kDegC, 1, 2, 0},   {"HumRatio", unit::kKgKg, 1, 4, 0}, {"NormRad", unit::kKWm2, 1000, 3, 0},
    {"DifRad", unit::kKWm2, 1000, 3, 0}, {"CldCover", unit::kNone, 1, 0, 0}, {"WindSpeed", unit::kMs, 1, 2, 0},
    {"SunAz", unit::kDeg, 1, 1, 0},     {"SunH", unit::kDeg, 1, 1, 0},      {"SkyTmp", unit::kDegC, 1, 2, 0},
    {"RelHumid", unit::kPercent, 1, 2, 0}, {"WindDir", unit::kDeg, 1, 1, 0}, {"AtmPres", "Pa", 1, 0, 0},
};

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
static_assert(kBuildingCount == 12 && kZoneCount == 83 && kFaceCount == 25 && kWindoorCount == 17);

const char* const* Units() {
  static const char* const units[] = {unit::kDegC, unit::kKW,    unit::kKWm2,    unit::kM3s,
                                      unit::kMs,   unit::kKgKg,  unit::kKgH,     unit::kPerH,
                                      unit::kPercent, unit::kNone, unit::kDeg,   unit::kLux};
  return units;
}

// Buffer of the generated face parameter names.
char g_parmName[32];

}  // namespace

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
const ParamDesc& BuildingParamDesc(int i) { return i >= 0 && i < kBuildingCount ? kBuilding[i] : kEmpty; }
const ParamDesc& ZoneParamDesc(int i) { return i >= 0 && i < kZoneCount ? kZone[i] : kEmpty; }
const ParamDesc& WindoorParamDesc(int i) { return i >= 0 && i < kWindoorCount ? kWindoor[i] : kEmpty; }
const ParamDesc& FaceParamDesc(int i) { return i >= 0 && i < kFaceCount ? kFace[i] : kEmpty; }

double PerceivedAirQuality(double t, double x) {
  return std::clamp(1.662 - 0.033 * (1.005 * t + x * (2501.0 + 1.805 * t)), -1.0, 1.0);
}

// ---- building and weather --------------------------------------------------------------

float BuildingParamValue(SimBuilding& b, int i) {
  SunradModel* w = b.solar;
  if (!w) return 0.0f;
  const TX& out = w->outdoor.air;
  double pb = out.Pb();
  double v = 0;
  switch (i) {
    case 0: v = w->T(); break;
    case 1: v = HumidityRatio(out.Pv(), pb); break;
    case 2: v = w->Si(); break;
    case 3: v = w->Sd(); break;
    case 4: v = w->Sky(); break;
    case 5: v = w->Wv(0.0); break;
    case 6: v = b.sun.Az() * 180.0 / kPi + 180.0; break;
    case 7: v = b.sun.Hs() * 180.0 / kPi; break;
    case 8: v = w->SkyTemperature() - 273.15; break;
    case 9: {
      double ps = TX::PvsW(w->T());
      v = ps > 0 ? 100.0 * std::min(out.Pv() / ps, 1.0) : 0.0;
      break;
    }
    case 10: v = w->Wd() > 360.0 ? 0.0 : w->Wd(); break;
    case 11: v = w->Pb() > 0 ? w->Pb() : pb; break;
    default: break;
  }
  return static_cast<float>(v);
}

// ---- zones -----------------------------------------------------------------------------

float SimZone::GetParam(int i) {
  const TX& a = air.air;
  double pb = a.Pb();
  double v = 0;
  const ZoneSums* s = sums;
  // The eleven heat balance terms in the order of the statistics record.
  static constexpr double ZoneSums::* kTerms[11] = {
      &ZoneSums::qHeating, &ZoneSums::qCooling, &ZoneSums::qInfilt,   &ZoneSums::qVenting,
      &ZoneSums::qSunRad,  &ZoneSums::qPeople,  &ZoneSums::qEquipment, &ZoneSums::qLighting,
      &ZoneSums::qTransmis, &ZoneSums::qMixing, &ZoneSums::qVentilat};
  auto balance = [s](int k) -> double { return s ? s->*kTerms[k] : 0.0; };
  switch (i) {
    case 0: v = air.Top; break;
    case 1: v = air.Ti(); break;
    case 2: v = air.At(0.0); break;
    case 3: v = air.Tin; break;
    case 4: v = air.Tmrt; break;
    case 5: v = period.airChange; break;
    case 6: v = solarDirect + solarDiffuse; break;
    case 7: v = solarAirNeighbours; break;
    case 8: v = daylight[0]; break;
    case 9: v = daylight[0] + elecIllum; break;
    case 10: v = elecIllum; break;
    case 11: v = HumidityRatio(a.Pv(), pb); break;
    case 12: v = 100.0 * std::min(a.RHw(), 1.0); break;
    case 24: v = hpHeat; break;
    case 25: v = hpElec; break;
    case 26: v = period.infilt; break;
    case 27: v = period.exfilt; break;
    case 28: v = period.mixIn; break;
    case 29: v = period.mixOut; break;
    case 30: v = period.ventingIn; break;
    case 31: v = period.ventingOut; break;
    case 32: v = period.ventIn; break;
    case 33: v = period.ventOut; break;
    case 34: v = xPeople; break;
    case 35: v = xLoad; break;
    case 36: v = period.xMixing; break;
    case 37: v = period.xVentilat; break;
    case 38: v = period.xVenting; break;
    case 39: v = period.xInfilt; break;
    case 47: v = unit ? unit->supply.T() : 0.0; break;
    case 48: v = unit ? HumidityRatio(unit->supply.Pv(), pb) : 0.0; break;
    case 49: v = unit ? unit->extract.T() : 0.0; break;
    case 50: v = unit ? HumidityRatio(unit->extract.Pv(), pb) : 0.0; break;
    case 51: v = unit ? unit->supplyFlow : 0.0; break;
    case 52: v = unit ? unit->extractFlow : 0.0; break;
    case 53: v = unit ? unit->returnFraction : 0.0; break;
    case 54: v = a.T(); break;
    case 55: v = period.Top; break;
    case 56: v = PerceivedAirQuality(a.T(), HumidityRatio(a.Pv(), pb)); break;
    case 57: v = a.Ppm(); break;
    case 58: v = period.ventFrac; break;
    case 59: v = period.innerPressure; break;
    case 60: v = daylight[1]; break;
    case 61: v = period.Ttop; break;
    case 62: v = period.supply; break;
    case 63: v = period.extract; break;
    case 64: v = period.nvWaterTemp; break;
    case 73: v = transmitted; break;
    case 74: v = convSolar; break;
    case 75: v = absorbedOpenings; break;
    case 76: v = solarLost; break;
    case 77: v = solarToAir; break;
    case 78: v = lostSum; break;
    case 79: v = solarAirOpenings; break;
    case 80: v = solarAirNeighbours; break;
    case 81:
      for (int k = 0; k < 11; ++k) v += balance(k);
      break;
    case 82: v = period.qConvGap; break;
    default:
      if (i >= 13 && i <= 23) v = balance(i - 13);
      else if (i >= 40 && i <= 46) v = period.unit[i - 40];
      else if (i >= 65 && i <= 72) v = qPow[i - 65];
      break;
  }
  return static_cast<float>(v);
}

// ---- construction faces ----------------------------------------------------------------

int SimFace::Params() const {
  int n = std::max(nodeCount, 2);
  return Options().moisture ? 3 * n + 23 : n + 23;
}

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

int SimFace::Divide(int i) const { return i >= 0 && i < kFaceCount ? kFace[i].divisor : 1; }

float SimFace::GetParam(int i) {
  int n = nodeCount;
  if (n < 2 || static_cast<int>(tx.size()) < n) return 0.0f;
  int node;
  FaceParm kind = Classify(i, n, Options().moisture, node);
  double v = 0;
  if (kind == FaceParm::Temp) {
    v = tx[static_cast<std::size_t>(node - 1)].T();
  } else if (kind == FaceParm::Rh) {
    const TX& t = tx[static_cast<std::size_t>(node - 1)];
    double ps = TX::Pvs(t.T());
    v = ps > 0 ? t.Pv() / ps : 0.0;
  } else if (kind == FaceParm::Mc) {
    v = (moist.u && node - 1 < moist.n) ? moist.u[node - 1] : 0.0;
  } else if (kind == FaceParm::Fixed && src.plugInCtrl && sumCount > 0 &&
             (i == 11 || (i >= 19 && i <= 21))) {
    // Water-based floor heating: the hour's means, the water temperatures weighted by flow.
    const double flow = src.hourFlow;
    switch (i) {
      case 11: v = src.hourHeat / sumCount * 0.001; break;
      case 19: v = flow > 0 ? (src.hourFlowSupply + src.hourFlowReturn) / (2.0 * flow) : 0.0; break;
      case 20: v = flow > 0 ? src.hourFlowSupply / flow : 0.0; break;
      default: v = flow / sumCount; break;
    }
  } else if (kind == FaceParm::Fixed) {
    const TX& s0 = tx[0];
    const TX& s1 = tx[static_cast<std::size_t>(n - 1)];
    switch (i) {
      case 0: v = s0.T(); break;
      case 1: v = s1.T(); break;
      case 2: v = sunStat[0]; break;
      case 3: v = sunStat[1]; break;
      case 4: v = sunStat[2]; break;
      case 5: v = sumQImp[0]; break;
      case 6: v = sumQImp[1]; break;
      case 7: v = sumQSurf[0]; break;
      case 8: v = sumQSurf[1]; break;
      case 9: v = HumidityRatio(s0.Pv(), s0.Pb()); break;
      case 10: v = HumidityRatio(s1.Pv(), s1.Pb()); break;
      case 11: v = sourceHeat * 0.001; break;
      case 12: v = src.sourceTemp ? *src.sourceTemp : 0.0; break;
      case 13: v = rsfCur[0]; break;
      case 14: v = rsfCur[1]; break;
      case 15: v = CondRisc(0); break;
      case 16: v = CondRisc(1); break;
      case 17: v = cavitySpeed; break;
      case 18: v = filtFlow * area * 3600.0; break;
      case 19: v = src.sourceTemp ? *src.sourceTemp : 0.0; break;
      case 20: v = src.sourceTemp ? *src.sourceTemp : 0.0; break;
      case 21: v = 0.0; break;  // the engine keeps no water flow of its own
      case 22: v = residual * 0.001; break;
      case 23: v = swAbsorbed[0] * 0.001; break;
      case 24: v = swAbsorbed[1] * 0.001; break;
      default: break;
    }
  }
  return static_cast<float>(v);
}

// ---- windows and doors -----------------------------------------------------------------

float SimWindoor::GetParam(int i) {
  double v = 0;
  switch (i) {
    case 0: v = Tpane[0]; break;
    case 1: v = Tpane[1]; break;
    case 2: v = incidentSum; break;
    case 3: v = transmitted; break;
    case 4: v = ctrlState; break;
    case 5: v = shutterStop; break;
    case 6: v = 1.0 - buildingSunlit; break;
    case 7: v = daylight[0]; break;
    case 8: v = condIndex[0]; break;
    case 9: v = condIndex[1]; break;
    case 10: v = nv.sumDp; break;
    case 11: {
      double open = nv.A * nv.state;
      v = open < 0.00001 ? 0.0 : nv.flow / open;
      break;
    }
    case 12: v = nv.cpNow; break;
    case 13: v = nv.state; break;
    case 14: v = daylight[1]; break;
    case 15: v = outsideIllum; break;
    case 16: v = ctrlValue; break;
    default: break;
  }
  return static_cast<float>(v);
}
