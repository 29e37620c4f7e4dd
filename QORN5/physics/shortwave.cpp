// Short-wave and radiant distribution in a zone: the exchange matrix from the long-wave rows,
// the sources of the half hour, the storing of the cross-zone result, and per sub-step the
// fluxes imposed on every side and the zone's step totals.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "qorn5/options.h"
#include "qorn5/services.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

template <typename F>
void ForSides(const SimList& sides, F&& f) {
  for (SimNode* n : Nodes(sides)) {
    auto* side = static_cast<SimFaceSide*>(n->obj);
    if (side && side->construction) f(side);
  }
}

// The construction step of a face takes the outer side's sky coefficients from the same
// temperatures and weather before it reads them (its step begins so), unless it steps through
// phase change or latent heat, or not at all; those faces take them here.
bool SkyInStep(const SimFace& f, bool latent) {
  return !latent && !f.pcm && f.nodeCount >= 2 && f.rhs && f.w1 && f.w2 && f.air[0] && f.air[1];
}

}  // namespace

bool SimZone::SetupShortWave() {
  std::unordered_map<const SimFaceSide*, int> index;
  int m = 0;
  ForSides(sides, [&](SimFaceSide* s) {
    index[s] = m;
    for (SimFaceSide* c : s->children) index[c] = m;
    ++m;
  });
  const int nOpen = static_cast<int>(swOpeningSides.size());
  const int n = m + nOpen;
  if (exchange.Size() != n) return false;  // the air set-up builds the surfaces first
  std::vector<double> tau(static_cast<std::size_t>(nOpen), 1.0);
  for (int j = 0; j < nOpen; ++j) {
    index[swOpeningSides[j]] = m + j;
    const double area = exchange.surfaces[m + j].area;
    SimWindoor* w = swOpenings[j];
    const double transmitting = w && !w->opening ? w->glazedArea : area;
    tau[j] = area <= 1e-5 ? 1.0 : std::clamp(transmitting / area, 0.0, 1.0);
  }
  std::vector<double> M(static_cast<std::size_t>(n) * n, 0.0);
  int errorCount = 0;
  auto addRow = [&](const SimFaceSide* s, int r) {
    for (const RowEntry& e : s->row) {
      if (!(e.AF > 0)) continue;
      auto it = index.find(e.target);
      if (it == index.end()) {
        ++errorCount;
        continue;
      }
      const int t = it->second;
      if (t >= m) {
        const int j = t - m;
        const SimFaceSide* host = e.target->parent;
        auto hs = host ? index.find(host) : index.end();
        M[static_cast<std::size_t>(r) * n + t] += e.AF * tau[j];
        if (hs != index.end()) M[static_cast<std::size_t>(r) * n + hs->second] += (1.0 - tau[j]) * e.AF;
      } else {
        M[static_cast<std::size_t>(r) * n + t] += e.AF;
      }
    }
  };
  int r = 0;
  ForSides(sides, [&](SimFaceSide* s) { addRow(s, r++); });
  for (int j = 0; j < nOpen; ++j) addRow(swOpeningSides[j], m + j);
  if (errorCount > 0) {
    ShowMessage(EngineMainWindow(), "Short-wave distribution: a view factor goes to a surface outside the zone", zone);
    return false;
  }
  const std::vector<ExchangeSurface> surf = exchange.surfaces;
  exchange.Setup(surf, solarToAir, M);
  openingRows.assign(static_cast<std::size_t>(nOpen), std::vector<double>());
  for (int j = 0; j < nOpen; ++j) openingRows[j] = exchange.Row(m + j);
  return true;
}

