// Window systems of windows and doors: shutters, solar shading with its four controls and
// venetian blinds with built-in or user transmittance tables.
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qorn5/simface.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {

// Share of the transmitted sun that leaves the zone again through its windows.
constexpr double kSolarLoss = 0.1;

// Bounds of a user table file: it is outside input.
constexpr std::uintmax_t kMaxTableBytes = 1 << 20;
// Caps the numbers read from one line; a longer line makes the load fail.
constexpr int kMaxTableColumns = 256;
// Caps the non-blank lines kept; blank lines are not counted.
constexpr int kMaxTableLines = 4096;

// A NaN x is returned unchanged, since both comparisons are false.
double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Built-in blind tables. Each row: a key and the factors for slat angles 0, 15, ..., 90 deg;
// key -1 closes the table. Only the first and the last given rows of each table are
// published; the rows between are interpolated linearly in the key between those two rows
// (solar tables: between the 0 deg row and the all-zero 90 deg row; light tables: between
// the 0.6 m and the 5.4 m rows). Results under built-in blinds are therefore approximate.
using Row7 = std::array<double, 7>;
using SolarTable = std::array<BlindTableRow, 11>;
using LightTable = std::array<BlindTableRow, 7>;

// Rows 0 to 9 get keys 0, 10, ..., 90 and the first row scaled by 1 - r/9. For example, row 3 (key
// 30) gets 0.980 * 0.667 = 0.653 in column 0, and row 9 is all zero.
constexpr SolarTable MakeSolar(Row7 first, Row7 diffuse) {
  SolarTable t{};
  for (int r = 0; r < 10; ++r) {
    t[r].key = 10.0 * r;
    const double w = 1.0 - r / 9.0;
    for (int c = 0; c < 7; ++c) t[r].v[c] = first[c] * w;
  }
  // The key -1 row closes the table for TableLookup and holds the diffuse factors that LastRow
  // reads.
  t[10].key = -1;
  for (int c = 0; c < 7; ++c) t[10].v[c] = diffuse[c];
  return t;
}

// Weight w is (key - 0.6) / 4.8. For example, key 1.8 gives w = 0.25, so each value is 0.75 * near
// + 0.25 * far.
constexpr LightTable MakeLight(Row7 near, Row7 far) {
  constexpr double keys[6] = {0.6, 1.2, 1.8, 3.0, 4.2, 5.4};
  LightTable t{};
  for (int r = 0; r < 6; ++r) {
    t[r].key = keys[r];
    const double w = (keys[r] - 0.6) / (5.4 - 0.6);
    for (int c = 0; c < 7; ++c) t[r].v[c] = near[c] * (1 - w) + far[c] * w;
  }
  // The closing row repeats the far row, so a distance beyond 5.4, which reads this row, gets the
  // 5.4 values.
  t[6].key = -1;
  for (int c = 0; c < 7; ++c) t[6].v[c] = far[c];
  return t;
}

constexpr SolarTable kSolar0Low = MakeSolar({0.980, 0.750, 0.522, 0.298, 0.123, 0.086, 0.087},
                                            {0.484, 0.473, 0.434, 0.374, 0.288, 0.185, 0.101});
constexpr SolarTable kSolar0High = MakeSolar({0.990, 0.790, 0.590, 0.350, 0.160, 0.070, 0.030},
                                             {0.620, 0.600, 0.550, 0.470, 0.350, 0.190, 0.050});
constexpr SolarTable kSolar1Low = MakeSolar({0.990, 0.980, 0.960, 0.920, 0.870, 0.850, 0.830},
                                            {0.960, 0.960, 0.950, 0.930, 0.900, 0.860, 0.830});
constexpr SolarTable kSolar1High = MakeSolar({0.989, 0.910, 0.811, 0.698, 0.580, 0.469, 0.399},
                                             {0.834, 0.821, 0.787, 0.728, 0.642, 0.528, 0.425});
constexpr LightTable kLightA = MakeLight({0.26, 0.20, 0.14, 0.09, 0.06, 0.03, 0},
                                         {0.75, 0.63, 0.48, 0.25, 0.15, 0.05, 0});
constexpr LightTable kLightB = MakeLight({0.19, 0.13, 0.08, 0.05, 0.03, 0.02, 0},
                                         {0.75, 0.54, 0.37, 0.19, 0.10, 0.04, 0});
constexpr LightTable kLightC = MakeLight({0.12, 0.06, 0.01, 0.01, 0.01, 0.01, 0},
                                         {0.75, 0.45, 0.25, 0.13, 0.05, 0.02, 0});

// Value of the last (key -1) row at a slat angle: a row key beyond every key reads it.
double LastRow(double x, const BlindTableRow* t) { return TableLookup(x, 1e300, t); }

// Column interval of a user table for value x over the keys k[0..n-1].
void Interval(const double* k, int n, double x, int& j, double& l) {
  // With one slat column, ColumnValue reads that column and ignores j and l.
  if (n <= 1) {
    j = 0, l = 0;
    return;
  }
  x = Clamp(x, k[0], k[n - 1]);
  // j ends at the lower key of the interval holding x. For example, keys 0, 45, 90 and x = 60 give
  // j = 1 and l = 15 / 45 = 0.333.
  j = 0;
  while (j < n - 2 && k[j + 1] < x) ++j;
  const double d = k[j + 1] - k[j];
  l = d > 0 ? (x - k[j]) / d : 1;
}

// Row search of a user table: lines first..last (keys in column 0), value y.
void RowSearch(const std::vector<double>& t, int N, int first, int last, double y, int& r, double& g) {
  // Clamping y to the first and last keys keeps r in first..last.
  y = Clamp(y, t[static_cast<size_t>(first) * N], t[static_cast<size_t>(last) * N]);
  r = first;
  while (r < last && t[static_cast<size_t>(r) * N] < y) ++r;
  if (r == first) {
    g = 0;
    return;
  }
  const double d = t[static_cast<size_t>(r) * N] - t[static_cast<size_t>(r - 1) * N];
  // g is the weight of line r - 1. For example, keys 20 and 30 with y = 25 give g = 0.5.
  g = d > 0 ? (t[static_cast<size_t>(r) * N] - y) / d : 0;
}

// The values begin after column 0, which holds the line key.
double ColumnValue(const std::vector<double>& t, int N, int row, int j, double l) {
  const double* p = &t[static_cast<size_t>(row) * N + 1];
  if (N - 1 <= 1) return p[0];
  return (1 - l) * p[j] + l * p[j + 1];
}

// Illuminance on the element for the light scaling.
double WindowIlluminance(const SimWindoor& w) {
  SunradModel* m = SolarModel();
  if (!m || !w.host) return 0;
  // Glazing with lightTrans above 0.999 takes the full sky and ground light; other glazing takes
  // 0.9 of it.
  const double k = w.lightTrans > 0.999 ? 1 : 0.9;
  return (w.host->skyEfficacy * m->Sd() + w.host->groundIllum) * k + w.host->beamEfficacy * w.relBeam;
}

// A new daylight value at reference 1, carried into the zone's daylight sums.
void SetDaylight(SimWindoor& w, SimZone* zone, double value) {
  // Only the change is added to the zone, so both zone sums stay equal to the sum over its
  // elements. For example, going from 300 to 200 lowers them by 100.
  const double d = value - w.daylight[0];
  w.daylight[0] = value;
  if (zone) zone->daylight[0] += d, zone->daylight[1] += d;
}

bool WindAllows(const Shading* s, bool anyInside) {
  SunradModel* m = SolarModel();
  const double v = m ? m->Wv(0) : 0;
  // Below the wind limit any placement is allowed. At or above it, only placement > 0 is allowed,
  // or any nonzero placement when anyInside is set.
  return v < s->GetMaxWind() || (anyInside ? s->Placement() != 0 : s->Placement() > 0);
}

// Diffuse part of what is still let through: what earlier systems stopped came off the beam.
double DiffusePart(const SimWindoor& w) { return Clamp(w.transDiffuse, 0, std::max(0.0, w.transmitted)); }

// Returns null when the header is not a T; every caller checks for null.
template <class T>
T* As(STEPheader* h) {
  return dynamic_cast<T*>(h);
}

}  // namespace

