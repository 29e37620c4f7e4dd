// The frame's model list: View ModelList and the lines the engine sends to the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <cmath>
#include <set>

#include "commands.h"
#include "document.h"
#include "messages.h"
#include "modellist.h"
#include "modeltree.h"
#include "ombrix_view.h"
#include "platform/datadir.h"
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

QTreeWidgetItem* Row(vexo::CModelListDlg* list, const QString& first) {
  for (int i = 0; i < list->list()->topLevelItemCount(); ++i)
    if (list->list()->topLevelItem(i)->text(0) == first) return list->list()->topLevelItem(i);
  return nullptr;
}

// The picture of an icon at the list's size.
QImage Picture(const QIcon& icon) { return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32); }

bool Blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return false;
  return true;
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

// The marks of the listing are drawn, each its own: missing data, a warning, a heading, the sun,
// the database, the "Id" header and a marked message. The example's weather is named without a
// folder and a run finds it in the Climate folder beside the program, so its site is not marked
// as missing; a weather file found nowhere is.
TEST(ModelList, IncompleteDataIsMarkedAndTheWeatherIsFoundAsARunFindsIt) {
  std::vector<QIcon> icons;
  ASSERT_TRUE(vexo::CreateTreeImageList(icons, 96));
  std::set<QByteArray> seen;
  for (int index : {22, 28, 30, 33, 35, 36, 37, 38, 39, 40, 57}) {
    const QImage image = Picture(icons[static_cast<size_t>(index)]);
    EXPECT_FALSE(Blank(image)) << index;
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    EXPECT_TRUE(seen.insert(bytes).second) << index << " looks like another mark";
  }

  const fs::path dir = Folder("modellistmarks");
  const fs::path zan = Example(dir);
  ASSERT_FALSE(fs::exists(dir / "Synthetic.dry"));
  ASSERT_TRUE(fs::exists(plat::DataDir() / "Climate" / "Synthetic.dry"));
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  auto* site = static_cast<Site*>(f.Model()->FindFirst(Site::kType));
  ASSERT_TRUE(site);
  ASSERT_EQ(std::string(site->WeatherFile().c_str()), "Synthetic.dry");
  ASSERT_TRUE(Command(app, vexo::ID_MODEL_LIST));
  vexo::CModelListDlg* list = f.modelList();
  ASSERT_TRUE(list);
  const char* marked = "#Zone has been split";
  const char* warning = "@Heating has no schedule";
  plat::SendMessage(f.handle(), vexo::WM_ShowModelItem, reinterpret_cast<plat::WParam>(marked),
                    reinterpret_cast<plat::LParam>(site));
  plat::SendMessage(f.handle(), vexo::WM_ShowModelItem, reinterpret_cast<plat::WParam>(warning),
                    reinterpret_cast<plat::LParam>(site));
  auto iconOf = [](QTreeWidgetItem* item) { return Picture(item->icon(0)); };
  auto mark = [&](int index) { return Picture(icons[static_cast<size_t>(index)]); };
  const int count = list->list()->topLevelItemCount();
  struct Case {
    QTreeWidgetItem* item;
    int icon;
  } cases[] = {
      {Row(list, "Project"), 35},
      {Row(list, "StandardDatabase"), 37},
      {Row(list, "Copenhagen"), 26},
      {Row(list, "System Components"), 9},
      {list->list()->topLevelItem(count - 2), 57},
      {list->list()->topLevelItem(count - 1), 33},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.item) << c.icon;
    EXPECT_EQ(iconOf(c.item), mark(c.icon)) << c.item->text(0).toStdString() << " " << c.icon;
  }
  EXPECT_EQ(Picture(list->list()->headerItem()->icon(0)), mark(38));
  EXPECT_EQ(list->list()->topLevelItem(count - 1)->text(1), "Heating has no schedule");

  site->WeatherFile("Nowhere.dry");
  list->FillList();
  ASSERT_TRUE(Row(list, "Copenhagen"));
  EXPECT_EQ(iconOf(Row(list, "Copenhagen")), mark(22));
  // Clicking "Id" sorts and shows the order in the header.
  emit list->list()->header()->sectionClicked(0);
  EXPECT_EQ(Picture(list->list()->headerItem()->icon(0)), mark(39));
  emit list->list()->header()->sectionClicked(0);
  EXPECT_EQ(Picture(list->list()->headerItem()->icon(0)), mark(40));
  app.document()->SetModifiedFlag(false);
}

