// The engine façade: one run of the model's current building from settings to results.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/com.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/convert.h"
#include "qorn5/export_text.h"
#include "qorn5/logfile.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"
#include "zanmdl/pack_calc.h"

namespace {

// Session answers of the time-step question (until the program ends).
bool g_askTimeSteps = true;
bool g_useRecommendedSteps = true;

constexpr int kMaxAutoSteps = 256;

// Why a construction cannot run at any number of steps, and what to change: the layer named,
// and the thickness at which its node's time constant reaches the shortest step a run takes.
std::string StepsBeyondTheEngine(const SimBuilding& b, int R) {
  const StepLimit& l = b.limitingLayer;
  const double shortest = 3600.0 / SimBuilding::kMaxStepsPerHour;  // s
  std::string change = "make that layer thicker";
  if (l.tau > 0 && l.dx > 0) {
    // The time constant grows with the square of the thickness; rounded up to two digits.
    const double mm = l.dx * std::sqrt(shortest / l.tau) * 1000.0;
    const double unit = std::pow(10.0, std::floor(std::log10(mm)) - 1);
    change = plat::Format("make that layer at least %g mm thick", std::ceil(mm / unit) * unit);
  }
  return plat::Format("Construction '%s' cannot be simulated: its layer '%s' (%g mm) needs %d time steps an hour, "
                      "and a run takes at most %d: %s",
                      b.limitingConstruction.c_str(), l.layer.c_str(), l.thickness * 1000.0, R,
                      SimBuilding::kMaxStepsPerHour, change.c_str());
}

void ReleaseNatVent() {
  if (INvent*& nv = NatVentPlugIn()) {
    nv->Release();
    nv = nullptr;
  }
}

// Creates the natural-ventilation plug-in from its registration; null when it cannot be made
// or was built for another engine.
INvent* LoadNatVent(plat::WindowHandle window) {
  const std::string progId = ReadRegistryString("NaturalVentilation", "progID");
  if (progId.empty()) return nullptr;
  plat::CLSID clsid{};
  if (plat::FAILED(plat::CLSIDFromProgID(progId, &clsid))) return nullptr;
  void* object = nullptr;
  if (plat::FAILED(plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, IID_INvent, &object)) || !object)
    return nullptr;
  auto* nv = static_cast<INvent*>(object);
  if (nv->CheckBuild() != 1) {
    ShowMessage(window, "Wrong external natural ventilation model (mix debug/release)!");
    nv->Release();
    return nullptr;
  }
  return nv;
}

// Result files of earlier runs of the model go before a new run starts, so that a run that
// ends early never leaves old results looking like its own.
void RemoveOldResults(const char* modelPath) {
  if (!modelPath || !*modelPath) return;
  const plat::PathParts parts = plat::SplitPath(modelPath);
  const std::string base = parts.folder + parts.name;
  std::error_code ec;
  for (const char* ext : {".g97", ".s97"}) std::filesystem::remove(plat::PathFromText(base + ext), ec);
  // The files of further years ("#00" to "#99"): one look at the folder finds them, where two
  // hundred removals would ask for names that are mostly not there.
  const std::filesystem::path year0 = plat::PathFromText(base + "#00.g97");
  const std::string name0 = year0.filename().native();
  const std::string prefix = name0.substr(0, name0.size() - 6);  // "<name>#"
  auto isYearFile = [&](const std::string& name) {
    if (name.size() != name0.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const char* tail = name.c_str() + prefix.size();
    return tail[0] >= '0' && tail[0] <= '9' && tail[1] >= '0' && tail[1] <= '9' &&
           (std::strcmp(tail + 2, ".g97") == 0 || std::strcmp(tail + 2, ".s97") == 0);
  };
  const std::filesystem::path folder = year0.has_parent_path() ? year0.parent_path() : std::filesystem::path(".");
  std::vector<std::filesystem::path> found;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec))
    if (isYearFile(it->path().filename().native())) found.push_back(it->path());
  if (ec) {  // a folder that cannot be listed: every name asked for
    found.clear();
    for (const char* ext : {".g97", ".s97"})
      for (int y = 0; y < 100; ++y) found.push_back(plat::PathFromText(base + plat::Format("#%02d", y) + ext));
  }
  for (const std::filesystem::path& p : found) std::filesystem::remove(p, ec);
}