// x is the slat angle in 15-degree columns, and y is the row key. A negative or NaN x counts as 0.
double TableLookup(double x, double y, const BlindTableRow* table) {
  if (!table) return 0;
  if (!(x >= 0)) x = 0;
  const int k = static_cast<int>(std::floor(x / 15));
  // Angles from 105 upwards read 0.
  if (k + 1 > 7) return 0;
  const int up = k == 6 ? 6 : k + 1;
  // w is the weight of column k. For example, x = 20 gives k = 1 and w = 0.667, so the value is
  // 0.333 * v[2] + 0.667 * v[1]. From 90 to under 105 both columns are 6.
  const double w = ((k + 1) * 15 - x) / 15;
  int rows = 0;
  while (table[rows].key >= 0) ++rows;
  int i = 0;
  while (i < rows && table[i].key < y) ++i;
  auto v = [&](int r) { return (1 - w) * table[r].v[up] + w * table[r].v[k]; };
  // A y at or below the first key reads row 0. A y above every key reads the closing key -1 row.
  if (i == 0 || i == rows) return v(i);
  // e weights row i - 1. For example, y = 25 between keys 20 and 30 gives e = 0.5.
  const double e = (table[i].key - y) / (table[i].key - table[i - 1].key);
  return (1 - e) * v(i) + e * v(i - 1);
}

