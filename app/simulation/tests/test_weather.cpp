// The weather dialogs: the definition file both ways, the EPW import, and a year of the
// example on an imported EPW year shown in the result graph.
#include <gtest/gtest.h>

#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "koda/stepaggr.h"
#include "platform/epw_year.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5sheet.h"
#include "qorn5ui/resgrid.h"
#include "resultgraph.h"
#include "simpages.h"
#include "vexorun/model_run.h"
#include "vexoui/questions.h"
#include "weather_dialogs.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

// Writes one definition in each of the free (0) and fixed (1) formats, compares the exact text,
// then reads it back and checks that the fields survive the round trip.
TEST(WeatherDefinition, WritesAndReadsBackTheGrid) {
  struct Case {
    int format;
    const char* written;
  };
  // Only the fixed format adds the quoted column line '1-2,3-5' after the site line; the
  // description loses its quote, and the empty second row leaves no line.
  const Case cases[] = {
      {0,
       "'C:\\weather\\x.dat'\n'free' 2 1\n55.6 12.5 1 20 'Copenhagen'\n'Month' 2 0 1 'no'\n'Ambient Temp.' 6 0.5 1 '\xB0 C'\n"},
      {1,
       "'C:\\weather\\x.dat'\n'fixed' 2 1\n55.6 12.5 1 20 'Copenhagen'\n'1-2,3-5'\n'Month' 2 0 1 'no'\n'Ambient Temp.' 6 0.5 1 '\xB0 C'\n"},
  };
  for (const Case& c : cases) {
    WeatherDefinition d;
    d.source = "C:\\weather\\x.dat";
    d.format = c.format;
    d.skip = 2;
    d.leap = true;
    d.latitude = 55.6;
    d.longitude = 12.5;
    d.timeZone = 1;
    d.altitude = 20;
    d.description = "Copen'hagen";  // a quote cannot stand in a quoted item
    d.columns = "1-2,3-5";
    d.rows[0] = {"Month", "2", "0", "1", "no"};
    d.rows[1] = {};  // a deleted row keeps its place and is not written
    d.rows[2] = {"Ambient Temp.", "6", "0.5", "1", "\xB0 C"};
    std::stringstream out;
    d.Write(out);
    EXPECT_EQ(out.str(), c.written);
    WeatherDefinition back;
    std::stringstream in(out.str());
    // Reading back compacts the rows: the text holds two row lines, so the second one lands in
    // rows[1], not rows[2].
    back.Read(in);
    EXPECT_EQ(back.source, d.source);
    EXPECT_EQ(back.format, c.format);
    EXPECT_EQ(back.skip, 2);
    EXPECT_TRUE(back.leap);
    EXPECT_DOUBLE_EQ(back.latitude, 55.6);
    // The writer dropped the quote, so the text read back differs from d.description.
    EXPECT_EQ(back.description, "Copenhagen");
    EXPECT_EQ(back.RowsUsed(), 2);
    EXPECT_EQ(back.rows[1].parameter, "Ambient Temp.");
    // The constant was written as 0.5 and is formatted again on reading, which gives the same
    // text.
    EXPECT_EQ(back.rows[1].constant, "0.5");
    EXPECT_EQ(back.rows[1].unit, "\xB0 C");
  }
}

TEST(WeatherDefinition, ADamagedFileLeavesWhatItDoesNotHold) {
  WeatherDefinition d;
  d.latitude = 10;
  d.skip = 3;
  // The second line holds an abbreviated format name followed by "x" where the skip count belongs;
  // nothing after it is a number or a quote.
  std::stringstream in("'a.dat'\n'time' x 1\n");
  d.Read(in);
  EXPECT_EQ(d.source, "a.dat");
  EXPECT_EQ(d.format, 2);  // "time+free" begins with "time"
  // "x" is not a number and is never consumed, so skip, leap and every site number keep the values
  // set before the call.
  EXPECT_EQ(d.skip, 3);
  EXPECT_DOUBLE_EQ(d.latitude, 10);
  // Read empties all rows before looking for them and finds no quoted item left.
  EXPECT_EQ(d.RowsUsed(), 0);
}

