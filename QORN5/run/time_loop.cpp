// The stabilising pre-run and the simulated period: days, hours, half hours and sub-steps in
// a fixed calling order, writing one log and one statistics record per simulated day.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/boundary.h"
#include "qorn5/logfile.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunpatch.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

// The current date of both loops (0-based month, week and weekday for the schedules).
struct CurrentDate {
  int day = 1, month = 1;  // 1-based
  int month0 = 0, week0 = 0, weekday0 = 0;
};
CurrentDate g_date;

long long Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetDate(const Calendar& calendar, int dayOfYear) {
  int month = 1, day = 1, week = 1, weekday = 1;
  calendar.mDay(dayOfYear, month, day);
  calendar.wDay(dayOfYear, week, weekday);
  g_date.day = day;
  g_date.month = month;
  g_date.month0 = month - 1;
  g_date.week0 = week - 1;
  g_date.weekday0 = weekday - 1;
}

int WeekOf(const Calendar& calendar, int dayOfYear) {
  int week = 0, weekday = 0;
  calendar.wDay(dayOfYear, week, weekday);
  return week;
}

}  // namespace

void FormatDuration(std::string& text, const char* prefix, int s) {
  if (s < 60) {
    text = plat::Format("%s %d secs", prefix, s);
  } else if (s >= 3600) {
    const int hours = s / 3600, rest = s % 3600, minutes = rest / 60;
    if (hours < 25)
      text = plat::Format("%s %d hours %d mins %d secs", prefix, hours, minutes, rest - 60 * minutes);
    else
      text = plat::Format("%s %d days %d hours %d mins %d secs", prefix, s / 86400, hours % 24, minutes,
                          rest - 60 * minutes);
  } else {
    text = plat::Format("%s %d mins %d secs", prefix, s / 60, s % 60);
  }
}

std::string SimulationTimeText(double seconds) {
  // A run shorter than a minute is timed to the hundredth: whole seconds made it "0 secs".
  if (seconds < 60) return plat::UserNumber(plat::Format("Simulation time %.2f secs", seconds));
  std::string text;
  FormatDuration(text, "Simulation time", static_cast<int>(seconds));
  return text;
}

// ---- steps of the hour ----------------------------------------------------------------------

int SimBuilding::WeekSun(int d) {
  int week = 0, weekday = 0, count = 0;
  calendar.wDay(d, week, weekday);
  int r = calendar.nDayWeek(week, count) + 2;
  if (r <= 0) r = 1;
  if (!solar || solar->Search(r, &calendar) < 0) r = d;
  int month = 1, day = 1;
  calendar.mDay(r, month, day);
  sun.Date(r, month);
  for (SimFace* f : faceVec) f->WeekSun(&sun);
  for (SimWindoor* w : windoorVec) w->WeekSun(&sun);
  return r;
}

void SimBuilding::ResetHour() {
  for (SimFace* f : faceVec) f->ResetHour();
  for (SimWindoor* w : windoorVec) {
    std::fill(std::begin(w->hourSums), std::end(w->hourSums), 0.0);
    std::fill(std::begin(w->sunHour), std::end(w->sunHour), 0.0);
    w->incidentSum = 0;
    w->nv.hourState = w->nv.hourFlow = w->nv.hourArea = 0;
  }
  for (SimZone* z : zoneVec) {
    z->period.Clear();
    std::fill(std::begin(z->sunHour), std::end(z->sunHour), 0.0);
    if (z->sums) *z->sums = ZoneSums{};
    for (float& q : z->qPow) q = 0;
  }
}

void SimBuilding::ResetDay() {
  outdoorTempSum = 0;
  for (SimZone* z : zoneVec) z->day.Clear();
}

void SimBuilding::SunlitHalfHour(int halfHour) {
  SunlitFractions();
  for (SimFace* f : faceVec) f->SunRad(halfHour, horizon);
}

