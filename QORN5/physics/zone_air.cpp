// Air node of a thermal zone: one linear heat balance per sub-step (conductance sum times the
// air temperature equals the heat sum), the control processes that re-solve it in closed
// form, the mixing balance of humidity and CO2, and the committed bookkeeping.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "qorn5/model_hints.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

constexpr double kStratified = 0.999;

// Outdoor air when the zone has no node of its own: 0 degC, dry, default CO2.
Kappa& FallbackOutdoor() {
  static Kappa k(TX(0.0, 0.0));
  return k;
}

bool NatVentLoaded() { return NatVentPlugIn() != nullptr; }

template <typename F>
void ForSides(const SimList& sides, F&& f) {
  for (SimNode* n : Nodes(sides)) {
    auto* side = static_cast<SimFaceSide*>(n->obj);
    if (side && side->construction) f(side);
  }
}

double Humidity(double pv, double p) { return TX::kMolarRatio * pv / (p - pv); }

}  // namespace

SimZone::SimZone(ThermalZone* z, SimBuilding* b)
    : SimObject(kSimZone, z), zone(z), building(b) {
  air = Kappa(TX(20.0, 0.0));
  air.kappa = 1.0;
  if (zone) {
    topFrac = zone->top_frac > 0 ? zone->top_frac : 0.5;
    radWeight = 1.0 - topFrac;
  }
  saved.air = air;
}

SimZone::~SimZone() {
  delete unit;
  delete sums;
  for (SimList* r : rooms) delete r;
  while (mixing) {
    MixEntry* n = mixing->next;
    delete mixing;
    mixing = n;
  }
}

