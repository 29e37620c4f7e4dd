// The property dialogs driven through their real widgets on the offscreen platform, on the
// example project and on small fixture models.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/datadir.h"
#include "fixtures.h"
#include "modeltree.h"
#include "objectselection.h"
#include "props_defaults.h"
#include "props_dialogs.h"
#include "props_sheets.h"
#include "vexoui/grid.h"
#include "vexoui/questions.h"

using namespace vexo;
namespace fs = std::filesystem;

namespace {

// The model as its project file holds it, without the header's time stamp.
std::string Written(STEPmodel* model) {
  // The process id in the file name keeps test processes that run side by side from writing over
  // each other's file.
  const fs::path file = fs::temp_directory_path() / ("props-" + std::to_string(::getpid()) + ".zan");
  model->Write(file.string().c_str());
  std::ifstream in(file);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("FILE_NAME", 0) != 0) out += line + "\n";
  fs::remove(file);
  return out;
}

// Holds the office example read from disk, attached to an editor frame. The frame is declared
// after the model, so it is built after it and destroyed before it.
struct Example {
  ZanTotalModel model;
  EditorFrame frame{nullptr};
  Example() {
    model.Name(VEXO_EXAMPLES "/office.zan");
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a constructor;
    // a failed read still lets the test go on and fail later.
    EXPECT_GE(model.Read(true), 0);
    frame.SetModel(&model, false);
  }
  // Each dialog gets a context naming only this frame; its other fields keep their defaults.
  PropertyContext context() {
    PropertyContext c;
    c.frame = &frame;
    return c;
  }
  template <class T>
  T* find(const char* id) {
    for (STEPheader* h : Instances(&model, T::kType))
      if (std::string(h->Id()) == id) return static_cast<T*>(h);
    return nullptr;
  }
};

struct Fixture {
  ZanTotalModel model;
  EditorFrame frame{nullptr};
  fixtures::WallWithWindow w;
  // The comma operator makes this model current before MakeWallWithWindow runs, so the wall,
  // window and project it builds belong to it; model is declared before w and is therefore already
  // built.
  Fixture() : w((CurrentModel(&model), fixtures::MakeWallWithWindow(&model))) { frame.SetModel(&model, false); }
  PropertyContext context() {
    PropertyContext c;
    c.frame = &frame;
    return c;
  }
};

