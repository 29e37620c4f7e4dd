// The room temperature, site and ground dialogs, and the editors as the main program and the
// model open them.
#include <gtest/gtest.h>

#include <QLabel>

#include <unistd.h>

#include "dialogs.h"
#include "platform/datadir.h"
#include "editor_test.h"
#include "vexoui/questions.h"
#include "weather_writer.h"
#include "zaneditors/editors.h"
#include "zanmdl/editor_hooks.h"

using namespace zed;
using edtest::Click;
using edtest::Find;

namespace {

// Reads a dialog field by its object name, the names the expected-value tables list.
QString FieldText(QWidget* dlg, const char* name) { return Find<QLineEdit>(dlg, name)->text(); }

// The process id in the name keeps test processes running at the same time from sharing a temp
// file.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
}

}  // namespace

TEST(RoomTempDialog, NewGivesTheDefaults) {
  edtest::Project p;
  ModelJournal j;
  CRoomTempDlg dlg(p.box.rooms[0].room, j);
  // New fills the form with the defaults and makes a RoomTemp holding the same values, with the
  // date kept as the string "21.6".
  Click(&dlg, "new");
  const std::pair<const char*, QString> want[] = {{"tMax", "20"},  {"xMax", "0.005"},   {"maxAtDate", "21.6"},
                                                  {"tMin", "10"},  {"xMin", "0.002"},   {"dt", "5"},
                                                  {"dx", "0.0005"}, {"maxAtHour", "12"}};
  for (auto& [name, text] : want) EXPECT_EQ(FieldText(&dlg, name), text) << name;
  auto* made = static_cast<RoomTemp*>(dlg.current());
  EXPECT_EQ(made->t_max, 20);
  EXPECT_STREQ(made->max_at_date.c_str(), "21.6");
}

TEST(RoomTempDialog, ASetInUseIsNotDeleted) {
  edtest::Project p;
  auto* set = edtest::Add<RoomTemp>(&p.model, "Office");
  p.box.rooms[0].room->has_temp = set;
  ModelJournal j;
  CRoomTempDlg dlg(p.box.rooms[0].room, j);
  vui::ScriptedQuestions q;
  // The set is the room's has_temp, so delete only reports its user, quoting the room's Id, and
  // the journal keeps the set.
  Click(&dlg, "delete");
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, QString("RoomTemp 'Office' is in use by '%1'").arg(p.box.rooms[0].room->Id()));
  EXPECT_FALSE(j.isDeleted(set));
}

TEST(RoomTempDialog, AnHourBeyond24KeepsTheDialogOpen) {
  edtest::Project p;
  ModelJournal j;
  CRoomTempDlg dlg(p.box.rooms[0].room, j);
  Click(&dlg, "new");
  Find<QLineEdit>(&dlg, "maxAtHour")->setText("25");
  vui::ScriptedQuestions q;
  // accept validates first. 25 is outside 0..24, so result() stays 0 and the range message is
  // asked.
  dlg.accept();
  EXPECT_EQ(dlg.result(), 0);
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, "Please enter a number between 0 and 24.");
}

TEST(RoomTempDialog, NoneAndOkClearsTheRoomsSetAndBehaveLike) {
  edtest::Project p;
  Room* room = p.box.rooms[0].room;
  room->has_temp = edtest::Add<RoomTemp>(&p.model, "Office");
  room->behave_like = p.zone;
  bool changed = false;
  // EditRoomTemp opens the dialog modally. Choosing "(None)" and OK clears both has_temp and
  // behave_like and reports a change.
  edtest::WhileOpen(
      [](QWidget* w) {
        edtest::Choose(Find<QComboBox>(w, "entity"), "(None)");
        Click(w, "ok");
      },
      [&] { changed = EditRoomTemp(room); });
  EXPECT_TRUE(changed);
  EXPECT_EQ(room->has_temp, nullptr);
  EXPECT_EQ(room->behave_like, nullptr);
}

