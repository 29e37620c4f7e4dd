// The model tree through its real widget: what a fill shows, finding objects, and the commands
// a person runs on it (with scripted answers to its questions).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>
#include <string>

#include "editor/editor_frame.h"
#include "fixtures.h"
#include "modeltree.h"
#include "objectselection.h"
#include "platform/text.h"
#include "vexoui/questions.h"
#include "zanmdl/topology.h"

namespace vexo {
namespace {

using zanmdl::Typed;

// The tree as indented text: one line per item, its text and icon index.
void DumpItem(const QTreeWidgetItem* item, int depth, QString& out) {
  // One line per item, indented two spaces per depth, such as "    Soil [27]" at depth 2.
  out += QString(depth * 2, ' ') + item->text(0) + QStringLiteral(" [%1]\n").arg(ModelTree::IconOf(item));
  for (int i = 0; i < item->childCount(); ++i) DumpItem(item->child(i), depth + 1, out);
}
QString Dump(const QTreeWidget& tree) {
  QString out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) DumpItem(tree.topLevelItem(i), 0, out);
  return out;
}

// Returns the first match in the iterator's pre-order walk, or null.
QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const QString& text) {
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

void Pump() {
  // Three passes let events that are posted while others are handled run as well.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A frame and its tree over a model.
struct TreeBench {
  // Declared first, so the model is built before and destroyed after the frame, the selection and
  // the tree.
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  EditorFrame frame;
  ObjectSelection selection{&frame};
  ModelTree tree{&frame, &selection};
  vui::ScriptedQuestions questions;
  int modified = 0;

  TreeBench() {
    CurrentModel(model.get());
    ModelTreeHost host;
    host.setModified = [this] { ++modified; };
    // Each setModified call is counted in modified, which tests read to see whether the project
    // was marked changed.
    tree.setHost(host);
    tree.SetActiveView(true);
  }
  void Take() {
    // The frame takes the model first; FillTree then builds the items from it.
    frame.SetModel(model.get(), true);
    tree.FillTree();
  }
  bool LoadExample() {
    const std::string path = std::string(VEXO_EXAMPLES) + "/office.zan";
    model->Name(path.c_str());
    plat::ClassicLocale english;
    model->Read(true);
    Take();
    // Reports whether reading gave the frame any building.
    return !frame.Buildings().empty();
  }
  QTreeWidgetItem* Select(const QString& text) {
    QTreeWidgetItem* item = ItemNamed(tree, text);
    // Making the item current is how the tests pick it.
    if (item) tree.setCurrentItem(item);
    return item;
  }
};

// A box room with a window in a wall whose outer finish faces the zone "Corridor", in a
// building with a site, its ground and weather file, and a zone with a heating system.
struct SmallProject {
  fixtures::WallWithWindow w;
  ThermalZone* corridor = nullptr;
  System* heating = nullptr;

  explicit SmallProject(STEPmodel* m) {
    w = fixtures::MakeWallWithWindow(m);
    Building* b = w.project.building;
    b->Id("Office");
    fixtures::RoomParts& r = w.project.rooms[0];
    r.room->Id("Office1");
    r.cell->Id("Cell1");
    w.project.zones[0]->Id("Zone A");
    w.window->Id("W1");
    w.window->AFrac(0.5);
    auto* site = new Site(m);
    site->Id("TheSite");
    site->WeatherFile("C:\\Climate\\nowhere.dry");
    auto* ground = new Ground(m);
    ground->Id("Soil");
    site->HasGround(ground);
    b->LocatedOnSite(site);
    corridor = new ThermalZone(m);
    corridor->Id("Corridor");
    b->HasThermalZones()->Append(corridor);
    // The window wall's finishes: towards the room, and outside facing the corridor.
    Construction* wall = r.wall_elements[0];
    // Side 0 faces the room and side 1 the outside, as the dump's "WallIn(Office1)" and
    // "WallOut(Corridor)" show.
    Finish* inner = w.wall->Side(0)->NewFinish(wall);
    inner->Id("WallIn");
    Finish* outer = w.wall->Side(1)->NewFinish(wall);
    outer->Id("WallOut");
    outer->Facing(corridor);
    auto* brick = new ConstructionElement(m);
    brick->Name("Brick wall");
    wall->OfType(brick);
    heating = new System(m);
    heating->Id("Heat");
    heating->SystemType(HeatSys);
    heating->Active(1);
    // The time definition "Always" appears in the dump as "None @ Always" under the heating item.
    auto* schedule = new Schedule(m);
    auto* time = new TimeDefinition(m);
    time->Id("Always");
    schedule->HasTimeDefinition(time);
    heating->HasSchedule()->Append(schedule);
    w.project.zones[0]->HasService()->Append(heating);
  }
};

// Compares a dump of the whole filled tree with a fixed text, so any change in the order, wording
// or icon of an item fails it.
TEST(ModelTree, FillShowsTheProjectAsTheGoldenDump) {
  TreeBench t;
  SmallProject p(t.model.get());
  // Give every unnamed entity a readable identifier: faces and elements by plan position.
  const char* names[] = {"Floor", "Ceiling", "South", "East", "North", "West"};
  fixtures::RoomParts& r = p.w.project.rooms[0];
  std::vector<Face*> faces = {r.floor, r.ceiling};
  faces.insert(faces.end(), r.walls.begin(), r.walls.end());
  std::vector<Construction*> elements = {r.floor_element, r.ceiling_element};
  elements.insert(elements.end(), r.wall_elements.begin(), r.wall_elements.end());
  for (size_t i = 0; i < faces.size(); ++i) {
    // Faces get an "F" prefix and elements the bare name, so a face item reads element(face), as
    // in "Ceiling(FCeiling)".
    faces[i]->Id((std::string("F") + names[i]).c_str());
    elements[i]->Id(names[i]);
  }
  p.w.window_face->Id("FW1");
  t.Take();
  // Finishes are renamed after Take, numbered Fin1, Fin2 and so on in instance order, skipping ids
  // that start with W, which are WallIn and WallOut.
  int finish = 0;
  for (STEPheader* h = t.model->Inst(); h; h = h->NextHead())
    if (h->Type() == Finish::kType && *h->Id() != 'W') h->Id(("Fin" + std::to_string(++finish)).c_str());
  // Filled again so the items show the new names.
  t.tree.FillTree();

  const QString golden = QString::fromUtf8(R"(Office [0]
  TheSite [26]
    C:\Climate\nowhere.dry [29]
    Soil [27]
  Zone A [34]
    Office1(Cell1) [1]
      Ceiling(FCeiling) [2]
        NoType [8]
          Fin3(Office1) [7]
            NoMaterial [41]
          Fin4(Outdoors) [7]
            NoMaterial [41]
      East(FEast) [2]
        NoType [8]
          Fin7(Office1) [7]
            NoMaterial [41]
          Fin8(Outdoors) [7]
            NoMaterial [41]
      Floor(FFloor) [2]
        NoType [8]
          Fin1(Office1) [7]
            NoMaterial [41]
          Fin2(Outdoors) [7]
            NoMaterial [41]
      North(FNorth) [2]
        NoType [8]
          Fin9(Office1) [7]
            NoMaterial [41]
          Fin10(Outdoors) [7]
            NoMaterial [41]
      South(FSouth) [2]
        Brick wall [8]
          WallIn(Office1) [7]
            NoMaterial [41]
          WallOut(Corridor) [7]
            NoMaterial [41]
        W1(FW1) [4]
          NoType [8]
            Fin5(Office1) [7]
              NoMaterial [41]
            Fin6(Corridor) [7]
              NoMaterial [41]
          Systems [58]
      West(FWest) [2]
        NoType [8]
          Fin11(Office1) [7]
            NoMaterial [41]
          Fin12(Outdoors) [7]
            NoMaterial [41]
      Zone A [17]
    Systems [9]
      Heat [15]
        None @ Always [10]
  Corridor [34]
    Systems [9]
)");
  EXPECT_EQ(Dump(t.tree).toStdString(), golden.toStdString());
  // The window's outer finish took the corridor from the wall finish at its place.
  EXPECT_EQ(p.w.window->HasFinish(1)->Facing(), p.corridor);
  // The room without a temperature of its own shows "20 °C".
  p.w.project.rooms[0].room->BehaveLike(nullptr);
  t.tree.FillTree();
  EXPECT_TRUE(ItemNamed(t.tree, QStringLiteral("20 °C")));
}

TEST(ModelTree, IconSizeFollowsTheResolution) {
  // Pairs of resolution and icon size: 120 dpi gives 20 and 144 gives 24, and a resolution of 0
  // gives 16, the size for 96 dpi.
  const std::pair<int, int> cases[] = {{96, 16}, {120, 20}, {144, 24}, {200, 32}, {0, 16}};
  for (auto [dpi, size] : cases) EXPECT_EQ(TreeIconSize(dpi), size) << dpi;
  std::vector<QIcon> icons;
  ASSERT_TRUE(CreateTreeImageList(icons, 144));
  // The image list holds 59 icons; at 144 dpi the first is 24 by 24.
  ASSERT_EQ(icons.size(), 59u);
  EXPECT_EQ(icons[0].availableSizes().front(), QSize(24, 24));
}

TEST(ModelTree, SelectionAndShowObjectFollowTheFrame) {
  TreeBench t;
  SmallProject p(t.model.get());
  t.Take();
  // Picking an item makes its object the frame's current object; the views hear of it.
  STEPheader* heard = nullptr;
  QObject view;
  QObject::connect(&t.selection, &ObjectSelection::currentChanged, &view,
                   [&](STEPheader* o, QObject* source) { if (source != &view) heard = o; });
  QTreeWidgetItem* site = t.Select("TheSite");
  ASSERT_TRUE(site);
  EXPECT_EQ(t.frame.CurrentObject(), ModelTree::ObjectOf(site));
  EXPECT_EQ(heard, ModelTree::ObjectOf(site));
  // A window's own face has no item: its windoor's item is selected.
  t.selection.select(p.w.window_face, &view);
  ASSERT_TRUE(t.tree.currentItem());
  EXPECT_EQ(ModelTree::ObjectOf(t.tree.currentItem()), p.w.window);
  // A fill selects the current object's item with its ancestors expanded.
  t.frame.SetCurrentObject(p.w.window);
  t.tree.FillTree();
  ASSERT_TRUE(t.tree.currentItem());
  EXPECT_EQ(ModelTree::ObjectOf(t.tree.currentItem()), p.w.window);
  EXPECT_TRUE(t.tree.currentItem()->parent()->isExpanded());
  // The room's cell has no item of its own; it shows only in the room item's text,
  // "Office1(Cell1)".
  EXPECT_EQ(t.tree.ShowObject(t.model.get()->Inst() ? p.w.project.rooms[0].cell : nullptr, false), nullptr);
}

TEST(ModelTree, DeletingAZoneAsksAndUndoBringsItBack) {
  TreeBench t;
  ASSERT_TRUE(t.LoadExample());
  QTemporaryDir dir;
  // Undo is set up with a file path inside a temporary directory.
  t.frame.Undo().Init(3, QDir(dir.path()).filePath("office.zan").toStdString(), false);
  // The building's second child is a zone, checked by icon 34, the icon the dump shows on zone
  // items.
  QTreeWidgetItem* zone = t.tree.topLevelItem(0)->child(1);
  ASSERT_EQ(ModelTree::IconOf(zone), 34);
  const QString name = zone->text(0);
  t.tree.setCurrentItem(zone);
  // A No answer leaves the zone in place and records no undo step.
  t.questions.answer(plat::IDNO);
  t.tree.runCommand(ID_TREE_DELETE);
  ASSERT_EQ(t.questions.asked().size(), 1u);
  // The question names the zone and its building.
  EXPECT_EQ(t.questions.asked()[0].text, QStringLiteral("Remove '%1' from 'Office").arg(name));
  EXPECT_FALSE(t.frame.Undo().CanUndo());

  t.questions.answer(plat::IDYES);
  t.tree.runCommand(ID_TREE_DELETE);
  // Pending events run before the tree is checked.
  Pump();
  EXPECT_FALSE(ItemNamed(t.tree, name));
  // The undo text holds the name converted from UTF-8 to Cp1252.
  EXPECT_EQ(t.frame.Undo().UndoDescription(), "Remove '" + plat::Utf8ToCp1252(name.toStdString()) + "' from 'Office");

  ASSERT_TRUE(t.frame.Undo().Undo(t.model.get()));
  // After undo the model is handed to the frame again and the tree refilled.
  t.Take();
  QTreeWidgetItem* back = ItemNamed(t.tree, name);
  ASSERT_TRUE(back);
  EXPECT_EQ(ModelTree::IconOf(back), 34);
}

// Zone 0's heating system is ctrl-dragged onto zone 1, which has one of its own; the answer
// decides whether it is replaced by a copy.
TEST(ModelTree, CtrlDraggingAHeatingSystemOntoAZoneWithOneAsksToReplaceIt) {
  TreeBench t;
  ASSERT_TRUE(t.LoadExample());
  Building* b = t.frame.Buildings()[0];
  auto* z0 = Typed<ThermalZone>(b->HasThermalZones()->first->value.inst);
  auto* z1 = Typed<ThermalZone>(b->HasThermalZones()->first->next->value.inst);
  auto heatingOf = [](ThermalZone* z) -> System* {
    for (STEPlist* n = z->HasService()->first; n; n = n->next)
      if (auto* s = Typed<System>(n->value.inst); s && s->SystemType() == HeatSys) return s;
    return nullptr;
  };
  System* source = heatingOf(z0);
  System* replaced = heatingOf(z1);
  ASSERT_TRUE(source && replaced);
  const int before0 = z0->HasService()->GetMemberCount();
  const int before1 = z1->HasService()->GetMemberCount();
  QTreeWidgetItem* from = t.tree.ShowObject(source, false);
  QTreeWidgetItem* onto = t.tree.ShowObject(z1, false);
  ASSERT_TRUE(from && onto);

  t.questions.answer(plat::IDNO);
  t.tree.DropItem(from, onto, true);
  ASSERT_EQ(t.questions.asked().size(), 1u);
  EXPECT_EQ(t.questions.asked()[0].text, QStringLiteral("Replace existing system"));
  EXPECT_EQ(heatingOf(z1), replaced);

  t.questions.answer(plat::IDYES);
  // The source item is looked up again rather than reused from before the first drop.
  from = t.tree.ShowObject(source, false);
  t.tree.DropItem(from, t.tree.ShowObject(z1, false), true);
  System* copy = heatingOf(z1);
  ASSERT_TRUE(copy);
  // The copy is a new system with the source's id, sharing its component and having as many
  // schedules; both zones keep their member counts, so the copy took the replaced system's place.
  EXPECT_NE(copy, source);
  EXPECT_STREQ(copy->Id(), source->Id());
  EXPECT_EQ(copy->HasComponent(), source->HasComponent());
  EXPECT_EQ(copy->HasSchedule()->GetMemberCount(), source->HasSchedule()->GetMemberCount());
  EXPECT_EQ(z0->HasService()->GetMemberCount(), before0);
  EXPECT_EQ(z1->HasService()->GetMemberCount(), before1);
  EXPECT_TRUE(t.tree.ShowObject(copy, false));
  EXPECT_FALSE(t.tree.ShowObject(replaced, false));
  EXPECT_EQ(t.frame.Undo().Steps().size(), 0u);  // system drops record no undo step
}

// Drops of elements and materials (pasted or dragged) by the item they land on.
TEST(ModelTree, DropRules) {
  TreeBench t;
  SmallProject p(t.model.get());
  t.Take();
  auto* concrete = new ConstructionElement(t.model.get());
  concrete->Name("Concrete");
  auto* glazing = new CompletionElement(t.model.get());
  glazing->Name("Glazing");
  auto* paint = new FinishMaterial(t.model.get());
  paint->Name("Paint");
  auto* plain = new BuildingElement(t.model.get());
  plain->Name("Plain");
  Face* east = p.w.project.rooms[0].walls[1];
  QTreeWidgetItem* windowItem = t.tree.ShowObject(p.w.window, false);
  ASSERT_TRUE(windowItem);
  // Each case drops an object on an item and says whether it is taken: a taken drop makes the item
  // show the object, a refused one beeps once.
  struct Case {
    const char* what;
    STEPheader* object;
    std::function<QTreeWidgetItem*()> target;
    bool taken;
  } cases[] = {
      {"construction on a face's element item", concrete, [&] { return t.tree.ShowObject(east, false)->child(0); }, true},
      {"construction on a finish item", concrete,
       [&] { return t.tree.ShowObject(east, false)->child(0)->child(0); }, false},
      {"completion on a windoor's element item", glazing,
       [&] { return t.tree.ShowObject(p.w.window, false)->child(0); }, true},
      {"completion on a face's element item", glazing, [&] { return t.tree.ShowObject(east, false)->child(0); }, false},
      {"finish material on a material item", paint,
       [&] { return t.tree.ShowObject(east, false)->child(0)->child(0)->child(0); }, true},
      {"finish material on an element item", paint, [&] { return t.tree.ShowObject(east, false)->child(0); }, false},
      {"base building element", plain, [&] { return t.tree.ShowObject(east, false)->child(0); }, false},
  };
  for (const Case& c : cases) {
    // Questions and beeps are cleared so each case counts only its own.
    t.questions.clear();
    QTreeWidgetItem* target = c.target();
    ASSERT_TRUE(target) << c.what;
    t.tree.setCurrentItem(target);
    t.tree.OnTreeDrop(c.object);
    EXPECT_EQ(t.questions.beeps(), c.taken ? 0 : 1) << c.what;
    EXPECT_EQ(ModelTree::ObjectOf(target) == c.object, c.taken) << c.what;
  }
  // Only the accepted drops changed the model: the east wall's element type is concrete and the
  // window's type is glazing.
  EXPECT_EQ(static_cast<Construction*>(east->RepresentsEnclElem())->OfType(), concrete);
  EXPECT_EQ(p.w.window->OfType(), glazing);
  // Copy and Paste take the same road, and only elements and materials are copied.
  t.tree.setCurrentItem(t.tree.ShowObject(east, false)->child(0));
  t.tree.runCommand(ID_TREE_COPY);
  EXPECT_EQ(t.tree.CopiedObject(), concrete);
  Face* north = p.w.project.rooms[0].walls[2];
  t.tree.setCurrentItem(t.tree.ShowObject(north, false)->child(0));
  t.tree.runCommand(ID_TREE_PASTE);
  // Paste is checked after pending events run.
  Pump();
  EXPECT_EQ(static_cast<Construction*>(north->RepresentsEnclElem())->OfType(), concrete);
}

TEST(ModelTree, RoomsAndZonesMoveWithinTheirBuildingOnly) {
  TreeBench t;
  ASSERT_TRUE(t.LoadExample());
  Building* b = t.frame.Buildings()[0];
  auto* z0 = Typed<ThermalZone>(b->HasThermalZones()->first->value.inst);
  auto* room = Typed<Room>(z0->ComposedOf()->first->value.inst);
  ASSERT_TRUE(room);
  // A room dropped on its building leaves its zone and shows under the building.
  ASSERT_EQ(z0->ComposedOf()->IsMember(room), 0);
  // Dropping on the building item takes the room out of its zone without a beep.
  t.tree.DropItem(t.tree.ShowObject(room, false), t.tree.topLevelItem(0), false);
  EXPECT_EQ(t.questions.beeps(), 0);
  Pump();
  EXPECT_LT(z0->ComposedOf()->IsMember(room), 0);
  QTreeWidgetItem* shown = t.tree.ShowObject(room, false);
  ASSERT_TRUE(shown);
  EXPECT_EQ(ModelTree::ObjectOf(shown->parent()), b) << shown->parent()->text(0).toStdString();
  ASSERT_FALSE(t.frame.Undo().Steps().empty());
  // The move records an undo step named after the room.
  EXPECT_EQ(t.frame.Undo().Steps().back().description, std::string("Move ") + room->Id());
  // A mixing system cannot be dragged to another zone.
  t.questions.clear();
  auto* mixing = new System(t.model.get());
  mixing->SystemType(MixSys);
  // The mixing system is appended directly and the tree refilled to show it.
  z0->HasService()->Append(mixing);
  t.tree.FillTree();
  auto* z1 = Typed<ThermalZone>(b->HasThermalZones()->first->next->value.inst);
  const int count = z1->HasService()->GetMemberCount();
  t.tree.DropItem(t.tree.ShowObject(mixing, false), t.tree.ShowObject(z1, false), false);
  // The refused drop beeps once and leaves zone 1's services as they were.
  EXPECT_EQ(t.questions.beeps(), 1);
  EXPECT_EQ(z1->HasService()->GetMemberCount(), count);
}

// The defaults give constructions for exterior walls, roof and exterior floor and an exterior
// finish; the options come from host.defaultOptions instead of a dialog.
TEST(ModelTree, InsertDefaultsFillsOnlyWhatIsMissingUnlessTicked) {
  TreeBench t;
  SmallProject p(t.model.get());
  auto* defaults = new Defaults(t.model.get());
  auto* ext = new ConstructionElement(t.model.get());
  ext->Name("ExtWall");
  auto* roof = new ConstructionElement(t.model.get());
  roof->Name("Roof");
  auto* floor = new ConstructionElement(t.model.get());
  floor->Name("Floor");
  auto* paint = new FinishMaterial(t.model.get());
  paint->Name("Paint");
  defaults->ExtConstruction(ext);
  defaults->Roof(roof);
  defaults->ExtFloor(floor);
  defaults->ExtFinish(paint);
  t.Take();
  // All eleven options start unticked; ticked[0] is set for the second run.
  std::array<bool, 11> ticked{};
  ModelTreeHost host;
  host.defaultOptions = [&](std::array<bool, 11>& options) {
    options = ticked;
    // Returning true stands for the person accepting the options.
    return true;
  };
  t.tree.setHost(host);
  fixtures::RoomParts& r = p.w.project.rooms[0];
  auto* brick = r.wall_elements[0]->OfType();
  t.tree.setCurrentItem(t.tree.topLevelItem(0));
  t.tree.runCommand(ID_INSERT_DEFAULTS);
  // With option 0 unticked, only elements without a type get one: the brick wall keeps brick,
  // while the other wall, the ceiling and the floor get ExtWall, Roof and Floor.
  EXPECT_EQ(r.wall_elements[0]->OfType(), brick);  // kept
  EXPECT_EQ(r.wall_elements[1]->OfType(), ext);
  EXPECT_EQ(r.ceiling_element->OfType(), roof);
  EXPECT_EQ(r.floor_element->OfType(), floor);
  ASSERT_FALSE(t.frame.Undo().Steps().empty());
  EXPECT_EQ(t.frame.Undo().Steps().back().description, "Insert Defaults");
  // Ticking option 0 makes the wall's existing type give way to the default.
  ticked[0] = true;
  t.tree.setCurrentItem(t.tree.topLevelItem(0));
  t.tree.runCommand(ID_INSERT_DEFAULTS);
  EXPECT_EQ(r.wall_elements[0]->OfType(), ext);  // overwritten
}

// With no default to give (no defaults record, as a drawing import leaves it, or one with every
// row empty), the command says what sets them and changes nothing, even with every option ticked.
TEST(ModelTree, InsertDefaultsWithoutDefaultsSaysWhatSetsThemAndChangesNothing) {
  // The same checks run without a defaults record and with an empty one.
  for (const bool emptyRecord : {false, true}) {
    SCOPED_TRACE(emptyRecord ? "empty defaults record" : "no defaults record");
    TreeBench t;
    SmallProject p(t.model.get());
    if (emptyRecord) new Defaults(t.model.get());
    t.Take();
    int asked = 0;
    ModelTreeHost host;
    host.setModified = [&t] { ++t.modified; };
    // The callback counts its calls and ticks every option; the count must stay 0, as the command
    // stops before asking for options.
    host.defaultOptions = [&](std::array<bool, 11>& options) {
      ++asked;
      options.fill(true);
      return true;
    };
    t.tree.setHost(host);
    fixtures::RoomParts& r = p.w.project.rooms[0];
    auto* brick = r.wall_elements[0]->OfType();
    ASSERT_TRUE(brick);
    // The second wall starts without a type, so any default given would show there.
    ASSERT_EQ(r.wall_elements[1]->OfType(), nullptr);
    const size_t steps = t.frame.Undo().Steps().size();
    t.tree.setCurrentItem(t.tree.topLevelItem(0));
    t.tree.runCommand(ID_INSERT_DEFAULTS);
    ASSERT_EQ(t.questions.asked().size(), 1u);
    // The message points to the Edit > Default... command and names the building.
    EXPECT_TRUE(t.questions.asked()[0].text.contains(QStringLiteral("Edit > Default...")))
        << t.questions.asked()[0].text.toStdString();
    EXPECT_TRUE(t.questions.asked()[0].text.contains(QStringLiteral("'Office'")));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(r.wall_elements[0]->OfType(), brick);
    EXPECT_EQ(r.wall_elements[1]->OfType(), nullptr);
    // No undo step, no modified mark and no beep.
    EXPECT_EQ(t.frame.Undo().Steps().size(), steps);
    EXPECT_EQ(t.modified, 0);
    EXPECT_EQ(t.questions.beeps(), 0);
  }
}

TEST(ModelTree, FindLooksBelowTheSelectedItemWithoutRegardToCase) {
  TreeBench t;
  SmallProject p(t.model.get());
  t.Take();
  t.tree.setCurrentItem(t.tree.topLevelItem(0));
  // The find command opens a find dialog that the tree keeps.
  t.tree.runCommand(ID_TREE_FIND);
  ASSERT_TRUE(t.tree.FindDialog());
  // "brick" finds "Brick wall" though the case differs.
  t.tree.OnFindReplace(QStringLiteral("brick"), false);
  ASSERT_TRUE(t.tree.currentItem());
  EXPECT_EQ(t.tree.currentItem()->text(0), QStringLiteral("Brick wall"));
  t.tree.OnFindReplace(QStringLiteral("BRICK"), false);  // the search starts at the selected item
  EXPECT_EQ(t.tree.currentItem()->text(0), QStringLiteral("Brick wall"));
  // Once the dialog is closed and events have run, the tree no longer holds it.
  t.tree.FindDialog()->close();
  Pump();
  EXPECT_FALSE(t.tree.FindDialog());
}

// A weather file that cannot be read is found by its bare name beside the project, never in the
// working directory; the repaired path marks the project modified.
TEST(ModelTree, WeatherPathIsRepairedBesideTheProjectOnly) {
  QTemporaryDir project, elsewhere;
  const QString name = QStringLiteral("moved.dry");
  // The file is placed either beside the project or only in the working folder; only the first
  // repairs the path.
  struct Case {
    const char* what;
    bool besideProject;
    bool inWorkingFolder;
    bool repaired;
  } cases[] = {
      {"beside the project", true, false, true},
      {"only in the working folder", false, true, false},
  };
  for (const Case& c : cases) {
    // Files from the previous case are removed first.
    QFile::remove(QDir(project.path()).filePath(name));
    QFile::remove(QDir(elsewhere.path()).filePath(name));
    // Opening a temporary QFile for writing creates an empty file, which is closed when the
    // statement ends.
    if (c.besideProject) QFile(QDir(project.path()).filePath(name)).open(QIODevice::WriteOnly);
    if (c.inWorkingFolder) QFile(QDir(elsewhere.path()).filePath(name)).open(QIODevice::WriteOnly);
    const QString cwd = QDir::currentPath();
    // During the fill the working folder is the other directory, so a lookup of the bare name
    // relative to it would find the copy there.
    QDir::setCurrent(elsewhere.path());
    TreeBench t;
    SmallProject p(t.model.get());
    // The project's path gives the folder in which the bare name is looked for.
    t.model->Name(QDir(project.path()).filePath("office.zan").toStdString().c_str());
    Site* site = p.w.project.building->LocatedOnSite();
    site->WeatherFile("C:\\Climate\\moved.dry");
    t.Take();
    QDir::setCurrent(cwd);
    // A repaired path is the file beside the project; otherwise the stored path stays as written.
    const std::string expected = c.repaired ? QDir(project.path()).filePath(name).toStdString() : "C:\\Climate\\moved.dry";
    EXPECT_EQ(site->WeatherFile().c_str(), expected) << c.what;
    EXPECT_EQ(t.modified > 0, c.repaired) << c.what;
    // An item in the tree shows whichever path the site ends with.
    EXPECT_TRUE(ItemNamed(t.tree, QString::fromStdString(expected))) << c.what;
  }
}

// Other windows name objects by message: the tree follows only objects of its model.
TEST(ModelTree, NotifiedObjectsAreShownWhenTheyBelongToTheModel) {
  TreeBench t;
  SmallProject p(t.model.get());
  t.Take();
  const unsigned notify = plat::RegisterWindowMessage("VexoNotifyTree");
  // The object travels as a pointer in the message's LParam; once the posted message has run, the
  // tree's current item shows the heating system.
  plat::PostMessage(t.tree.handle(), notify, 0, reinterpret_cast<plat::LParam>(p.heating));
  Pump();
  ASSERT_TRUE(t.tree.currentItem());
  EXPECT_EQ(ModelTree::ObjectOf(t.tree.currentItem()), p.heating);
  // A system of another model must not move the selection.
  ZanTotalModel other;
  auto* stranger = new System(&other);
  // The tree's model is made current again before posting.
  CurrentModel(t.model.get());
  plat::PostMessage(t.tree.handle(), notify, 0, reinterpret_cast<plat::LParam>(stranger));
  Pump();
  EXPECT_EQ(ModelTree::ObjectOf(t.tree.currentItem()), p.heating);
}

}  // namespace
}  // namespace vexo
