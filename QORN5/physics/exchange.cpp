// Short-wave exchange inside a zone (inter-reflection folded once per run into the taken-share
// matrix G) and the passes of the cross-zone solve through internal openings.
#include "qorn5/exchange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "qorn5/simzone.h"

namespace {

// Index of the group that surface k belongs to. A group outside 0..size-1, such as a negative one,
// puts the surface in a group of its own, named by its own index.
int GroupOf(const std::vector<ExchangeSurface>& s, int k) {
  const int g = s[k].group;
  return (g < 0 || g >= static_cast<int>(s.size())) ? k : g;
}

double TotalArea(const std::vector<ExchangeSurface>& s) {
  double t = 0;
  for (const auto& e : s) t += e.area;
  return t;
}

}  // namespace

// Sizes both per-surface vectors to n zeros and zeroes every total, so a result can be reused for
// a system of another size. A negative n gives empty vectors.
void ExchangeResult::Resize(int n) {
  absorbed.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
  passed.assign(absorbed.size(), 0.0);
  toAir = absorbedSides = absorbedOpenings = passedOut = passedZones = 0;
}

void ExchangeResult::Clear() {
  for (double& v : absorbed) v = 0;
  for (double& v : passed) v = 0;
  toAir = absorbedSides = absorbedOpenings = passedOut = passedZones = 0;
}

// Adds source into target entry by entry. The target grows with zeros to the longer length, and
// its entries beyond the source length keep their values. The cross-zone solve uses this to sum
// its passes.
void AddResult(ExchangeResult& target, const ExchangeResult& source) {
  if (target.absorbed.size() < source.absorbed.size()) target.absorbed.resize(source.absorbed.size(), 0.0);
  if (target.passed.size() < source.passed.size()) target.passed.resize(source.passed.size(), 0.0);
  for (std::size_t i = 0; i < source.absorbed.size(); ++i) target.absorbed[i] += source.absorbed[i];
  for (std::size_t i = 0; i < source.passed.size(); ++i) target.passed[i] += source.passed[i];
  target.toAir += source.toAir;
  target.absorbedSides += source.absorbedSides;
  target.absorbedOpenings += source.absorbedOpenings;
  target.passedOut += source.passedOut;
  target.passedZones += source.passedZones;
}

// Builds a row-major n×n matrix whose row k spreads what leaves surface k over the surfaces
// outside k's group, by area. Example: areas 10, 20, 30, with surfaces 0 and 1 in group 0 and
// surface 2 alone, give row 0 = [0, 0, 1] and row 2 = [1/3, 2/3, 0]. When nothing outside the
// group has area, the row falls back to area over total area, own group included. It is all zeros
// when the total is 0.
std::vector<double> AreaWeights(const std::vector<ExchangeSurface>& s) {
  const int n = static_cast<int>(s.size());
  std::vector<double> W(static_cast<std::size_t>(n) * n, 0.0);
  const double total = TotalArea(s);
  for (int k = 0; k < n; ++k) {
    const int gk = GroupOf(s, k);
    double S = 0;
    for (int i = 0; i < n; ++i)
      if (GroupOf(s, i) != gk) S += s[i].area;
    double* row = &W[static_cast<std::size_t>(k) * n];
    for (int j = 0; j < n; ++j) {
      if (S > 0)
        row[j] = GroupOf(s, j) == gk ? 0.0 : s[j].area / S;
      else
        row[j] = total != 0 ? s[j].area / total : 0.0;
    }
  }
  return W;
}

// Every row equals area/total and groups are ignored. The matrix is all zeros when the total area
// is 0.
std::vector<double> PlainAreaWeights(const std::vector<ExchangeSurface>& s) {
  const int n = static_cast<int>(s.size());
  std::vector<double> W(static_cast<std::size_t>(n) * n, 0.0);
  const double total = TotalArea(s);
  if (total == 0) return W;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) W[static_cast<std::size_t>(k) * n + j] = s[j].area / total;
  return W;
}