TEST(WeatherDialog, ReopensAWrittenDefinitionAndConvertsItWithoutAskingAgain) {
  vui::InstallMessageBoxHook();
  vui::ScriptedQuestions questions;
  QTemporaryDir dir;
  const QString wdf = dir.filePath(QStringLiteral("x.wdf"));
  CWeatherDlg dialog(0);
  dialog.definition().source = "x.dat";
  dialog.definition().rows[0] = {"Month", "2", "0", "1", "no"};
  // WriteTo saves without a file dialog and clears the modified flag; the next check expects no
  // x.wdf.part left beside the file.
  ASSERT_TRUE(dialog.WriteTo(wdf));
  EXPECT_FALSE(QFile::exists(wdf + QStringLiteral(".part")));
  CWeatherDlg again(0);
  again.ReadFrom(wdf);
  // ReadFrom clears the modified flag, which the constructor's format rule had set.
  EXPECT_FALSE(again.modified());
  // The grid shows the row as read: column 0 holds the parameter, column 3 the factor.
  EXPECT_EQ(again.grid()->item(0, 0)->text(), QStringLiteral("Month"));
  EXPECT_EQ(again.grid()->item(0, 3)->text(), QStringLiteral("1"));
  // No data file beside it: the converter says so, and no file dialog was asked for.
  EXPECT_FALSE(again.Convert());
  // Convert found the dialog unmodified and with a path, so it did not call Write, and no file
  // question was recorded.
  for (const vui::Asked& a : questions.asked()) EXPECT_NE(a.kind, vui::Asked::File);
}

// An EPW that breaks off inside a day: the import refuses it and no weather file appears.
TEST(EpwImport, ADamagedYearLeavesNoWeatherFile) {
  vui::InstallMessageBoxHook();
  vui::ScriptedQuestions questions;
  QTemporaryDir dir;
  const QString epw = dir.filePath(QStringLiteral("broken.epw"));
  {
    std::ofstream out(epw.toStdString());
    // One LOCATION line and seven more header lines make the eight lines before the hourly
    // records.
    out << "LOCATION,Town,ST,USA,TMY3,1,40.0,-105.0,-7.0,1600\n";
    for (int i = 0; i < 7; ++i) out << "HEADER,x\n";
    out << "1999,1,1,1,0,?9?9,-2.0,-8.0,60,83000,0,0,250,0,0,0\n";
    // The second record breaks off after a field that is not a number.
    out << "1999,1,1,2,0,?9?9,garbage\n";
  }
  CAshraeDlg dialog(0);
  dialog.SetPath(epw);
  EXPECT_FALSE(dialog.OnConvert());
  // A refused import leaves no weather file named after the EPW.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("broken.dry"))));
  CAshraeDlg missing(0);
  missing.SetPath(dir.filePath(QStringLiteral("none.epw")));
  // Clearing the recorded questions leaves only those raised by the next conversion.
  questions.clear();
  EXPECT_FALSE(missing.OnConvert());
  // A file that cannot be opened gives exactly one message, and OnConvert raises it.
  ASSERT_EQ(questions.asked().size(), 1u);
  EXPECT_EQ(questions.asked()[0].text, QStringLiteral("The file could not be opened"));
}

// The download page is a setting: anything but a web address is refused, naming the setting.
TEST(EpwImport, TheDownloadPageOpensOnlyAWebAddress) {
  vui::ScriptedQuestions questions;
  plat::Profile profile(plat::kMaker, "ZanView");
  for (const char* page : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://x.test/w.zip", "https://"}) {
    profile.WriteProfileString("Qorn5Settings", "WeatherDownload", page);
    questions.clear();
    CAshraeDlg dialog(0);
    dialog.OnDownload();
    ASSERT_EQ(questions.asked().size(), 1u) << page;
    // The warning must quote the refused text itself so it can be found in the settings.
    EXPECT_TRUE(questions.asked()[0].text.contains(QString::fromUtf8(page))) << questions.asked()[0].text.toStdString();
    EXPECT_TRUE(questions.asked()[0].text.contains(QStringLiteral("WeatherDownload")));
  }
  // Removes the section so that later runs fall back to the default page.
  profile.DeleteProfileSection("Qorn5Settings");
}

// The weather years sit in shared/data beside the source tree.
fs::path WeatherYears() {
  // The environment variable, when set, overrides the folder beside the source tree.
  if (const char* folder = std::getenv("VEXO_WEATHER_YEARS")) return folder;
  // The parent of the examples folder, followed by ../shared/data/weather, gives the weather
  // folder.
  const fs::path source = fs::path(VEXO_EXAMPLES).parent_path();
  return source / ".." / "shared" / "data" / "weather";
}