void SimBuilding::DaylightLevels() {
  const bool dark = !(solar->Si() > 0) && !(solar->Sd() > 0);
  for (SimZone* z : zoneVec) {
    if (dark) {
      z->daylight[0] = z->daylight[1] = 0;
      z->elecIllum = 0;
      for (SimNode* n : Nodes(z->outerWindoors)) {
        auto* w = static_cast<SimWindoor*>(n->obj);
        w->daylight[0] = w->daylight[1] = 0;
        w->outsideIllum = 0;
        for (LightFactorNode* l = w->lightFactors; l; l = l->next) l->factor->Daylight(0);
      }
      continue;
    }
    const Vector& s = sun.Ds();
    for (SimNode* n : Nodes(z->outerWindoors)) {
      auto* w = static_cast<SimWindoor*>(n->obj);
      SimFace* f = w->host;
      if (!f || !f->outdoor) continue;
      const double cosI = f->normal[0] * s.x + f->normal[1] * s.y + f->normal[2] * s.z;
      f->beamEfficacy = solar->BeamEfficacy();
      f->skyEfficacy = solar->SkyEfficacy(f->of, cosI);
      f->groundIllum = solar->GroundIlluminance(f->of, f->reflLight);
    }
    double zoneLevel[2] = {0, 0};
    for (SimNode* n : Nodes(z->outerWindoors)) {
      auto* w = static_cast<SimWindoor*>(n->obj);
      SimFace* f = w->host;
      if (!f) continue;
      const double a = w->buildingSunlit;
      const double b = a > 0.999 ? 1.0 : 0.9;
      const double T0 = f->beamEfficacy, T1 = f->skyEfficacy, T2 = f->groundIllum;
      const double R = solar->Sd();
      const double sFac = w->lightTrans, eFac = w->skyView;
      auto level = [&](double L1, double L2, double L3) {
        return ((T1 * L2 * R * sFac + T2 * L3) * b + T0 * L1 * eFac) * a;
      };
      STEPheader* el = w->element;
      if (el && el->IsKindOf(Windoor::kType)) {
        auto* wd = static_cast<Windoor*>(el);
        w->daylight[0] = level(wd->Sf1(), wd->Sf2(), wd->Sf3());
        w->daylight[1] = level(wd->Sdf1(), wd->Sdf2(), wd->Sdf3());
      }
      w->outsideIllum = f->OutsideIlluminance(R);
      for (LightFactorNode* l = w->lightFactors; l; l = l->next)
        l->factor->Daylight(level(l->factor->Sf1(), l->factor->Sf2(), l->factor->Sf3()));
      zoneLevel[0] += w->daylight[0];
      zoneLevel[1] += w->daylight[1];
    }
    z->daylight[0] = zoneLevel[0];
    z->daylight[1] = zoneLevel[1];
  }
}

void SimBuilding::ZoneSunDistribution(int half) {
  (void)half;
  // With sun patches the patch route of this half hour has filled the zones already; running
  // it again would count the windows' sums and advance their shading controls twice.
  if (sundist) return;
  for (SimZone* z : zoneVec) {
    z->transmitted = z->solarDirect = z->solarDiffuse = 0;
    z->convSolar = 0;
  }
  if (!(solar->Si() > 0) && !(solar->Sd() > 0) && noShutters) return;
  for (SimZone* z : zoneVec) {
    double gross = 0, direct = 0;
    for (SimNode* n : Nodes(z->outerWindoors)) {
      auto* w = static_cast<SimWindoor*>(n->obj);
      gross += w->transmitted;
      if (z->windowSystems > 0)
        for (WinSystemNode* s = w->systems; s; s = s->next) {
          const double removed = w->ShadingControl(z, s->system);
          if (removed > 0) gross -= removed;
        }
      direct += w->transBeam;
    }
    double rest = gross - direct;
    if (rest < 0) {
      direct = std::clamp(gross, 0.0, std::max(direct, 0.0));
      rest = 0;
    }
    z->transmitted = gross;
    z->solarDirect = direct;
    z->solarDiffuse = rest;
  }
}