std::vector<double> AreaWeightedRow(const std::vector<ExchangeSurface>& s, int j) {
  const int n = static_cast<int>(s.size());
  std::vector<double> row(static_cast<std::size_t>(n), 0.0);
  if (j >= 0 && j < n) {
    const int gj = GroupOf(s, j);
    double S = 0;
    for (int i = 0; i < n; ++i)
      if (GroupOf(s, i) != gj) S += s[i].area;
    const double total = TotalArea(s);
    for (int i = 0; i < n; ++i) {
      if (S > 0)
        row[i] = GroupOf(s, i) == gj ? 0.0 : s[i].area / S;
      else
        row[i] = total != 0 ? s[i].area / total : 0.0;
    }
    return row;
  }
  // An out-of-range j gets plain area shares, which are all zero when no area is positive.
  for (int i = 0; i < n; ++i) row[i] = s[i].area;
  Normalize(row);
  return row;
}

// Shares are proportional to factor times area over the first min(factors, surfaces) entries, then
// normalized.
std::vector<double> WeightedAreas(const std::vector<double>& factors,
                                  const std::vector<ExchangeSurface>& s) {
  std::vector<double> w(s.size(), 0.0);
  const std::size_t m = factors.size() < s.size() ? factors.size() : s.size();
  for (std::size_t i = 0; i < m; ++i) w[i] = factors[i] * s[i].area;
  Normalize(w);
  return w;
}

// When the sum is zero or negative, every value becomes 0 instead of being divided.
void Normalize(std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  for (double& v : values) v = sum > 0 ? v / sum : 0.0;
}

// Solves A X = B for n right-hand columns by Gaussian elimination with partial pivoting. Both are
// row-major n×n; A is left upper-triangular and B receives X. Returns false, with both partly
// changed, when a pivot is below 1e-12 or is NaN.
bool SolveDense(std::vector<double>& A, std::vector<double>& B, int n) {
  auto a = [&](int r, int c) -> double& { return A[static_cast<std::size_t>(r) * n + c]; };
  auto b = [&](int r, int c) -> double& { return B[static_cast<std::size_t>(r) * n + c]; };
  for (int i = 0; i < n; ++i) {
    int p = i;
    for (int r = i + 1; r < n; ++r)
      if (std::fabs(a(r, i)) > std::fabs(a(p, i))) p = r;
    if (!(std::fabs(a(p, i)) >= 1e-12)) return false;
    if (p != i) {
      for (int c = 0; c < n; ++c) {
        std::swap(a(i, c), a(p, c));
        std::swap(b(i, c), b(p, c));
      }
    }
    for (int k = i + 1; k < n; ++k) {
      const double f = a(k, i) / a(i, i);
      if (f == 0) continue;
      // Columns left of i are already zero in the rows below, so the elimination starts at column
      // i.
      for (int c = i; c < n; ++c) a(k, c) -= f * a(i, c);
      for (int c = 0; c < n; ++c) b(k, c) -= f * b(i, c);
    }
  }
  for (int c = 0; c < n; ++c) {
    for (int i = n - 1; i >= 0; --i) {
      double v = b(i, c);
      for (int k = i + 1; k < n; ++k) v -= a(i, k) * b(k, c);
      b(i, c) = v / a(i, i);
    }
  }
  return true;
}

// Sizes the mutable scratch buffers to the surface count. Distribute calls this again when their
// size no longer matches.
void ExchangeSystem::SizeWork() const {
  const std::size_t n = surfaces.size();
  u_.assign(n, 0.0);
  rowTmp_.assign(n, 0.0);
  link_.assign(n, 0.0);
}