bool SimZone::PlaceOpenings(double stepsPerHour, double dt, const TX& initial) {
  if (!sums) sums = new ZoneSums();
  *sums = ZoneSums{};
  for (float& q : qPow) q = 0;
  period.Clear();

  solarToAir = zone ? zone->solar_to_air_fact : 0.0;
  const double surfaceShare = 1.0 - solarToAir - 0.1;
  air.kappa = zone ? zone->kappa : 1.0;

  // Height span of the zone's construction faces.
  zmin = 1e300;
  zmax = -1e300;
  ForSides(sides, [&](SimFaceSide* side) {
    Face* f = side->face ? side->face : side->construction->face;
    if (!f) return;
    for (Vertex* v : f->loop) {
      if (!v) continue;
      zmin = std::min(zmin, v->Z());
      zmax = std::max(zmax, v->Z());
    }
  });
  if (zmin > zmax) zmin = zmax = 0;

  ForSides(sides, [&](SimFaceSide* side) { side->windH = std::numeric_limits<double>::quiet_NaN(); });
  GatherSides();

  double total = 0, weighted = 0;
  int count = 0;
  glazedArea = 0;
  solarWeights.clear();
  ForSides(sides, [&](SimFaceSide* side) {
    ++count;
    double w = zone ? zone->solar_to_wall_ratio : 0.3;
    if (side->normal) {
      const double nz = std::clamp(side->normal->Z(), -1.0, 1.0);
      const double tilt = std::acos(nz) * 57.29577951308232;  // 0: facing up (a floor)
      if (tilt <= 30.0)
        w = zone ? zone->solar_to_floor_ratio : 0.55;
      else if (tilt >= 150.0)
        w = zone ? zone->solar_to_ceil_ratio : 0.15;
    }
    solarWeights.push_back(w);
    total += side->area;
    weighted += w * side->area;
    if (side->flag & 1) glazedArea += side->area;
  });

  plat::WindowHandle window = EngineMainWindow();
  if (count == 0) {
    ShowMessage(window, qorn5hints::NoRooms(zone), zone);
    return false;
  }
  if (total < 1e-4 || surfaceShare < 1e-4 || weighted < 0.001) {
    ShowMessage(window, "Sum Area < 0.0001", zone);
    return false;
  }

  const double span = zmax - zmin;
  const double topHeight = zone ? zone->top_height : 1.1;
  air.sensorHeight = span > 0 ? topHeight / span : 1.0;
  if (air.sensorHeight < 1e-5) air.sensorHeight = 1e-5;
  if (air.sensorHeight > 1.0) air.sensorHeight = 1.0;
  invSideArea = 1.0 / total;
  auto relHeight = [&](double z) { return span > 0 ? std::clamp((z - zmin) / span, 0.0, 1.0) : 0.0; };
  ForSides(sides, [&](SimFaceSide* side) {
    Face* f = side->face ? side->face : side->construction->face;
    const int k = side->sideIndex & 1;
    if (f) side->construction->relHeight[k] = relHeight(f->center.z);
    for (SimFaceSide* c : side->children) {
      if (!c->windoor) continue;
      Face* wf = c->face ? c->face : c->windoor->face;
      if (wf) c->windoor->relHeight[k] = relHeight(wf->center.z);
    }
  });

  // Exchange surfaces of the short-wave solve: the sides, then every opening in them.
  std::vector<ExchangeSurface> surf;
  swOpenings.clear();
  swOpeningSides.clear();
  swPartners.clear();
  int index = 0;
  ForSides(sides, [&](SimFaceSide* side) {
    ExchangeSurface e;
    e.kind = 0;
    e.area = side->area;
    e.a = side->construction->absorptance[side->sideIndex & 1];
    e.r = 1.0 - e.a;
    e.group = index++;
    surf.push_back(e);
  });
  index = 0;
  ForSides(sides, [&](SimFaceSide* side) {
    for (SimFaceSide* c : side->children) {
      SimWindoor* w = c->windoor;
      if (!w) continue;
      SimZone* partner = nullptr;
      if (w->internal && w->host) {
        SimObject* other = w->host->side[1 - (side->sideIndex & 1)];
        // A hole between two rooms of this zone is no exchange surface: what would pass it
        // stays in the zone (the sun patches carry the beam into the next room).
        if (other == this && w->opening) continue;
        if (other && other->Type() == kSimZone && other != this) partner = static_cast<SimZone*>(other);
      }
      ExchangeSurface e;
      e.kind = partner ? 2 : 1;
      e.area = c->area > 0 ? c->area : w->area;
      e.a = w->roomAlpha;
      e.r = w->roomRho;
      e.t = w->roomTau;
      if (w->opening && e.a + e.r + e.t <= 0) e.t = 1.0;  // a hole passes everything
      e.group = index;
      surf.push_back(e);
      swOpenings.push_back(w);
      swOpeningSides.push_back(c);
      swPartners.push_back(partner);
    }
    ++index;
  });
  exchange.SetupFromAreas(surf, solarToAir);
  directDist = WeightedAreas(solarWeights, surf);
  diffuseDist = AreaWeightedRow(surf, static_cast<int>(surf.size()));
  const std::size_t n = surf.size();
  swSource.assign(n, 0.0);
  diffuseSource.assign(n, 0.0);
  swAbsorbed.assign(static_cast<std::size_t>(count), 0.0);
  openingRows.assign(swOpenings.size(), std::vector<double>());
  for (std::size_t j = 0; j < swOpenings.size(); ++j)
    openingRows[j] = exchange.Row(static_cast<int>(count + j));

  // Initial air node.
  const double kap = air.kappa;
  const double sensor = air.sensorHeight;
  air = Kappa(initial);
  air.kappa = kap;
  air.sensorHeight = sensor;
  rhoCp = air.air.RhoCp();
  dtV = volume > 0 && stepsPerHour > 0 ? 3600.0 / (volume * stepsPerHour) : 0.0;
  tempRisePerW = volume > 0 ? dt / (rhoCp * volume) : 0.0;

  if (!nvOpenings.empty()) {
    PlaceNatVentOpenings();
    if (zone && natVentType == ThermalZone::CombinedTwoLevels && !TwoLevelCheck()) {
      ShowMessage(window, "Opening placement impossible for natural ventilation: Combined Two Levels", zone);
      return NatVentLoaded();
    }
  }
  return true;
}

