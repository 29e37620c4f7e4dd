// The assessment window as the main program opens it through the component: two windows with
// their own paths, a run of the example from the Start button, and the result rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <unistd.h>

#include "ecorb/iecorb.h"
#include "ecorbdialog.h"
#include "example_figures.h"
#include "lca.h"
#include "platform/settings.h"
#include "platform/testing.h"
#include "platform/text.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace {
namespace fs = std::filesystem;

// The example office, completed from the components database, in a folder of its own.
struct Office {
  fs::path dir;
  ZanTotalModel model;
  // Each name gets its own folder, tagged with the process id and emptied first. The model is
  // named after the copied project file, so the report lands beside it as <name>.xml.
  explicit Office(const std::string& name) {
    dir = fs::temp_directory_path() / ("ecorb-window-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(VEXO_EXAMPLE_DIR) / "office.zan", dir / (name + ".zan"));
    model.Name((dir / (name + ".zan")).c_str());
    // Kept for the rest of the constructor, so the read and the import run under the classic
    // locale.
    plat::ClassicLocale english;
    model.Read(true);
    ZanDB db;
    std::string path = VEXO_STANDARD_DATABASE;
    zandb::ImportDatabaseElements(&model, db, path, 0, zandb::kHide);
  }
  ~Office() { fs::remove_all(dir); }
};

// Only visible top-level dialogs titled ECORB count, so a closed window, being hidden, drops out
// of the list.
std::vector<QDialog*> Windows() {
  std::vector<QDialog*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "ECORB") out.push_back(d);
  return out;
}

// Follows the host's path: the progID that registration writes, then its CLSID, then a new
// instance. Any step that fails returns nullptr, and the caller releases what it gets.
IEcorb* CreateAsTheHost() {
  std::string progId;
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\Ecorb");
  if (key.ReadString("progID", progId) != plat::SettingsResult::Ok || progId.empty()) return nullptr;
  plat::CLSID clsid;
  if (plat::FAILED(plat::CLSIDFromProgID(progId, &clsid))) return nullptr;
  IEcorb* p = nullptr;
  plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, IID_IEcorb, reinterpret_cast<void**>(&p));
  return p;
}

TEST(EcorbWindow, TwoWindowsAndARunOfTheExample) {
  // The settings live in a folder of the test's own, so before registration there is no progID and
  // creation fails.
  plat::testing::ScopedSettingsFolder settings{"ecorbwindow"};
  ASSERT_EQ(CreateAsTheHost(), nullptr);
  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(ECORB_MODULE).string()), plat::S_OK);
  IEcorb* ecorb = CreateAsTheHost();
  ASSERT_NE(ecorb, nullptr);
  EXPECT_EQ(ecorb->CheckBuild(), 1);

  // Two windows on two models check that each window keeps its own paths.
  Office first("first"), second("second");
  EXPECT_EQ(ecorb->ShowDialog(&first.model), 0);
  EXPECT_EQ(ecorb->ShowDialog(&second.model), 0);
  std::vector<QDialog*> windows = Windows();
  ASSERT_EQ(windows.size(), 2u);

  // The first window's Start: the database lies beside the program (the test program here),
  // the report beside the project.
  QDialog* w = windows[0];
  QPushButton* start = nullptr;
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->text() == "Start") start = b;
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->isDefault());
  // The click runs the whole assessment before returning. The order of the top-level widgets is
  // not fixed, so windows[0] may belong to either office: the report found tells which one ran,
  // and exactly one report must exist.
  QTest::mouseClick(start, Qt::LeftButton);
  const bool firstRan = fs::exists(first.dir / "first.xml");
  const fs::path report = firstRan ? first.dir / "first.xml" : second.dir / "second.xml";
  EXPECT_TRUE(fs::exists(report));
  EXPECT_NE(fs::exists(first.dir / "first.xml"), fs::exists(second.dir / "second.xml"));
  auto* name = w->findChild<QLabel*>("row1_0");
  auto* value = w->findChild<QLabel*>("row1_1");
  auto* unit = w->findChild<QLabel*>("row1_2");
  ASSERT_TRUE(name && value && unit);
  EXPECT_EQ(name->text(), "Global warming (100 years)");
  // The value is compared as text in the same two-digit exponent form that the run writes.
  EXPECT_EQ(value->text().toStdString(), lca::FormatExp2(example_lca::Carbon()));  // the plan's figures
  EXPECT_EQ(unit->text(), "kg CO2 equivalents per year");
  EXPECT_EQ(w->findChild<QLabel*>("row2_0")->text(), "Non-renewable primary energy");
  EXPECT_EQ(w->findChild<QLabel*>("row2_1")->text().toStdString(), lca::FormatExp2(example_lca::Energy()));
  auto* leftOut = w->findChild<QLabel*>("leftOut");
  ASSERT_NE(leftOut, nullptr);
  // The completed example leaves nothing out of the totals.
  EXPECT_EQ(leftOut->text(), "Left out: nothing");
  auto* progress = w->findChild<QPlainTextEdit*>("progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->toPlainText().contains("LCA calculation completed successfully.")) << progress->toPlainText().toStdString();
  // The other window has run nothing.
  EXPECT_TRUE(windows[1]->findChild<QLabel*>("row1_0")->text().isEmpty());

  // Close goes through reject, which hides each window.
  for (QDialog* d : windows) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Close") QTest::mouseClick(b, Qt::LeftButton);
  }
  QApplication::processEvents();
  EXPECT_TRUE(Windows().empty());
  ecorb->Release();
}

// Paths follow from the names alone: the output replaces the project's extension with .xml, and
// the database lies beside the host program.
TEST(EcorbWindow, ResultRows) {
  ZanTotalModel model;
  model.Name("/data/Work/House.vexoxml");
  lca::EcorbDialog w(&model, "/opt/vexo/bin/Vexo");
  EXPECT_EQ(w.Paths().output, "/data/Work/House.xml");
  EXPECT_EQ(w.Paths().database, "/opt/vexo/bin/EcorbData_DK.mdb");
  for (int n = 1; n <= 14; ++n) w.ResultRow(n, "name", "1,00e+000", "kg");
  // Row 15 is out of range and must leave row 14 as it was.
  w.ResultRow(15, "x", "y", "z");
  EXPECT_EQ(w.RowText(14, 0), "name");
  // Number 0 clears every row.
  w.ResultRow(0, "", "", "");
  for (int n = 1; n <= 14; ++n) EXPECT_TRUE(w.RowText(n, 0).isEmpty() && w.RowText(n, 1).isEmpty()) << n;
}

}  // namespace