void SimBuilding::ShortWaveExchange(bool sunPatches) {
  if (zoneVec.empty()) return;
  swSystems.resize(zoneVec.size());
  swSources.resize(zoneVec.size());
  swDiffuse.resize(zoneVec.size());
  for (std::size_t i = 0; i < zoneVec.size(); ++i) {
    swSystems[i] = &zoneVec[i]->exchange;
    // The zone collects into cleared vectors every time: its last ones are taken, not copied.
    swSources[i].swap(zoneVec[i]->CollectShortWave(sunPatches));
    // What a window between two rooms absorbs of a patch lands on that window's surface.
    swDiffuse[i].swap(zoneVec[i]->diffuseSource);
    // Filled anew below by the neighbours' internal windows (it was a running sum).
    zoneVec[i]->solarAirNeighbours = 0;
  }
  SolveShortWaveExchange(swSystems, swSources, swDiffuse, swLinks, 1e-9, 1000, swSolution);
  for (std::size_t i = 0; i < zoneVec.size(); ++i) {
    const double received = i < swSolution.received.size() ? swSolution.received[i] : 0.0;
    if (i < swSolution.zones.size()) zoneVec[i]->StoreShortWave(swSolution.zones[i], received);
  }
}

void SimBuilding::SetupSystemsHour(int hour) {
  // The mixings add their conductances to both zones' entries: every entry of every zone
  // starts from nothing at each set-up (it runs every half hour), or the flows would grow.
  for (SimZone* z : zoneVec)
    for (MixEntry* m = z->mixing; m; m = m->next) m->gIn = m->gOut = 0;
  for (SimZone* z : zoneVec) z->SetupSystemsHour(solar, hour);
}

void SimBuilding::SolveZones(double stepsPerHour, bool update, bool commit) {
  for (SimZone* z : zoneVec) z->SolveAir(stepsPerHour, update, commit);
}

void SimBuilding::SolveZonesMoist(double stepsPerHour, bool update, bool commit) {
  for (SimZone* z : zoneVec) z->SolveAirMoist(stepsPerHour, update, commit);
}

void SimBuilding::PreSolve() {
  // Nothing has moved the surfaces since the committed pass of the last step, unless a
  // floor-heating plug-in steps a face inside this pass; the constructions step after it.
  trialAfterCommit = FloorHeatPlugIn() == nullptr;
  if (optimized) {
    (this->*airSolve)(stepsPerHourD, longwave, false);
  } else {
    bool needed = false;
    for (SimZone* z : zoneVec)
      if (z->NeedsIteration()) {
        needed = true;
        break;
      }
    if (needed) {
      for (SimZone* z : zoneVec) z->SaveSystemState();
      inPreSolve = true;
      (this->*airSolve)(stepsPerHourD, longwave, false);
      inPreSolve = false;
      for (SimZone* z : zoneVec) z->RestoreSystemState();
    }
  }
  trialAfterCommit = false;
  for (SimZone* z : zoneVec) z->faceSumsKept = false;
}