// Denver's year of the shared weather data when that folder lies beside the source tree, else
// a continental year made here.
TEST(EpwImport, AYearOfTheExampleOnAnImportedYearInTheResultGraph) {
  vui::InstallMessageBoxHook();
  vui::ScriptedQuestions questions;
  QTemporaryDir dir;
  fs::path year = WeatherYears() / "USA_CO_Denver.Intl.AP.725650_TMY3.epw";
  // Without the shared year the test writes a generated year, so it also runs where that folder is
  // absent.
  if (!fs::exists(year)) {
    year = dir.filePath(QStringLiteral("continental.epw")).toStdString();
    std::ofstream(year) << plat::testing::ContinentalEpwYear();
  }
  const QString epw = dir.filePath(QStringLiteral("Denver.epw"));
  // The year, the model and the database are copied into the temporary folder so the run works
  // only on copies.
  ASSERT_TRUE(QFile::copy(QString::fromStdString(year.string()), epw));
  const QString model = dir.filePath(QStringLiteral("office.zan"));
  const QString database = dir.filePath(QStringLiteral("Standard.zandb"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VEXO_EXAMPLES "/office.zan"), model));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VEXO_BUILD "/data/Standard.zandb"), database));
  vexorun::ModelRun loader(nullptr);
  ASSERT_EQ(loader.Load(model.toStdString()).status, vexorun::LoadStatus::kLoaded);
  ZanTotalModel* m = loader.Model();
  SimulationHost host;
  // The view reaches the loaded model and the two copied paths only through these callbacks.
  host.model = [m] { return m; };
  host.projectPath = [&] { return model; };
  host.databasePath = [&] { return database; };
  CQorn5View view(host);
  view.resize(1000, 700);
  view.show();

  // The import, as from the simulation view's weather menu.
  CAshraeDlg import(0);
  // The scripted answer stands for the file picked in OnSelect's file dialog.
  questions.answerFile(epw);
  import.OnSelect();
  ASSERT_EQ(import.path(), epw);
  ASSERT_TRUE(import.OnConvert());
  const QString dry = import.weatherPath();
  ASSERT_TRUE(QFile::exists(dry));
  // The project's site takes the imported year.
  Building* building = m->CurBuilding();
  ASSERT_NE(building, nullptr);
  ASSERT_NE(building->LocatedOnSite(), nullptr);
  // The site takes its weather file name as Cp1252 text, so the UTF-8 path is converted before it
  // is set.
  building->LocatedOnSite()->WeatherFile(plat::Utf8ToCp1252(dry.toStdString()).c_str());

  CQorn5PropertySheet* sheet = view.sheet();
  sheet->setActivePage(0);
  auto* first = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("firstDay"));
  auto* last = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("lastDay"));
  // The run covers January 1 to December 31 of the year already in the first-day field.
  first->setDate(QDate(first->date().year(), 1, 1));
  last->setDate(QDate(first->date().year(), 12, 31));
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  // Clicking start runs the simulation before it returns, since lastRunComplete is checked right
  // after.
  sheet->simulationPage()->findChild<QPushButton*>(QStringLiteral("start"))->click();
  ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());

  ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
  auto* names = sheet->paramPage()->findChild<QComboBox*>(QStringLiteral("listName"));
  const int i = names->findText(QStringLiteral("Temperatures"));
  ASSERT_GE(i, 0);
  names->setCurrentIndex(i);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand for the page to take
  // the chosen list.
  emit names->activated(i);
  ASSERT_TRUE(sheet->setActivePage(sheet->indexOf(sheet->tablePage())));
  auto* period = sheet->tablePage()->findChild<QComboBox*>(QStringLiteral("period"));
  period->setCurrentIndex(period->findText(QStringLiteral("Total")));
  sheet->tablePage()->findChild<QPushButton*>(QStringLiteral("graph"))->click();
  CGraph* graph = sheet->tablePage()->graph();
  ASSERT_NE(graph, nullptr);
  const QList<QAbstractSeries*> curves = graph->chart()->series();
  // Eleven curves: the outdoor temperature first, then ten that the loop below checks as zones.
  ASSERT_EQ(curves.size(), 11);
  auto* outdoor = static_cast<QLineSeries*>(curves[0]);
  // One point per hour of a 365-day year: 365 × 24 = 8760.
  ASSERT_EQ(outdoor->count(), 365 * 24);
  // A continental year: below freezing in winter, warm in summer; the zones stay habitable.
  double lowest = 1e9, highest = -1e9;
  for (const QPointF& p : outdoor->points()) {
    lowest = std::min(lowest, p.y());
    highest = std::max(highest, p.y());
  }
  // A low below −10 and a high above 28 mark a continental year; a mild year fails at least one
  // bound.
  EXPECT_LT(lowest, -10);
  EXPECT_GT(highest, 28);
  // The mean of each remaining curve over its 8760 hours must lie between 18 and 30.
  for (int k = 1; k < curves.size(); ++k) {
    auto* zone = static_cast<QLineSeries*>(curves[k]);
    ASSERT_EQ(zone->count(), 365 * 24);
    double mean = 0;
    for (const QPointF& p : zone->points()) mean += p.y();
    mean /= zone->count();
    EXPECT_GT(mean, 18) << zone->name().toStdString();
    EXPECT_LT(mean, 30) << zone->name().toStdString();
  }
}

}  // namespace
}  // namespace vexo
