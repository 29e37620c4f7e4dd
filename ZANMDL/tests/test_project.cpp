// Project records and the project-level queries of the model.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zanmdl/editor_hooks.h"
#include "zanmdl/entities.h"
#include "zanmdl/pack_calc.h"

namespace {

// Project option word: each flag argument lands on its own bit, the solar model fills bits 6 to 8,
// and the Opt accessors read the bits back.
TEST(Project, OptionWordFromTheFlags) {
  ZanTotalModel m;
  auto* p = new ZanProject(&m);
  // Flags of bits 0, 2, 10 and 12, solar model 3.
  p->Options(1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1);
  // With solar model 3 in bits 6 to 8, the word is 1 + 4 + 0xC0 + 0x400 + 0x1000 = 0x14C5, and the
  // four set flags read back as 1 through their accessors.
  EXPECT_EQ(p->Options(), 0x14C5);
  EXPECT_EQ(p->OptSolarModel(), 3);
  EXPECT_EQ(p->OptOptimized(), 1);
  EXPECT_EQ(p->OptMoist(), 1);
  EXPECT_EQ(p->OptNatvent(), 1);
  EXPECT_EQ(p->OptAutoFs(), 1);
  // The eight remaining accessors all read 0 here, so their sum checks them at once.
  EXPECT_EQ(p->OptOmbrix() + p->OptLWSky() + p->OptLw() + p->OptLatht() + p->OptGlx() + p->OptColdBridge() +
                p->OptMzm() + p->OptRegts(),
            0);
  // Each flag lands on its own bit; any non-zero value counts as set.
  p->Options(0, 5, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0);
  // The second argument is 5, not 1, yet only bit 1 appears; the solar argument is 0, so bits 6 to
  // 8 stay clear.
  EXPECT_EQ(p->Options(), (1 << 1) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 9) | (1 << 11) | (1 << 13) | (1 << 14));
  // A solar model number out of range cannot reach the flags above it.
  p->Options(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0);
  // 15 is cut to its low three bits, 7, which fill bits 6 to 8 (7 << 6 = 0x1C0) and leave bit 9
  // and above clear.
  EXPECT_EQ(p->Options(), 7 << 6);
  EXPECT_EQ(p->OptSolarModel(), 7);
}

TEST(Project, DesignParametersDefined) {
  struct Case {
    double ti, tu, tg, n;
    bool defined;
  } cases[] = {{0, 0, 0, 0, false}, {0, 0, 0, -1, false}, {0, 0, -5, 0, true},
               {0, -12, 0, 0, true}, {21, 0, 0, 0, true},   {0, 0, 0, 0.5, true}};
  ZanTotalModel m;
  auto* d = new DesignParm(&m);
  // One record serves every case, and each pass sets all four values, so nothing carries over from
  // the case before. Only the rows with every temperature at zero and N at 0 or below leave it
  // undefined; a non-zero temperature or a positive N defines it.
  for (const Case& c : cases) {
    d->Ti(c.ti);
    d->Tu(c.tu);
    d->Tg(c.tg);
    d->N(c.n);
    EXPECT_EQ(d->Defined(), c.defined) << c.ti << " " << c.tu << " " << c.tg << " " << c.n;
  }
}

TEST(Project, CurrentBuilding) {
  ZanTotalModel m;
  // With no building nothing is current. A single building counts as current without a mark, but
  // with two only a set current flag picks one.
  EXPECT_EQ(m.CurBuilding(), nullptr);
  auto* one = new Building(&m);
  EXPECT_EQ(m.CurBuilding(), one);  // the only one
  auto* two = new Building(&m);
  EXPECT_EQ(m.CurBuilding(), nullptr);  // two, none current
  two->current = 1;
  EXPECT_EQ(m.CurBuilding(), two);
  one->current = 1;
  EXPECT_EQ(m.CurBuilding(), one);  // the first marked one
}