void SimZone::GatherSides() {
  sideTable.clear();
  sideWindows.clear();
  sidesPlain = true;
  windHeld = std::numeric_limits<double>::quiet_NaN();
  ForSides(sides, [&](SimFaceSide* side) {
    SimFace* f = side->construction;
    const int k = side->sideIndex & 1;
    SideEntry e;
    e.side = side;
    e.face = f;
    e.k = k;
    e.firstWindow = static_cast<int>(sideWindows.size());
    e.area = f->Area();
    e.tbCond = f->tbCond;
    e.ts = f->ts[k];
    e.other = f->air[1 - k] != &air ? f->air[1 - k] : nullptr;
    e.ownAir = f->air[k] == &air;
    e.windH = std::numeric_limits<double>::quiet_NaN();
    e.filtration = f->filtCoef != 0;
    e.windOther = f->outdoor;
    e.doubleSided = f->doubleSided;
    e.alone = !side->partner;
    e.airIn = f->air[k];
    e.airOut = f->air[1 - k];
    e.takes = f->TakesCoefficients(k);
    e.takesOther = f->TakesCoefficients(1 - k);
    e.shape = SimFaceSide::ShapeOf(*f);
    if (!e.ts || e.filtration) sidesPlain = false;
    for (WinNode* wn = f->winList; wn; wn = wn->next)
      if (wn->obj) sideWindows.push_back(wn->obj);
    e.endWindow = static_cast<int>(sideWindows.size());
    sideTable.push_back(e);
  });
  sideTableReady = true;
  bridgesHeld = false;
}

[[gnu::always_inline]] inline void SimZone::UpdateTop() {
  // Mixed air: the operative temperature reads the air's temperature alone. The inlet
  // temperature (stratified air's) is read by nothing until the committed pass's last update
  // takes it, unless floor heating or a natural-ventilation plug-in works on the zone.
  if (air.kappa >= kStratified && !floorHt && !NatVentLoaded()) {
    air.Top = radWeight * air.Tmrt + topFrac * air.air.T();
    return;
  }
  UpdateOperative();
}

void SimZone::SolveAirMoist(double stepsPerHour, bool update, bool commit) {
  SolveBalance(stepsPerHour, update, commit, true);
}

void SimZone::SolveAir(double stepsPerHour, bool update, bool commit) {
  SolveBalance(stepsPerHour, update, commit, false);
}