// A message longer than a third of the window is read whole: its columns grow to its text (the
// list scrolls sideways to their end), the columns can be widened by the user, and each cell's
// tooltip holds its text.
TEST(ModelList, AMessageLongerThanItsColumnIsReadWhole) {
  const fs::path dir = Folder("modellistwide");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  auto* site = static_cast<Site*>(f.Model()->FindFirst(Site::kType));
  ASSERT_TRUE(Command(app, vexo::ID_MODEL_LIST));
  vexo::CModelListDlg* list = f.modelList();
  ASSERT_TRUE(list);
  QApplication::processEvents();
  QTreeWidget* rows = list->list();
  QHeaderView* header = rows->header();
  EXPECT_NEAR(header->sectionSize(0), rows->viewport()->width() / 3, 2);  // a third each
  const char* section = "@Heating has no schedule: the system does nothing in this zone";
  const char* remedy = "use Ins on the schedule page to add a schedule with a control and a time definition";
  const int needed = rows->fontMetrics().horizontalAdvance(QString::fromLatin1(remedy));
  ASSERT_GT(needed, header->sectionSize(2));  // more than the column held
  plat::SendMessage(f.handle(), vexo::WM_ShowModelItem, reinterpret_cast<plat::WParam>(section),
                    reinterpret_cast<plat::LParam>(site));
  list->AddLine(site, section, remedy);  // the remedy in column 2
  QApplication::processEvents();
  QTreeWidgetItem* line = Last(list);
  EXPECT_GE(header->sectionSize(2), needed);
  EXPECT_GE(header->sectionSize(1), rows->fontMetrics().horizontalAdvance(line->text(1)));
  EXPECT_EQ(line->toolTip(2), QString::fromLatin1(remedy));
  EXPECT_EQ(line->toolTip(1), QString::fromLatin1(section + 1));
  // Scrolled to the right, the end of the remedy is in view.
  QScrollBar* sideways = rows->horizontalScrollBar();
  sideways->setValue(sideways->maximum());
  const QRect cell = rows->visualRect(rows->model()->index(rows->topLevelItemCount() - 1, 2));
  EXPECT_LE(cell.left() + needed, rows->viewport()->width());
  // A line of its own, as the run's preparation sends its findings, is read whole in column 0.
  const char* own = "Thermal zone 'Ground 1': Heating has no schedule: choose one in its property sheet";
  f.ShowModelItem(nullptr, own, nullptr);
  EXPECT_EQ(Last(list)->text(0), QString::fromLatin1(own));
  EXPECT_GE(header->sectionSize(0), rows->fontMetrics().horizontalAdvance(QString::fromLatin1(own)) + 16);
  EXPECT_EQ(Last(list)->toolTip(0), QString::fromLatin1(own));
  for (int c : {0, 1, 2}) EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive);
  header->resizeSection(0, 500);  // a drag of the divider
  EXPECT_EQ(header->sectionSize(0), 500);
  app.document()->SetModifiedFlag(false);
}

