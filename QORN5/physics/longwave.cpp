// Long-wave exchange surfaces of a zone: the rows of exchange areas between every pair of its
// surfaces (within a room and between the rooms of one zone through openings), their check,
// and the natural convection that updates a side's surface coefficient.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/text.h"
#include "qorn5/options.h"
#include "qorn5/pow033.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"
#include "zanmdl/polygon3d.h"
#include "wide.h"

namespace {

// x^(1/4) as two square roots (each correctly rounded): a fraction of pow's cost.
double Root4(double x) { return std::sqrt(std::sqrt(x)); }

// x = 2^e m with m in [1, 2); m lies in one of 256 equal segments of [1, 2) around a centre c,
// so x^a = (2^e)^a c^a (1 + u)^a with u = (m - c) / c, |u| < 1/512. Both powers come from
// tables taken with std::pow; the binomial series of (1 + u)^a to u^5 leaves out less than
// 2e-18 of the value.
struct Pow033Tables {
  static constexpr double kA = 0.33;
  static constexpr int kSegmentBits = 8;
  static constexpr int kSegments = 1 << kSegmentBits;
  static constexpr int kMinExp = -40, kMaxExp = 40;
  double centre[kSegments], invCentre[kSegments], centrePow[kSegments];
  double expPow[kMaxExp - kMinExp + 1];
  double c[5];  // binomial coefficients of a, first to fifth order
  Pow033Tables() {
    for (int j = 0; j < kSegments; ++j) {
      centre[j] = 1.0 + (j + 0.5) / kSegments;
      invCentre[j] = 1.0 / centre[j];
      centrePow[j] = std::pow(centre[j], kA);
    }
    for (int e = kMinExp; e <= kMaxExp; ++e) expPow[e - kMinExp] = std::pow(std::ldexp(1.0, e), kA);
    double b = 1;
    for (int n = 1; n <= 5; ++n) {
      b *= (kA - (n - 1)) / n;
      c[n - 1] = b;
    }
  }
};

const Pow033Tables kPow033;

inline double Power033(double x) {
  const Pow033Tables& t = kPow033;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int e = static_cast<int>(bits >> 52) - 1023;  // the sign bit makes e large
  if (e < Pow033Tables::kMinExp || e > Pow033Tables::kMaxExp) return std::pow(x, Pow033Tables::kA);
  const int j = static_cast<int>((bits >> (52 - Pow033Tables::kSegmentBits)) & (Pow033Tables::kSegments - 1));
  const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  const double u = (m - t.centre[j]) * t.invCentre[j];  // m - c is exact
  // Estrin's scheme: short dependent chains.
  const double u2 = u * u, u4 = u2 * u2;
  const double q = (t.c[0] + t.c[1] * u) + u2 * (t.c[2] + t.c[3] * u) + u4 * t.c[4];
  return t.expPow[e - Pow033Tables::kMinExp] * (t.centrePow[j] * (1.0 + u * q));
}

}  // namespace

double Pow033(double x) { return Power033(x); }

SimFaceSide::~SimFaceSide() {
  for (SimFaceSide* c : children) delete c;
  if (ownsShellFace) FreeOpeningFace(shellFace);
}

SimFaceSide::ConvectionShape SimFaceSide::ShapeOf(const SimFace& f) {
  ConvectionShape s;
  if (std::fabs(f.normal[2]) < 0.866) {
    s.len = f.L > 0 ? f.L : 1.0;
    s.limit = 9.5 / (s.len * s.len * s.len);
    s.low = 1.42;
    s.high = 1.31;
  } else {
    s.len = f.D > 0 ? f.D : 1.0;
    s.limit = 0.19 / (s.len * s.len * s.len);
    s.low = 1.32;
    s.high = 1.52;
  }
  return s;
}

double SimFaceSide::NaturalCoefficient(const ConvectionShape& s, double dT) {
  return dT <= s.limit ? s.low * Root4(dT / s.len) : s.high * Power033(dT);
}

