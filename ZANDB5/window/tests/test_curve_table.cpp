// The curve table dialog of the material pages: its help key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "platform/messages.h"
#include "vexoui/grid.h"
#include "vexoui/messages.h"
#include "vexoui/propertysheet.h"
#include "zandb5ui/sheet.h"

namespace {

// F1 while typing in the table asks the program's help for the table's page, and the editor
// keeps what was typed.
TEST(CurveTable, F1AsksForTheTablesHelpPage) {
  const unsigned help = plat::RegisterWindowMessage(vui::msg::kF1Help);
  QObject owner;
  vui::MessageEndpoint frame(&owner);
  std::vector<std::string> topics;
  frame.on(help, [&](plat::WParam, plat::LParam l) {
    topics.emplace_back(reinterpret_cast<const char*>(l));
    return 0;
  });
  vui::SetHelpWindow(frame.handle());
  zandb::CMoistTableDlg dlg("Sorption Curve", "RH (%)", "Water content (kg/m3)");
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  QLineEdit* editor = dlg.grid()->cellEditor();
  ASSERT_TRUE(editor);
  QTest::keyClicks(editor, "45");
  QTest::keyClick(editor, Qt::Key_F1);
  QCoreApplication::processEvents();
  EXPECT_EQ(topics, std::vector<std::string>{"stova\\moist-table.htm"});
  EXPECT_EQ(editor->text(), "45");
  EXPECT_TRUE(dlg.isVisible());
  vui::SetHelpWindow(0);
  dlg.reject();
}

}  // namespace