void SimWindoor::BlindTransmittances(double t, double s, double beta, bool placementZero, double& beam,
                                     double& diffuse) const {
  // A loaded user table replaces the built-in tables entirely.
  if (!blindTable.empty() && blindCols >= 2) {
    const int N = blindCols;
    const double* keys = &blindTable[1];
    int j;
    double l;
    Interval(keys, N - 1, s, j, l);
    const int firstBeam = blindRows1, lastBeam = blindRows1 + blindBeamRows - 1;
    // The diffuse line is the one after the last beam line, which LoadBlindTable always provides.
    diffuse = ColumnValue(blindTable, N, lastBeam + 1, j, l);
    int r;
    double g;
    RowSearch(blindTable, N, firstBeam, lastBeam, beta, r, g);
    const double b1 = ColumnValue(blindTable, N, r, j, l);
    beam = g > 0 ? (1 - g) * b1 + g * ColumnValue(blindTable, N, r - 1, j, l) : b1;
    return;
  }
  // Placement 0 chooses the first pair of tables; any other placement chooses the second pair.
  const BlindTableRow* low = placementZero ? kSolar0Low.data() : kSolar1Low.data();
  const BlindTableRow* high = placementZero ? kSolar0High.data() : kSolar1High.data();
  auto pair = [&](const BlindTableRow* tab, double& b, double& d) {
    b = TableLookup(s, beta, tab);
    d = LastRow(s, tab);
  };
  if (t <= 0.1) {
    pair(low, beam, diffuse);
  } else if (t >= 0.7) {
    pair(high, beam, diffuse);
  } else {
    double bl, dl, bh, dh;
    pair(low, bl, dl);
    pair(high, bh, dh);
    // For t between 0.1 and 0.7 the low and high tables are blended. For example, t = 0.4 gives w
    // = 0.5, an equal mix.
    const double w = (0.7 - t) / 0.6;
    beam = w * bl + (1 - w) * bh;
    diffuse = w * dl + (1 - w) * dh;
  }
}