void SimFaceSide::Convection(double airTemp, double windSpeed) {
  SimFace* f = construction;
  if (!f) return;
  const int k = sideIndex & 1;
  // The outer side's own coefficient is convective only while the sky exchange counts its
  // long-wave part; otherwise its combined coefficient holds that part.
  // The wind's coefficient holds for the hour (the construction step gives it too): only a
  // new one is passed on.
  if (f->outdoor && Options().longwaveSky) {
    const double hw = 2.65 * windSpeed + 8.55;
    if (hw != windH) {
      windH = hw;
      f->ChangeRsurf(1 - k, hw, true);
    }
  }
  // A vanishing difference would give no coefficient at all (an open circuit).
  double dT = std::fabs((f->ts[k] ? f->ts[k]->T() : airTemp) - airTemp);
  if (dT < 1e-4) dT = 1e-4;
  const double h = NaturalCoefficient(ShapeOf(*f), dT);
  if (f->doubleSided) f->ChangeRsurf(1 - k, h, true);
  f->ChangeRsurf(k, h, true);
}

namespace {

// Outputs of a zone's long-wave product, padded to whole blocks of four (two pairs).
constexpr std::size_t kLwBlock = 4;

// (T / 100 K)^4 of a temperature in degrees C.
double Fourth(double T) {
  const double t = (T + 273.15) * 0.01;
  return t * t * t * t;
}

// A hole has no pane of its own: it radiates at the zone's mean radiant temperature.
bool IsHole(const SimWindoor* w) { return w->element && w->element->IsKindOf(Hole::kType); }

// Weight of a row entry: emissivities, radiation constant and exchange area.
double RowWeight(const SimFaceSide& s, const RowEntry& e) {
  const double rhoG = s.construction ? s.construction->ReflRad() : 0.0;
  return e.eps * ((1.0 - rhoG) * s.eps * 5.6697) * e.AF;
}

}  // namespace

double SimFaceSide::LongWave() const {
  if (!ownT || row.empty()) return 0;
  const double own4 = Fourth(*ownT);
  double P = 0;
  for (const RowEntry& e : row)
    if (e.T) P += (Fourth(*e.T) - own4) * RowWeight(*this, e);
  return P;
}

void SimZone::IndexLongWaveTemperatures() {
  lwTemps.clear();
  auto place = [&](double* T) {
    if (!T) return -1;
    const auto at = std::find(lwTemps.begin(), lwTemps.end(), T);
    if (at != lwTemps.end()) return static_cast<int>(at - lwTemps.begin());
    lwTemps.push_back(T);
    return static_cast<int>(lwTemps.size()) - 1;
  };
  auto index = [&](SimFaceSide* s) {
    s->lwOwn = place(s->ownT);
    s->lwRow.resize(s->row.size());
    s->lwWeight.resize(s->row.size());
    for (std::size_t i = 0; i < s->row.size(); ++i) {
      s->lwRow[i] = place(s->row[i].T);
      s->lwWeight[i] = RowWeight(*s, s->row[i]);
    }
  };
  std::vector<SimFaceSide*> rows;
  for (SimNode* n : Nodes(sides)) {
    auto* s = static_cast<SimFaceSide*>(n->obj);
    if (!s) continue;
    index(s);
    rows.push_back(s);
    for (SimFaceSide* c : s->children) {
      index(c);
      rows.push_back(c);
    }
  }
  // The wide product takes the temperatures four at a time: the rest filled with a fixed one
  // of no weight (a zero weight adds +0, and no partial sum is -0, so the sums stay as they are).
  if (lwWide)
    while (lwTemps.size() % 4) lwTemps.push_back(&lwNoTemp);
  lwFourth.assign(lwTemps.size(), 0.0);

  // The outputs: each side above 0.1 m2 its own row, then the rows spread over all sides
  // summed in one. A row's power sum_j w_j (f_j - f_own) is taken as the plain product over
  // the temperatures, its own temperature weighted less the row's whole weight.
  for (SimFaceSide* s : rows) s->lwPlanRow = -1;
  int outputs = 0;
  for (SimFaceSide* s : rows)
    if (!s->parent && s->construction && s->area > 0.1) s->lwPlanRow = outputs++;
  auto opening = [](const SimFaceSide* s) { return s->parent && s->parent->construction && s->area > 0.1; };
  lwWindows.clear();
  for (SimFaceSide* s : rows)
    if (opening(s) && s->windoor && !IsHole(s->windoor) && s->lwOwn >= 0) {
      s->lwPlanRow = outputs++;
      lwWindows.push_back(LwWindow{s->windoor, s->lwPlanRow, s->parent->sideIndex & 1, 1.0 / s->area});
    }
  auto spread = [&](const SimFaceSide* s) {
    return opening(s) ? s->lwPlanRow < 0 : !s->parent && s->construction && s->area <= 0.1;
  };
  lwSpreadOut = std::any_of(rows.begin(), rows.end(), spread) ? outputs++ : -1;
  const std::size_t Rp = (static_cast<std::size_t>(outputs) + kLwBlock - 1) / kLwBlock * kLwBlock;
  lwRows = outputs;
  lwMatrix.assign(lwTemps.size() * Rp, 0.0);
  lwPower.assign(Rp, 0.0);
  auto add = [&](const SimFaceSide* s, int out) {
    if (s->lwOwn < 0) return;  // no temperature of its own: the row gives nothing
    double whole = 0;
    for (std::size_t i = 0; i < s->lwRow.size(); ++i)
      if (s->lwRow[i] >= 0) {
        lwMatrix[static_cast<std::size_t>(s->lwRow[i]) * Rp + out] += s->lwWeight[i];
        whole += s->lwWeight[i];
      }
    lwMatrix[static_cast<std::size_t>(s->lwOwn) * Rp + out] -= whole;
  };
  for (SimFaceSide* s : rows) {
    if (s->lwPlanRow >= 0) add(s, s->lwPlanRow);
    else if (spread(s)) add(s, lwSpreadOut);
  }
  lwIndexed = true;
  radPlanReady = false;  // the sides' outputs changed
}