std::vector<double>& SimZone::CollectShortWave(bool sunPatches) {
  const std::size_t n = static_cast<std::size_t>(exchange.Size());
  swSource.assign(n, 0.0);
  diffuseSource.assign(n, 0.0);
  lostSum = 0;
  double* v = swSource.data();
  const int m = static_cast<int>(n) - static_cast<int>(swOpenings.size());

  if (solarDirect > 0) {
    double P = 0;
    if (sunPatches) {
      int i = 0;
      ForSides(sides, [&](SimFaceSide* s) {
        v[i] += s->directSolar;
        P += s->directSolar;
        const int k = s->sideIndex & 1;
        for (SimFaceSide* c : s->children) {
          SimWindoor* w = c->windoor;
          if (!w) continue;
          int idx = i;
          for (std::size_t j = 0; j < swOpeningSides.size(); ++j)
            if (swOpeningSides[j] == c) idx = m + static_cast<int>(j);
          const double p1 = w->patchBeam[k], p2 = w->patchAbsorbed[k], p3 = w->patchBack[k];
          P += p1 + p2 + p3;
          // The beam on a hole between two rooms of this zone lies on the next room's patches.
          if (idx == i && w->opening) continue;
          v[idx] += p1;
          if (idx == i) {
            v[idx] += p2 + p3;
          } else {
            diffuseSource[idx] += p2;
            lostSum += p3;
          }
        }
        ++i;
      });
    }
    if (!sunPatches || P <= 0) {
      const std::size_t len = std::min(n, directDist.size());
      const double* d = directDist.data();
      for (std::size_t i = 0; i < len; ++i) v[i] += solarDirect * d[i];
    }
  }

  double Ef = solarDiffuse;
  const double scaleBase = Ef > 0 ? Ef : 0.0;
  double W = 0;
  for (SimWindoor* w : swOpenings)
    if (w && w->transDiffuse > 0) W += w->transDiffuse;
  const double g = W > scaleBase ? (W > 0 ? scaleBase / W : 0.0) : 1.0;
  for (std::size_t j = 0; j < swOpenings.size(); ++j) {
    SimWindoor* w = swOpenings[j];
    if (!w || !(w->transDiffuse > 0) || j >= openingRows.size()) continue;
    const double share = g * w->transDiffuse;
    const std::vector<double>& row = openingRows[j];
    const std::size_t len = std::min(n, row.size());
    const double* r = row.data();
    for (std::size_t i = 0; i < len; ++i) v[i] += share * r[i];
    Ef -= share;
  }
  if (Ef != 0) {
    const std::size_t len = std::min(n, diffuseDist.size());
    const double* d = diffuseDist.data();
    for (std::size_t i = 0; i < len; ++i) v[i] += Ef * d[i];
  }
  return swSource;
}

void SimZone::StoreShortWave(const ExchangeResult& R, double received) {
  const int m = exchange.Size() - static_cast<int>(swOpenings.size());
  if (static_cast<int>(swAbsorbed.size()) != m) swAbsorbed.assign(static_cast<std::size_t>(m > 0 ? m : 0), 0.0);
  const int taken = std::min(m, static_cast<int>(R.absorbed.size()));
  std::copy(R.absorbed.begin(), R.absorbed.begin() + std::max(taken, 0), swAbsorbed.begin());
  for (int i = std::max(taken, 0); i < m; ++i) swAbsorbed[i] = 0.0;
  convSolar = R.toAir;
  solarLost = lostSum + R.passedOut;
  absorbedOpenings = R.absorbedOpenings;
  solarAirOpenings = 0;
  double passedOn = 0;
  for (std::size_t j = 0; j < swOpenings.size(); ++j) {
    const std::size_t at = static_cast<std::size_t>(m) + j;
    const double a = at < R.absorbed.size() ? R.absorbed[at] : 0.0;
    const double o = at < R.passed.size() ? R.passed[at] : 0.0;
    SimWindoor* w = swOpenings[j];
    if (!w) continue;
    int k = -1;
    if (w->internal && swOpeningSides[j])
      k = swOpeningSides[j]->sideIndex & 1;
    else if (w->host)
      k = w->host->side[0] == this ? 0 : (w->host->side[1] == this ? 1 : -1);
    const double e = k < 0 ? 1.0 : std::clamp(1.0 - w->rs[k] * w->U, 0.0, 1.0);
    solarAirOpenings += e * a;
    if (!w->internal) {
      w->transmitted -= o;
    } else if (swPartners[j]) {
      swPartners[j]->solarAirNeighbours += (1.0 - e) * a;
      passedOn += o;
    } else {
      solarLost += o;
    }
  }
  transmitted += received - passedOn;
}

