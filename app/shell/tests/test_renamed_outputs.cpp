// A zone renamed in its property dialog keeps its results: the project's output lists follow
// the new name, so a run finds every entry and the list shows the zone's columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include "commands.h"
#include "firstproject.h"
#include "modellist.h"
#include "modeltree.h"
#include "platform/text.h"
#include "props.h"
#include "qorn5/logfile.h"
#include "run_and_save.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

std::vector<std::string> Entries(STEPmodel* model, const char* list) {
  std::vector<std::string> texts;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Params::kType || std::string(static_cast<Params*>(h)->Name().c_str()) != list) continue;
    for (STEPlist* t = static_cast<Params*>(h)->Param()->First(); t; t = t->next) texts.push_back(t->value.text);
  }
  return texts;
}

TEST(RenamedOutputs, AZoneRenamedInItsDialogKeepsItsColumns) {
  const fs::path dir = Folder("renamedoutputs");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  const std::vector<std::string> before = Entries(f.Model(), "Energy");
  ASSERT_EQ(before.size(), 20u);
  ASSERT_EQ(before[0], "qHeating(Ground 1)kW");

  // Edit > Properties on the zone's tree item; the name becomes "Ground (A)".
  ThermalZone* zone = nullptr;
  for (STEPheader* h = f.Model()->Inst(); h && !zone; h = h->NextHead())
    if (h->Type() == ThermalZone::kType && std::string(h->Id()) == "Ground 1") zone = static_cast<ThermalZone*>(h);
  ASSERT_NE(zone, nullptr);
  QTreeWidgetItem* item = nullptr;
  for (QTreeWidgetItemIterator it(f.tree()); *it && !item; ++it)
    if (vexo::ModelTree::ObjectOf(*it) == zone) item = *it;
  ASSERT_NE(item, nullptr);
  f.tree()->setCurrentItem(item);
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_PROPERTIES));
  QWidget* dialog = vexo::CurrentPropertyWindow();
  ASSERT_NE(dialog, nullptr);
  auto* name = dialog->findChild<QLineEdit*>("name");
  ASSERT_NE(name, nullptr);
  name->setText(QStringLiteral("Ground (A)"));
  auto* ok = dialog->findChild<QPushButton*>("ok");
  ASSERT_NE(ok, nullptr);
  ok->click();
  QApplication::processEvents();
  ASSERT_EQ(std::string(zone->Id()), "Ground (A)");

  // The log names the zone "Ground [A]"; the other zones' entries stay as they were.
  std::vector<std::string> expected = before;
  for (std::string& e : expected)
    if (const std::size_t at = e.find("(Ground 1)"); at != std::string::npos) e.replace(at, 10, "(Ground [A])");
  EXPECT_EQ(Entries(f.Model(), "Energy"), expected);
  EXPECT_TRUE(f.windowTitle().contains('*'));

  // A run finds every entry: no warning, and the list shows the renamed zone's columns.
  vexo::CQorn5PropertySheet* sheet = ShortPeriod(f, 2);
  ASSERT_NE(sheet, nullptr);
  Press(sheet, "start");
  ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());
  if (vexo::CModelListDlg* list = f.modelList()) {
    for (int i = 0; i < list->list()->topLevelItemCount(); ++i)
      EXPECT_FALSE(list->list()->topLevelItem(i)->text(0).contains("matches no output"))
          << list->list()->topLevelItem(i)->text(0).toStdString();
  }
  EXPECT_GE(sheet->hourTable().Log()->FindPos("qHeating(Ground [A])kW"), 0);
  ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
  auto* names = sheet->paramPage()->findChild<QComboBox*>("listName");
  const int energy = names->findText("Energy");
  ASSERT_GE(energy, 0);
  names->setCurrentIndex(energy);
  emit names->activated(energy);
  auto* chosen = sheet->paramPage()->findChild<QListWidget*>("chosen");
  QStringList shown;
  for (int i = 0; i < chosen->count(); ++i) shown << chosen->item(i)->text();
  EXPECT_EQ(shown.size(), 20) << shown.join(", ").toStdString();
  EXPECT_TRUE(shown.contains("qHeating(Ground [A])kW")) << shown.join(", ").toStdString();
  EXPECT_TRUE(shown.contains("qCooling(Ground [A])kW"));
  app.document()->SetModifiedFlag(false);
}

// The entries of a renamed object, as the log will name them, and only those.
TEST(RenamedOutputs, EntriesFollowTheObjectOfTheirKind) {
  struct Case {
    const char* entry;
    LogObject kind;
    const char* from;
    const char* to;
    const char* renamed;  // "" when the entry stays
  };
  const Case cases[] = {
      {"qHeating(Ground 1)kW", LogObject::kZone, "Ground 1", "Hall", "qHeating(Hall)kW"},
      {"Top(Room[1])\xB0" "C", LogObject::kZone, "Room(1)", "Room(2)", "Top(Room[2])\xB0" "C"},
      {"qHeating(Ground 12)kW", LogObject::kZone, "Ground 1", "Hall", ""},  // another zone
      {"Top(Ground 1)kW", LogObject::kZone, "Ground 1", "Hall", ""},         // no such unit
      {"SurfTmp1(W1)\xB0" "C", LogObject::kZone, "W1", "W2", ""},            // a window's parameter
      {"SurfTmp1(W1)\xB0" "C", LogObject::kWindoor, "W1", "W2", "SurfTmp1(W2)\xB0" "C"},
      {"GrossSun(W1)kW", LogObject::kWindoor, "W1", "W2", "GrossSun(W2)kW"},
      {"T03(F(1))\xB0" "C", LogObject::kFace, "F(1)", "F2", "T03(F2)\xB0" "C"},
      {"Rh01[Surf1](F1)-", LogObject::kFace, "F1", "F2", "Rh01[Surf1](F2)-"},
      {"Mc02[Brick(a](F1)kg/kg", LogObject::kFace, "F1", "F2", "Mc02[Brick(a](F2)kg/kg"},
      {"other@qHeating(Ground 1)kW", LogObject::kZone, "Ground 1", "Hall", ""},  // another project's log
      {"ExtTmp([Outdoor])\xB0" "C", LogObject::kZone, "[Outdoor]", "Hall", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RenamedLogEntry(c.entry, c.kind, c.from, c.to), c.renamed) << c.entry;
  // An entry the log cut at 63 characters is found, and the new one is cut the same way.
  const std::string longName(60, 'x');
  const std::string cut = ("qHeating(" + longName + ")kW").substr(0, 63);
  EXPECT_EQ(RenamedLogEntry(cut.c_str(), LogObject::kZone, longName.c_str(), "y"), "qHeating(y)kW");
  EXPECT_EQ(RenamedLogEntry("qHeating(y)kW", LogObject::kZone, "y", longName.c_str()), cut);
}

}  // namespace