// The hourly log's header counts its parameters in 16 bits. Before the constructions are set
// up every face counts its least (two nodes) and, with moisture, none (which faces are logged
// is known only then): a building refused then is refused at once, not after its set-up.
// Empty when the log can hold them.
std::string TooManyLogParameters(const SimBuilding& b, int categories, bool atLeast) {
  if (atLeast && Options().moisture) categories &= ~4;
  if (LogFile::CountEntries(b, categories) <= LogFile::kMaxEntries) return {};
  long long part[4];
  for (int i = 0; i < 4; ++i) part[i] = (categories & (1 << i)) ? LogFile::CountAllEntries(b, 1 << i) : 0;
  const long long sum = part[0] + part[1] + part[2] + part[3];
  return plat::Format(
      "The hourly log would hold %s%lld parameters (outdoor %lld, zones %lld, constructions %lld, windoors %lld); its "
      "limit is %d. Clear categories under Save in Log on the simulation's Options page of the main program (VexoCLI "
      "and VexoBatch log every category), or simulate fewer zones, constructions or windoors",
      atLeast ? "at least " : "", sum, part[0], part[1], part[2], part[3], LogFile::kMaxEntries);
}

// Output selections are kept by name: a renamed zone, a face output named by its zone or a
// mistyped parameter would drop their columns without a word. Each name that matches no
// parameter of this run's log is a warning naming it and its selection (a name holding '@'
// reads another log file and is not checked here). Gives the count of such names; `empty`
// gets the names of the first selection that asks for something and matches nothing.
int ListUnmatchedOutputs(plat::WindowHandle window, const SimBuilding& b, int categories,
                         const std::vector<Params*>& lists, std::string& empty) {
  std::vector<LogEntry> entries;
  LogFile::BuildEntries(b, categories, entries);
  std::unordered_set<std::string> logged;
  for (const LogEntry& e : entries) logged.insert(e.Id());
  int count = 0;
  for (Params* list : lists) {
    STEPtextAggr* items = list ? list->Param() : nullptr;
    if (!items) continue;
    int asked = 0, matched = 0;
    std::string names;
    for (STEPlist* n = items->First(); n; n = n->next) {
      const char* id = n->value.text;
      if (!id || !*id || std::strchr(id, '@')) continue;
      ++asked;
      names.append(names.empty() ? "'" : ", '").append(id).append("'");
      if (logged.count(id)) {
        ++matched;
        continue;
      }
      ShowNotice(window, plat::Format(kOutputMatchesNothing, id, list->Name().c_str()));
      ++count;
    }
    if (asked > 0 && matched == 0 && empty.empty())
      empty = plat::Format("No output parameter of the list '%s' matches an output of this run: %s", list->Name().c_str(),
                           names.c_str());
  }
  return count;
}

}  // namespace

bool IsOutputMatchesNothingLine(const char* text) {
  if (!text) return false;
  const std::string_view t(text), format(kOutputMatchesNothing);
  const std::string_view lead = format.substr(0, format.find('%'));
  const std::string_view tail = format.substr(format.rfind("%s") + 2);
  return t.starts_with(lead) && t.ends_with(tail);
}