TEST(Project, DefaultsAreFoundNeverCreated) {
  ZanTotalModel m;
  // GetDefaults only looks: on an empty model it returns null and the model stays empty, and with
  // two records it returns the one created first.
  EXPECT_EQ(m.GetDefaults(), nullptr);
  EXPECT_TRUE(m.IsEmpty());
  auto* first = new Defaults(&m);
  new Defaults(&m);
  EXPECT_EQ(m.GetDefaults(), first);
}

TEST(Project, MoistureInitRepairedOrCreatedInTheProject) {
  ZanTotalModel m;
  Comp2Model other;  // current now: the record must still land in the project
  // GetMoistInit creates the record in m even though another model is current, and fills in
  // defaults of 80, 20, 25 and 1.5 with Mc off; a second call returns the same record.
  MoistInit* created = m.GetMoistInit();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Model(), &m);
  EXPECT_DOUBLE_EQ(created->DefaultRh(), 80);
  EXPECT_DOUBLE_EQ(created->DefaultT(), 20);
  EXPECT_DOUBLE_EQ(created->DefaultFirstLay(), 25);
  EXPECT_DOUBLE_EQ(created->DefaultExpansion(), 1.5);
  EXPECT_FALSE(created->Mc());
  EXPECT_EQ(m.GetMoistInit(), created);

  ZanTotalModel read;
  auto* stored = new MoistInit(&read);
  stored->DefaultRh(65);
  stored->DefaultT(15);
  // A record already in the model is kept, not replaced. Its own values survive, and only the
  // first-layer and expansion values, left unset here, take their defaults.
  MoistInit* repaired = read.GetMoistInit();
  EXPECT_EQ(repaired, stored);
  EXPECT_DOUBLE_EQ(repaired->DefaultFirstLay(), 25);
  EXPECT_DOUBLE_EQ(repaired->DefaultExpansion(), 1.5);
  EXPECT_DOUBLE_EQ(repaired->DefaultRh(), 65);
  EXPECT_DOUBLE_EQ(repaired->DefaultT(), 15);
  stored->DefaultFirstLay(10);
  stored->DefaultExpansion(2);
  // Once those two values are set, a later call leaves them alone.
  read.GetMoistInit();
  EXPECT_DOUBLE_EQ(stored->DefaultFirstLay(), 10);
  EXPECT_DOUBLE_EQ(stored->DefaultExpansion(), 2);
}

TEST(Project, FindConstCreatesOnceAtTheFront) {
  ZanTotalModel m;
  auto* init = m.GetMoistInit();
  auto* wall = new Wall(&m);
  auto* floor = new Floor(&m);
  // A lookup without create returns null and adds nothing to the list.
  EXPECT_EQ(init->FindConst(wall, false), nullptr);
  EXPECT_EQ(init->HasConstList()->GetMemberCount(), 0);
  // With create, a new list is made in the same model, bound to the wall, with trace 0 and an
  // empty Rh list; asking again returns that list rather than a second one.
  ConstList* w = init->FindConst(wall, true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->BelongTo(), wall);
  EXPECT_EQ(w->Trace(), 0);
  EXPECT_EQ(w->Rh()->GetMemberCount(), 0);
  EXPECT_EQ(w->Model(), &m);
  EXPECT_EQ(init->FindConst(wall, true), w);
  ConstList* f = init->FindConst(floor, true);
  EXPECT_EQ(init->HasConstList()->GetMemberCount(), 2);
  // Each new list goes to the front, so the floor's list, made last, comes first.
  EXPECT_EQ(init->HasConstList()->First()->value.inst, f);  // newest first
  EXPECT_EQ(init->FindConst(wall, false), w);
}