TEST(RoomTempDialog, TheModelsOwnCallKeepsANewSetOnCancelButAssignsNothing) {
  edtest::Project p;
  RegisterEditors();
  Room* room = p.box.rooms[0].room;
  // A non-null sentinel, so the test can see that GetRoomTemp really returned and wrote nullptr.
  RoomTemp* answer = reinterpret_cast<RoomTemp*>(1);
  edtest::WhileOpen(
      [](QWidget* w) {
        Click(w, "new");
        Click(w, "cancel");
      },
      [&] { answer = room->GetRoomTemp(); });
  zanmdl::SetEditorHooks({});
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(room->has_temp, nullptr);
  // Cancel assigns nothing to the room, but the set made by New stays in the model.
  EXPECT_TRUE(p.model.FindFirst(RoomTemp::kType));
}

TEST(EditorRun, CancelTakesEveryChangeBackAndOkRecordsOneUndoStep) {
  edtest::Project p;
  Room* room = p.box.rooms[0].room;
  // The snapshot drops the FILE_NAME line so that its time of writing cannot make equal models
  // differ.
  const std::string before = p.Written();
  int steps = 0;
  std::string recorded;
  EditOptions o;
  // Each recordUndo call counts one step and snapshots the model at that moment.
  o.recordUndo = [&] {
    ++steps;
    recorded = p.Written();
  };
  auto newSet = [](QWidget* w, const char* button) {
    Click(w, "new");
    Find<QLineEdit>(w, "tMax")->setText("23");
    Click(w, button);
  };
  bool changed = true;
  // Cancel after New and an edit leaves the written model as it was and records no step.
  edtest::WhileOpen([&](QWidget* w) { newSet(w, "cancel"); }, [&] { changed = EditRoomTemp(room, o); });
  EXPECT_FALSE(changed);
  EXPECT_EQ(p.Written(), before);
  EXPECT_EQ(steps, 0);
  edtest::WhileOpen([&](QWidget* w) { newSet(w, "ok"); }, [&] { changed = EditRoomTemp(room, o); });
  EXPECT_TRUE(changed);
  EXPECT_EQ(steps, 1);
  // The snapshot equals the one taken before, so recordUndo runs while the model still holds its
  // state from before the dialog.
  EXPECT_EQ(recorded, before);
  ASSERT_TRUE(room->has_temp);
  EXPECT_EQ(room->has_temp->t_max, 23);
  // OK without a change records nothing.
  edtest::WhileOpen([](QWidget* w) { Click(w, "ok"); }, [&] { changed = EditRoomTemp(room, o); });
  EXPECT_FALSE(changed);
  EXPECT_EQ(steps, 1);
}

// ---- Site and ground ------------------------------------------------------------------------------------

namespace {

// Adds a site with a ground and its cell and puts the building on that site, so the site and
// ground are each in use.
struct SiteProject : edtest::Project {
  Site* site = nullptr;
  Ground* ground = nullptr;
  SiteProject() {
    site = edtest::Add<Site>(&model, "Copenhagen");
    site->refl_rad = 0.3;
    ground = edtest::Add<Ground>(&model, "Soil");
    ground->represented_by_cell = edtest::Add<Cell>(&model, "SoilCell");
    site->has_ground = ground;
    box.building->located_on_site = site;
  }
};

}  // namespace

TEST(SiteDialog, NewGivesTheDefaultsAndAFreeLocation) {
  SiteProject p;
  ModelJournal j;
  CSiteDlg dlg(p.box.building, QString(), j);
  // New gives the defaults and a location of its own. Latitude is editable because no weather file
  // sets it, copy is disabled, and no ground is linked.
  Click(&dlg, "new");
  const std::pair<const char*, QString> want[] = {{"reflLight", "0.1"}, {"reflRad", "0.2"}, {"horizon", "7"},
                                                  {"emissivity", "0.9"}, {"co2", "400"},   {"latitude", "0"}};
  for (auto& [name, text] : want) EXPECT_EQ(FieldText(&dlg, name), text) << name;
  auto* made = static_cast<Site*>(dlg.current());
  ASSERT_TRUE(made->has_location);
  EXPECT_TRUE(Find<QLineEdit>(&dlg, "latitude")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&dlg, "copy")->isEnabled());
  EXPECT_EQ(Find<QLabel>(&dlg, "groundName")->text(), "No Ground");
}