double SimWindoor::BlindLightFactor(double t, double d, double s) const {
  if (!blindTable.empty() && blindCols >= 2) {
    const int N = blindCols;
    if (blindRows1 < 2) return 0;
    int j;
    double l;
    Interval(&blindTable[1], N - 1, s, j, l);
    int r;
    double g;
    RowSearch(blindTable, N, 1, blindRows1 - 1, d, r, g);
    const double v = ColumnValue(blindTable, N, r, j, l);
    return g > 0 ? (1 - g) * v + g * ColumnValue(blindTable, N, r - 1, j, l) : v;
  }
  if (t <= 0.2) return TableLookup(s, d, kLightA.data());
  if (t <= 0.5) {
    // For example, t = 0.35 gives w = 0.5 between tables A and B.
    const double w = (0.5 - t) / 0.3;
    return w * TableLookup(s, d, kLightA.data()) + (1 - w) * TableLookup(s, d, kLightB.data());
  }
  if (t <= 0.9) {
    const double w = (0.9 - t) / 0.4;
    return w * TableLookup(s, d, kLightB.data()) + (1 - w) * TableLookup(s, d, kLightC.data());
  }
  return TableLookup(s, d, kLightC.data());
}

double SimWindoor::RefPointDistance(RefPoint* p) {
  if (!p || !normal || !face) return 0;
  const Vector* c = face->Center();
  // This is the signed offset of the point from the face centre along the normal. It is 0 when the
  // point, normal or face is missing.
  return normal->X() * (p->X() - c->x) + normal->Y() * (p->Y() - c->y) + normal->Z() * (p->Z() - c->z);
}

bool SimWindoor::LoadBlindTable(SimSystem* sys) {
  auto* shading = sys && sys->system ? As<Shading>(sys->system->HasComponent()) : nullptr;
  // When there is no shading or no table name, the current table is kept and the load counts as a
  // success.
  if (!shading || shading->ShadTable().IsEmpty()) return true;
  // The table is cleared before reading, so every failed load leaves the built-in tables in use.
  blindTable.clear();
  blindCols = blindRows1 = blindBeamRows = 0;
  const std::string path = shading->ShadTable().c_str();
  std::error_code ec;
  // A failed size query also sets ec and returns a value above the cap, so it fails here.
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxTableBytes || ec)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<double> values, line;
  std::string text;
  int N = 0, lines = 0, r1 = -1, afterSep = 0, blankRun = 0;
  while (std::getline(in, text)) {
    line.clear();
    const char* p = text.data();
    const char* e = p + text.size();
    while (p < e) {
      while (p < e && (*p == ' ' || *p == '\t' || *p == '\r' || *p == ',')) ++p;
      if (p >= e) break;
      double v;
      const char* q = p;
      // A leading '+' is skipped because from_chars does not accept it.
      if (*q == '+') ++q;
      auto res = std::from_chars(q, e, v);
      if (res.ec != std::errc() || !std::isfinite(v)) return false;
      p = res.ptr;
      line.push_back(v);
      if (static_cast<int>(line.size()) > kMaxTableColumns) return false;
    }
    // A blank line is only counted here; it is judged when the next number line comes. Blank lines
    // at the end of the file are therefore ignored.
    if (line.empty()) {
      ++blankRun;
      continue;
    }
    // Blank lines before this line: the first marks the block end, any other fails.
    if (blankRun > 0) {
      // A blank line may come neither before the first line, nor as a second separator, nor twice
      // in a row.
      if (lines == 0 || r1 >= 0 || blankRun > 1) return false;
      r1 = lines;
    }
    blankRun = 0;
    if (N == 0) N = static_cast<int>(line.size());
    if (static_cast<int>(line.size()) != N) return false;
    if (++lines > kMaxTableLines) return false;
    if (r1 >= 0) ++afterSep;
    values.insert(values.end(), line.begin(), line.end());
  }
  // Needs: at least one slat key, one light line, one beam line and the diffuse line.
  if (N < 2 || r1 < 2 || afterSep < 2) return false;
  // After the separator come B beam lines, keyed in column 0 and searched by beta, and then the
  // diffuse line.
  const int B = afterSep - 1;
  auto ascending = [&](int first, int last) {
    for (int r = first + 1; r <= last; ++r)
      if (values[static_cast<size_t>(r) * N] < values[static_cast<size_t>(r - 1) * N]) return false;
    return true;
  };
  for (int c = 2; c < N; ++c)
    if (values[c] < values[c - 1]) return false;
  // Light keys and beam keys must each be non-decreasing, as RowSearch expects. The diffuse line's
  // key is not checked.
  if (!ascending(1, r1 - 1) || !ascending(r1, r1 + B - 1)) return false;
  blindTable = std::move(values);
  blindCols = N;
  blindRows1 = r1;
  blindBeamRows = B;
  return true;
}