// The moist variant differs only by the vapour exchange with the surfaces.
void SimZone::SolveBalance(double stepsPerHour, bool update, bool commit, bool moistFaces) {
  const double P = air.air.Pb();
  const double V = volume > 0 ? volume : 1.0;
  const double sph = stepsPerHour > 0 ? stepsPerHour : 1.0;
  const double dtv = 3600.0 / (V * sph);
  Kappa& out = outdoor ? *outdoor
               : (building && building->solar) ? building->solar->outdoor
                                               : FallbackOutdoor();
  Tout = out.air.T();
  const double xOut = Humidity(out.air.Pv(), P);
  const double co2Out = out.air.Ppm();

  // 1. air properties
  const double rho = air.air.Rho();
  rhoCp = 1005.0 * rho;
  const double m = 3600.0 / (V * sph * rho);
  const double x = Humidity(air.air.Pv(), P);
  const double co2 = air.air.Ppm();

  // 2. start of the step
  double e = excess;
  if (commit) {
    airChangeStep = 0;
    MeanRadiant(update);
    e = excess;
    excess = 0;
    ventFrac = 0;
    netFlow = 0;
  }
  G = H = Gvent = 0;
  nvIn = nvOut = nvG = nvHeat = nvMoist = 0;

  // 3. mixing balance: the zone's own air (the excess of the last step as volume per step)
  const double h = 1.0 + std::max(e, 0.0) * dtv;
  double F = h;
  double X = (xLoad + xPeople) / (rho * V * sph) + x * h;
  double K = 1000.0 * co2People / (V * sph) + h * co2;

  // 4. infiltration: a net extraction is made up by infiltration
  GinfUsed = std::max(Ginf, -rhoCp * e);
  G = GinfUsed;
  inflowA = GinfUsed * dtv / rhoCp;
  F += inflowA;
  X += inflowA * xOut;
  K += inflowA * co2Out;
  double heat = GinfUsed * Tout;

  // 5. mechanical ventilation
  if (unit) {
    if (unit->firstStage) VentFirstStage(commit);
    G += rhoCp * unit->supplyFlow;
    heat += rhoCp * unit->supplyFlow * unit->supply.T();
  }

  // 6. mixing
  double Gm = 0, Gout = 0, gT = 0, gX = 0, gC = 0;
  for (MixEntry* me = mixing; me; me = me->next) {
    Gm += me->gIn;
    Gout += me->gOut;
    if (me->air) {
      gT += me->gIn * me->air->air.T();
      gX += me->gIn * Humidity(me->air->air.Pv(), P);
      gC += me->gIn * me->air->air.Ppm();
    }
  }
  if (Gm != 0) {
    G += Gm;
    heat += gT;
    F += dtv * Gm / rhoCp;
    X += dtv * gX / rhoCp;
    K += dtv * gC / rhoCp;
    if (commit) {
      excess += (Gm - Gout) / rhoCp;
      netFlow = (Gm - Gout) / rhoCp;
      airChangeStep += Gm / rhoCp;
      const double in = Gm / rhoCp, outFlow = -Gout / rhoCp;
      (in > 0 ? period.mixIn : period.mixOut) += in;
      (outFlow > 0 ? period.mixIn : period.mixOut) += outFlow;
    }
  }
  co2FlowSum = F;
  stratified = air.kappa < kStratified && air.air.T() > air.Tin;
  TinStrat = air.Tin;

  // 7. faces, thermal bridges and windows
  if (!sideTableReady) GatherSides();
  SimWindoor* const* const windows = sideWindows.data();
  // The committed pass of a mixed zone takes the surfaces' sums MeanRadiant took; the trial
  // pass right after a committed one takes that one's: the surface temperatures and
  // coefficients have not moved since.
  const bool summed = commit && !stratified;
  const bool kept = !commit && faceSumsKept && !stratified && building && building->trialAfterCommit;
  const bool keptFaces = summed || kept;
  double Gf = summed ? surfaceG : kept ? keptFaceG : 0.0;
  double Hf = summed ? surfaceH : kept ? keptFaceH : 0.0;
  const bool keepable = !stratified && sidesPlain;
  if (keptFaces && moistFaces) {
    // The surfaces' vapour exchange moves with the zone air's humidity and density: only
    // their temperature sums are kept.
    for (const SideEntry& se : sideTable) {
      const SimFace* f = se.face;
      const int k = se.k;
      if (f->zs[k] > 0 && se.ts) {
        const double A = se.area;
        const double Zv = f->zs[k];
        F += A * P / ((x + TX::kMolarRatio) * Zv) * m;
        X += se.ts->Pv() * A / Zv * m;
      }
    }
  }
  if (!keptFaces) {
    for (const SideEntry& se : sideTable) {
      SimFace* f = se.face;
      const int k = se.k;
      const double A = se.area;
      const double Rs = f->rsf[k] > 0 ? f->rsf[k] : 0.13;
      const double Z = A / Rs;
      const double Ts = se.ts ? se.ts->T() : air.air.T();
      if (stratified) {
        const double M = AirWeight(f->relHeight[k]);
        Gf += M * Z;
        Hf += Z * (Ts - (1.0 - M) * TinStrat);
      } else {
        Gf += Z;
        Hf += Z * Ts;
      }
      if (moistFaces && f->zs[k] > 0 && se.ts) {
        const double Zv = f->zs[k];
        F += A * P / ((x + TX::kMolarRatio) * Zv) * m;
        X += se.ts->Pv() * A / Zv * m;
      }
      // A side on the air's own temperature or with filtration is worked out every pass.
      if (se.filtration && A > 0) f->filtFlow = f->Filtration() / A;
    }
  } else if (!sidesPlain) {
    // (Only the committed pass meets a filtering side here.)
    for (const SideEntry& se : sideTable)
      if (se.filtration && se.area > 0) se.face->filtFlow = se.face->Filtration() / se.area;
  }
  // Thermal bridges and windows towards the air behind each side. In mixed air each side's
  // conductance (the windows' U moves with their shutters, at the half hour only) is taken
  // once and held until the half hour's set-up.
  const bool mixedAir = air.kappa >= kStratified;
  double g = G;  // a local sum: the faces' stores below could otherwise alias it
  if (mixedAir && bridgesHeld) {
    for (const HeldBridge& b : heldBridges) {
      g += b.g;
      heat += b.g * *b.T;
    }
  } else {
    for (SideEntry& se : sideTable) {
      const Kappa* other = se.other;
      if (!other) continue;
      const double Tother = other->air.T();
      double Gb = se.tbCond;
      double Gw = 0;
      for (int i = se.firstWindow; i < se.endWindow; ++i) {
        const SimWindoor* w = windows[i];
        Gb += w->tbLoss;
        const double UA = w->U * w->area;
        if (!mixedAir) {
          g += UA;
          heat += UA * other->At(w->relHeight[1 - se.k]);
        } else {
          Gw += UA;
        }
      }
      se.bridgeG = Gb + Gw;
      g += Gb + Gw;
      heat += (Gb + Gw) * Tother;
    }
    bridgesHeld = mixedAir && building && !NatVentLoaded();
    if (bridgesHeld) {
      heldBridges.clear();
      for (SideEntry& se : sideTable)
        if (se.other) heldBridges.push_back({se.bridgeG, se.other->air.pT()});
    }
  }
  G = g + Gf;
  heat += Hf;
  if (commit) {
    keptFaceG = Gf;
    keptFaceH = Hf;
    faceSumsKept = keepable;
  }

  // 8. first solve
  H += heat + convGains;
  if (std::fabs(G) < 1e-5) G = 1e-5;
  air.air.T(H / G);
  UpdateTop();
  air.TopBefore = air.Top;
  air.topSensitivity = solarToAir * topFrac / G;
  flowSum = F;
  moistSum = X;
  co2Sum = K;

  // 9.-11. CO2 venting, the ventilation's passes and the control processes
  if (co2Venting) Co2Venting(commit);
  if (unit && unit->secondPass) VentSecondPass(commit);
  RunControlProcesses(commit);
  if (unit && unit->lastPass) VentLastPass(commit);
  // The committed pass of the step follows a trial pass (and takes the inlet temperature).
  if (commit)
    UpdateOperative();
  else
    UpdateTop();

  const double Ttop = air.air.T();
  // 12. bookkeeping of the committed step
  if (commit) {
    if (!sums) sums = new ZoneSums();
    period.Top += air.Top;
    period.Ttop += Ttop;
    if (unit) {
      period.supply += unit->supplyFlow;
      period.extract += unit->extractFlow;
    }
    period.ventFrac += ventFrac;
    period.innerPressure += innerPressure;
    ++period.steps;

    sums->qInfilt += (Tout - Ttop) * GinfUsed;
    // The infiltrated volume alone. The net volume leaving (the last step's excess and the
    // infiltration) is a flow in m3/s: over the heat capacity it is no share of the step's
    // volume, and taken as one it would count the infiltration twice. What leaves is booked
    // as exfiltration below.
    const double vInf = GinfUsed / rhoCp;  // m3/s

    // Venting: through the network, what its openings carry in and out of the zone; else a
    // flow of outdoor air that leaves again.
    double vVent = 0, xVent = 0, networkIn = 0;
    if (nvIn > 0 || nvOut > 0) {
      sums->qVenting += nvHeat - nvG * Ttop;
      // (Not in the step's air change, which the network's regulation reads as the zone's own.)
      networkIn = nvIn;
      vVent = nvIn;
      xVent = nvMoist;
      period.ventingIn += nvIn;
      period.ventingOut -= nvOut;
    } else if (Gvent > 0) {
      sums->qVenting += (Tout - Ttop) * Gvent;
      airChangeStep += Gvent / rhoCp;
      vVent = Gvent / rhoCp;
      xVent = vVent * xOut;
      period.ventingIn += Gvent / rhoCp;
      period.ventingOut -= Gvent / rhoCp;  // what is vented in leaves again
    }

    if (unit) {
      const double Vs = unit->supplyFlow, Ve = unit->extractFlow;
      const double q = Vs * dtv;
      const double xs = Humidity(unit->supply.Pv(), P);
      flowSum += q;
      co2FlowSum += q;
      moistSum += xs * q;
      co2Sum += unit->supply.Ppm() * q;
      sums->qVentilat += rhoCp * Vs * (unit->supply.T() - Ttop);
      excess += Vs - Ve;
      airChangeStep += Vs;
      (Vs > 0 ? period.ventIn : period.ventOut) += Vs;
      (-Ve > 0 ? period.ventIn : period.ventOut) += -Ve;
      netFlow += Vs - Ve;
      for (int i = 0; i < 12; ++i) period.unit[i] += unit->power[i];
      const int t = unit->tariff >= 0 && unit->tariff < 8 ? unit->tariff : 0;
      qPow[t] += static_cast<float>(1000.0 * (std::fabs(unit->power[kClCoil]) + unit->power[kHtCoil] +
                                              unit->power[kFanPow]));
    }

    const double vi = vInf;
    airChangeStep += vi;
    const double N = vi + netFlow;
    if (N < 0) airChangeStep += -N;
    (vi >= 0 ? period.infilt : period.exfilt) += vi;
    if (N < 0)
      period.infilt += -N;
    else
      period.exfilt += N;
    period.airChange += airChangeStep + networkIn;

    // humidity and CO2
    const double xNew = flowSum > 0 ? moistSum / flowSum : x;
    // The moisture each inflow brings, in kg/h: the balance above takes in every inflow and
    // lets as much air leave at the zone's new humidity.
    const double kgh = rho * 3600.0;
    period.xInfilt += kgh * vInf * (xOut - xNew);
    period.xVenting += kgh * (xVent - vVent * xNew);
    if (Gm != 0) period.xMixing += kgh * (gX - xNew * Gm) / rhoCp;
    if (unit) period.xVentilat += kgh * unit->supplyFlow * (Humidity(unit->supply.Pv(), P) - xNew);
    double pv = xNew * P / (xNew + TX::kMolarRatio);
    // Above 0 degC the saturation pressures over water and over ice are one value.
    const double pvs = airPvs.At(Ttop);
    if (pv > pvs) pv = pvs;
    if (pv < 0) pv = 0;
    air.air.Pv(pv);
    if (co2FlowSum > 0) air.air.Ppm(co2Sum / co2FlowSum);
    relHumid = std::min(100.0, 100.0 * pv / (Ttop < 0.0 ? TX::PvsW(Ttop) : pvs));

    // transmission and convection through the surfaces; the convective flux of each side
    // (the air's temperature at the side's height is Tl)
    double transmis = 0, convGap = 0;
    // One walk for mixed air, one for stratified air (no test of the air per side).
    const auto walk = [&](auto mixed) {
      for (const SideEntry& se : sideTable) {
        SimFace* f = se.face;
        const int k = se.k;
        const double A = se.area;
        const double Rs = se.Rs;  // as MeanRadiant left it in this pass
        const double Ts = se.ts ? se.Ts : Ttop;  // the surfaces have not moved in this pass
        const double Tl = mixed ? Ttop : air.At(f->relHeight[k]);
        const double flux = (Ts - Tl) / Rs;
        f->convFlux[k] = flux;
        if (se.doubleSided) {
          f->convFlux[1 - k] = flux;
        } else if (se.alone && se.airOut && f->ts[1 - k]) {
          const double Rother = f->rsf[1 - k] > 0 ? f->rsf[1 - k] : 0.13;
          f->convFlux[1 - k] = (f->ts[1 - k]->T() - se.airOut->At(f->relHeight[1 - k])) / Rother;
        }
        convGap += A * (f->qSurf[k] + flux);
        transmis += A * (flux - f->qImp[k]);
        const Kappa* other = se.other;
        if (!other) continue;
        if (mixed) {
          transmis += se.bridgeG * (other->air.T() - Ttop);  // as the walk of this pass took it
          continue;
        }
        const double Tother = other->air.T();
        double Gb = se.tbCond;
        for (int i = se.firstWindow; i < se.endWindow; ++i) {
          const SimWindoor* w = windows[i];
          Gb += w->tbLoss;
          const double UA = w->U * w->area;
          transmis += UA * (other->At(w->relHeight[1 - k]) - Ttop);
        }
        transmis += Gb * (Tother - Ttop);
      }
    };
    if (mixedAir)
      walk(std::true_type{});
    else
      walk(std::false_type{});
    if (!moistFaces) period.qConvGap += convGap;
    sums->qTransmis += transmis;
    double mix = 0;
    for (MixEntry* me = mixing; me; me = me->next)
      if (me->air) mix += me->gIn * (me->air->air.T() - Ttop);
    sums->qMixing += mix;
  }

  // 13. extract air
  if (unit) {
    unit->extract = air.air;
    double T = Ttop + unit->extractRise;
    if (lightExhaust > 0 && unit->extractFlow > 5e-4)
      T = Ttop + lightExhaust / (unit->extractFlow * rhoCp) + unit->extractRise;
    unit->extract.T(T);
  }

  // 14. floor-heating plug-in
  if (floorHt && !commit && !(building && building->inPreSolve)) FloorHtStep(commit);
}