TEST(SiteDialog, ASiteInUseIsNotDeletedAndTheOnlyOtherOneIs) {
  SiteProject p;
  ModelJournal j;
  CSiteDlg dlg(p.box.building, QString(), j);
  vui::ScriptedQuestions q;
  // The site is the building's, so delete is refused and quotes the building's Id. After
  // unlinking, a yes answer deletes it, and OK writes back no site.
  Click(&dlg, "delete");
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, QString("Site 'Copenhagen' is in use by '%1'").arg(p.box.building->Id()));
  p.box.building->located_on_site = nullptr;
  q.answer(plat::IDYES);
  Click(&dlg, "delete");
  EXPECT_TRUE(j.isDeleted(p.site));
  EXPECT_EQ(dlg.current(), nullptr);
  dlg.accept();
  EXPECT_EQ(p.box.building->located_on_site, nullptr);
}

TEST(SiteDialog, BrowseTakesTheLocationFromAWeatherFileAndRefusesAnythingElse) {
  SiteProject p;
  const std::string good = TempPath("site.dry"), bad = TempPath("site.txt");
  zanfix::WeatherHeader h;
  h.kind = 1;
  h.station = "Kastrup";
  h.latitude = 55.6;
  h.longitude = 12.6;
  h.timeZone = 1;
  // A valid weather file whose header has latitude 55.6, plus a plain text file that browse must
  // refuse.
  ASSERT_TRUE(zanfix::WriteWeatherFile(good, h, zanfix::PatternDays(1, 1, 3, false)));
  ASSERT_TRUE(zanfix::WriteFile(bad, "not weather"));
  ModelJournal j;
  CSiteDlg dlg(p.box.building, QString(), j);
  vui::ScriptedQuestions q;
  // Each browse asks the file question, answered with the path. The text file then brings a second
  // question, the format error.
  q.answerFile(QString::fromStdString(bad));
  Click(&dlg, "browse");
  ASSERT_EQ(q.asked().size(), 2u);
  EXPECT_EQ(q.asked()[1].text, "Can't open the file, or the file has wrong format");
  EXPECT_TRUE(p.site->weather_file.IsEmpty());
  EXPECT_TRUE(Find<QLineEdit>(&dlg, "latitude")->isEnabled());
  q.answerFile(QString::fromStdString(good));
  // The good file sets weather_file and the location from its header. The latitude is then shown
  // and locked.
  Click(&dlg, "browse");
  EXPECT_STREQ(p.site->weather_file.c_str(), good.c_str());
  ASSERT_TRUE(p.site->has_location);
  EXPECT_NEAR(p.site->has_location->latitude, 55.6, 1e-9);
  EXPECT_EQ(FieldText(&dlg, "latitude"), "55.6");
  EXPECT_FALSE(Find<QLineEdit>(&dlg, "latitude")->isEnabled());
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
}

// Browse opens where the project's weather file is found: where it is named, beside the
// project, or in the program's Climate folder; the Climate folder itself when no file is named
// or none of the name is found.
TEST(SiteDialog, BrowseOpensWhereTheWeatherFileIsFound) {
  namespace fs = std::filesystem;
  const fs::path climate = plat::DataDir() / "Climate";
  // The test is skipped when the data directory has no Climate folder holding Synthetic.dry.
  if (!fs::exists(climate / "Synthetic.dry")) GTEST_SKIP() << "no Climate folder beside the program";
  const fs::path dir = TempPath("browse");
  fs::create_directories(dir / "named");
  ASSERT_TRUE(zanfix::WriteFile((dir / "beside.dry").string(), "weather"));
  ASSERT_TRUE(zanfix::WriteFile((dir / "named" / "there.dry").string(), "weather"));
  struct Case {
    std::string stored;
    fs::path start;
  } cases[] = {
      {"", climate},
      {(dir / "named" / "there.dry").string(), dir / "named" / "there.dry"},
      {"Synthetic.dry", climate / "Synthetic.dry"},
      {"C:\\Climate\\Synthetic.dry", climate / "Synthetic.dry"},
      {"beside.dry", dir / "beside.dry"},
      {"/gone/beside.dry", dir / "beside.dry"},  // moved with the project
      {"nowhere.dry", climate},
  };
  // In the cases, a stored path whose folder does not exist falls back to its bare name. The
  // Windows path and "/gone/beside.dry" resolve that way, to the Climate folder and to the project
  // folder.
  for (const Case& c : cases) {
    SiteProject p;
    // Naming the model house.zan inside dir makes dir the project folder that "beside the project"
    // refers to.
    p.model.Name((dir / "house.zan").c_str());
    p.site->WeatherFile(c.stored.c_str());
    ModelJournal j;
    CSiteDlg dlg(p.box.building, QString(), j);
    // With no file answered, the text of the first question is the folder the file dialog starts
    // in.
    vui::ScriptedQuestions q;  // no file chosen: the dialog is cancelled
    Click(&dlg, "browse");
    ASSERT_FALSE(q.asked().empty()) << c.stored;
    EXPECT_EQ(q.asked()[0].text.toStdString(), c.start.string()) << c.stored;
  }
  fs::remove_all(dir);
}