// --- controls ---------------------------------------------------------------------------

double SimWindoor::ShadingControl(SimZone* zone, SimSystem* sys) {
  if (!sys) return 0;
  if (sys->kind == ShutterSys) return ShutterControl(zone, sys);
  if (sys->kind != ShadingSys) return 0;
  // An inactive shading takes nothing off and resets the control state, so the next activation
  // starts unshaded.
  if (!sys->active) {
    ctrlValue = 100;
    ctrlSum = 0;
    ctrlState = 0;
    return 0;
  }
  Control* c = sys->control;
  if (!c) return 0;
  switch (c->Type()) {
    // Each model returns the amount it took off transmitted.
    case ShadingCtrl::kType: return ShadingCtrlModel(zone, sys);
    case SensorCtrl::kType: return SensorCtrlModel(zone, sys);
    case BlindCtrl::kType: return BlindCtrlModel(zone, sys);
    case GlareCtrl::kType: return GlareCtrlModel(zone, sys);
    default: return 0;
  }
}

double SimWindoor::ShutterControl(SimZone* zone, SimSystem* sys) {
  auto* shutter = As<Shutter>(sys->component);
  auto* ctrl = As<TempCtrl>(sys->control);
  // An inactive system reopens a closed shutter once and undoes its U change on the host.
  if (!sys->active) {
    if (!shutterOpen) {
      shutterStop = 0;
      if (host) host->aHole += (Uopen - U) * area;
      U = Uopen;
      shutterOpen = true;
    }
    return 0;
  }
  if (!shutter || !ctrl) return 0;
  SunradModel* m = SolarModel();
  const double Tout = m ? m->Outdoor()->air.T() : 0;
  // Once closed, the shutter stays closed until the system is inactive.
  if (shutterOpen && Tout < ctrl->TempLimit() && shutter->Transmittance() < 1) {
    shutterOpen = false;
    shutterStop = 1 - shutter->Transmittance();
    // The shutter's resistance is added in series. For example, Uopen = 2 and R = 0.5 give U = 1 /
    // (0.5 + 0.5) = 1, and aHole changes by -1 * area.
    U = Uopen > 0 ? 1 / (1 / Uopen + shutter->RValue()) : 0;
    if (host) host->aHole += (U - Uopen) * area;
  }
  SetDaylight(*this, zone, WindowIlluminance(*this) * lightTrans * shutter->Transmittance() * ctrl->Sf4());
  const double r = transmitted * shutterStop;
  if (r > 0) transmitted -= r;
  return r > 0 ? r : 0;
}