void SimBuilding::SubStep(int halfHour) {
  ClockNextStep();
  for (SimZone* z : zoneVec) z->AddStepTotals();
  PreSolve();
  for (SimZone* z : zoneVec) z->DistributeRadiation(halfHour, longwave, sundist);
  // The construction step keeps the moisture nodes' reference temperatures (or runs the
  // latent-heat step), so the moisture step follows it. No face's step reads another's
  // results, so the faces that can step two at a time (the same ones every step: set-up,
  // options, no filtration) do, and the rest follow one by one.
  if (stepListsOf != faceVec.data() || pairedFaces.size() + singleFaces.size() != faceVec.size()) {
    pairedFaces.clear();
    singleFaces.clear();
    for (SimFace* f : faceVec) (f->Pairable() && f->filtCoef == 0 ? pairedFaces : singleFaces).push_back(f);
    // Partners of one length run their chains side by side to the end.
    std::stable_sort(pairedFaces.begin(), pairedFaces.end(),
                     [](const SimFace* a, const SimFace* b) { return a->nodeCount < b->nodeCount; });
    if (pairedFaces.size() % 2) {
      singleFaces.push_back(pairedFaces.back());
      pairedFaces.pop_back();
    }
    stepListsOf = faceVec.data();
  }
  const FaceStepWeather weather = FaceStepWeather::Now();
  const bool moisture = weather.moisture;
  const auto after = [&](SimFace* f) {
    if (moisture) f->MoistDist(dt);
    f->AddHourSums();
  };
  for (std::size_t i = 0; i + 1 < pairedFaces.size(); i += 2) {
    SimFace* const f = pairedFaces[i];
    SimFace* const g = pairedFaces[i + 1];
    if (f->filtFlow == 0 && g->filtFlow == 0) {
      SimFace::TmpDistPair(*f, *g, dt, weather);  // with the hour sums
      if (moisture) SimFace::MoistDistPair(*f, *g, dt);
      continue;
    }
    f->TmpDist(dt);
    g->TmpDist(dt);
    after(f);
    after(g);
  }
  for (SimFace* f : singleFaces) {
    f->TmpDist(dt);
    after(f);
  }
  (this->*airSolve)(stepsPerHourD, longwave, true);
  // The openings' state, flow and open area of the step, for the hour's means; the next step
  // regulates them afresh.
  for (SimWindoor* w : windoorVec) {
    w->nv.hourState += w->nv.state;
    w->nv.hourFlow += w->nv.flow;
    w->nv.hourArea += w->nv.flowArea;
  }
}

void SimBuilding::AddHalfHourSums() {
  // The zones' solar gains reach the day's balance through their hourly means (EndHour).
  for (SimWindoor* w : windoorVec) {
    if (w->internal) {
      w->hourSums[0] += w->absorbed[0] * 0.5;
      w->hourSums[1] += w->absorbed[1] * 0.5;
    }
    // The sun and the light stand for a half hour: the log gives the hour's mean.
    const double half[5] = {w->transmitted, 1.0 - w->buildingSunlit, w->daylight[0], w->daylight[1],
                            w->outsideIllum};
    for (int k = 0; k < 5; ++k) w->sunHour[k] += 0.5 * half[k];
  }
  for (SimZone* z : zoneVec) {
    const double half[13] = {z->solarDirect + z->solarDiffuse, z->solarAirNeighbours, z->transmitted,
                             z->convSolar, z->absorbedOpenings, z->solarLost, z->solarToAir, z->lostSum,
                             z->solarAirOpenings, z->solarAirNeighbours, z->daylight[0], z->daylight[1],
                             z->elecIllum};
    for (int k = 0; k < 13; ++k) z->sunHour[k] += 0.5 * half[k];
  }
}