// Builds F, the row-normalized leaving shares, from M, where row c says where what leaves surface
// c arrives. It then builds G, the share of a unit start at c that each surface j finally takes
// (absorbs or transmits) after all reflections. Returns whether M had n×n entries and stores that
// as complete.
bool ExchangeSystem::Setup(const std::vector<ExchangeSurface>& surf, double solarToAir,
                           const std::vector<double>& M) {
  surfaces = surf;
  s = solarToAir;
  const int n = Size();
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  SizeWork();
  const bool sized = M.size() == nn;
  const double total = TotalArea(surfaces);
  F.assign(nn, 0.0);
  for (int c = 0; c < n; ++c) {
    double* row = &F[static_cast<std::size_t>(c) * n];
    double R = 0;
    // Negative entries are clipped. A row with no positive entry falls back to area over total
    // area, and so does every row when M has the wrong size.
    if (sized) {
      for (int i = 0; i < n; ++i) {
        const double v = M[static_cast<std::size_t>(c) * n + i];
        row[i] = v > 0 ? v : 0.0;
        R += row[i];
      }
    }
    for (int i = 0; i < n; ++i) {
      if (R > 0)
        row[i] /= R;
      else
        row[i] = total > 0 ? surfaces[i].area / total : 0.0;
    }
  }
  complete = sized;

  // Without any absorbing or transmitting area, or when the solve fails, G falls back to plain
  // area shares.
  double shares = 0;
  for (const auto& e : surfaces) shares += (e.a + e.t) * e.area;
  if (shares <= 0) {
    G = PlainAreaWeights(surfaces);
    return sized;
  }
  // Arrivals X at every surface for a unit start at each surface: (I - B) X = I.
  std::vector<double> A(nn, 0.0), X(nn, 0.0);
  // A[c][i] = δ - F[i][c]·r_i: arrivals at c are the start plus the reflected part of arrivals at
  // each i that F sends to c. Column c of X then holds the arrivals at every surface for a unit
  // start at c.
  for (int c = 0; c < n; ++c) {
    for (int i = 0; i < n; ++i)
      A[static_cast<std::size_t>(c) * n + i] =
          (c == i ? 1.0 : 0.0) - F[static_cast<std::size_t>(i) * n + c] * surfaces[i].r;
    X[static_cast<std::size_t>(c) * n + c] = 1.0;
  }
  if (!SolveDense(A, X, n)) {
    G = PlainAreaWeights(surfaces);
    return sized;
  }
  // G[c][j] = (1 - r_j)·X[j][c]. Example: two surfaces that see only each other, each with r =
  // 0.5, give X = [[4/3, 2/3], [2/3, 4/3]]. A unit start at surface 0 is then taken 2/3 there and
  // 1/3 at surface 1.
  G.assign(nn, 0.0);
  for (int c = 0; c < n; ++c)
    for (int j = 0; j < n; ++j)
      G[static_cast<std::size_t>(c) * n + j] =
          (1.0 - surfaces[j].r) * X[static_cast<std::size_t>(j) * n + c];
  return sized;
}

// AreaWeights always has n×n entries, so this set-up is always marked complete.
bool ExchangeSystem::SetupFromAreas(const std::vector<ExchangeSurface>& surf, double solarToAir) {
  return Setup(surf, solarToAir, AreaWeights(surf));
}

std::vector<double> ExchangeSystem::Row(int j) const {
  std::vector<double> row;
  RowTo(j, row);
  return row;
}

void ExchangeSystem::RowTo(int j, std::vector<double>& out) const {
  const int n = Size();
  if (complete && j >= 0 && j < n && F.size() == static_cast<std::size_t>(n) * n)
    out.assign(F.begin() + static_cast<std::ptrdiff_t>(j) * n, F.begin() + static_cast<std::ptrdiff_t>(j + 1) * n);
  else
    out = AreaWeightedRow(surfaces, j);
}

// Returns a pointer into F, or into the shared scratch rowTmp_. The scratch is overwritten by the
// next call that falls back, so that row must be used first.
const double* ExchangeSystem::RowInto(int j) const {
  const int n = Size();
  if (complete && j >= 0 && j < n && F.size() == static_cast<std::size_t>(n) * n)
    return &F[static_cast<std::size_t>(j) * n];
  // Not set up from a matrix: the area-weighted row (rare; only before a set-up).
  const std::vector<double> row = AreaWeightedRow(surfaces, j);
  for (int i = 0; i < n; ++i) rowTmp_[i] = row[i];
  return rowTmp_.data();
}