TEST(Project, PackCalculationIsNeverActiveHere) {
  ZanTotalModel m;
  auto* heating = new Heating(&m);
  heating->Central(true);
  auto* vent = new Ventilation(&m);
  vent->CentralCool(true);
  // Central heating and central cooling do not make the pack calculation active while the global
  // binding is not installed, and clearing it leaves it inactive.
  EXPECT_FALSE(pCalc.IsInstalled());
  EXPECT_FALSE(m.IsPackCalcActive());
  m.ClearPackCalc();
  EXPECT_FALSE(pCalc.IsActive());
}

TEST(Project, SheetsOpenThroughTheRegisteredHooks) {
  ZanTotalModel m;
  auto* p1 = new DayProfile(&m);
  new DayProfile(&m);
  auto* def = new TimeDefinition(&m);
  new Control(&m);
  // Without hooks nothing opens.
  zanmdl::SetEditorHooks({});
  // With empty hooks both dialogs return without calling anything.
  m.ProfDialog(p1);
  m.TimeDialog(def);

  int profiles = -1, definitions = -1;
  std::string profCaption, timeCaption;
  DayProfile* shownProfile = nullptr;
  TimeDefinition* shownDef = nullptr;
  zanmdl::EditorHooks hooks;
  // Each hook records what the model passes in: the caption is the entity name, the list holds the
  // two DayProfiles but not the plain Control, and the hook's return value goes back to the
  // caller.
  hooks.profSheet = [&](const zanmdl::ProfSheetCall& c) {
    profCaption = c.caption;
    profiles = c.profiles->GetMemberCount();
    shownProfile = c.profile;
    return zanmdl::kSheetOk;
  };
  hooks.timeSheet = [&](const zanmdl::TimeSheetCall& c) {
    timeCaption = c.caption;
    definitions = c.definitions->GetMemberCount();
    shownDef = c.definition;
    return zanmdl::kSheetCancelled;
  };
  zanmdl::SetEditorHooks(hooks);
  m.ProfDialog(p1);
  m.TimeDialog(def);
  // The hooks capture this test's locals by reference, so they are cleared before those locals go
  // out of scope.
  zanmdl::SetEditorHooks({});
  EXPECT_EQ(profCaption, "DayProfile");
  EXPECT_EQ(profiles, 2);
  EXPECT_EQ(shownProfile, p1);
  EXPECT_EQ(timeCaption, "TimeDefinition");
  EXPECT_EQ(definitions, 1);
  EXPECT_EQ(shownDef, def);
  // With no system hook registered, a system sheet reports cancelled.
  EXPECT_EQ(zanmdl::RunSystemSheet({}), zanmdl::kSheetCancelled);

  // A system sheet reaches the registered hook with what the caller gave it.
  auto* system = new System(&m);
  std::string sheet;
  zanmdl::EditorHooks systemHooks;
  systemHooks.systemSheet = [&](const zanmdl::SystemSheetCall& c) {
    sheet = c.sheet;
    // The hook answers OK only for the system instance it was handed, so the OK below shows the
    // call reached it unchanged.
    return c.system == system ? zanmdl::kSheetOk : zanmdl::kSheetCancelled;
  };
  zanmdl::SetEditorHooks(systemHooks);
  zanmdl::SystemSheetCall call;
  call.sheet = "CShutterSheet";
  call.system = system;
  EXPECT_EQ(zanmdl::RunSystemSheet(call), zanmdl::kSheetOk);
  EXPECT_EQ(sheet, "CShutterSheet");
  EXPECT_EQ(zanmdl::RunProfSheet({}), zanmdl::kSheetCancelled);  // only the system hook is set
  zanmdl::SetEditorHooks({});
}

// ---- Pack-calculation binding ----