TEST(SiteDialog, OutOfRangeValuesKeepTheDialogOpen) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {{"co2", "10001", "Please enter a number between 0 and 10000."},
                        {"reflRad", "1.2", "Please enter a number between 0 and 1."},
                        {"emissivity", "-0.1", "Please enter a number between 0 and 1."}};
  for (const Case& c : cases) {
    SiteProject p;
    ModelJournal j;
    CSiteDlg dlg(p.box.building, QString(), j);
    // The field is changed on the site shown, without New. accept refuses the value, and result()
    // stays 0.
    Find<QLineEdit>(&dlg, c.field)->setText(c.text);
    vui::ScriptedQuestions q;
    dlg.accept();
    EXPECT_EQ(dlg.result(), 0);
    ASSERT_EQ(q.asked().size(), 1u);
    EXPECT_EQ(q.asked()[0].text, c.message);
  }
}

TEST(GroundDialog, AGroundsCellIsNamedAfterIt) {
  SiteProject p;
  ModelJournal j;
  CGroundDlg dlg(p.box.building, p.ground, nullptr, j);
  // New gives the defaults and a cell named after the ground plus "Cell". Renaming in the combo
  // and accepting renames the cell to Ground5Cell.
  Click(&dlg, "new");
  auto* made = static_cast<Ground*>(dlg.current());
  EXPECT_EQ(made->max_temp, 12.0);
  EXPECT_EQ(made->max_humidity, 0.0058);
  EXPECT_STREQ(made->max_at_date.c_str(), "10.8");
  EXPECT_EQ(std::string(made->represented_by_cell->Id()), std::string(made->Id()) + "Cell");
  // Rename ends with showPopup and hidePopup, which the combo takes as the end of the edit.
  edtest::Rename(Find<QComboBox>(&dlg, "entity"), "Ground5");
  dlg.accept();
  EXPECT_STREQ(made->represented_by_cell->Id(), "Ground5Cell");
}

TEST(GroundDialog, AGroundInUseIsNotDeleted) {
  SiteProject p;
  ModelJournal j;
  CGroundDlg dlg(p.box.building, p.ground, nullptr, j);
  vui::ScriptedQuestions q;
  // Soil is the site's ground, so delete names Copenhagen as its user.
  Click(&dlg, "delete");
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, "Ground 'Soil' is in use by 'Copenhagen'");
}

TEST(GroundDialog, TheModelsCallPreselectsTheSitesGroundForAnUnknownCell) {
  SiteProject p;
  auto* other = edtest::Add<Ground>(&p.model, "Clay");
  other->represented_by_cell = edtest::Add<Cell>(&p.model, "ClayCell");
  RegisterEditors();
  QString shown, shownForClay;
  // The room's cell belongs to no ground, so the dialog preselects the site's ground, Soil. With
  // Clay's cell it preselects Clay, and OK returns Clay.
  edtest::WhileOpen([&](QWidget* w) { shown = Find<QComboBox>(w, "entity")->currentText(); Click(w, "ok"); },
                    [&] { p.box.building->GetGround(p.box.rooms[0].cell); });
  Ground* chosen = nullptr;
  edtest::WhileOpen([&](QWidget* w) { shownForClay = Find<QComboBox>(w, "entity")->currentText(); Click(w, "ok"); },
                    [&] { chosen = p.box.building->GetGround(other->represented_by_cell); });
  zanmdl::SetEditorHooks({});
  EXPECT_EQ(shown, "Soil");
  EXPECT_EQ(shownForClay, "Clay");
  EXPECT_EQ(chosen, other);
}