namespace {

// What a system that runs without a component fails to do, by its kind.
const char* MissedEffect(SysType type) {
  switch (type) {
    case HeatSys:
    case FloorhtSys:
    case HeatPumpSys: return "it gives no heat";
    case CoolSys: return "it gives no cooling";
    case EquipSys:
    case PeopSys:
    case LightSys:
    case MoistureSys: return "it adds no load";
    case MixSys:
    case VentingSys:
    case InfiltSys:
    case VentilationSys: return "it moves no air";
    default: return "it does nothing";
  }
}

// A model can run to the end and still be wrong without a word: an active system of a zone
// that has no component, a room of the building in no thermal zone. Each is listed as a
// warning naming the zone, system or room; the run goes on. Gives their count.
int ListModelWarnings(plat::WindowHandle window, Building* building) {
  if (!building) return 0;
  int count = 0;
  auto warn = [&](const std::string& text, STEPheader* item) {
    // A log line names no object of its own: the text already does.
    ShowNotice(window, text, HasLogCallback() ? nullptr : item);
    ++count;
  };
  std::unordered_set<const STEPheader*> zoned;
  for (STEPlist* z = building->HasThermalZones() ? building->HasThermalZones()->First() : nullptr; z; z = z->next) {
    if (!z->value.inst || !z->value.inst->IsKindOf(ThermalZone::kType)) continue;
    auto* zone = static_cast<ThermalZone*>(z->value.inst);
    for (STEPlist* r = zone->ComposedOf() ? zone->ComposedOf()->First() : nullptr; r; r = r->next)
      zoned.insert(r->value.inst);
    for (STEPlist* n = zone->HasService() ? zone->HasService()->First() : nullptr; n; n = n->next) {
      if (!n->value.inst || !n->value.inst->IsKindOf(System::kType)) continue;
      auto* system = static_cast<System*>(n->value.inst);
      if (!system->Active() || system->HasComponent()) continue;
      warn(plat::Format("Thermal zone '%s': %s has no component; %s", zone->Id(), system->Id(),
                        MissedEffect(system->SystemType())),
           system);
    }
  }
  for (STEPlist* r = building->ComposedOf() ? building->ComposedOf()->First() : nullptr; r; r = r->next) {
    if (!r->value.inst || !r->value.inst->IsKindOf(Room::kType) || zoned.count(r->value.inst)) continue;
    // A neighbour at a set temperature or behaving like a zone is meant to stay outside.
    auto* room = static_cast<Room*>(r->value.inst);
    if (room->HasTemp() || room->BehaveLike()) continue;
    warn(plat::Format("Room '%s' is in no thermal zone; it is not simulated", room->Id()), room);
  }
  return count;
}

}  // namespace

void Qorn5ResetSession() {
  g_askTimeSteps = true;
  g_useRecommendedSteps = true;
}

qorn5::qorn5() {
  defaults.GetDefQorn5();
  defaults.GetDefNv();
}

qorn5::~qorn5() {
  delete building;
  building = nullptr;
  ReleaseNatVent();
  if (IFloorht*& fh = FloorHeatPlugIn()) {
    fh->Release();
    fh = nullptr;
  }
}

void qorn5::Stop() {
  if (building) building->stopFlag = true;
}

