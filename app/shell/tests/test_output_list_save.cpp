// File > Save while the simulation's Parameters page is on show keeps what the page shows: the
// ticked output parameters and a list name still being typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

#include "firstproject.h"
#include "platform/text.h"
#include "run_and_save.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

// The output lists of a saved project as the runner reads it: name -> parameter texts.
std::map<std::string, std::vector<std::string>> SavedLists(const fs::path& saved) {
  std::map<std::string, std::vector<std::string>> lists;
  vexorun::ModelRun run(nullptr);
  if (run.Load(saved.string()).status != vexorun::LoadStatus::kLoaded) return lists;
  for (STEPheader* h = run.Model()->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Params::kType) continue;
    auto* p = static_cast<Params*>(h);
    std::vector<std::string>& texts = lists[plat::Cp1252ToUtf8(p->Name().c_str())];
    for (STEPlist* t = p->Param() ? p->Param()->First() : nullptr; t; t = t->next)
      if (t->value.text) texts.push_back(plat::Cp1252ToUtf8(t->value.text));
  }
  return lists;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(OutputListSave, SaveOnTheParametersPageKeepsTheTicksAndTheTypedName) {
  const fs::path dir = Folder("outputlistsave");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  // A short run gives the log whose parameters the page offers.
  vexo::CQorn5PropertySheet* sheet = ShortPeriod(f, 2);
  ASSERT_NE(sheet, nullptr);
  Press(sheet, "start");
  ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());
  ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
  vexo::CParamPage* page = sheet->paramPage();
  page->findChild<QPushButton*>("new")->click();
  auto* offered = page->findChild<QListWidget*>("offered");
  ASSERT_GE(offered->count(), 3);
  std::vector<std::string> ticked;
  for (int i : {2, 0, 1}) {
    offered->item(i)->setCheckState(Qt::Checked);
    ticked.push_back(offered->item(i)->text().toStdString());
  }
  // A name typed over the list's, not yet confirmed (no Return, the focus never left).
  auto* name = page->findChild<QComboBox*>("listName");
  name->lineEdit()->selectAll();
  QTest::keyClicks(name->lineEdit(), QStringLiteral("Kept ticks"));

  QAction* save = vexo::MenuCommand(f.menuBar(), QStringLiteral("File > Save"));
  ASSERT_NE(save, nullptr);
  save->trigger();
  EXPECT_EQ(sheet->activePage(), page);  // saving does not leave the page
  const fs::path saved = app.document()->path().toStdString();
  ASSERT_TRUE(fs::exists(saved)) << saved;
  auto lists = SavedLists(saved);
  ASSERT_EQ(lists.count("Kept ticks"), 1u) << "lists saved: " << lists.size();
  EXPECT_EQ(Sorted(lists["Kept ticks"]), Sorted(ticked));
  // In the order the page shows them.
  auto* chosen = page->findChild<QListWidget*>("chosen");
  std::vector<std::string> shown;
  for (int i = 0; i < chosen->count(); ++i) shown.push_back(chosen->item(i)->text().toStdString());
  EXPECT_EQ(lists["Kept ticks"], shown);

  // An untick before the next save is gone from the file too.
  offered->item(0)->setCheckState(Qt::Unchecked);
  ticked.erase(ticked.begin() + 1);
  save->trigger();
  lists = SavedLists(saved);
  EXPECT_EQ(Sorted(lists["Kept ticks"]), Sorted(ticked));
  app.document()->SetModifiedFlag(false);
}

}  // namespace
