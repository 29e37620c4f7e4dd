// The frame's model list: View ModelList and the lines the engine sends to the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include "commands.h"
#include "document.h"
#include "messages.h"
#include "modellist.h"
#include "platform/text.h"
#include "run_and_save.h"
#include "platform/messages.h"
#include "shell_test_util.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

QTreeWidgetItem* Last(vexo::CModelListDlg* list) {
  return list->list()->topLevelItem(list->list()->topLevelItemCount() - 1);
}

int Rows(vexo::CModelListDlg* list, const QString& first) {
  int n = 0;
  for (int i = 0; i < list->list()->topLevelItemCount(); ++i) n += list->list()->topLevelItem(i)->text(0) == first;
  return n;
}

// View ModelList lists the building with a block per zone and per room; a line the engine sends
// comes after the listing (the window opened for it when closed), a leading '@' not shown; two
// empty parameters close the window, and so does a change of work area.
TEST(ModelList, ListingAndTheEnginesLines) {
  const fs::path dir = Folder("modellist");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  ASSERT_TRUE(Command(app, vexo::ID_MODEL_LIST));
  vexo::CModelListDlg* list = f.modelList();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->windowTitle(), "Model List");
  auto* building = static_cast<Building*>(f.Model()->FindFirst(Building::kType));
  ASSERT_TRUE(building);
  EXPECT_EQ(list->list()->topLevelItem(0)->text(0), "Project");
  EXPECT_EQ(Rows(list, "Office"), 1);
  EXPECT_EQ(Rows(list, "ThermalZone"), building->HasThermalZones()->GetMemberCount());
  EXPECT_EQ(Rows(list, "Room"), building->ComposedOf()->GetMemberCount());
  EXPECT_EQ(Rows(list, "NoSite"), 0);

  f.CloseModelList();
  EXPECT_FALSE(f.modelList());
  const char* warning = "@Undefined element";
  plat::SendMessage(f.handle(), vexo::WM_ShowModelItem, reinterpret_cast<plat::WParam>(warning),
                    reinterpret_cast<plat::LParam>(building));
  list = f.modelList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->list()->topLevelItem(0)->text(0), "Project");  // the listing first
  EXPECT_EQ(Last(list)->text(0), "Office");
  EXPECT_EQ(Last(list)->text(1), "Undefined element");
  EXPECT_EQ(list->objectOf(Last(list)), building);
  const char* section = "Stova";
  plat::SendMessage(f.handle(), vexo::WM_ShowModelItem, reinterpret_cast<plat::WParam>(section), 0);
  EXPECT_EQ(Last(list)->text(0), "Stova");
  EXPECT_EQ(list->objectOf(Last(list)), nullptr);
  EXPECT_TRUE(list->CopyText().endsWith("Office\tUndefined element\nStova\n"));
  plat::SendMessage(f.handle(), vexo::WM_ShowModelItem, 0, 0);
  EXPECT_FALSE(f.modelList());

  ASSERT_TRUE(Command(app, vexo::ID_MODEL_LIST));
  ASSERT_TRUE(f.modelList());
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SIMULATION));
  EXPECT_FALSE(f.modelList());
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_PLANS));
  app.document()->SetModifiedFlag(false);
}

// Check with a name of an output list that matches nothing of the run (a zone renamed): the
// model list shows a warning naming it and its list, and the names that match say nothing.
TEST(ModelList, OutputNamesThatMatchNothingAreWarnings) {
  const fs::path dir = Folder("outputnames");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  auto* outputs = static_cast<Params*>(f.Model()->FindFirst(Params::kType));
  ASSERT_TRUE(outputs);
  outputs->Param()->Append("Top(Ground 9)\xB0" "C");
  vexo::CQorn5PropertySheet* sheet = ShortPeriod(f, 2);
  ASSERT_NE(sheet, nullptr);
  Press(sheet, "check");
  vexo::CModelListDlg* list = f.modelList();
  ASSERT_TRUE(list);
  const QString name = QString::fromStdString(plat::Cp1252ToUtf8(outputs->Name().c_str()));
  QStringList rows;
  for (int i = 0; i < list->list()->topLevelItemCount(); ++i) rows << list->list()->topLevelItem(i)->text(0);
  const QString warning = QStringLiteral("Output parameter 'Top(Ground 9)\u00B0C' of the list '") + name +
                          QStringLiteral("' matches no output of this run");
  EXPECT_EQ(rows.filter(warning).size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(rows.filter(QStringLiteral("Output parameter '")).size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
  app.document()->SetModifiedFlag(false);
}

}  // namespace