bool qorn5::Simulation() {
  plat::BeginWaitCursor();
  defaults.Get();
  const plat::WindowHandle window = EngineMainWindow();

  delete building;
  building = new SimBuilding;
  SimBuilding* b = building;
  // A check runs no period: the results of the last run stay as they are.
  if (model && !checkOnly) RemoveOldResults(model->Name());
  if (progress) {
    progress->SetRange(0, 10);
    progress->SetPos(0);
  }

  b->optimized = optimized != 0;
  b->longwave = longwave != 0;
  b->sundist = sundist != 0;
  b->stepsPerHour = timeSteps;
  b->sunradIndex = sunradModel;
  b->Tlim[0] = Tlim0;
  b->Tlim[1] = Tlim1;
  b->Tlim[2] = Tlim2;
  b->Tlim[3] = Tlim3;
  RunOptions& opt = Options();
  opt.moisture = moisture != 0;
  opt.longwaveSky = longwaveSky != 0;
  opt.latentHeat = latentHeat != 0;
  opt.glazing = glazing != 0;
  opt.coldBridge = coldBridge != 0;
  opt.mzm2 = mzm2 != 0;
  opt.newWeatherFile = newWeatherFile != 0;
  opt.layerThick = layerThick;
  opt.optimized = b->optimized;
  opt.longwave = b->longwave;
  opt.sundist = b->sundist;

  bool result = false;
  bool zonesReached = false;
  int warnings = 0;
  auto step = [this] {
    if (progress) progress->StepIt();
  };
  // Each stage's first message is the reason when that stage fails.
  auto stage = [window](const char* name) {
    ShowMessage(window, name);
    EngineStageBegins();
  };
  failure.clear();
  outputsMatchNothing = false;
  modelNotReady = false;
  EngineStageBegins();

  do {
    // Natural-ventilation plug-in.
    if (mzm) {
      if (!NatVentPlugIn()) NatVentPlugIn() = LoadNatVent(window);
      if (!NatVentPlugIn()) {
        ShowMessage(window, "Loading external natural ventilation model VexoNv failed!");
        break;
      }
      NatVentPlugIn()->SetDefaults(&defaults);
      opt.openFraction = defaults.OpenFrac;
      opt.additionalReg = defaults.AdditionalReg;
      opt.tempDif = defaults.TempDif;
      ShowMessage(window, "Using external natural ventilation model VexoNv");
    } else {
      ReleaseNatVent();
    }

    ShowMessage(window, "Initializing Building");
    if (model)
      if (auto* project = static_cast<ZanProject*>(model->FindFirst(ZanProject::kType)))
        ShowMessage(window, plat::Format("In last simulation Auto arrange FaceSide was %s",
                                         (project->Options() & 4096) ? "enabled" : "disabled"));
    EngineStageBegins();
    if (!b->SetupBuilding(model, firstYear, progress)) break;
    if (const std::string many = checkOnly ? std::string() : TooManyLogParameters(*b, logCategories, true); !many.empty()) {
      EngineStageBegins();
      MessageBoxOrLog(window, many.c_str(), plat::MB_ICONERROR);
      break;
    }
    warnings = ListModelWarnings(window, b->building);

    step();
    stage("Initializing Ground");
    if (!b->SetupGrounds()) {
      ShowMessage(window, "Error in Ground or RoomTemp definition");
      break;
    }

    step();
    MoistInit* init = moisture ? model->GetMoistInit() : nullptr;
    stage("Calculating time steps");
    b->NameMasslessLayers();
    int R = b->CalcTimeSteps(init, timeSteps);
    if (R == 0) break;
    bool failed = false;
    if (R > SimBuilding::kMaxStepsPerHour) {
      // More than a run can take: no number of steps would do, in any program. The layer must
      // change.
      MessageBoxOrLog(window, StepsBeyondTheEngine(*b, R).c_str(), plat::MB_ICONERROR);
      break;
    }
    if (R > timeSteps && g_askTimeSteps && !checkOnly) {
      const std::string question = plat::Format(
          "The recommended number of time-steps is %d\ncaused by construction '%s'.\n\n"
          "USE OF LESS THAN THE RECOMMENDED TIMESTEPS MAY INFLUENCE\nTHE ACCURACY AND/OR THE "
          "STABILITY OF THE SIMULATION.\n\nDo you want to use %d instead of %d time-steps?\n\n"
          "Select Cancel to hide this question during this session.",
          R, b->limitingConstruction.c_str(), R, timeSteps);
      if (HasLogCallback() || unattended) {
        if (R >= kMaxAutoSteps) {
          // No one answers the question here: the reason says what the project must change.
          MessageBoxOrLog(window,
                          plat::Format("Construction '%s' needs %d time steps an hour; the project has %d, and a run "
                                       "takes at most %d on its own: set the project's time steps (Tstep) to %d or "
                                       "more",
                                       b->limitingConstruction.c_str(), R, timeSteps, kMaxAutoSteps - 1, R)
                              .c_str(),
                          plat::MB_ICONERROR);
          failed = true;
        } else {
          const std::string taken = plat::Format("Recommended time-steps (%d, was %d) accepted automatically", R, timeSteps);
          if (HasLogCallback())
            CallLogCallback(taken.c_str());
          else
            ShowNotice(window, "@" + taken);
          timeSteps = R;
          R = b->CalcTimeSteps(init, timeSteps);
        }
      } else {
        const int answer = plat::MessageBox(window, question, "", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        if (answer == plat::IDYES) {
          timeSteps = R;
          R = b->CalcTimeSteps(init, timeSteps);
        } else if (answer == plat::IDCANCEL) {
          const int future = plat::MessageBox(window, "Use the recommended number of time-steps in the future", "",
                                              plat::MB_YESNO | plat::MB_ICONQUESTION);
          g_askTimeSteps = false;
          g_useRecommendedSteps = future == plat::IDYES;
        }
      }
    } else if (!g_askTimeSteps && g_useRecommendedSteps && !checkOnly) {
      timeSteps = R;
      R = b->CalcTimeSteps(init, timeSteps);
    }
    if (failed || R == 0) break;

    step();
    stage("Initializing Constructions");
    double T = defaults.DefTemp, rh = defaults.DefMoist;
    if (init) {
      T = init->DefaultT();
      rh = init->DefaultRh() / 100.0;
    }
    TX state(T, 0.0, global_co2);
    state.Pv(TX::Pvs(T) * rh);
    if (!b->SetupConstructions(state, init)) break;

    step();
    stage("Initializing Windoors");
    if (!b->SetupWindoors()) {
      b->modelNotReady = true;
      break;
    }

    step();
    stage("Initializing Zones");
    zonesReached = true;
    if (!b->SetupZones(state)) break;
    if (const std::string many = checkOnly ? std::string() : TooManyLogParameters(*b, logCategories, false); !many.empty()) {
      EngineStageBegins();
      MessageBoxOrLog(window, many.c_str(), plat::MB_ICONERROR);
      break;
    }
    {
      std::string empty;
      warnings += ListUnmatchedOutputs(window, *b, logCategories, outputLists, empty);
      if (!empty.empty() && outputsRequired && !checkOnly) {
        EngineStageBegins();
        MessageBoxOrLog(window, empty.c_str(), plat::MB_ICONERROR);
        outputsMatchNothing = true;
        break;
      }
    }

    if (b->designCooling > 1e-5 || b->designHeating > 1e-5) {
      pCalc.Exit();
      pCalc.ActivateCooling(b->designCooling > 1e-5);
      pCalc.ActivateHeatPump(b->designHeating > 1e-5);
      stage("Loading PackCalc");
      double lowest = 0, mean = 0, highest = 0;
      b->MonthlyOutdoorTemps(lowest, mean, highest);
      const bool wasLoaded = pCalc.IsActive();
      if (!wasLoaded && !pCalc.Setup()) {
        ShowMessage(window, PackCalc::kNotInstalled);
        break;
      }
      int m1 = 1, m2 = 1, dd = 1;
      b->calendar.mDay(firstDay, m1, dd);
      b->calendar.mDay(lastDay, m2, dd);
      if (m2 < m1) std::swap(m1, m2);
      std::string file;
      if (b->designCooling > 1e-5) {
        if (!wasLoaded || !pCalc.IsCoolingActive()) {
          pCalc.ActivateCooling(true);
          pCalc.GetCoolingId("Cooling");
        }
        if (pCalc.GetFileName(model->Name(), file, true)) pCalc.LoadCoolingSystem(file.c_str());
        pCalc.DefineRefrigSystem(b->designCooling / 1000.0, highest, b->coolingSupplyLimit);
        pCalc.InitCoolingSimulation(m1, m2);
      }
      if (b->designHeating > 1e-5) {
        if (!wasLoaded || !pCalc.IsHeatPumpActive()) {
          pCalc.ActivateHeatPump(true);
          pCalc.GetHeatPumpId("HeatPump");
        }
        if (pCalc.GetFileName(model->Name(), file, false)) pCalc.LoadHeatPumpSystem(file.c_str());
        pCalc.DefineHeatPumpSystem(b->designHeating / 1000.0, b->coolingSupplyLimit, mean);
        pCalc.InitHeatPumpSimulation(m1, m2);
      }
      if (!checkOnly) pCalc.OpenProfile(model->Name());
    }

    step();
    if (checkOnly) {
      ShowMessage(window, warnings == 0   ? std::string("Done")
                          : warnings == 1 ? std::string("Done: 1 warning")
                                          : plat::Format("Done: %d warnings", warnings));
      EngineStageBegins();
      break;
    }

    // The list closes as the run starts, unless it holds warnings the person must see.
    if (warnings == 0) ShowMessage(window, static_cast<const char*>(nullptr), nullptr);
    EngineStageBegins();
    // A pre-run that could not start or was stopped leaves no result: the run failed.
    if (!b->Stabilize(firstDay, defaults.MaxIter, progress, dialog, unattended)) break;
    if (view) {
      view->Setup(0, false);
      view->AddTrace("Outdoor", b->solar->outdoor.air.pT());
      for (SimZone* z : b->zoneVec) view->AddTrace(z->zone ? z->zone->Id() : "", &z->air.Top);
    }
    result = b->RunPeriod(firstDay, lastDay, extraYears, progress, logCategories, dialog, remainingText, view);
  } while (false);

  if (zonesReached)
    for (SimZone* z : b->zoneVec) z->ReleaseZonePlugIns();
  if (!result) failure = EngineStageReason();
  modelNotReady = !result && b->modelNotReady;
  EndAppWaitCursor();
  return result;
}

bool qorn5::ConvertTry(std::string_view definitionPath, plat::WindowHandle window) {
  return ConvertWeather(definitionPath, window);
}

bool qorn5::DoSaveQo3(std::ostream& out, const std::string& project) {
  return WriteQo3Text(*this, out, project);
}

bool qorn5::DoSaveGeometry(std::ostream& out, const std::string& project) {
  return WriteGeometryText(*this, out, project);
}