namespace {

using LwPair = double __attribute__((vector_size(16)));

LwPair LoadPair(const double* p) {
  LwPair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// 2 x Pairs outputs of the product, the temperatures passing once with the sums held; the
// first block takes the fourth powers (and keeps them when more blocks follow).
template <int Pairs, bool Take, bool Keep>
void ProductBlock(double* const* temps, double* fourth, std::size_t m, const double* w,
                  std::size_t stride, double* out) {
  LwPair a[Pairs];
  for (int p = 0; p < Pairs; ++p) a[p] = LwPair{0, 0};
  for (std::size_t j = 0; j < m; ++j, w += stride) {
    double v;
    if constexpr (Take) {
      v = Fourth(*temps[j]);
      if constexpr (Keep) fourth[j] = v;
    } else {
      v = fourth[j];
    }
    const LwPair fj = {v, v};
    for (int p = 0; p < Pairs; ++p) a[p] += LoadPair(w + 2 * p) * fj;
  }
  for (int p = 0; p < Pairs; ++p) std::memcpy(out + 2 * p, &a[p], sizeof a[p]);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same product four outputs to a register where the processor has the wider registers:
// each output's terms and their order are those of the pairs (no fused multiply-add), so the
// two give the same bits.
using LwQuad = double __attribute__((vector_size(32)));

template <int Quads>
__attribute__((target("avx"))) void QuadBlock(const double* fourth, std::size_t m, const double* w,
                                              std::size_t stride, double* out) {
  LwQuad a[Quads];
  for (int q = 0; q < Quads; ++q) a[q] = LwQuad{0, 0, 0, 0};
  for (std::size_t j = 0; j < m; ++j, w += stride) {
    const double v = fourth[j];
    const LwQuad fj = {v, v, v, v};
    for (int q = 0; q < Quads; ++q) {
      LwQuad wq;
      std::memcpy(&wq, w + 4 * q, sizeof wq);
      a[q] += wq * fj;
    }
  }
  for (int q = 0; q < Quads; ++q) std::memcpy(out + 4 * q, &a[q], sizeof a[q]);
}

// All outputs (up to four registers) in one pass over the temperatures, four at a time: their
// fourth powers in one register, then each one's weights.
template <int Quads>
__attribute__((target("avx"))) void WideFours(double* const* temps, std::size_t m, const double* W,
                                              std::size_t Rp, double* out) {
  LwQuad a[Quads];
  for (int q = 0; q < Quads; ++q) a[q] = LwQuad{0, 0, 0, 0};
  for (std::size_t j = 0; j < m; j += 4, W += 4 * Rp) {
    LwQuad t = {*temps[j], *temps[j + 1], *temps[j + 2], *temps[j + 3]};
    t = (t + 273.15) * 0.01;
    const LwQuad v = t * t * t * t;
    for (int l = 0; l < 4; ++l) {
      const LwQuad fl = {v[l], v[l], v[l], v[l]};
      for (int q = 0; q < Quads; ++q) {
        LwQuad wq;
        std::memcpy(&wq, W + l * Rp + 4 * q, sizeof wq);
        a[q] += wq * fl;
      }
    }
  }
  for (int q = 0; q < Quads; ++q) std::memcpy(out + 4 * q, &a[q], sizeof a[q]);
}

__attribute__((target("avx"))) void WideProduct(double* const* temps, double* fourth, std::size_t m,
                                                const double* W, std::size_t Rp, double* out) {
  if (m % 4 == 0) {
    switch (Rp) {
      case 4: return WideFours<1>(temps, m, W, Rp, out);
      case 8: return WideFours<2>(temps, m, W, Rp, out);
      case 12: return WideFours<3>(temps, m, W, Rp, out);
      case 16: return WideFours<4>(temps, m, W, Rp, out);
      default: break;
    }
  }
  // The fourth powers four at a time, as Fourth takes them.
  std::size_t j = 0;
  for (; j + 4 <= m; j += 4) {
    LwQuad t = {*temps[j], *temps[j + 1], *temps[j + 2], *temps[j + 3]};
    t = (t + 273.15) * 0.01;
    const LwQuad v = t * t * t * t;
    std::memcpy(fourth + j, &v, sizeof v);
  }
  for (; j < m; ++j) fourth[j] = Fourth(*temps[j]);
  std::size_t r0 = 0;
  for (; r0 + 8 <= Rp; r0 += 8) QuadBlock<2>(fourth, m, W + r0, Rp, out + r0);
  for (; r0 < Rp; r0 += 4) QuadBlock<1>(fourth, m, W + r0, Rp, out + r0);
}

#endif

}  // namespace

#if defined(__GNUC__) && defined(__x86_64__)
bool SimZone::lwWide = ProcessorHasAvx();
#else
bool SimZone::lwWide = false;
#endif

void SimZone::LongWaveProduct() {
  const std::size_t Rp = lwPower.size();
  const std::size_t m = lwTemps.size();
  double* const* const temps = lwTemps.data();
  double* const f = lwFourth.data();
  double* const out = lwPower.data();
  const double* const W = lwMatrix.data();
#if defined(__GNUC__) && defined(__x86_64__)
  if (lwWide) {
    WideProduct(temps, f, m, W, Rp, out);
    return;
  }
#endif
  constexpr std::size_t kWide = 2 * kLwBlock, kNarrow = kLwBlock;
  std::size_t r0 = 0;
  if (Rp == kWide) {
    ProductBlock<4, true, false>(temps, f, m, W, Rp, out);
    return;
  }
  if (Rp == kNarrow) {
    ProductBlock<2, true, false>(temps, f, m, W, Rp, out);
    return;
  }
  if (Rp > kWide) {
    ProductBlock<4, true, true>(temps, f, m, W, Rp, out);
    r0 = kWide;
  }
  for (; r0 + kWide <= Rp; r0 += kWide) ProductBlock<4, false, false>(temps, f, m, W + r0, Rp, out + r0);
  for (; r0 < Rp; r0 += kNarrow) ProductBlock<2, false, false>(temps, f, m, W + r0, Rp, out + r0);
}

std::string ViewFactorCheck::Text() const {
  std::string s;
  if (sumArea > 0 && percent >= 0)
    s = plat::Format("sum of exchange areas %lg m2 vs face area %lg m2 = %lg%% off (limit %lg%%)",
                     sumExchange, sumArea, percent, 1.5);
  else if (sumArea > 0)
    s = plat::Format("sum of exchange areas %lg m2 vs face area %lg m2 = not a number", sumExchange,
                     sumArea);
  else
    s = plat::Format("no face area to measure against (sum of exchange areas %lg m2)", sumExchange);
  s += negative ? "; a negative view factor was found" : "; no negative view factor";
  if (missing > 0) s += plat::Format("; %d view factor(s) had no target face", missing);
  return s;
}

bool ScaleRow(double* values, int count, double target, double& factor) {
  factor = 1.0;
  if (!values || count < 1 || target <= 1e-5) return false;
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += values[i];
  if (!(sum > 1e-5)) return false;
  factor = target / sum;
  for (int i = 0; i < count; ++i) values[i] *= factor;
  return true;
}

// --- the model's exchange areas ----------------------------------------------------------
namespace {

// The model's operations are used once the building model offers them; until then every
// pair answers 0 and the check reports the missing exchange.
template <typename FaceT>
double ModelExchange(FaceT* a, FaceT* b, std::vector<FaceT*>& faces, bool convex, Vector3d* na,
                     Vector3d* nb) {
  if constexpr (requires { a->ViewObstructed(b, faces, convex, na, nb); })
    return a->ViewObstructed(b, faces, convex, na, nb);
  else
    return 0.0;
}

template <typename FaceT>
bool ModelConvex(std::vector<FaceT*>& faces) {
  if constexpr (requires { FaceT::RoomFacesAreConvex(faces); })
    return FaceT::RoomFacesAreConvex(faces);
  else
    return true;
}

class ModelGeometry final : public ViewFactorGeometry {
 public:
  bool Convex(std::vector<Face*>& faces) override { return ModelConvex(faces); }
  double Exchange(Face* a, Face* b, std::vector<Face*>& faces, bool convex, Vector3d* na,
                  Vector3d* nb) override {
    return a && b ? ModelExchange(a, b, faces, convex, na, nb) : 0.0;
  }
  bool PrepareCrossRoom(Face* wall, Face* opening) override {
    wall_ = wall;
    opening_ = opening;
    return Prepare(wall, opening);
  }
  double CrossRoom(Face* a, Face* b, std::vector<Face*>& faces, Vector3d* na, Vector3d* nb,
                   Face* opening, Vector3d* no, int* rejected) override {
    return Cross(a, b, faces, na, nb, opening, no, rejected);
  }

 private:
  template <typename FaceT = Face>
  bool Prepare(FaceT* wall, FaceT* opening) {
    if constexpr (requires { wall->WallMinusHoleObstructor(opening); })
      return wall && !wall->WallMinusHoleObstructor(opening).empty();
    else
      return false;
  }
  template <typename FaceT = Face>
  double Cross(FaceT* a, FaceT* b, std::vector<FaceT*>& faces, Vector3d* na, Vector3d* nb,
               FaceT* opening, Vector3d* no, int* rejected) {
    FaceT* wall = static_cast<FaceT*>(wall_);
    if constexpr (requires { wall->WallMinusHoleObstructor(opening_); }) {
      auto extra = wall ? wall->WallMinusHoleObstructor(opening_) : decltype(wall->WallMinusHoleObstructor(opening_)){};
      if constexpr (requires { a->ViewObstructedCrossRoom(b, faces, extra, na, nb, opening, no, rejected); })
        return a && b ? a->ViewObstructedCrossRoom(b, faces, extra, na, nb, opening, no, rejected) : 0.0;
    }
    return 0.0;
  }
  Face* wall_ = nullptr;
  Face* opening_ = nullptr;
};

}  // namespace

ViewFactorGeometry& ModelViewFactorGeometry() {
  static ModelGeometry geometry;
  return geometry;
}

// --- rows of the zone ---------------------------------------------------------------------
namespace {

struct Pending {
  SimFaceSide* target;
  double value;
  bool crossRoom;
};

// An opening between two rooms of the zone: in each room the side of the wall that holds it
// and the opening's own surface in that side.
struct CrossOpening {
  int roomA, roomB;
  SimFaceSide* sideA;
  SimFaceSide* sideB;
  SimFaceSide* holeA;
  SimFaceSide* holeB;
  STEPheader* opening;
};

// The surface of the opening `item` among the openings of a room's side, or null.
SimFaceSide* OpeningIn(SimNode* n, STEPheader* item) {
  auto* s = static_cast<SimFaceSide*>(n->obj);
  if (!s) return nullptr;
  for (SimFaceSide* c : s->children)
    if (c->windoor && c->windoor->element == item) return c;
  return nullptr;
}

}  // namespace

bool SimZone::ViewFactors(int mode, ViewFactorCheck& check) {
  return ViewFactors(mode, check, ModelViewFactorGeometry());
}

bool SimZone::ViewFactors(int mode, ViewFactorCheck& check, ViewFactorGeometry& geo) {
  check = ViewFactorCheck{};
  const double groundRefl = building ? building->groundRefl : 0.2;
  const double groundLight = building ? building->groundReflLight : 0.2;
  const plat::WindowHandle window = EngineMainWindow();

  // 1. surface properties
  auto finish = [&](SimFaceSide* s, SimFace* f, int k) {
    FinishMaterial* mat = nullptr;
    if (f && f->construction)
      if (Finish* fin = f->construction->HasFinish(k)) mat = fin->MadeOf();
    s->eps = mat && mat->Emissivity() > 0 ? mat->Emissivity() : 1.0 - groundRefl;
    s->rhoL = mat && mat->Reflectance() > 0 ? mat->Reflectance() : groundLight;
  };
  int S = 0;
  for (SimNode* n : Nodes(sides)) {
    auto* s = static_cast<SimFaceSide*>(n->obj);
    if (!s) continue;
    finish(s, s->construction, s->sideIndex & 1);
    ++S;
    for (SimFaceSide* c : s->children) {
      c->parent = s;
      c->construction = s->construction;
      c->sideIndex = s->sideIndex;
      finish(c, s->construction, s->sideIndex & 1);
      if (c->face) c->area = std::fabs(c->face->Area());
      c->opaqueArea = c->area;
      ++S;
    }
  }
  auto ownT = [&](SimFaceSide* s) -> double* {
    if (s->ownT) return s->ownT;
    if (s->parent)
      return s->windoor && !IsHole(s->windoor) ? &s->windoor->Tpane[s->sideIndex & 1] : &air.Tmrt;
    SimFace* f = s->construction;
    return f && f->ts[s->sideIndex & 1] ? f->ts[s->sideIndex & 1]->pT() : nullptr;
  };
  for (SimNode* n : Nodes(sides)) {
    auto* s = static_cast<SimFaceSide*>(n->obj);
    if (!s) continue;
    s->ownT = ownT(s);
    for (SimFaceSide* c : s->children) c->ownT = ownT(c);
  }
  auto faceOf = [&](SimFaceSide* s) -> Face* {
    if (s->parent) return mode == 1 && s->shellFace ? s->shellFace : s->face;
    if (mode == 1 && s->face) return s->face;
    return s->construction ? s->construction->face : s->face;
  };

  // 2. openings between rooms
  const int R = static_cast<int>(rooms.size());
  std::vector<CrossOpening> cross;
  for (SimNode* on : Nodes(roomOpenings)) {
    STEPheader* item = on->item ? on->item : (on->obj ? on->obj->item : nullptr);
    if (!item) continue;
    CrossOpening x{-1, -1, nullptr, nullptr, nullptr, nullptr, item};
    for (int r = 0; r < R && x.roomB < 0; ++r) {
      if (!rooms[r]) continue;
      for (SimNode* n : Nodes(*rooms[r])) {
        SimFaceSide* hole = OpeningIn(n, item);
        if (!hole) continue;
        if (x.roomA < 0) {
          x.roomA = r;
          x.sideA = static_cast<SimFaceSide*>(n->obj);
          x.holeA = hole;
        } else if (r != x.roomA) {
          x.roomB = r;
          x.sideB = static_cast<SimFaceSide*>(n->obj);
          x.holeB = hole;
        }
        break;
      }
    }
    if (x.roomA >= 0 && x.roomB >= 0) cross.push_back(x);
  }
  auto isCrossChild = [&](SimFaceSide* c) {
    for (const auto& x : cross)
      if (c == x.holeA || c == x.holeB) return true;
    return false;
  };
  auto roomSides = [&](int r) {
    std::vector<SimFaceSide*> v;
    if (r >= 0 && r < R && rooms[r])
      for (SimNode* n : Nodes(*rooms[r]))
        if (n->obj) v.push_back(static_cast<SimFaceSide*>(n->obj));
    return v;
  };

  // 3. rows within every room
  std::vector<Pending> pending;
  for (int r = 0; r < R; ++r) {
    std::vector<SimFaceSide*> top = roomSides(r);
    int capCross = 0;
    for (const auto& x : cross) {
      int other = -1;
      SimFaceSide* otherOpening = nullptr;
      if (x.roomA == r) other = x.roomB, otherOpening = x.sideB;
      else if (x.roomB == r) other = x.roomA, otherOpening = x.sideA;
      if (other < 0) continue;
      for (SimFaceSide* q : roomSides(other))
        if (q != otherOpening) capCross += 1 + static_cast<int>(q->children.size());
    }
    std::vector<Face*> faces;
    for (SimFaceSide* s : top) faces.push_back(faceOf(s));
    for (SimFaceSide* s : top)
      for (SimFaceSide* c : s->children) faces.push_back(faceOf(c));
    const bool convex = geo.Convex(faces);
    auto e = [&](SimFaceSide* i, SimFaceSide* j) {
      // An opening's face has no side of its own towards the room: it takes its wall's normal,
      // which the system geometry gives every face.
      auto normal = [&](SimFaceSide* s) {
        return mode == 0 || s->parent ? const_cast<Vector3d*>((s->parent ? s->parent : s)->normal) : nullptr;
      };
      return geo.Exchange(faceOf(i), faceOf(j), faces, convex, normal(i), normal(j));
    };
    auto store = [&](SimFaceSide* owner, std::vector<Pending>& entries) {
      owner->row.clear();
      int capacity = S - 1 -
                     static_cast<int>(owner->parent ? owner->parent->children.size() : owner->children.size());
      if (!owner->parent) capacity += capCross;
      owner->row.reserve(static_cast<std::size_t>(std::max(capacity, 1)));
      // A side's area is already net of its openings (the building set-up takes them out).
      const double area = owner->area;
      if (!owner->parent) owner->opaqueArea = area;
      check.sumArea += area;
      for (const Pending& p : entries) {
        if (p.value < -1e-5) check.negative = true;
        if (p.crossRoom) continue;
        RowEntry re;
        re.eps = p.target->eps;
        re.T = ownT(p.target);
        re.AF = p.value;
        re.target = p.target;
        owner->row.push_back(re);
        check.sumExchange += p.value;
      }
    };
    for (SimFaceSide* K : top) {
      pending.clear();
      for (SimFaceSide* M : top) {
        if (M == K) continue;
        double E = e(K, M);
        for (SimFaceSide* c : K->children) E -= e(c, M);
        for (SimFaceSide* cp : M->children) {
          double Y = e(K, cp);
          for (SimFaceSide* c : K->children) Y -= e(c, cp);
          pending.push_back({cp, Y, isCrossChild(cp)});
          E -= Y;
        }
        pending.push_back({M, E, false});
      }
      store(K, pending);
    }
    for (SimFaceSide* L : top) {
      for (SimFaceSide* P : L->children) {
        pending.clear();
        for (SimFaceSide* Q : top) {
          if (Q == L) continue;
          double E = e(P, Q);
          for (SimFaceSide* Sc : Q->children) {
            const double W = e(Sc, P);
            pending.push_back({Sc, W, false});
            E -= W;
          }
          pending.push_back({Q, E, false});
        }
        store(P, pending);
      }
    }
  }

  // 4. exchange between rooms through their openings
  int missed = 0, zeroed = 0;
  for (const auto& x : cross) {
    for (int dir = 0; dir < 2; ++dir) {
      const int ra = dir == 0 ? x.roomA : x.roomB, rb = dir == 0 ? x.roomB : x.roomA;
      // The walls that hold the opening take no part: the cut-out wall stands in for them.
      SimFaceSide* openA = dir == 0 ? x.sideA : x.sideB;
      SimFaceSide* openB = dir == 0 ? x.sideB : x.sideA;
      Face* openingFace = faceOf(dir == 0 ? x.holeA : x.holeB);
      Face* wall = faceOf(openA);
      if (!geo.PrepareCrossRoom(wall, openingFace)) {
        ShowNotice(window,
                    plat::Format("View factors: the wall %s produced no obstruction geometry around the opening %s -- every cross-room pair here is judged against the opening alone",
                                 wall && wall->Id() ? wall->Id() : "", x.opening->Id() ? x.opening->Id() : ""));
      }
      std::vector<SimFaceSide*> sa = roomSides(ra), sb = roomSides(rb);
      std::vector<Face*> faces;
      for (auto* list : {&sa, &sb})
        for (SimFaceSide* s : *list)
          if (s != openA && s != openB) faces.push_back(faceOf(s));
      int needed = 0;
      for (SimFaceSide* q : sb)
        if (q != openB) needed += 1 + static_cast<int>(q->children.size());
      Vector3d* no = const_cast<Vector3d*>(openA->normal);
      for (SimFaceSide* p : sa) {
        if (p == openA) continue;
        if (static_cast<int>(p->row.capacity() - p->row.size()) < needed) {
          ++missed;
          continue;
        }
        int rejected = 0;
        auto X = [&](SimFaceSide* i, SimFaceSide* j) {
          Vector3d* ni = const_cast<Vector3d*>((i->parent ? i->parent : i)->normal);
          Vector3d* nj = const_cast<Vector3d*>((j->parent ? j->parent : j)->normal);
          return geo.CrossRoom(faceOf(i), faceOf(j), faces, ni, nj, openingFace, no, &rejected);
        };
        for (SimFaceSide* q : sb) {
          if (q == openB) continue;
          const int before = rejected;
          const std::size_t first = p->row.size();
          double d = X(p, q);
          for (SimFaceSide* c : p->children) d -= X(c, q);
          double kids = 0;
          for (SimFaceSide* o : q->children) {
            double t = X(p, o);
            for (SimFaceSide* c : p->children) t -= X(c, o);
            p->row.push_back({o->eps, ownT(o), t, o});
            kids += t;
            d -= t;
          }
          p->row.push_back({q->eps, ownT(q), d, q});
          if (rejected != before) {
            for (std::size_t i = first; i < p->row.size(); ++i) p->row[i].AF = 0;
            ++zeroed;
          } else {
            check.sumExchange += d + kids;
            for (std::size_t i = first; i < p->row.size(); ++i)
              if (p->row[i].AF < -1e-5) check.negative = true;
          }
        }
      }
    }
  }
  if (missed > 0)
    ShowNotice(window, plat::Format("View factors: %d row(s) missed their cross-room contribution (viewFactor[] capacity)", missed));
  if (zeroed > 0)
    ShowNotice(window, plat::Format("View factors: %d cross-room face pair(s) exchanged more than the opening can carry -- the connecting wall was lost, and the pairs were zeroed whole; normalisation spreads the missing contribution over the rest of the row", zeroed));

  // 5.-6. normalisation and missing targets
  std::vector<double> values;
  auto finishRow = [&](SimFaceSide* s) {
    values.resize(s->row.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = s->row[i].AF;
    double factor = 1;
    if (ScaleRow(values.data(), static_cast<int>(values.size()), s->opaqueArea, factor))
      for (std::size_t i = 0; i < values.size(); ++i) s->row[i].AF = values[i];
    for (const RowEntry& re : s->row)
      if (!re.T) ++check.missing;
  };
  for (SimNode* n : Nodes(sides)) {
    auto* s = static_cast<SimFaceSide*>(n->obj);
    if (!s) continue;
    finishRow(s);
    for (SimFaceSide* c : s->children) finishRow(c);
  }

  IndexLongWaveTemperatures();

  // 7. the check
  check.percent = check.sumArea != 0
                      ? std::fabs((check.sumExchange - check.sumArea) / check.sumArea) * 100.0
                      : std::nan("");
  return check.percent < 1.5 && !check.negative && check.missing == 0;
}