bool SimZone::NeedsIteration() const { return heatCount > 0 || coolCount > 0; }

void SimZone::SaveSystemState() {
  saved.air = air;
  saved.flags = flags;
  saved.lightExhaust = lightExhaust;
  if (unit) saved.unit = *unit;
}

void SimZone::RestoreSystemState() {
  air = saved.air;
  flags = saved.flags;
  lightExhaust = saved.lightExhaust;
  if (unit) *unit = saved.unit;
}

void SimZone::AddToAirBalance(double conductance, double heat) {
  G += conductance;
  H += heat;
  if (std::fabs(G) < 1e-5) G = G < 0 ? -1e-5 : 1e-5;
  air.air.T(H / G);
  UpdateTop();
}

void SimZone::UpdateOperative() {
  const double Ttop = air.air.T();
  double mass = 0, mT = 0;
  if (Gvent > 0) {
    const double mv = Gvent / 1005.0;
    mass += mv;
    mT += mv * Tout;
  }
  if (unit && unit->supplyFlow > 0) {
    const double ms = unit->supply.Rho() * unit->supplyFlow;
    mass += ms;
    mT += ms * unit->supply.T();
  }
  air.Tin = mass > 0 ? mT / mass : Ttop;
  if (air.Tin > Ttop) air.Tin = Ttop;
  const double Tair = air.kappa < kStratified ? air.Ti() : Ttop;
  air.Top = radWeight * air.Tmrt + topFrac * Tair;
}