// F1 in the list opens the model list's help page.
TEST(ModelList, F1OpensItsHelpPage) {
  const fs::path dir = Folder("modellisthelp");
  const fs::path zan = Example(dir);
  fs::create_directories(dir / "Help");
  for (const QString& page : QDir(QStringLiteral(VEXO_HELP_PAGES)).entryList({"*.htm", "topics.map"}))
    fs::copy_file((QStringLiteral(VEXO_HELP_PAGES "/") + page).toStdString(), dir / "Help" / page.toStdString(),
                  fs::copy_options::overwrite_existing);
  vui::ScriptedQuestions q;
  RecordedPrograms programs;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.SetProgramFolder(Q(dir));
  ASSERT_TRUE(Command(app, vexo::ID_MODEL_LIST));
  vexo::CModelListDlg* list = f.modelList();
  ASSERT_TRUE(list);
  QApplication::setActiveWindow(list);
  QTest::keyClick(list->list(), Qt::Key_F1);
  QCoreApplication::processEvents();
  ASSERT_FALSE(programs.started.empty());
  const QUrl page(programs.started.back().value(1));
  EXPECT_EQ(QFileInfo(page.toLocalFile()).fileName(), "tools.htm");
  EXPECT_EQ(page.fragment(), "modellist");
  app.document()->SetModifiedFlag(false);
}

// In the sun-tool mode the list shows the sun view's day and hour, the sun's position, and per
// room its surfaces with their sunlit areas and the windows the sun comes through. At noon on
// midsummer day in Copenhagen (55.7 degrees north) the sun stands about 90 - 55.7 + 23.4 = 57.7
// degrees high, a little east of south.
TEST(ModelList, TheSunToolModeListsTheSunAndTheSunlitAreas) {
  const fs::path dir = Folder("modellistsun");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SUN));
  auto* view = qobject_cast<COmbrixView*>(f.workArea(1));
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->model());
  view->ShowDay(172, 12.0);  // 21 June
  ASSERT_TRUE(Command(app, vexo::ID_MODEL_LIST));
  vexo::CModelListDlg* list = f.modelList();
  ASSERT_TRUE(list);
  QTreeWidget* rows = list->list();
  ASSERT_GT(rows->topLevelItemCount(), 3);
  EXPECT_EQ(rows->topLevelItem(0)->text(0), "Office");
  EXPECT_TRUE(rows->topLevelItem(0)->text(1).startsWith("21.06 ")) << rows->topLevelItem(0)->text(1).toStdString();
  EXPECT_EQ(rows->topLevelItem(0)->text(2), "12:00");
  QTreeWidgetItem* sun = rows->topLevelItem(1);
  EXPECT_EQ(sun->text(0), "SunPosition");
  const QString az = sun->text(1), hs = sun->text(2);
  ASSERT_TRUE(az.startsWith("Az=") && hs.startsWith("Hs="));
  const double azimuth = az.mid(3).section(' ', 0, 0).toDouble(), height = hs.mid(3).section(' ', 0, 0).toDouble();
  EXPECT_NEAR(height, 57.7, 1.5);
  EXPECT_LT(std::fabs(azimuth), 10.0);
  EXPECT_EQ(Rows(list, "ThermalZone"), 0);  // not the plan listing
  // Sun patches: each names the window it came through, a window listed in the same listing
  // whose sunlit part is no larger than the window.
  QStringList windows;
  int patches = 0;
  for (int i = 0; i < rows->topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = rows->topLevelItem(i);
    if (r->text(1).contains("W/m")) {
      windows << r->text(0);
      const double area = r->text(1).section(' ', 0, 0).toDouble(), lit = r->text(2).section(' ', 0, 0).toDouble();
      EXPECT_LE(lit, area + 1e-9) << r->text(0).toStdString();
    }
  }
  for (int i = 0; i < rows->topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = rows->topLevelItem(i);
    if (r->text(0) != "Area") continue;
    ++patches;
    EXPECT_TRUE(windows.contains(r->text(2))) << r->text(2).toStdString();
    EXPECT_GT(r->text(1).section(' ', 0, 0).toDouble(), 0);
  }
  EXPECT_GT(patches, 0);
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_PLANS));
  app.document()->SetModifiedFlag(false);
}

}  // namespace