inline __attribute__((always_inline)) void SimZone::StepTotalsBody() {
  if (!sums) sums = new ZoneSums();
  sums->qPeople += peopleHeat;
  sums->qEquipment += equipment.total;
  sums->qHeating += fixedHeating.total;
  sums->qLighting += 2.0 * generalLight.total + taskLighting.total;
  sums->qSunRad += (transmitted - solarLost) - (absorbedOpenings - solarAirOpenings) + solarAirNeighbours;

  // A class without power takes nothing: a sum of power stays what it is when zero is added.
  // Each class's sum is held while the lighting, the equipment and the fixed heating are added
  // to it one after the other.
  for (int t = 0; t < 8; ++t) {
    float q = qPow[t];
    q += static_cast<float>(2.0 * generalLight.tariff[t] + taskLighting.tariff[t]);
    q += static_cast<float>(std::fabs(equipment.tariff[t]));
    q += static_cast<float>(std::fabs(fixedHeating.tariff[t]));
    qPow[t] = q;
  }

  radiantStep = generalLight.total + loadRadGains;
  radGains = radiantStep;
  convGains = generalLight.total + convSolar + loadConvGains + solarAirOpenings + solarAirNeighbours;
}

void SimZone::PlanRadiation(bool latent, bool longwave) {
  if (!sideTableReady) GatherSides();
  radPlan.clear();
  radSkyFaces.clear();
  for (const SideEntry& se : sideTable) {
    const SimFaceSide* s = se.side;
    SimFace* f = se.face;
    const int out = s->area > 0.1 ? s->lwPlanRow : -1;
    const double* lw = longwave && out >= 0 && out < lwRows ? &lwPower[out] : &radNoPower;
    radPlan.push_back(RadSide{f, lw, s->area, se.k, f->doubleSided, s->windoor != nullptr});
    if (f->outdoor && !SkyInStep(*f, latent)) radSkyFaces.push_back(f);
  }
  radPlanLatent = latent;
  radPlanLongwave = longwave;
  radLight = std::nan("");  // stored at the next step
  radPlanReady = true;
}