double SimWindoor::ShadingCtrlModel(SimZone* zone, SimSystem* sys) {
  auto* sh = As<Shading>(sys->component);
  auto* c = As<ShadingCtrl>(sys->control);
  if (!sh || !c) return 0;
  if (!WindAllows(sh, false)) {
    ++ctrlCount;
    ctrlState = 0;
    return 0;
  }
  // f is the share let through when shaded; h = 1 - f is the share that shading removes.
  const double f = c->Factor() > 1e-5 ? c->Factor() : sh->Coefficient();
  double L = c->MaxSun() > 1e-5 ? c->MaxSun() : sh->MaxSun();
  const double q = glazedArea > 1e-5 ? (1 - kSolarLoss) * transmitted / glazedArea : 0;
  // This check uses the limit before DeltaSun is added.
  if (q <= L) {
    ++ctrlCount;
    ctrlState = 0;
    return 0;
  }
  double g = ctrlState;
  // Once shading is on, the limit is raised by DeltaSun. Between L and L + DeltaSun, without the
  // temperature condition, g keeps the previous state.
  if (g > 1e-5) L += c->DeltaSun();
  const double h = 1 - f;
  const double Tz = zone ? zone->air.air.T() : 0;
  const double zoneSun = zone ? zone->transmitted : 0;
  if (q > L || (Tz > c->MaxTemp() && zoneSun > c->SunLimit() * 1000)) {
    // l is the share that brings q down to L, from q * (1 - h * l) = L. For example, q = 400, L =
    // 300 and f = 0.2 give l = 100 / 320 = 0.3125.
    const double l = h * q < 0.005 ? 0 : (q - L) / (h * q);
    const double m = h * transmitted * (zone ? zone->tempRisePerW : 0);
    double o;
    // m is the zone temperature drop at full shading, so o is the share that cancels the excess.
    // When m is below 0.02, o is only 1 or 0 by sign.
    if (m >= 0.02) o = (Tz - c->MaxTemp()) / m;
    else o = (Tz - c->MaxTemp()) * m > 0 ? 1 : 0;
    g = Clamp(std::max(o, l), 0, 1);
    if (g > 0) {
      // On-off forms round g up to 1; the half form gives 0.5 or 1.
      if (c->HasControlForm() == OnOffForm) g = 1;
      else if (c->HasControlForm() == OnHalfOffForm) g = g > 0.5 ? 1 : 0.5;
    }
  }
  // The shaded part g loses h of the sun; the unshaded part keeps it.
  const double r = h * transmitted * g;
  transmitted -= r;
  shadeSums[1] += g;
  SetDaylight(*this, zone, WindowIlluminance(*this) * c->Sf4() * lightTrans * f * g + (1 - g) * daylight[0]);
  ++ctrlCount;
  ctrlState = g;
  return r;
}

double SimWindoor::SensorCtrlModel(SimZone* zone, SimSystem* sys) {
  auto* sh = As<Shading>(sys->component);
  auto* c = As<SensorCtrl>(sys->control);
  if (!sh || !c) return 0;
  double a = ctrlState;
  // On and off thresholds make a hysteresis. Wind is checked only when switching on, and between
  // the thresholds the state stays.
  if (a <= 0) a = WindAllows(sh, false) && outsideIllum > c->ShadeOn() ? 1 : 0;
  else if (outsideIllum <= c->ShadeOff()) a = 0;
  const double b = c->Factor() > 1e-5 ? c->Factor() : sh->Coefficient();
  // Daylight uses the shading coefficient, while the sun reduction uses b, which takes the
  // control's factor when one is given.
  const double S = a != 0 ? c->Sf4On() : c->Sf4Off();
  SetDaylight(*this, zone, WindowIlluminance(*this) * S * lightTrans * sh->Coefficient() * a + (1 - a) * daylight[0]);
  const double r = a > 0 ? a * (1 - b) * transmitted : 0;
  transmitted -= r;
  ++ctrlCount;
  ctrlState = a;
  shadeSums[1] += a;
  return r;
}