// Looks up a named child of type W. A missing child is a non-fatal failure that reports the name
// and returns nullptr.
template <class W = QLineEdit>
W* Field(QWidget* w, const char* name) {
  W* f = w->findChild<W*>(name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// QLineEdit::setText does not emit textEdited, so it is emitted by hand to run the handlers that
// react to each keystroke, as they would for a person typing.
void Type(QWidget* w, const char* name, const QString& text) {
  QLineEdit* e = Field(w, name);
  e->setText(text);
  emit e->textEdited(text);
}

// A closed window deletes itself once the event loop comes round.
void Settle() {
  // Quitting from a zero-delay timer lets the loop handle the events already posted and then
  // return, so a QPointer to a closed dialog reads null afterwards.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}
void Ok(QWidget* w) {
  QTest::mouseClick(Field<QPushButton>(w, "ok"), Qt::LeftButton);
  Settle();
}
void Cancel(QWidget* w) {
  QTest::mouseClick(Field<QPushButton>(w, "cancel"), Qt::LeftButton);
  Settle();
}

}  // namespace

// ---- Done when: a zone's heating system changed in the zone dialog ----------------------------

TEST(ZoneDialog, HeatingSystemChangedPushesOneStepAndIsSaved) {
  Example ex;
  ThermalZone* zone = ex.find<ThermalZone>("Ground 1");
  ASSERT_NE(zone, nullptr);
  // The last argument picks the n-th system of that type: the re-read below uses 1 for the first
  // heating system and 2 for the second.
  System* heating = CThermalZoneProperty::FindZoneSystem(zone, HeatSys, nullptr, 1);
  ASSERT_NE(heating, nullptr);
  ASSERT_EQ(heating->Active(), 1);

  // Records every question the dialog asks, so the checks below can inspect them; no answer is
  // scripted here.
  vui::ScriptedQuestions q;
  QPointer<QWidget> dlg = OpenProperties(zone, ex.context());
  ASSERT_NE(dlg.data(), nullptr);
  auto* list = Field<QListWidget>(dlg, "systems");
  // value(0) yields nullptr when no row matches, so a missing row fails the ASSERT below rather
  // than indexing an empty list.
  auto row = [&](const char* text) { return list->findItems(text, Qt::MatchExactly).value(0); };
  ASSERT_NE(row("Heating"), nullptr);
  EXPECT_EQ(row("Heating")->checkState(), Qt::Checked);
  EXPECT_EQ(row("Heating2")->checkState(), Qt::Unchecked);
  // The three check states map to the model: Checked for an active system, PartiallyChecked for
  // one still attached with Active 0, Unchecked for none.
  row("Heating")->setCheckState(Qt::PartiallyChecked);  // inactive
  row("Heating2")->setCheckState(Qt::Checked);          // a second heating system
  Ok(dlg);
  EXPECT_TRUE(dlg.isNull());

  // Deactivating one system and inserting another in one OK must land as a single undo step.
  ASSERT_EQ(ex.frame.Undo().Steps().size(), 1u);
  EXPECT_EQ(ex.frame.Undo().Steps()[0].description, "Insert system 'Ground 1'");
  EXPECT_EQ(heating->Active(), 0);

  // Round trip: the edited model is written to a temporary file and read into a fresh model, to
  // show that the change survives saving.
  const fs::path saved = fs::temp_directory_path() / ("props-zone-" + std::to_string(::getpid()) + ".zan");
  ASSERT_GT(ex.model.Write(saved.string().c_str()), 0);
  ZanTotalModel back;
  back.Name(saved.string().c_str());
  ASSERT_GE(back.Read(true), 0);
  fs::remove(saved);
  ThermalZone* z = nullptr;
  for (STEPheader* h : Instances(&back, ThermalZone::kType))
    if (std::string(h->Id()) == "Ground 1") z = static_cast<ThermalZone*>(h);
  ASSERT_NE(z, nullptr);
  System* first = CThermalZoneProperty::FindZoneSystem(z, HeatSys, nullptr, 1);
  System* second = CThermalZoneProperty::FindZoneSystem(z, HeatSys, nullptr, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Active(), 0);
  EXPECT_STREQ(second->Id(), "Heating2");
  EXPECT_EQ(second->Active(), 1);
}

TEST(ZoneDialog, InsertAndDetachInOneOkWriteOneStepNamedByTheFirst) {
  Example ex;
  ThermalZone* zone = ex.find<ThermalZone>("Ground 2");
  vui::ScriptedQuestions q;
  // The scripted yes answers the confirmation that detaching a system asks for.
  q.answer(plat::IDYES);
  QPointer<QWidget> dlg = OpenProperties(zone, ex.context());
  auto* list = Field<QListWidget>(dlg, "systems");
  // One detach and one insert leave the member count unchanged, which the check after OK relies
  // on.
  const int before = zone->HasService()->GetMemberCount();
  list->findItems("Cooling", Qt::MatchExactly)[0]->setCheckState(Qt::Unchecked);  // detach, sorted first
  list->findItems("Lighting", Qt::MatchExactly)[0]->setCheckState(Qt::Checked);   // insert
  Ok(dlg);
  ASSERT_EQ(ex.frame.Undo().Steps().size(), 1u);
  // Cooling sorts before Lighting, so the delete comes first and names the single step.
  EXPECT_EQ(ex.frame.Undo().Steps()[0].description, "Delete system 'Ground 2'");
  EXPECT_EQ(zone->HasService()->GetMemberCount(), before);
  ASSERT_EQ(q.asked().size(), 1u);
  // Only the detach asks a question; the insert asks none.
  EXPECT_EQ(q.asked()[0].text, "Delete Cooling");
}

TEST(ZoneDialog, MixingRowsPerNeighbourCreateAMixingComponent) {
  Example ex;
  ThermalZone* zone = ex.find<ThermalZone>("Ground 2");
  QPointer<QWidget> dlg = OpenProperties(zone, ex.context());
  auto* list = Field<QListWidget>(dlg, "systems");
  // The dialog lists one row per neighbouring zone, named "Mixing/" followed by that neighbour's
  // id.
  const QList<QListWidgetItem*> mixing = list->findItems("Mixing/", Qt::MatchStartsWith);
  // The test owns the aggregate returned here and frees its list and itself once the first
  // neighbour has been read.
  STEPaggr* near = zone->FindNeighborhood();
  ASSERT_EQ(mixing.size(), near->GetMemberCount());
  ASSERT_FALSE(mixing.isEmpty());
  auto* neighbour = static_cast<ThermalZone*>(near->First()->value.inst);
  DeleteSTEPlist(&near->first);
  delete near;
  QListWidgetItem* row = list->findItems(QStringLiteral("Mixing/%1").arg(neighbour->Id()), Qt::MatchExactly).value(0);
  ASSERT_NE(row, nullptr);
  row->setCheckState(Qt::Checked);
  Ok(dlg);
  // Mixing systems are looked up by neighbour, with index 0.
  System* s = CThermalZoneProperty::FindZoneSystem(zone, MixSys, neighbour, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->Id(), "Mixing");
  // The component made for the mixing system is named "Mix-" followed by the neighbour's id.
  EXPECT_EQ(std::string(s->HasComponent()->Id()), std::string("Mix-") + neighbour->Id());
}

TEST(ZoneDialog, SolarSumAndOperativeTemperatureRules) {
  struct Case {
    const char *floor, *walls, *ceiling;
    // 0.5 + 0.3 + 0.1 sums to 0.9, so OK is refused; 0.5 + 0.3 + 0.2 sums to 1, so the dialog
    // closes.
    bool closes;
  } cases[] = {{"0.5", "0.3", "0.1", false}, {"0.5", "0.3", "0.2", true}};
  for (const Case& c : cases) {
    // A fresh example per case, so a value written while typing in the first case does not carry
    // into the second.
    Example ex;
    ThermalZone* zone = ex.find<ThermalZone>("Ground 1");
    vui::ScriptedQuestions q;
    QPointer<QWidget> dlg = OpenProperties(zone, ex.context());
    Type(dlg, "toFloor", c.floor);
    Type(dlg, "toWalls", c.walls);
    Type(dlg, "toCeiling", c.ceiling);
    EXPECT_DOUBLE_EQ(zone->SolarToCeilRatio(), QString(c.ceiling).toDouble());  // written at once
    Ok(dlg);
    EXPECT_EQ(dlg.isNull(), c.closes) << c.ceiling;
    if (!c.closes) {
      ASSERT_EQ(q.asked().size(), 1u);
      EXPECT_TRUE(q.asked()[0].text.contains("currently sums to 0.9.")) << q.asked()[0].text.toStdString();
      // A refused dialog stays open; it is deleted before ex goes out of scope, so it never
      // outlives its model.
      delete dlg.data();
    }
  }
  Example ex;
  ThermalZone* zone = ex.find<ThermalZone>("Ground 1");
  QPointer<QWidget> dlg = OpenProperties(zone, ex.context());
  // Typed fractions are clamped on the way in: 0.95 is stored as 0.9, 0 as 0.1, and 0.4 as typed.
  for (auto [typed, stored] : {std::pair{"0.95", 0.9}, {"0", 0.1}, {"0.4", 0.4}}) {
    Type(dlg, "tiFraction", typed);
    EXPECT_DOUBLE_EQ(zone->TopFrac(), stored) << typed;
  }
  // On editingFinished the field is rewritten with the number formatted as it is stored.
  emit Field(dlg, "tiFraction")->editingFinished();
  EXPECT_EQ(Field(dlg, "tiFraction")->text(), vui::FormatNumber(0.4));
  // A kappa of 1 disables the sensor height field; 0.99 enables it again.
  for (auto [kappa, enabled] : {std::pair{"1", false}, {"0.99", true}}) {
    Type(dlg, "kappa", kappa);
    EXPECT_EQ(Field(dlg, "sensorHeight")->isEnabled(), enabled) << kappa;
  }
  Type(dlg, "toAir", "0.35");
  Cancel(dlg);
  EXPECT_DOUBLE_EQ(zone->SolarToAirFact(), 0.35);  // written while typing, kept on Cancel
}

// ---- Every typed value is range-checked; a refused OK writes nothing -------------------------

TEST(PropertyDialogs, OutOfRangeValuesAreRefusedWithTheStandardMessage) {
  struct Case {
    const char* what;
    std::function<QWidget*(Fixture&)> open;
    const char* field;
    const char* typed;
    const char* message;
  };
  // ctx is captured by reference into each case's opener, so every case builds its context from
  // its own Fixture.
  auto ctx = [](Fixture& f) { return f.context(); };
  const Case cases[] = {
      {"finish horizon", [&](Fixture& f) {
         // The model is made current again before each new, so that, as elsewhere in this file,
         // the object created belongs to f.model.
         CurrentModel(&f.model);
         FaceSide* outside = nullptr;
         for (STEPheader* h : Members(f.w.wall->HasFaceSide()))
           if (!static_cast<FaceSide*>(h)->FacesCell()) outside = static_cast<FaceSide*>(h);
         if (!outside) outside = static_cast<FaceSide*>(f.w.wall->HasFaceSide()->First()->value.inst);
         auto* finish = new Finish;
         finish->RepresentedBy(outside);
         return OpenProperties(finish, ctx(f));
       }, "horizon", "91", "Please enter a number between 0 and 90."},
      {"opening cd", [&](Fixture& f) {
         CurrentModel(&f.model);
         auto* hole = new Hole;
         return OpenProperties(hole, ctx(f));
       }, "cd", "1.5", "Please enter a number between 0 and 1."},
      {"pv active area", [&](Fixture& f) {
         CurrentModel(&f.model);
         return OpenProperties(new PvArray, ctx(f));
       }, "activeArea", "101", "Please enter a number between 0 and 100."},
      {"room temp hour", [&](Fixture& f) {
         CurrentModel(&f.model);
         return OpenProperties(new RoomTemp, ctx(f));
       }, "maxAtHour", "25", "Please enter a number between 0 and 24."},
      {"site latitude", [&](Fixture& f) {
         CurrentModel(&f.model);
         return OpenProperties(new Site, ctx(f));
       }, "latitude", "91", "Please enter a number between -90 and 90."},
      {"site co2", [&](Fixture& f) {
         CurrentModel(&f.model);
         return OpenProperties(new Site, ctx(f));
       }, "co2", "x", "Please enter a number."},
      {"zone kappa", [&](Fixture& f) { return OpenProperties(f.w.project.zones[0], ctx(f)); }, "kappa", "2",
       "Please enter a number between 0 and 1."},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case keeps objects made by one case out of the next one's file text.
    Fixture f;
    QPointer<QWidget> dlg = c.open(f);
    ASSERT_NE(dlg.data(), nullptr) << c.what;
    // The snapshot is taken before anything is typed, so any write by the refused OK shows up as a
    // difference.
    const std::string before = Written(&f.model);
    vui::ScriptedQuestions q;
    // A valid change to the name rides along, to show that a refused OK does not write even the
    // fields that read well.
    if (auto* name = dlg->findChild<QLineEdit*>("name")) name->setText("Renamed");
    Field(dlg, c.field)->setText(c.typed);
    Ok(dlg);
    ASSERT_FALSE(dlg.isNull()) << c.what;
    ASSERT_EQ(q.asked().size(), 1u) << c.what;
    EXPECT_EQ(q.asked()[0].text, c.message) << c.what;
    EXPECT_EQ(Written(&f.model), before) << c.what;
    // The refused dialog is still open and is deleted before its fixture goes.
    delete dlg.data();
  }
}

TEST(PropertyDialogs, CancelChangesNothingInTheModel) {
  Example ex;
  const std::string before = Written(&ex.model);
  std::vector<STEPheader*> objects = {ex.find<Building>("Office"), ex.find<Room>("Ground 1"),
                                      ex.find<ThermalZone>("Upper 1"), ex.find<Windoor>("Ground 1 south window"),
                                      ex.model.FindFirst(Site::kType), ex.model.FindFirst(Ground::kType),
                                      ex.model.FindFirst(Vertex::kType)};
  // Also opens the enclosing element behind the window's representation.
  if (Windoor* w = ex.find<Windoor>("Ground 1 south window")) objects.push_back(w->RepresentedBy()->RepresentsEnclElem());
  // The loop breaks after the first wall, so exactly one wall is added.
  for (STEPheader* wall : Instances(&ex.model, Wall::kType)) {
    objects.push_back(wall);
    break;
  }
  for (STEPheader* o : objects) {
    ASSERT_NE(o, nullptr);
    QPointer<QWidget> dlg = OpenProperties(o, ex.context());
    ASSERT_NE(dlg.data(), nullptr) << o->Id();
    if (auto* name = dlg->findChild<QLineEdit*>("name")) name->setText("Changed");
    // Unchecking every row of every list would detach systems if it were kept.
    for (QListWidget* list : dlg->findChildren<QListWidget*>())
      for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
    Cancel(dlg);
    EXPECT_TRUE(dlg.isNull()) << o->Id();
  }
  EXPECT_EQ(Written(&ex.model), before);
  // Neither the file text nor the undo stack may show any trace of the cancelled dialogs.
  EXPECT_TRUE(ex.frame.Undo().Steps().empty());
}

// ---- Names beyond Windows-1252 -------------------------------------------------------------

// A name typed in a property dialog comes back as typed from both project forms; one too long to
// be kept whole is refused at OK with a message, never cut or turned into '?'.
TEST(PropertyDialogs, NamesKeepEveryCharacterThroughBothFileForms) {
  // The same name twice: as the QString a person types and as the UTF-8 bytes the model's Id is
  // expected to hold.
  const QString typed = QString::fromUtf8("K\xC3\xBC" "che \xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x9D\xB1");
  const std::string utf8 = "K\xC3\xBC" "che \xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x9D\xB1";
  const fs::path dir = fs::temp_directory_path() / ("props-names-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Example ex;
  std::vector<STEPheader*> objects = {ex.find<Building>("Office"), ex.find<Room>("Ground 1"),
                                      ex.find<ThermalZone>("Upper 1"), ex.find<Windoor>("Ground 1 south window"),
                                      ex.model.FindFirst(Site::kType)};
  for (size_t i = 0; i < objects.size(); ++i) {
    STEPheader* o = objects[i];
    ASSERT_NE(o, nullptr) << i;
    // The index is appended so that each object gets a distinct name, which the re-read below can
    // find.
    const QString name = typed + QString::number(i);
    QPointer<QWidget> dlg = OpenProperties(o, ex.context());
    ASSERT_NE(dlg.data(), nullptr) << i;
    vui::ScriptedQuestions q;
    Type(dlg, "name", name);
    Ok(dlg);
    EXPECT_TRUE(q.asked().empty()) << i;
    // Id holds the UTF-8 bytes of the typed name, not a converted single-byte form.
    EXPECT_EQ(std::string(o->Id()), utf8 + std::to_string(i));
    dlg = OpenProperties(o, ex.context());
    EXPECT_EQ(Field(dlg, "name")->text(), name);
    delete dlg.data();
  }
  // Both file forms are checked; the extension picks Write/Read or WriteXml/ReadXml.
  for (const char* file : {"names.zan", "names.vexoxml"}) {
    const std::string path = (dir / file).string();
    const bool xml = path.ends_with(".vexoxml");
    ASSERT_GT(xml ? ex.model.WriteXml(path.c_str()) : ex.model.Write(path.c_str()), 0);
    ZanTotalModel back;
    back.Name(path.c_str());
    ASSERT_EQ(xml ? back.ReadXml() : back.Read(true, path.c_str()), 0) << file;
    for (size_t i = 0; i < objects.size(); ++i) {
      bool found = false;
      // Walks every instance of the re-read model and matches on both type and id, since different
      // objects could share a name.
      for (STEPheader* h = back.Inst(); h && !found; h = h->NextHead())
        found = h->Type() == objects[i]->Type() && std::string(h->Id()) == utf8 + std::to_string(i);
      EXPECT_TRUE(found) << file << " " << i;
    }
  }
  fs::remove_all(dir);

  // Sixty-three places hold 21 of these characters, not 22.
  auto* room = static_cast<Room*>(objects[1]);
  const std::string before = room->Id();
  QPointer<QWidget> dlg = OpenProperties(room, ex.context());
  vui::ScriptedQuestions q;
  // Twenty-two copies of one character, one more than fits.
  Type(dlg, "name", QString(22, QChar(0x6771)));
  Ok(dlg);
  ASSERT_FALSE(dlg.isNull());
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(q.asked()[0].text.contains(QStringLiteral("too long"))) << q.asked()[0].text.toStdString();
  // The refusal leaves the stored name untouched.
  EXPECT_EQ(std::string(room->Id()), before);
  // A control character, which no file form keeps, is named and refused as well.
  Type(dlg, "name", QStringLiteral("Bell\x07"));
  Ok(dlg);
  ASSERT_FALSE(dlg.isNull());
  ASSERT_EQ(q.asked().size(), 2u);
  // The message names the refused character by its code point, U+0007.
  EXPECT_TRUE(q.asked()[1].text.contains(QStringLiteral("U+0007"))) << q.asked()[1].text.toStdString();
  EXPECT_EQ(std::string(room->Id()), before);
  // Twenty-one copies fit, so OK closes the dialog.
  Type(dlg, "name", QString(21, QChar(0x6771)));
  Ok(dlg);
  EXPECT_TRUE(dlg.isNull());
  std::string kept;
  // The expected id is 21 copies of the character's three UTF-8 bytes.
  for (int k = 0; k < 21; ++k) kept += "\xE6\x9D\xB1";
  EXPECT_EQ(std::string(room->Id()), kept);
}

// ---- Building and room ----------------------------------------------------------------------

TEST(BuildingDialog, CurrentBuildingClearsTheOthers) {
  Fixture f;
  CurrentModel(&f.model);
  auto* other = new Building;
  // Another building is marked current before the dialog opens, so the check can show its flag
  // being cleared.
  other->Current(1);
  QPointer<QWidget> dlg = OpenProperties(f.w.project.building, f.context());
  Field<QCheckBox>(dlg, "currentBuilding")->setChecked(true);
  Field<QCheckBox>(dlg, "hideView")->setChecked(true);
  Ok(dlg);
  EXPECT_EQ(f.w.project.building->Current(), 1);
  // Only one building stays current: ticking this one set the other's flag to 0.
  EXPECT_EQ(other->Current(), 0);
  // The hideView box maps to the frame's hidden-in-views state, not to a model attribute.
  EXPECT_TRUE(f.frame.HiddenInViews(f.w.project.building));
}

TEST(RoomDialog, ThermalPropertiesWriteAtOnceAndAreLockedForZoneMembers) {
  Example ex;
  Room* member = ex.find<Room>("Ground 1");
  QPointer<QWidget> dlg = OpenProperties(member, ex.context());
  // A room that belongs to a zone cannot pick its own thermal properties.
  EXPECT_FALSE(Field<QComboBox>(dlg, "thermalProperties")->isEnabled());
  EXPECT_FALSE(Field<QPushButton>(dlg, "roomTemp")->isEnabled());  // no chooser registered
  delete dlg.data();

  Fixture f;
  CurrentModel(&f.model);
  Room* room = f.w.project.rooms[0].room;
  // Taking the room out of the zone's composition is what enables the combo below.
  f.w.project.zones[0]->ComposedOf()->Delete(room);  // a room of no zone
  auto* temp = new RoomTemp;
  temp->Id("Cellar");
  dlg = OpenProperties(room, f.context());
  auto* combo = Field<QComboBox>(dlg, "thermalProperties");
  ASSERT_TRUE(combo->isEnabled());
  // Choosing a room temperature sets HasTemp and clears BehaveLike; choosing a zone does the
  // reverse, so the two links never hold together.
  combo->setCurrentIndex(combo->findText("Cellar"));
  EXPECT_EQ(room->HasTemp(), temp);
  EXPECT_EQ(room->BehaveLike(), nullptr);
  // The combo shows ids through ModelText, so the zone's entry is found by the same conversion.
  combo->setCurrentIndex(combo->findText(ModelText(f.w.project.zones[0]->Id())));
  EXPECT_EQ(room->BehaveLike(), f.w.project.zones[0]);
  EXPECT_EQ(room->HasTemp(), nullptr);
  Cancel(dlg);
  EXPECT_EQ(room->BehaveLike(), f.w.project.zones[0]);  // Cancel keeps what was picked
}

// ---- Construction sheet ------------------------------------------------------------------------

TEST(ConstructionSheet, BridgesRowsUValueAndInsertEdges) {
  Fixture f;
  CurrentModel(&f.model);
  Construction* wall = f.w.project.rooms[0].wall_elements[1];
  auto* element = new ConstructionElement;
  element->Name("Brick");
  element->Resistance(2.0);
  wall->OfType(element);
  for (double r : {0.13, 0.04}) {
    auto* fin = new Finish;
    fin->R(r);
    if (!wall->HasFinish()) wall->HasFinish(new STEPaggr);
    wall->HasFinish()->Append(fin);
  }
  // The brick's resistance 2.0 plus the finishes' 0.13 and 0.04 gives 2.17, so the shown U-value
  // is 1 / 2.17.
  EXPECT_DOUBLE_EQ(CConstSheet::ShownUValue(wall), 1 / 2.17);
  auto* bridge = new ThermalBridge;
  bridge->Id("Lintel");
  wall->HasThermalBridge()->Append(bridge);

  QPointer<CConstSheet> sheet = static_cast<CConstSheet*>(OpenProperties(wall, f.context()));
  sheet->setActivePage(1);
  ColdBridgePage* page = sheet->bridgePage();
  EXPECT_EQ(page->dataRows(), 14);  // 4 edges, at least 14
  // Data rows start at grid row 2; column 1 holds the bridge name.
  EXPECT_EQ(page->grid()->textMatrix(2, 1), "Lintel");
  page->InsertEdges();
  // Each edge of the wall borders another face of the box: 4 rows, named after it.
  int named = 0;
  // After InsertEdges, rows 2 to 5 each carry a name.
  for (int r = 2; r < 6; ++r) named += !page->grid()->textMatrix(r, 1).isEmpty();
  EXPECT_EQ(named, 4);
  EXPECT_EQ(page->grid()->textMatrix(2, 3), "0");
  EXPECT_EQ(page->grid()->textMatrix(2, 4), "1");
  // Clearing every row before OK makes the sheet delete the bridges behind them.
  page->ClearAll();
  Ok(sheet);
  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(wall->HasThermalBridge()->GetMemberCount(), 0);  // the emptied row deleted its bridge
}

// Scrolled to the bottom by clicks in the scroll bar's trough, the grid may show its top row as a
// strip a few pixels high. The editor then stands on the first row wholly in view, and a key
// typed in the caret-only name column goes after that row's name instead of over it.
TEST(ConstructionSheet, TypingAfterAScrollGoesIntoARowInViewAfterItsName) {
  Fixture f;
  CurrentModel(&f.model);
  Construction* wall = f.w.project.rooms[0].wall_elements[1];
  // Fourteen bridges plus the inserted edges give more rows than fit, so the grid can scroll.
  for (int i = 1; i <= 14; ++i) {
    auto* bridge = new ThermalBridge;
    bridge->Id(("Bridge " + std::to_string(i)).c_str());
    wall->HasThermalBridge()->Append(bridge);
  }
  QPointer<CConstSheet> sheet = static_cast<CConstSheet*>(OpenProperties(wall, f.context()));
  ASSERT_FALSE(sheet.isNull());
  QApplication::setActiveWindow(sheet);
  sheet->tabs()->setCurrentIndex(1);
  ColdBridgePage* page = sheet->bridgePage();
  vui::CGrid* grid = page->grid();
  QTest::mouseClick(Field<QPushButton>(sheet, "insertEdges"), Qt::LeftButton);
  // A height whose last row shows only a strip once scrolled to the bottom.
  const int rowHeight = grid->rowHeight(0);
  int strip = 0;
  // Tries heights from 320 upward over two row heights until the viewport height leaves a 3 to 5
  // pixel remainder; for example a viewport of 340 with rows of 24 leaves 340 % 24 = 4.
  for (int h = 320; h < 320 + 2 * rowHeight; ++h) {
    sheet->resize(sheet->width(), h);
    QApplication::processEvents();
    strip = grid->viewport()->height() % rowHeight;
    if (grid->verticalScrollBar()->maximum() > 0 && strip >= 3 && strip <= 5) break;
  }
  ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
  ASSERT_GE(strip, 3);
  ASSERT_LE(strip, 5);
  // Clicking the centre of model row 1 makes grid cell row 3, column 1 current, a name cell.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
  ASSERT_EQ(grid->currentGridCell(), (vui::GridCell{3, 1}));
  QStringList names;
  // Every name is taken before scrolling, and none may be empty, so an appended Q can be told
  // apart below.
  for (int r = 2; r < page->dataRows() + 2; ++r) names << grid->textMatrix(r, 1);
  ASSERT_FALSE(names.contains(QString()));

  QScrollBar* bar = grid->verticalScrollBar();
  // The scroll bar's width stands in for the height of its down arrow; the click lands 3 pixels
  // above it, in the trough.
  const QPoint trough(bar->width() / 2, bar->height() - bar->width() - 3);  // above the down arrow
  // At most 20 trough clicks, each a page step, until the bar reaches its maximum.
  for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, trough);
  ASSERT_EQ(bar->value(), bar->maximum());
  const QRect cell = grid->visualRect(grid->currentIndex());
  // After the scroll the current cell must lie wholly inside the viewport, not in the strip at the
  // top.
  EXPECT_TRUE(grid->viewport()->rect().contains(cell)) << "row " << grid->currentGridCell().row << " at " << cell.y();
  QWidget* typed = QApplication::focusWidget();
  ASSERT_NE(typed, nullptr);
  QTest::keyClick(typed, 'Q');
  // Tab ends the edit, so the typed key is committed to the grid before the rows are compared.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  const int row = grid->currentGridCell().row;
  for (int r = 2; r < page->dataRows() + 2; ++r) {
    const QString before = names[r - 2];
    // Only the current row changes, and only by a Q after its existing name.
    EXPECT_EQ(grid->textMatrix(r, 1), r == row ? before + "Q" : before) << "row " << r;
  }
  Cancel(sheet);
}

// ---- Windoor sheet --------------------------------------------------------------------------------

TEST(WindoorSheet, SystemsOpeningFractionAndShadingFactors) {
  Fixture f;
  CurrentModel(&f.model);
  Windoor* w = f.w.window;
  auto* shutter = new System;
  shutter->Id("MyShutter");
  shutter->SystemType(ShutterSys);
  // An inactive shutter shows as a partially checked first row.
  shutter->Active(0);
  w->HasService()->Append(shutter);

  QPointer<CWindoorSheet> sheet = static_cast<CWindoorSheet*>(OpenProperties(w, f.context()));
  QListWidget* list = sheet->general()->systemList();
  EXPECT_EQ(list->item(0)->checkState(), Qt::PartiallyChecked);
  list->item(0)->setCheckState(Qt::Checked);
  list->item(2)->setCheckState(Qt::Checked);  // Regulation
  // A shading factor typed as 40 is stored as 0.4.
  Type(sheet, "sf1", "40");
  sheet->setActivePage(1);
  // An opening fraction of 0 is stored as 1e-5, yet shown again as 0 when the sheet reopens.
  Type(sheet, "afrac", "0");
  Ok(sheet);
  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(shutter->Active(), 1);
  System* reg = nullptr;
  for (STEPheader* h : Members(w->HasService()))
    if (static_cast<System*>(h)->SystemType() == WinregSys) reg = static_cast<System*>(h);
  ASSERT_NE(reg, nullptr);
  EXPECT_STREQ(reg->Id(), "Regulation");
  ASSERT_EQ(f.frame.Undo().Steps().size(), 1u);
  // Activating the shutter and inserting a regulation system make one undo step, named after the
  // insert.
  EXPECT_EQ(f.frame.Undo().Steps()[0].description, std::string("Insert system '") + w->Id() + "'");
  EXPECT_DOUBLE_EQ(w->AFrac(), 1e-5);
  EXPECT_DOUBLE_EQ(w->Sf1(), 0.4);

  sheet = static_cast<CWindoorSheet*>(OpenProperties(w, f.context()));
  sheet->setActivePage(1);
  EXPECT_EQ(Field(sheet, "afrac")->text(), "0");
  // An unreadable value is typed, so leaving the page is refused and its message is collected by
  // q.
  Type(sheet, "afrac", "x");
  vui::ScriptedQuestions q;
  sheet->setActivePage(0);  // refused: the page keeps the person until the number reads
  EXPECT_EQ(sheet->activeIndex(), 1);
  delete sheet.data();
}

TEST(WindoorSheet, OverrideAndRelativeDistanceDialogs) {
  Fixture f;
  CurrentModel(&f.model);
  CRelativeDistance rel(nullptr, nullptr);
  Field(&rel, "distance")->setText("abc");
  Field(&rel, "depth")->setText("0.6");
  // exec blocks in its own loop, so accept is queued on a zero timer and runs once that loop has
  // started.
  QTimer::singleShot(0, &rel, [&] { rel.accept(); });
  ASSERT_EQ(rel.exec(), QDialog::Accepted);
  ASSERT_NE(rel.position(), nullptr);
  EXPECT_EQ(rel.position()->Distance(), 0);  // letters read as 0
  EXPECT_EQ(rel.position()->Depth(), 0.6);

  Windoor* w = f.w.window;
  w->FrameArea(0.5);
  COverrideDlg over(w, nullptr);
  EXPECT_EQ(Field(&over, "frameArea")->text(), vui::FormatNumber(0.5));
  // Clear zeroes the fields, and accept leaves frameArea, panelArea and spacerLength summing to 0.
  QTest::mouseClick(Field<QPushButton>(&over, "clear"), Qt::LeftButton);
  EXPECT_EQ(Field(&over, "frameArea")->text(), vui::FormatNumber(0));
  over.accept();
  EXPECT_EQ(over.result(), QDialog::Accepted);
  EXPECT_EQ(over.frameArea + over.panelArea + over.spacerLength, 0);
}

// ---- Finish, opening, PV and vertex --------------------------------------------------------------

TEST(SmallDialogs, OpeningPvAndVertexStoreWhatTheyShow) {
  Fixture f;
  CurrentModel(&f.model);
  auto* hole = new Hole;  // stored Cd 0 shows the default
  QPointer<QWidget> dlg = OpenProperties(hole, f.context());
  EXPECT_EQ(Field(dlg, "cd")->text(), vui::FormatNumber(0.65));
  Ok(dlg);
  EXPECT_DOUBLE_EQ(hole->CdCoeff(), 0.65);

  auto* pv = new PvArray;
  pv->ActiveArea(10);
  dlg = OpenProperties(pv, f.context());
  // The dialog shows 100 minus the stored value: a stored 10 shows as 90, and a typed 75 is stored
  // as 25.
  EXPECT_EQ(Field(dlg, "activeArea")->text(), vui::FormatNumber(90));
  Field(dlg, "activeArea")->setText(vui::FormatNumber(75));
  Ok(dlg);
  EXPECT_DOUBLE_EQ(pv->ActiveArea(), 25);

  Vertex* v = static_cast<Vertex*>(f.model.FindFirst(Vertex::kType));
  dlg = OpenProperties(v, f.context());
  Field(dlg, "name")->setText("Corner");
  Ok(dlg);
  EXPECT_STREQ(v->Id(), "Corner");
  EXPECT_TRUE(f.frame.Undo().Steps().empty());  // no move, no step
  dlg = OpenProperties(v, f.context());
  // Raising z by 0.5 moves the vertex, which makes an undo step named with the new name, Corner.
  Field(dlg, "z")->setText(vui::FormatNumber(v->HasGeometry()->Z() + 0.5));
  Ok(dlg);
  ASSERT_EQ(f.frame.Undo().Steps().size(), 1u);
  EXPECT_EQ(f.frame.Undo().Steps()[0].description, "Move Corner");
}

TEST(FinishDialog, OuterFacingListsGroundsZonesAndOutdoors) {
  Fixture f;
  CurrentModel(&f.model);
  FaceSide* outside = nullptr;
  FaceSide* inside = nullptr;
  for (STEPheader* h : Members(f.w.wall->HasFaceSide()))
    (static_cast<FaceSide*>(h)->FacesCell() ? inside : outside) = static_cast<FaceSide*>(h);
  ASSERT_NE(outside, nullptr);
  ASSERT_NE(inside, nullptr);
  auto* ground = new Ground;
  ground->Id("Soil");
  auto* groundCell = new Cell;
  ground->RepresentedByCell(groundCell);
  auto* out = new Finish;
  out->RepresentedBy(outside);
  QPointer<QWidget> dlg = OpenProperties(out, f.context());
  auto* facing = Field<QComboBox>(dlg, "facing");
  EXPECT_TRUE(facing->isEnabled());
  EXPECT_EQ(facing->currentText(), "(Outdoors)");
  // Entries: one for outdoors, one for the Soil ground, and one per zone of the fixture.
  EXPECT_EQ(facing->count(), 1 + 1 + static_cast<int>(f.w.project.zones.size()));
  facing->setCurrentIndex(facing->findText("Soil"));
  // setCurrentIndex does not emit activated, so it is emitted by hand to run the handler that
  // rewires the face side.
  emit facing->activated(facing->currentIndex());
  EXPECT_EQ(outside->FacesCell(), groundCell);
  delete dlg.data();

  auto* in = new Finish;
  in->RepresentedBy(inside);
  dlg = OpenProperties(in, f.context());
  facing = Field<QComboBox>(dlg, "facing");
  // A finish on the inside face has its facing fixed: a single entry, disabled, and the top button
  // and filtration field disabled as well.
  EXPECT_FALSE(facing->isEnabled());
  EXPECT_EQ(facing->count(), 1);
  EXPECT_FALSE(Field<QPushButton>(dlg, "top")->isEnabled());
  EXPECT_FALSE(Field(dlg, "filtration")->isEnabled());
  delete dlg.data();
}

// ---- Site, reference points, wind pressure ---------------------------------------------------------

TEST(SiteDialog, DefaultsAndABadWeatherFile) {
  Fixture f;
  CurrentModel(&f.model);
  auto* site = new Site;
  // A terrain of -1 is stored as 0 once OK is pressed.
  site->Terrain(-1);
  QPointer<QWidget> dlg = OpenProperties(site, f.context());
  EXPECT_EQ(Field(dlg, "co2")->text(), vui::FormatNumber(400));
  EXPECT_TRUE(Field(dlg, "latitude")->isEnabled());
  const fs::path junk = fs::temp_directory_path() / ("props-junk-" + std::to_string(::getpid()) + ".try");
  std::ofstream(junk) << "not weather\n";
  vui::ScriptedQuestions q;
  // Scripts the file chooser to return the junk file.
  q.answerFile(QString::fromStdString(junk.string()));
  QTest::mouseClick(Field<QPushButton>(dlg, "browse"), Qt::LeftButton);
  fs::remove(junk);
  // Two entries: the folder the chooser opened in, and the error message about the unreadable
  // file.
  ASSERT_EQ(q.asked().size(), 2u);
  // A site without a weather file browses from the program's Climate folder.
  EXPECT_EQ(q.asked()[0].text.toStdString(), (plat::DataDir() / "Climate").string());
  EXPECT_EQ(q.asked()[1].text, QString::fromStdString("Can't open the file, or the file has wrong format\n\nWeather file " +
                                                      junk.string() + " holds no hours: it is shorter than a header"));
  // A weather file that cannot be read is neither stored nor shown.
  EXPECT_TRUE(site->WeatherFile().IsEmpty());
  EXPECT_TRUE(Field<QLabel>(dlg, "weatherFile")->text().isEmpty());
  Field(dlg, "latitude")->setText(vui::FormatNumber(55.5));
  Field(dlg, "timeZone")->setText(vui::FormatNumber(13));  // Samoa and Tonga lie east of +12
  Ok(dlg);
  EXPECT_DOUBLE_EQ(site->Co2(), 400);
  EXPECT_EQ(site->Terrain(), 0);
  ASSERT_NE(site->HasLocation(), nullptr);
  EXPECT_DOUBLE_EQ(site->HasLocation()->Latitude(), 55.5);
  EXPECT_DOUBLE_EQ(site->HasLocation()->TimeZone(), 13);
}

TEST(RefPoints, InsideOutsideNewAndDelete) {
  Fixture f;
  CurrentModel(&f.model);
  Room* room = f.w.project.rooms[0].room;
  // The room's cell is initialized before PointInRoom asks about it.
  room->RepresentedByCell()->Initialize();
  // The box is x 0..5, y 0..4, z 0..3.
  EXPECT_FALSE(PointInRoom(room, 0.005, 2, 1.5));
  // A point 0.005 in from the x = 0 wall counts as outside, one 0.02 in as inside.
  EXPECT_TRUE(PointInRoom(room, 0.02, 2, 1.5));

  const double marker[3] = {2.5, 2, 0.8};
  PropertyContext c = f.context();
  // The marker position gives the coordinates for a new point, as the X check below shows.
  c.refPoint = marker;
  QPointer<CRefPointDlg> dlg = static_cast<CRefPointDlg*>(OpenRefPoints(room, c));
  // With no current point the coordinate fields are disabled.
  EXPECT_FALSE(Field(dlg, "x")->isEnabled());
  QTest::mouseClick(Field<QPushButton>(dlg, "new"), Qt::LeftButton);
  RefPoint* p = dlg->current();
  ASSERT_NE(p, nullptr);
  // A new point's id starts with the room's id followed by " RefPoint", which is nine characters.
  EXPECT_EQ(QString(p->Id()).left(QString(room->Id()).size() + 9), QString(room->Id()) + " RefPoint");
  EXPECT_EQ(p->X(), 2.5);
  EXPECT_EQ(p->Nz(), 1);
  EXPECT_TRUE(Field(dlg, "x")->isEnabled());
  EXPECT_EQ(Field<QLabel>(dlg, "inside")->text(), "Inside the room");

  CurrentModel(&f.model);
  auto* glare = new GlareCtrl;
  glare->RpEye(p);
  glare->RpWork(p);
  auto* factor = new SolarLightFactor;
  factor->HasRefPoint(p);
  vui::ScriptedQuestions q;
  // The scripted yes confirms the delete.
  q.answer(plat::IDYES);
  QTest::mouseClick(Field<QPushButton>(dlg, "delete"), Qt::LeftButton);
  // Deleting the point clears both glare-control references and removes the light factor that used
  // it, as well as the room's only point.
  EXPECT_EQ(glare->RpEye(), nullptr);
  EXPECT_EQ(glare->RpWork(), nullptr);
  EXPECT_TRUE(Instances(&f.model, SolarLightFactor::kType).empty());
  EXPECT_EQ(room->HasRefpoint()->GetMemberCount(), 0);
  delete dlg.data();
}

TEST(WindPressure, BlendDefaultSetAndCancel) {
  struct Case {
    double degrees, value;
  } cases[] = {{0, 0.3}, {180, -0.25}, {45, 0.14934}, {90, -0.1999996}};
  // At 0 and 180 degrees the result equals the first and third coefficients passed; 45 and 90
  // degrees fall between, checked to within 5e-6.
  for (const Case& c : cases) EXPECT_NEAR(CWindPressure::CpAt(c.degrees, 0.3, -0.2, -0.25, -0.2), c.value, 5e-6) << c.degrees;

  ZanTotalModel model;
  CurrentModel(&model);
  std::vector<PressureCoeff*> sets;
  {
    // The braces end the dialog's life before the CpRef count is checked again.
    CWindPressure dlg(nullptr, &sets, true, nullptr);
    // Opened on an empty list, the dialog creates one set named CpTop and a CpRef, with no set
    // chosen and no chart.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_STREQ(sets[0]->Id(), "CpTop");
    EXPECT_EQ(dlg.combo()->currentIndex(), -1);
    EXPECT_FALSE(dlg.chartShown());
    EXPECT_EQ(Instances(&model, CpRef::kType).size(), 1u);
    dlg.reject();
  }
  EXPECT_TRUE(Instances(&model, CpRef::kType).empty());  // the reference made for the run went again

  // A rename to the beginning of another set's name is refused.
  auto* other = new PressureCoeff;
  other->Id("Leeward");
  sets.push_back(other);
  auto* ref = new CpRef;
  ref->HasPressureCoeff(sets[0]);
  CWindPressure dlg(ref, &sets, true, nullptr);
  vui::ScriptedQuestions q;
  // "lee" is refused although "Leeward" begins with "Lee", so the prefix test ignores case;
  // "Windward" is kept.
  for (auto [typed, kept] : {std::pair{"lee", "CpTop"}, {"Windward", "Windward"}}) {
    dlg.combo()->lineEdit()->setText(typed);
    emit dlg.combo()->lineEdit()->textEdited(typed);
    dlg.CommitRename();
    EXPECT_STREQ(sets[0]->Id(), kept) << typed;
  }
  // The refused rename beeps once and asks no question.
  EXPECT_EQ(q.beeps(), 1);
}

// ---- Defaults sheet ---------------------------------------------------------------------------------

TEST(DefaultsSheet, DropRulesApplyAndDescription) {
  Fixture f;
  CurrentModel(&f.model);
  ZanTotalModel database;
  // The database model is current while the four objects are made, so they start outside f.model.
  CurrentModel(&database);
  auto* wallElement = new ConstructionElement;
  wallElement->Name("Wall A");
  auto* window = new CompletionElement;
  auto* finish = new FinishMaterial;
  auto* pv = new PvMaterial;
  CurrentModel(&f.model);

  QPointer<CDefaultSheet> sheet = static_cast<CDefaultSheet*>(OpenDefaults(f.context()));
  CDefBuildElemPage* page = sheet->elements();
  vui::ScriptedQuestions q;
  struct Case {
    int row;
    STEPheader* object;
    bool taken;
  } cases[] = {{0, window, false}, {6, finish, false}, {3, pv, false}, {11, wallElement, false},
               {-1, wallElement, false}, {2, nullptr, false}, {0, wallElement, true}, {4, finish, true}};
  // Six drops are refused, including row -1 and a null object; two are taken.
  for (const Case& c : cases) EXPECT_EQ(page->Drop(c.row, c.object), c.taken) << c.row;
  // Each refused drop beeps once.
  EXPECT_EQ(q.beeps(), 6);
  EXPECT_EQ(wallElement->Model(), &f.model);  // adopted into the frame's model
  EXPECT_EQ(page->list()->topLevelItem(0)->text(2), "Wall A");

  // Pages 1 and 2 are visited, and the description lives on page 2.
  sheet->setActivePage(1);
  sheet->setActivePage(2);
  auto* text = sheet->findChild<QPlainTextEdit*>("description");
  // A first line of 70 characters is stored as 64; the following lines are kept whole.
  text->setPlainText(QString(70, 'a') + "\nsecond\nthird");
  Ok(sheet);
  EXPECT_TRUE(sheet.isNull());
  auto* d = static_cast<Defaults*>(f.model.FindFirst(Defaults::kType));
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->Id(), "Model Default Objects");
  EXPECT_EQ(d->ExtConstruction(), wallElement);
  EXPECT_EQ(d->ExtFinish(), finish);
  EXPECT_EQ(d->Roof(), nullptr);
  DesignParm* p = ProjectOf(&f.model)->HasDesignParm();
  ASSERT_NE(p, nullptr);
  // Design parameters never typed in the sheet are written at OK with these values.
  EXPECT_EQ(std::vector<double>({p->Ti(), p->Tu(), p->Tg(), p->N()}), std::vector<double>({20, -12, 10, 0.17}));
  std::vector<std::string> lines;
  for (STEPlist* n = ProjectOf(&f.model)->Description()->First(); n; n = n->next) lines.push_back(n->value.text);
  EXPECT_EQ(lines, std::vector<std::string>({std::string(64, 'a'), "second", "third"}));
}

TEST(PropertyDialogs, TakingTheModelAgainClosesEveryOpenWindow) {
  Example ex;
  QPointer<QWidget> zone = OpenProperties(ex.find<ThermalZone>("Ground 1"), ex.context());
  QPointer<QWidget> windoor = OpenProperties(ex.find<Windoor>("Ground 1 south window"), ex.context());
  QPointer<QWidget> defaults = OpenDefaults(ex.context());
  ASSERT_TRUE(zone && windoor && defaults);
  // Deletion follows only once the event loop runs, hence Settle before the checks.
  CloseAllPropertyWindows();
  Settle();
  EXPECT_TRUE(zone.isNull());
  EXPECT_TRUE(windoor.isNull());
  EXPECT_TRUE(defaults.isNull());
}

TEST(PropertyDialogs, OpenedByTheTreeTheirChangesReachItsItems) {
  Example ex;
  ObjectSelection selection(&ex.frame);
  ModelTree tree(&ex.frame, &selection);
  tree.FillTree();
  // Registering lets the tree open the property windows for the items it shows.
  RegisterPropertyWindows();
  Windoor* w = ex.find<Windoor>("Ground 1 south window");
  QTreeWidgetItem* item = tree.ShowObject(w, true);
  ASSERT_NE(item, nullptr);
  // The item's last child holds its systems; their count is taken before the edit.
  const int systemsBefore = item->child(item->childCount() - 1)->childCount();
  // OnProperties names the item, and OpenPropertyWindow opens its sheet.
  tree.OnProperties(item, {});
  QPointer<QWidget> sheet = tree.OpenPropertyWindow();
  ASSERT_NE(sheet.data(), nullptr);
  Field(sheet, "name")->setText("South");
  sheet->findChild<QListWidget*>("systems")->item(2)->setCheckState(Qt::Checked);  // Regulation
  Ok(sheet);
  EXPECT_TRUE(sheet.isNull());
  // The item's text is rebuilt from the new name, followed by an opening bracket.
  EXPECT_TRUE(item->text(0).startsWith("South(")) << item->text(0).toStdString();
  QTreeWidgetItem* systems = item->child(item->childCount() - 1);
  ASSERT_EQ(systems->childCount(), systemsBefore + 1);
  EXPECT_EQ(systems->child(systemsBefore)->text(0), "Regulation");
  // The tree selects the newly inserted system's item.
  EXPECT_EQ(tree.currentItem(), systems->child(systemsBefore));  // the new system is selected
}