// Forced inline so that each wrapper below gets its own compiled copy. One pass in a zone: direct
// are arrivals per surface, diffuse are sources at surfaces, and linkFlags mark surfaces whose
// transmitted part enters another zone.
inline __attribute__((always_inline)) void ExchangeSystem::DistributeBody(const double* direct, const double* diffuse,
                                                                        const unsigned char* linkFlags,
                                                                        ExchangeResult& out) const {
  const int n = Size();
  if (static_cast<int>(u_.size()) != n) SizeWork();
  if (static_cast<int>(out.absorbed.size()) != n || static_cast<int>(out.passed.size()) != n)
    out.Resize(n);
  else
    out.Clear();
  // Before a set-up has produced G, nothing is distributed and the results stay zero.
  if (n == 0 || G.size() != static_cast<std::size_t>(n) * n) return;

  double* u = u_.data();
  if (direct)
    std::copy(direct, direct + n, u);
  else
    std::fill(u, u + n, 0.0);
  bool any = diffuse != nullptr;
  for (int i = 0; i < n && !any; ++i) any = u[i] != 0;
  // Nothing arrives (the sun is down): the cleared results stand.
  if (!any) return;
  // Diffuse sources: the absorbed share stays, the reflected rest leaves by the surface's row.
  if (diffuse) {
    for (int j = 0; j < n; ++j) {
      const double q = diffuse[j];
      if (q == 0) continue;
      const auto& e = surfaces[j];
      // The share a/(a+r) of a diffuse source is absorbed where it starts and is booked after the
      // split below. Transmission is left out of this split. With a+r = 0 the whole source is
      // absorbed.
      const double w = (e.a + e.r) > 0 ? q * e.a / (e.a + e.r) : q;
      const double rest = q - w;
      if (rest != 0) {
        const double* row = RowInto(j);
        // The reflected rest becomes arrivals by the leaving row of j and joins the direct
        // arrivals before G is applied.
        for (int i = 0; i < n; ++i) u[i] += rest * row[i];
      }
    }
  }

  // For linked surfaces, V collects the taken amount before the (1 - s) cut. V is cleared and
  // filled only when at least one flag is set.
  bool anyFlag = false;
  if (linkFlags)
    for (int i = 0; i < n && !anyFlag; ++i) anyFlag = linkFlags[i] != 0;
  double* T = out.absorbed.data();  // taken amounts first, split below
  double* V = link_.data();
  if (anyFlag)
    for (int i = 0; i < n; ++i) V[i] = 0;
  for (int k = 0; k < n; ++k) {
    const double uk = u[k];
    if (uk == 0) continue;
    // A share s of every arrival goes to the zone air. The rest is spread by row k of G into the
    // taken amounts T, which share storage with out.absorbed.
    out.toAir += uk * s;
    const double* g = &G[static_cast<std::size_t>(k) * n];
    if (anyFlag)
      for (int f = 0; f < n; ++f)
        if (linkFlags[f]) V[f] += uk * g[f];
    const double taken = (1.0 - s) * uk;
    for (int b = 0; b < n; ++b) T[b] += taken * g[b];
  }

  for (int l = 0; l < n; ++l) {
    const auto& e = surfaces[l];
    const double ta = e.t + e.a;
    // The taken amount splits into t/(t+a) passed and a/(t+a) absorbed. With t+a = 0 nothing
    // passes.
    double p = ta > 0 ? e.t * T[l] / ta : 0.0;
    const double absorbed = T[l] - p;
    if (anyFlag && linkFlags[l]) {
      // What enters the neighbour is not cut by the share to air of this zone.
      const double c = ta > 0 ? V[l] * e.t / ta : 0.0;
      // toAir gives back the difference so the totals still balance. Example: s = 0.2, 100
      // arriving, g = 0.5 and t = a = 0.5 give T = 40, split into 20 absorbed and 20 passed. V =
      // 50 gives c = 25, and toAir drops from 20 to 15.
      out.toAir -= c - p;
      p = c;
    }
    out.absorbed[l] = absorbed;
    out.passed[l] = p;
    // Kind 0 books to sides and outward passing, kind 1 to openings and outward passing, and any
    // other kind to openings and passing into zones.
    if (e.kind == 0) {
      out.absorbedSides += absorbed;
      out.passedOut += p;
    } else if (e.kind == 1) {
      out.absorbedOpenings += absorbed;
      out.passedOut += p;
    } else {
      out.absorbedOpenings += absorbed;
      out.passedZones += p;
    }
  }

  // The absorbed share of diffuse sources is added after the split, so transmission never divides
  // it. It also gives a share s to the air.
  if (diffuse) {
    for (int k = 0; k < n; ++k) {
      const double q = diffuse[k];
      if (q == 0) continue;
      const auto& e = surfaces[k];
      const double w = (e.a + e.r) > 0 ? q * e.a / (e.a + e.r) : q;
      if (w == 0) continue;
      out.toAir += w * s;
      out.absorbed[k] += (1.0 - s) * w;
      if (e.kind == 0)
        out.absorbedSides += (1.0 - s) * w;
      else
        out.absorbedOpenings += (1.0 - s) * w;
    }
  }
}