double SimWindoor::BlindCtrlModel(SimZone* zone, SimSystem* sys) {
  auto* sh = As<Shading>(sys->component);
  auto* c = As<BlindCtrl>(sys->control);
  if (!sh || !c) return 0;
  // An activation value of zero means there is no illuminance threshold.
  const bool active = c->Activate() < 1e-5 || outsideIllum > c->Activate();
  if (!WindAllows(sh, false) || !(c->AngleClosed() > c->AngleOpen()) || !active) {
    ++ctrlCount;
    return 0;
  }
  // E turns watts let through into the per-area irradiance compared with IrradOn, after the
  // kSolarLoss share.
  const double E = glazedArea > 0 ? (1 - kSolarLoss) / glazedArea : 0;
  SunradModel* m = SolarModel();
  Sun* sun = m ? m->GetSun() : nullptr;
  c->CutOff(sh, host ? host->Orientation() : 0, sun ? sun->Az() : 0, sun ? sun->Hs() : 0);
  const double beta = c->Beta();
  const double Td = DiffusePart(*this), Tb = transmitted - Td;
  auto I = [&](double s) {
    double tb, td;
    BlindTransmittances(sh->Transm(), s, beta, sh->Placement() == 0, tb, td);
    return (tb * Tb + td * Td) * E;
  };
  double s = c->AngleOpen();
  double through;
  if (E <= 1e-5) {
    through = I(s);
  } else {
    if (c->CutOffStrategy()) {
      // With cut-off, slats go to beta plus the over-close angle if the open slats already pass
      // IrradOn; otherwise they stay open. The result is kept within the open and closed angles.
      s = I(c->AngleOpen()) >= c->IrradOn() ? beta + c->OverCloseAngle() : c->AngleOpen();
      s = Clamp(s, c->AngleOpen(), c->AngleClosed());
    } else {
      // Otherwise the slats close in 5-degree steps until IrradOn is met or the closed angle is
      // reached.
      while (I(s) > c->IrradOn() && s < c->AngleClosed()) {
        s = Clamp(s + 5, c->AngleOpen(), c->AngleClosed());
        if (c->AngleClosed() - s <= 1e-5) break;
      }
    }
    through = I(s) / E;
  }
  // A negative refDistance means not yet computed; it is computed once and then kept.
  if (refDistance < 0) refDistance = RefPointDistance(c->HasRefPoint());
  SetDaylight(*this, zone, daylight[0] * BlindLightFactor(sh->Transm(), refDistance, s));
  const double r = transmitted - through;
  transmitted = through;
  ctrlState = s;
  ctrlSum += s;
  // A slat angle s adds s / 100 to the shading sum.
  shadeSums[1] += 0.01 * s;
  ++ctrlCount;
  return r;
}

double SimWindoor::GlareCtrlModel(SimZone* zone, SimSystem* sys) {
  auto* sh = As<Shading>(sys->component);
  auto* c = As<GlareCtrl>(sys->control);
  if (!sh || !c) return 0;
  if (!WindAllows(sh, true)) {
    ++ctrlCount;
    return 0;
  }
  // Looks up the daylight at the eye point from the light-factor node with the same reference
  // point, or 0 if there is none.
  auto daylightOf = [&](RefPoint* p) {
    if (!p) return 0.0;
    for (LightFactorNode* n = lightFactors; n; n = n->next)
      if (n->factor && n->factor->HasRefPoint() == p) return n->factor->Daylight();
    return 0.0;
  };
  const double De = daylightOf(c->RpEye());
  const double V = c->VDPVert(De);
  SunradModel* m = SolarModel();
  double beta = 0;
  sh->Theta(beta, host ? host->Orientation() : 0, m ? m->GetSun() : nullptr);
  if (refDistance < 0) refDistance = RefPointDistance(c->RpEye());
  double h = 0;
  // Glare above the maximum shades fully (h = 100, which reads the 90-degree column).
  if (V > c->MaxVdp()) {
    h = 100;
    if (sh->HasShadingType() == ShVb) {
      const double Vc = c->VDPVert(BlindLightFactor(sh->Transm(), refDistance, 100) * De);
      const double Vo = c->VDPVert(BlindLightFactor(sh->Transm(), refDistance, 0) * De);
      // If the open slats already meet the maximum, or closed and open give the same value, h is
      // 0. Otherwise h is interpolated. For example, Vc = 10, Vo = 50 and MaxVdp = 30 give h = 50.
      if (c->MaxVdp() > Vo || Vo - Vc < 1e-5) h = 0;
      else h = Clamp((c->MaxVdp() - Vc) * 100 / (Vo - Vc), 0, 100);
    }
  }
  double tb, td;
  // h is used as the slat angle for both the sun and the daylight factors.
  BlindTransmittances(sh->Transm(), h, beta, sh->Placement() == 0, tb, td);
  SetDaylight(*this, zone, daylight[0] * BlindLightFactor(sh->Transm(), refDistance, h));
  const double Td = DiffusePart(*this), Tb = transmitted - Td;
  const double r = transmitted - (tb * Tb + td * Td);
  transmitted -= r;
  ctrlState = h;
  ctrlSum += h;
  shadeSums[1] += 0.01 * h;
  ++ctrlCount;
  return r;
}