inline __attribute__((always_inline)) void SimZone::DistributeBody(bool longwave) {
  if (!sums) sums = new ZoneSums();
  const double Gl = generalLight.total;
  double Roff = lightOff.total;
  if (Roff > 0 && Roff > Gl) {
    const double f = Gl / Roff;
    for (double& v : lightOff.tariff) v = v == Roff ? Gl : v * f;
    lightOff.total = Roff = Gl;
  }
  const double Q = radHeating.total + radiantStep + radCooling.total - Roff;

  const RunOptions& opt = Options();
  const bool latent = opt.moisture && opt.latentHeat;
  if (!radPlanReady || radPlanLatent != latent || radPlanLongwave != longwave ||
      radPlan.size() != sideTable.size()) {
    if (longwave && !lwIndexed) IndexLongWaveTemperatures();
    PlanRadiation(latent, longwave);
  }
  // The outputs of the zone's product (each larger side's row, read through the plan, and the
  // spread rows' sum).
  double T = 0;
  if (longwave) {
    LongWaveProduct();
    if (lwSpreadOut >= 0) T = lwPower[lwSpreadOut];
    for (const LwWindow& w : lwWindows) {
      const double P = lwPower[static_cast<std::size_t>(w.out)];
      T += P;
      w.windoor->lwGain[w.k] = P * w.invArea;
    }
  }

  const double a = invSideArea;
  const double aT = a * T;
  const double aQ = a * Q;
  const double light = Gl * a;
  const double* const absorbed = swAbsorbed.data();
  const std::size_t nAbsorbed = swAbsorbed.size();
  double evap = 0;
  const std::size_t n = radPlan.size();
  const RadSide* const plan = radPlan.data();
  for (std::size_t i = 0; i < n; ++i) {
    const RadSide& e = plan[i];
    SimFace* f = e.face;
    const int k = e.k;
    const double A = e.area;
    const double c = *e.lw;
    const double S = i < nAbsorbed ? absorbed[i] : 0.0;
    f->swAbsorbed[k] += S;
    absorbedSolar[e.window] += S;
    const double ev = f->evapFlux[k];
    const double u = aQ - ev;
    // The long-wave term c is there only on sides larger than 0.1 m2.
    const double q = (A > 0 ? (c + S) / A : 0.0) + u + aT;
    const double p = (aT + u) * A + S + c;
    f->qImp[k] = q;
    f->pOverride[k] = p;
    f->pOverrideOn[k] = true;
    f->uniformFlux[k] = u;
    evap += ev * A;
    if (e.both) {
      const int o = 1 - k;
      f->qImp[o] = q;
      f->pOverride[o] = p;
      f->pOverrideOn[o] = true;
      f->uniformFlux[o] = u;
    }
  }
  // The lighting flux changes with the lighting only (not from step to step).
  if (!(light == radLight)) {
    for (std::size_t i = 0; i < n; ++i) {
      SimFace* f = plan[i].face;
      f->lightFlux[plan[i].k] = light;
      if (plan[i].both) f->lightFlux[1 - plan[i].k] = light;
    }
    radLight = light;
  }
  if (opt.longwaveSky)
    for (SimFace* f : radSkyFaces) f->LwSky();

  const double Fl = radFloor.total;
  if (floorFlux && floorSideArea > 0) *floorFlux += Fl / floorSideArea;
  if (floorPower) *floorPower += Fl;

  sums->qLighting -= Roff;
  sums->qHeating += Fl + radHeating.total;
  sums->qCooling += radCooling.total - evap;
  // The light switched off is taken off, the radiant heating, floor and cooling added, each
  // class's sum held through the four.
  for (int t = 0; t < 8; ++t) {
    float q = qPow[t];
    q -= static_cast<float>(lightOff.tariff[t]);
    q += static_cast<float>(std::fabs(radHeating.tariff[t]));
    q += static_cast<float>(std::fabs(radFloor.tariff[t]));
    q += static_cast<float>(std::fabs(radCooling.tariff[t]));
    qPow[t] = q;
  }
  lightOff.Clear();
  radHeating.Clear();
  radFloor.Clear();
  radCooling.Clear();
}

namespace {
// The bodies apart from the callers, so that these only choose (wider registers or not).
__attribute__((noinline)) void StepTotalsPlain(SimZone& z) { z.StepTotalsBody(); }
__attribute__((noinline)) void DistributePlain(SimZone& z, bool longwave) { z.DistributeBody(longwave); }
#if defined(__GNUC__) && defined(__x86_64__)
// The same statements with the wider registers (the same operations on every value).
__attribute__((target("avx"))) void StepTotalsWide(SimZone& z) { z.StepTotalsBody(); }
__attribute__((target("avx"))) void DistributeWide(SimZone& z, bool longwave) { z.DistributeBody(longwave); }
#endif
}  // namespace

void SimZone::AddStepTotals() {
#if defined(__GNUC__) && defined(__x86_64__)
  if (lwWide) return StepTotalsWide(*this);
#endif
  StepTotalsPlain(*this);
}

void SimZone::DistributeRadiation(int /*halfHour*/, bool longwave, bool /*sunPatches*/) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (lwWide) return DistributeWide(*this, longwave);
#endif
  DistributePlain(*this, longwave);
}