void SimBuilding::EndHour() {
  outdoorTempSum += solar->T();
  const double perStep = stepsPerHourD > 0 ? 1.0 / stepsPerHourD : 0.0;
  for (SimZone* z : zoneVec) {
    ZonePeriodSums& p = z->period;
    const double Top = p.steps > 0 ? p.Top / p.steps : z->air.Top;
    // The step sums become the hour's means: the hourly log reads them after this.
    if (z->sums) {
      ZoneSums& s = *z->sums;
      double* terms[11] = {&s.qHeating, &s.qCooling,  &s.qInfilt,   &s.qVenting,
                           &s.qSunRad,  &s.qPeople,   &s.qEquipment, &s.qLighting,
                           &s.qTransmis, &s.qMixing, &s.qVentilat};
      for (int i = 0; i < 11; ++i) {
        *terms[i] *= perStep;
        z->day.balance[i] += *terms[i];
      }
    }
    for (double* v : {&p.Top, &p.Ttop, &p.supply, &p.extract, &p.ventFrac, &p.innerPressure, &p.infilt,
                      &p.exfilt, &p.mixIn, &p.mixOut, &p.ventingIn, &p.ventingOut, &p.ventIn, &p.ventOut,
                      &p.airChange, &p.xMixing, &p.xVentilat, &p.xVenting, &p.xInfilt, &p.qConvGap,
                      &p.nvWaterTemp, &p.rtnFrac})
      *v *= perStep;
    for (int i = 0; i < 12; ++i) {
      p.unit[i] *= perStep;
      z->day.unit[i] += p.unit[i];
    }
    for (float& q : z->qPow) q = static_cast<float>(q * perStep);
    z->day.Top += Top;
    p.airChange = z->volume > 0 ? p.airChange * 3600.0 / z->volume : 0.0;  // mean m3/s to 1/h
    z->day.airChange += p.airChange;
    const TX& air = z->air.air;
    const double T = air.T(), pv = air.Pv(), P = air.Pb();
    const double x = P > pv ? pv * 0.62198 / (P - pv) : 0.0;
    z->day.paq += 1.662 - 0.033 * (1.005 * T + x * (2501 + 1.805 * T));
    z->day.relHumid += air.RH() * 100.0;
    z->day.co2 += air.Ppm();
    if (Top > Tlim[0]) ++z->day.hours[0];
    if (Top > Tlim[1]) ++z->day.hours[1];
    if (Top > Tlim[2]) ++z->day.hours[2];
    if (Top <= Tlim[3]) ++z->day.hours[3];
  }
  for (SimFace* f : faceVec) {
    for (double& v : f->sunStat) v *= 0.5;  // two half hours of solar input
    if (f->sumCount > 0)
      for (int i = 0; i < 2; ++i) {
        f->sumQSurf[i] /= f->sumCount;
        f->sumQImp[i] /= f->sumCount;
        f->sumTs[i] /= f->sumCount;
        f->swAbsorbed[i] /= f->sumCount;
      }
  }
  for (SimWindoor* w : windoorVec) {
    for (double& v : w->hourSums) v *= perStep * stepsPerHourD;  // already hourly values
    w->incidentSum *= 0.5;  // two half hours
    w->nv.hourState *= perStep;  // the hour's mean opening (the speed is flow over open area)
  }
}

double SimBuilding::MaxZoneTempChange() {
  double change = 0;
  for (SimZone* z : zoneVec) {
    const double T = z->air.air.T();
    change = std::max(change, std::fabs(T - z->refTemp));
    z->refTemp = T;
  }
  return change;
}

void SimBuilding::RunHour(int h, bool run, Qorn5LiveView* view) {
  ClockStartHour(calendar.Year(), g_date.month, g_date.day, h, stepsPerHour);
  ResetHour();
  for (SimSystem* s : systemVec) {
    Component* component = nullptr;
    Control* control = nullptr;
    const int cls = s->system ? s->system->Scheduled(g_date.month0, g_date.week0, g_date.weekday0, h,
                                                      &component, &control)
                              : -1;
    s->active = cls >= 0;
    s->tariff = cls >= 0 ? std::min(cls, 7) : 0;
    s->component = component;
    s->control = control;
  }
  for (SimNode* n : Nodes(virtualZones)) {
    auto* v = static_cast<SimVirtualZone*>(n->obj);
    if (v->prescribed && !v->link && !v->outdoor) v->HourUpdate(h);
  }
  solar->Get(h, &calendar);
  {
    Kappa& out = solar->outdoor;
    const double x = solar->X();
    const double P = out.air.Pb();
    out.air.T(solar->T());
    out.air.Pv(x * P / (x + TX::kMolarRatio));
    out.Tin = out.Top = out.Tmrt = solar->T();
    solar->SkyTemp();
    if (solar->Ex() > 1 && solar->Pb() > 0) TX::SetPb(solar->Pb());
  }
  if (Options().natVentPlugIn) PrepareNatVent();
  for (int i = 0; i < 2; ++i) {
    const int k = 2 * h + i;
    halfHour = k;
    sun.Time(h + 0.5 * i + 0.25);
    solar->Weather::GetSun(h, i, &calendar, &sun);
    if (sundist) {
      SunDistribution();
    } else {
      SunlitHalfHour(k);
      for (SimWindoor* w : windoorVec) w->SunRad(h, i);
      DaylightLevels();
    }
    ZoneSunDistribution(i);
    ShortWaveExchange(sundist);
    SetupSystemsHour(h);
    for (int s = 0; s < subSteps; ++s) {
      hourEnd = i == 1 && s == subSteps - 1;
      SubStep(k);
    }
    hourEnd = true;
    if (run) {
      AddHalfHourSums();
      plat::PumpMessages();
    }
  }
  if (!run) return;
  {
    Sun middle = sun;
    middle.Time(h + 0.5);
    hourSunAz = middle.Az();
    hourSunHs = middle.Hs();
  }
  EndHour();
  if (hasHeatPump)
    for (SimZone* z : zoneVec) z->CalcHeatPump(h, g_date.month);
  logFile->Save(this, h);
  if (view) view->DrawSegment(1.0 / 24.0);
}