namespace {
// Not inlined, so the plain copy of the body stays a separate function from the AVX one.
__attribute__((noinline)) void DistributePlain(const ExchangeSystem& x, const double* direct, const double* diffuse,
                                               const unsigned char* linkFlags, ExchangeResult& out) {
  x.DistributeBody(direct, diffuse, linkFlags, out);
}
#if defined(__GNUC__) && defined(__x86_64__)
// The same statements with the wider registers (the same operations on every value).
__attribute__((target("avx"))) void DistributeWide(const ExchangeSystem& x, const double* direct,
                                                   const double* diffuse, const unsigned char* linkFlags,
                                                   ExchangeResult& out) {
  x.DistributeBody(direct, diffuse, linkFlags, out);
}
#endif
}  // namespace

void ExchangeSystem::Distribute(const double* direct, const double* diffuse, const unsigned char* linkFlags,
                                ExchangeResult& out) const {
#if defined(__GNUC__) && defined(__x86_64__)
  if (SimZone::lwWide) return DistributeWide(*this, direct, diffuse, linkFlags, out);
#endif
  DistributePlain(*this, direct, diffuse, linkFlags, out);
}

// Solves exchange across zones in repeated passes. Each pass distributes every zone's input and
// adds it to out.zones. Then what passed at each link's source surface enters the target zone,
// spread by the target surface's leaving row. Returns false with zeroed results on invalid input.
bool SolveShortWaveExchange(const std::vector<const ExchangeSystem*>& systems,
                            const std::vector<std::vector<double>>& sources,
                            const std::vector<std::vector<double>>& diffuse,
                            const std::vector<ShortWaveLink>& links, double tolerance,
                            int maxPasses, ExchangeSolution& out) {
  const std::size_t Z = systems.size();
  out.zones.resize(Z);
  out.received.assign(Z, 0.0);
  out.linkTotals.assign(links.size(), 0.0);
  out.passes = 0;
  out.residual = 0;
  // Input is valid only with at least one zone, a non-null system with enough sources for each
  // zone, and links whose zones and surfaces are in range.
  bool valid = Z > 0 && sources.size() >= Z;
  for (std::size_t z = 0; valid && z < Z; ++z)
    valid = systems[z] && static_cast<int>(sources[z].size()) >= systems[z]->Size();
  for (const auto& L : links) {
    if (!valid) break;
    valid = !(L.sourceZone < 0 || L.targetZone < 0 || static_cast<std::size_t>(L.sourceZone) >= Z ||
              static_cast<std::size_t>(L.targetZone) >= Z || L.sourceSurface < 0 ||
              L.targetSurface < 0 || L.sourceSurface >= systems[L.sourceZone]->Size() ||
              L.targetSurface >= systems[L.targetZone]->Size());
  }
  auto diffuseOf = [&](std::size_t z, int n) {
    return z < diffuse.size() && static_cast<int>(diffuse[z].size()) >= n ? diffuse[z].data() : nullptr;
  };
  // Without links each zone's one pass is its whole result (nothing passes between zones).
  if (valid && links.empty()) {
    for (std::size_t z = 0; z < Z; ++z)
      systems[z]->Distribute(sources[z].data(), diffuseOf(z, systems[z]->Size()), nullptr, out.zones[z]);
    out.passes = 1;
    return true;
  }
  for (std::size_t z = 0; z < Z; ++z) out.zones[z].Resize(systems[z] ? systems[z]->Size() : 0);
  if (!valid) return false;

  ExchangeSolution::Work& work = out.work;
  std::vector<std::vector<double>>& input = work.input;
  input.resize(Z);
  // total is the absolute sum of all sources and diffuse inputs. It scales the stop test,
  // threshold = tolerance·total.
  double total = 0;
  for (std::size_t z = 0; z < Z; ++z) {
    const int n = systems[z]->Size();
    input[z].assign(sources[z].begin(), sources[z].begin() + n);
    for (double v : input[z]) total += std::fabs(v);
    if (z < diffuse.size())
      for (int i = 0; i < n && i < static_cast<int>(diffuse[z].size()); ++i)
        total += std::fabs(diffuse[z][i]);
  }
  // Nothing to distribute (the sun is down): every result stays the zero it was given.
  if (total == 0) {
    out.passes = 1;
    return true;
  }
  const double threshold = tolerance * total;

  std::vector<std::vector<unsigned char>>& flags = work.flags;
  flags.resize(Z);
  for (std::size_t z = 0; z < Z; ++z) flags[z].assign(static_cast<std::size_t>(systems[z]->Size()), 0);
  std::vector<std::vector<double>>& rows = work.rows;
  rows.resize(links.size());
  // Link source surfaces are flagged so that their transmitted part is not cut by the air share.
  // rows[k] makes what crosses arrive in the target zone as if it left the target surface.
  for (std::size_t k = 0; k < links.size(); ++k) {
    flags[links[k].sourceZone][links[k].sourceSurface] = 1;
    systems[links[k].targetZone]->RowTo(links[k].targetSurface, rows[k]);
  }

  std::vector<ExchangeResult>& pass = work.pass;
  pass.resize(Z);
  for (std::size_t z = 0; z < Z; ++z) pass[z].Resize(systems[z]->Size());
  const int cap = maxPasses > 0 ? maxPasses : 1;
  for (;;) {
    for (std::size_t z = 0; z < Z; ++z) {
      const int n = systems[z]->Size();
      // Diffuse sources enter only in the first pass. Later passes carry only what crossed links,
      // because each input is cleared after use.
      const double* d = out.passes == 0 ? diffuseOf(z, n) : nullptr;
      systems[z]->Distribute(input[z].data(), d, flags[z].data(), pass[z]);
      AddResult(out.zones[z], pass[z]);
      for (double& v : input[z]) v = 0;
    }
    ++out.passes;
    double P = 0;
    // The stop test sums what passed at link source surfaces in this pass. When the loop stops,
    // that last amount is kept only as residual and is not added to linkTotals or received.
    for (const auto& L : links) P += pass[L.sourceZone].passed[L.sourceSurface];
    out.residual = P;
    if (P <= threshold || out.passes >= cap) break;
    for (std::size_t k = 0; k < links.size(); ++k) {
      const auto& L = links[k];
      const double h = pass[L.sourceZone].passed[L.sourceSurface];
      if (h == 0) continue;
      out.linkTotals[k] += h;
      out.received[L.targetZone] += h;
      std::vector<double>& in = input[L.targetZone];
      for (std::size_t i = 0; i < in.size() && i < rows[k].size(); ++i) in[i] += h * rows[k][i];
    }
  }
  return true;
}

bool SolveShortWaveExchange(const std::vector<const ExchangeSystem*>& systems,
                            const std::vector<std::vector<double>>& sources,
                            const std::vector<ShortWaveLink>& links, double tolerance,
                            int maxPasses, ExchangeSolution& out) {
  // With this empty list, diffuseOf gives null for every zone.
  static const std::vector<std::vector<double>> none;
  return SolveShortWaveExchange(systems, sources, none, links, tolerance, maxPasses, out);
}