TEST(PackCalc, NotInstalledAndNothingLoads) {
  PackCalc calc;
  EXPECT_FALSE(calc.IsInstalled());
  // With nothing installed, Setup fails, nothing becomes active, and GetCoolingId leaves the id at
  // -1.
  EXPECT_FALSE(calc.Setup());
  EXPECT_FALSE(calc.IsActive());
  calc.GetCoolingId("Cooling");
  EXPECT_FALSE(calc.IsCoolingActive());
  EXPECT_EQ(calc.CoolingId(), -1);
  calc.ShowCoolingDlg("/tmp/House.zan");  // nothing to show
  // The heat-pump flag is kept even without an installation; Exit clears it and may be called
  // twice.
  calc.ActivateHeatPump(true);
  EXPECT_TRUE(calc.HeatPump());
  calc.Exit();
  calc.Exit();
  EXPECT_FALSE(calc.HeatPump());
  EXPECT_EQ(calc.CoolingId(), -1);
  EXPECT_EQ(calc.HeatPumpId(), -1);
}

TEST(PackCalc, FilesBesideTheProject) {
  struct Case {
    const char* model;
    const char* cooling;
    const char* heatPump;
    const char* profile;
  } cases[] = {
      {"C:\\P\\House.zan", "C:\\P\\House.packpr", "C:\\P\\House.packhp", "C:\\P\\House.packprof"},
      {"/home/u/p/House.zan", "/home/u/p/House.packpr", "/home/u/p/House.packhp", "/home/u/p/House.packprof"},
      {"House", "House.packpr", "House.packhp", "House.packprof"},
      {"/p/my.house.zan", "/p/my.house.packpr", "/p/my.house.packhp", "/p/my.house.packprof"},
  };
  PackCalc calc;
  for (const Case& c : cases) {
    std::string out;
    // GetFileName reports whether the file exists, but it fills out and stores the name either
    // way: true asks for the cooling file, false for the heat-pump file.
    EXPECT_FALSE(calc.GetFileName(c.model, out, true));  // none of them exists
    EXPECT_EQ(out, c.cooling);
    EXPECT_EQ(calc.CoolingFile(), c.cooling);
    calc.GetFileName(c.model, out, false);
    EXPECT_EQ(out, c.heatPump);
    EXPECT_EQ(calc.HeatPumpFile(), c.heatPump);
    // Only the last extension is replaced, as in my.house.zan; a name without an extension gets
    // one appended, and both slash kinds are kept as given.
    EXPECT_EQ(PackCalc::BesideModel(c.model, PackCalc::kProfileExt), c.profile);
  }
}

TEST(PackCalc, HourlyProfileFile) {
  // The process id keeps parallel runs from sharing a folder.
  auto dir = std::filesystem::path(::testing::TempDir()) / ("zan_pack_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string model = (dir / "House.zan").string();
  {
    std::ofstream(dir / "House.packpr") << "plant";
    PackCalc calc;
    std::string out;
    // The plant file was just written, so the cooling lookup finds it.
    EXPECT_TRUE(calc.GetFileName(model.c_str(), out, true));  // exists, readable and writable
    calc.Profile(1, 1, 1, 5, 5);  // no file open: nothing
    // OpenProfile creates the profile file beside the model and writes the header line first.
    ASSERT_TRUE(calc.OpenProfile(model.c_str()));
    calc.Profile(1, 2, 3, 1500.5, 0);
    calc.Profile(12, 31, 24, 0, 2.5e6);
    // Exit closes the profile, so rows sent afterwards are dropped.
    calc.Exit();
    EXPECT_FALSE(calc.IsProfileOpen());
    calc.Profile(2, 2, 2, 2, 2);  // closed: nothing
    // For a model in a folder that does not exist, the profile cannot be opened.
    EXPECT_FALSE(calc.OpenProfile((dir / "missing" / "House.zan").string().c_str()));
  }
  std::ifstream in(dir / "House.packprof", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Rows are tab separated with default stream formatting, so 2.5e6 appears as 2.5e+06.
  EXPECT_EQ(text, "Month\tDay\tHour\tHeatPump, W\tCooling, W\n1\t2\t3\t1500.5\t0\n12\t31\t24\t0\t2.5e+06\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