void SimZone::MeanRadiant(bool update) {
  const bool refresh = update && !NatVentLoaded();
  const double Ttop = air.air.T();
  const double wind = building && building->solar ? building->solar->Wv() : 0.0;
  double sumA = 0, sumAT = 0, Gf = 0, Hf = 0;
  if (!sideTableReady) GatherSides();
  // The outer sides' wind coefficient (convective only while the sky exchange counts the
  // long-wave part) holds for the hour: only a new one is passed on, to the face's outer
  // side, which nothing below reads.
  const double hw = 2.65 * wind + 8.55;
  if (refresh && hw != windHeld && Options().longwaveSky) {
    for (SideEntry& se : sideTable)
      if (se.windOther && hw != se.windH) {
        se.windH = hw;
        se.face->ChangeRsurf(1 - se.k, hw, true);
      }
    windHeld = hw;
  }
  // The windows on this zone's air share its dew point: taken once, handed to each window
  // whose own kept one is of other air. Only the condensation indices need it, and only
  // the hour's log reads those.
  const bool indices = !building || building->hourEnd;
  const double pv = air.air.Pv();
  const bool cold = Ttop < 0;
  bool dewTaken = false;
  SimWindoor::DewCache dew;
  for (SideEntry& se : sideTable) {
    SimFace* f = se.face;
    const int k = se.k;
    const double Ts = se.ts ? se.ts->T() : Ttop;
    if (refresh) {
      // A vanishing difference would give no coefficient at all (an open circuit).
      double dT = std::fabs(Ts - Ttop);
      if (dT < 1e-4) dT = 1e-4;
      const double h = SimFaceSide::NaturalCoefficient(se.shape, dT);
      if (se.doubleSided) {
        if (se.takesOther)
          f->ChangeRsurfTaking(1 - k, h);
        else
          f->ChangeRsurf(1 - k, h, true);
      }
      if (se.takes)
        f->ChangeRsurfTaking(k, h);
      else
        f->ChangeRsurf(k, h, true);
    }
    // The balance's surface terms of this pass (a mixed zone's; the constructions have not
    // stepped since the surfaces were last solved).
    const double A = se.area;
    se.Ts = Ts;
    se.Rs = f->rsf[k] > 0 ? f->rsf[k] : 0.13;
    const double Z = A / se.Rs;
    Gf += Z;
    Hf += Z * Ts;
    if (se.ts) {
      sumA += A;
      sumAT += A * Ts;
    }
    if (se.firstWindow == se.endWindow) continue;
    // Panes through their U value alone take the two airs of the side straight.
    const bool airs = !indices && se.airIn && se.airOut;
    const double Ti = airs ? se.airIn->air.T() : 0.0, To = airs ? se.airOut->air.T() : 0.0;
    for (int i = se.firstWindow; i < se.endWindow; ++i) {
      SimWindoor* w = sideWindows[i];
      if (airs && w->PlainPanes()) {
        w->PanesThroughU(k, Ti, To);
      } else {
        SimWindoor::DewCache& c = w->dew[k];
        if (indices && se.ownAir && (c.pv != pv || c.cold != cold)) {
          if (!dewTaken) {
            dew = {pv, air.air.DP(), cold};
            dewTaken = true;
          }
          c = dew;
        }
        w->PaneTemperatures(k, f, indices);
      }
      if (w->U == 0) continue;
      sumA += w->area;
      sumAT += w->area * w->Tpane[k];
    }
  }
  surfaceG = Gf;
  surfaceH = Hf;
  if (sumA > 0) air.Tmrt = sumAT / sumA;
}