bool SimBuilding::StopConfirmed(const char* question) {
  if (!stopFlag) return false;
  if (HasLogCallback()) return true;
  const int answer = plat::MessageBox(EngineMainWindow(), question, "", plat::MB_YESNO | plat::MB_ICONQUESTION);
  if (answer == plat::IDYES) return true;
  stopFlag = false;
  return false;
}

bool SimBuilding::SelectWeatherFile() {
  // No file dialog in the engine: the open file stays, so the next year repeats its weather.
  return false;
}

// ---- pre-run ------------------------------------------------------------------------------

bool SimBuilding::Stabilize(int firstDay, int maxDays, Qorn5Progress* progress, Qorn5Dialog* dialog, bool unattended) {
  (void)dialog;
  preRun = true;
  const int m = std::max(1, maxDays);
  if (progress) {
    progress->SetRange(0, m);
    progress->SetPos(0);
  }
  for (SimNode* n : Nodes(sunRooms))
    for (XFaceSide* xs : static_cast<XRoom*>(n->obj)->sides)
      for (XHole* h : xs->holes) h->Setup();

  const int d = WeekSun(firstDay);
  if (solar->Search(d, &calendar) < 0) {
    int fm = 1, fd = 1, lm = 1, ld = 1;
    solar->Period(fm, fd, lm, ld);
    const std::string text = plat::Format(
        "Can't find the first day in Weather Data File.\nData exist from %d.%s to %d.%s.", fd,
        Calendar::MonthName(fm), ld, Calendar::MonthName(lm));
    return MessageBoxOrLog(EngineMainWindow(), text.c_str(), plat::MB_ICONWARNING);
  }
  int month = 1, day = 1;
  calendar.mDay(d, month, day);
  sun.Date(d, month);
  for (SimNode* n : Nodes(grounds)) static_cast<SimGround*>(n->obj)->DayUpdate(d);
  for (SimNode* n : Nodes(virtualZones)) {
    auto* v = static_cast<SimVirtualZone*>(n->obj);
    if (v->prescribed && !v->link && !v->outdoor) v->DayUpdate(d);
  }
  SetDate(calendar, d);
  Clock().year = calendar.Year();
  Clock().stepsPerHour = static_cast<int16_t>(stepsPerHour);

  double previous = 1e38, c = 1e38, delta = 0;
  // The decrease compares two days' changes: after the first day there is none to tell.
  int measured = 0;
  dayCount = 0;
  runTicks = 0;
  lastTicks = Ticks();
  for (;;) {
    for (int n = 1; n <= m; ++n) {
      if (progress) progress->StepIt();
      solar->Search(d, &calendar);
      for (int h = 0; h < 24; ++h) {
        RunHour(h, false, nullptr);
        if (progress) plat::PumpMessages();
        if (StopConfirmed("Stop Stabilizing")) return false;
        if (h == 14) {
          c = MaxZoneTempChange();
          delta = previous - c;
          previous = c;
          ++measured;
        }
      }
      ++dayCount;
      const long long now = Ticks();
      runTicks += now - lastTicks;
      lastTicks = now;
      if (c <= 0.1 || delta <= 0.1 * 0.1) return true;
    }
    // A host without questions (a runner) stops here: its line says so and names the setting of
    // the days (the host's own engine settings), since no one can be asked to go on.
    const std::string decrease =
        measured > 1 ? plat::Format(", delta = %2.2lf \xB0" "C", delta) : std::string(", no delta: no earlier day to compare");
    if (HasLogCallback() || unattended) {
      const std::string line = plat::Format(
          "Stabilizing is not completed: stopped after %d days, dt = %2.2lf \xB0" "C%s; "
          "the run starts from there. More days: \"MaxIter\" under Software\\Kelvara\\%s\\Qorn5Default "
          "in the settings.",
          dayCount, c, decrease.c_str(), Qorn5ProfileApplication().c_str());
      if (HasLogCallback())
        CallLogCallback(line.c_str());
      else
        ShowNotice(EngineMainWindow(), "@" + line);
      return true;
    }
    const std::string text = plat::Format(
        "Stabilizing is not completed.\nCalculating %d days, dt = %2.2lf \xB0" "C%s.\n"
        "Continue to stabilize.",
        m, c, decrease.c_str());
    // No is the default: a host without a window never loops here.
    const int answer = plat::MessageBox(EngineMainWindow(), text, "",
                                        plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    if (answer != plat::IDYES) return true;
  }
}

// ---- the period -----------------------------------------------------------------------------

static const SimZone* ZoneWithoutTemperature(const std::vector<SimZone*>& zones) {
  for (const SimZone* z : zones)
    if (!std::isfinite(z->air.air.T()) || !std::isfinite(z->air.Top)) return z;
  return nullptr;
}

// The closing writes put the day table into the headers: without them the files show no days.
static bool CloseResultFiles(StatFile* statFile, LogFile* logFile, plat::WindowHandle window) {
  const bool stat = statFile->Close();
  const bool log = logFile->Close();
  if (stat && log) return true;
  MessageBoxOrLog(window, "Can't save log.\nDisk full?", plat::MB_ICONWARNING);
  return false;
}

bool SimBuilding::RunPeriod(int firstDay, int lastDay, int extraYears, Qorn5Progress* progress, int cats,
                            Qorn5Dialog* dialog, std::string* remaining, Qorn5LiveView* view) {
  const plat::WindowHandle window = EngineMainWindow();
  preRun = false;
  complete = false;
  daysSaved = 0;
  categories = cats;
  if (!statFile->Create(this, 0))
    return MessageBoxOrLog(window, "Can't Create Stat File, or the file is being used", plat::MB_ICONERROR);
  if (!logFile->Create(this, cats, 0)) {
    statFile->Close();
    return MessageBoxOrLog(window,
                           "Can't Create Log File.\nAre any categories for Save in Log selected?\n"
                           "More than 32767 parameters (many constructions)?",
                           plat::MB_ICONQUESTION);
  }

  // The days of a year's files, as their headers declare them until they are closed.
  auto declare = [&](int first, int year) {
    const int N = calendar.Days();
    const int L = year == extraYears ? lastDay : N;
    const int n = L - first + 1 + (L < first ? N : 0);
    statFile->DeclarePeriod(first, n, N);
    logFile->DeclarePeriod(first, n, N);
  };
  declare(firstDay, 0);
  bool allDays = true;  // every asked day simulated and saved
  bool stopped = false;
  bool filesOpen = true;
  int f = firstDay;
  for (int y = 0; y <= extraYears; ++y) {
    const int N = calendar.Days();
    const int L = (y == extraYears) ? lastDay : N;
    int n = L - f + 1;
    if (L < f) n += N;
    if (progress) {
      progress->SetStep(1);
      progress->SetRange(0, n);
      progress->SetPos(0);
    }
    lastTicks = Ticks();
    int previousMonth = -1;
    int previousWeek = WeekOf(calendar, f);
    bool ended = false;
    for (int k = 0; k < n; ++k) {
      const int d = (f + k - 1) % N + 1;
      ResetDay();
      SetDate(calendar, d);
      if (g_date.month != previousMonth) {
        previousMonth = g_date.month;
        if (view) view->InitTemp(g_date.day, g_date.month, calendar.Year());
      }
      if (const int week = WeekOf(calendar, d); week != previousWeek) {
        previousWeek = week;
        WeekSun(d);
      }
      if (solar->Search(d, &calendar) < 0) {
        MessageBoxOrLog(window, plat::Format("Missing weather data for date %d.%d", g_date.day, g_date.month).c_str(),
                        plat::MB_ICONERROR);
        allDays = false;
        ended = true;
        break;
      }
      sun.Date(d, g_date.month);
      for (SimNode* gn : Nodes(grounds)) static_cast<SimGround*>(gn->obj)->DayUpdate(d);
      for (SimNode* vn : Nodes(virtualZones)) {
        auto* v = static_cast<SimVirtualZone*>(vn->obj);
        if (v->prescribed && !v->link && !v->outdoor) v->DayUpdate(d);
      }
      for (int h = 0; h < 24; ++h) RunHour(h, true, view);
      if (const SimZone* broken = ZoneWithoutTemperature(zoneVec)) {
        // A day of infinities or NaN is no result: the run has failed.
        MessageBoxOrLog(window,
                        plat::Format("The temperature of zone %s is no longer a number; the simulation stops",
                                     broken->item ? broken->item->Id() : "").c_str(),
                        plat::MB_ICONERROR);
        allDays = false;
        ended = true;
        break;
      }
      if (!statFile->Save(this, d, outdoorTempSum) || !logFile->Save(d)) {
        MessageBoxOrLog(window, "Can't save log.\nDisk full?", plat::MB_ICONWARNING);
        allDays = false;
        ended = true;
        break;
      }
      ++daysSaved;
      ++dayCount;
      const long long now = Ticks();
      runTicks += now - lastTicks;
      lastTicks = now;
      if (progress) {
        progress->StepIt();
        if (remaining && dayCount > 0)
          FormatDuration(*remaining, "Remaining",
                         static_cast<int>(static_cast<double>(runTicks) / dayCount / 1000.0 * (n - k)));
        if (dialog) dialog->UpdateData(false);
      }
      if (StopConfirmed("Stop Simulation")) {
        stopped = true;
        // Days after the stop were asked for but not simulated.
        if (k + 1 < n || y < extraYears) allDays = false;
        ended = true;
        break;
      }
    }
    if (ended || y == extraYears) break;
    // Next calendar year: its own pair of files.
    calendar.Year(calendar.Year() + 1);
    filesOpen = false;
    if (!CloseResultFiles(statFile, logFile, window)) return false;
    if (!statFile->Create(this, calendar.Year()) || !logFile->Create(this, cats, calendar.Year())) {
      statFile->Close();
      logFile->Close();
      return false;
    }
    filesOpen = true;
    f = 1;
    declare(f, y + 1);
    if (Options().newWeatherFile) SelectWeatherFile();
  }
  if (filesOpen && !CloseResultFiles(statFile, logFile, window)) allDays = false;
  if (progress) {
    if (remaining) *remaining = SimulationTimeText(static_cast<double>(runTicks) / 1000.0);
    if (dialog) dialog->UpdateData(false);
    progress->SetPos(0);
  }
  complete = allDays && !stopped;
  return complete;
}