void SimZone::RunControlProcesses(bool commit) {
  // The radiant parts a trial pass leaves for the next distribution are this pass's alone: a
  // step may take several trial passes (the network's regulation), and each gives the whole
  // radiant part again.
  if (!commit) {
    radHeating.Clear();
    radCooling.Clear();
    radFloor.Clear();
    lightOff.Clear();
  }
  if (flags & kDecide) {
    // Pairwise exchange sorts: heating set points descending, cooling ascending.
    for (int i = 0; i < heatCount; ++i)
      for (int j = i + 1; j < heatCount; ++j)
        if (heatList[j].setPoint > heatList[i].setPoint) std::swap(heatList[i], heatList[j]);
    for (int i = 0; i < coolCount; ++i)
      for (int j = i + 1; j < coolCount; ++j)
        if (coolList[j].setPoint < coolList[i].setPoint) std::swap(coolList[i], coolList[j]);
    heatPoint = heatCount > 0 ? heatList[0].setPoint : -1e38;
    coolPoint = coolCount > 0 ? coolList[0].setPoint : 1e38;
    int mode = kFloat;
    if (NatVentLoaded() && coolCount > 0) mode |= kBoth;
    // "Run both lists" may have been asked for by the hour's set-up (a sensor in another zone,
    // a floor-heating controller, carbon dioxide): it stays, and the mode stays floating.
    if (!(mode & kBoth) && !(flags & kBoth)) {
      if (heatPoint > air.Top)
        mode = kHeat;
      else if (air.Top > coolPoint)
        mode = kCool;
    }
    flags = (flags & ~0x0F) | mode;
  } else if (!(flags & kBoth)) {
    // Within the half hour a zone that passes the other set point (a floating zone either)
    // turns to heating or cooling at once; between the set points it keeps its mode, so a zone
    // that never passes one runs as decided.
    const int mode = heatPoint > air.Top ? kHeat : air.Top > coolPoint ? kCool : 0;
    if (mode && (flags & 0x0E) != mode) flags = (flags & ~0x0E) | mode;
  }
  const int mode = flags & 0x0E;
  const bool both = (flags & kBoth) != 0;
  auto runHeating = [&] {
    for (int i = 0; i < heatCount; ++i)
      if (heatList[i].op) (this->*heatList[i].op)(heatList[i].system, commit);
  };
  auto runCooling = [&] {
    for (int i = 0; i < coolCount; ++i)
      if (coolList[i].op) (this->*coolList[i].op)(coolList[i].system, commit);
  };
  auto rerun = [&] {
    if (rerunHeating) {
      heatingAgain = true;
      runHeating();
      heatingAgain = false;
      rerunHeating = false;
    }
  };
  if ((mode == kFloat && both) || mode == kHeat) {
    runHeating();
    if (both) runCooling();
    rerun();
  } else if (mode == kCool) {
    runCooling();
    rerun();
  }
}

double SimZone::TaForTop(double S) const {
  if (topFrac <= 0) return air.air.T();
  const double Tair = (S - radWeight * air.Tmrt) / topFrac;
  if (air.kappa >= kStratified) return Tair;
  const double M = AirWeight(air.sensorHeight);
  return M > 0 ? air.Tin + (Tair - air.Tin) / M : Tair;
}
