// The production tool's window over a sun model whose output is known.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "fotradlg.h"
#include "vexoui/questions.h"

namespace {

// Two arrays, 1 and 2 kW net (twice that gross) from 6 to 18 h; Stop is pressed on given days.
struct FakeSun : vexo::PvSunModel {
  // The model's own year, 1999, differs from the 2002 the tests choose, so a test can check that
  // the dialog puts the model's year back after a run.
  Calendar calendar{1999};
  bool weather = true;
  int days = 0;
  std::vector<int> stopOn;
  CFotraDlg* dlg = nullptr;
  int Arrays() const override { return 2; }
  std::string ArrayName(int i) const override { return i ? "Roof" : "Facade"; }
  Calendar& ModelCalendar() override { return calendar; }
  bool HasWeather() const override { return weather; }
  // Counts the days the run asks for; when the count reaches a number in stopOn it presses Stop on
  // the dialog, so dlg must be set before any run reaches such a day.
  void SetDay(int, int) override {
    ++days;
    if (std::find(stopOn.begin(), stopOn.end(), days) != stopOn.end()) dlg->OnStop();
  }
  double SunRise() const override { return 6.5; }
  double SunSet() const override { return 17.2; }
  void ShadeAt(double) override {}
  // Facade then Roof net (1 and 2 kW), then the same two arrays gross (2 and 4 kW); the
  // expectations below read the net pair unless shading is turned off.
  void Output(std::span<double> v) const override {
    v[0] = 1;
    v[1] = 2;
    v[2] = 2;
    v[3] = 4;
  }
};

// Returns an empty text for a cell the grid has no item in, so a missing cell fails a comparison
// instead of crashing.
QString Cell(CFotraDlg& d, int r, int c) {
  QTableWidgetItem* i = d.grid()->item(r, c);
  return i ? i->text() : QString();
}

TEST(CFotraDlg, AYearByMonthCopiedAsTabbedText) {
  FakeSun sun;
  CFotraDlg dlg(&sun);
  sun.dlg = &dlg;
  dlg.findChild<QDateEdit*>("start")->setDate(QDate(2002, 1, 1));
  dlg.findChild<QDateEdit*>("end")->setDate(QDate(2002, 12, 31));
  // Copy is disabled until a run has filled the grid.
  EXPECT_FALSE(dlg.findChild<QPushButton*>("copy")->isEnabled());
  EXPECT_EQ(Cell(dlg, 0, 0), " 2002");
  EXPECT_EQ(Cell(dlg, 0, 3), "Roof");
  EXPECT_EQ(Cell(dlg, 1, 0), "January");
  EXPECT_EQ(Cell(dlg, 13, 0), "Sum (kWh)");
  dlg.findChild<QPushButton*>("startButton")->click();
  EXPECT_EQ(sun.calendar.Year(), 1999) << "the model's year comes back";
  // 31 days times 13 hours times 1 kW gives 403; the February cell below is 28 days times 13 hours
  // times 2 kW, or 728.
  EXPECT_EQ(Cell(dlg, 1, 2), "403.0") << "31 days of 13 hours at 1 kW";
  EXPECT_EQ(Cell(dlg, 2, 3), "728.0");
  EXPECT_EQ(Cell(dlg, 13, 1), "14235.0") << "365 x 13 x 3 kWh";
  ASSERT_TRUE(dlg.findChild<QPushButton*>("copy")->isEnabled());
  dlg.findChild<QPushButton*>("copy")->click();
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(lines.size(), 16) << "15 lines, each ended by a line feed";
  EXPECT_EQ(lines[0], "Fotra");
  EXPECT_EQ(lines[1], " 2002\tTotal\tFacade\tRoof");
  EXPECT_EQ(lines[14], "Sum (kWh)\t14235.0\t4745.0\t9490.0");
  EXPECT_TRUE(lines[15].isEmpty());

  dlg.findChild<QCheckBox*>("noShading")->setChecked(true);
  dlg.findChild<QPushButton*>("startButton")->click();
  // With shading off the Facade sum is taken from the gross value: 365 times 13 times 2 gives
  // 9490.
  EXPECT_EQ(Cell(dlg, 13, 2), "9490.0") << "the gross production";
}

TEST(CFotraDlg, RefusalsAndAStopAnsweredNoThenYes) {
  FakeSun sun;
  CFotraDlg dlg(&sun);
  sun.dlg = &dlg;
  // The test reads the questions put to the user from script.asked() and queues the answers they
  // get with script.answer.
  vui::ScriptedQuestions script;
  dlg.findChild<QDateEdit*>("start")->setDate(QDate(2002, 3, 1));
  dlg.findChild<QDateEdit*>("end")->setDate(QDate(2003, 3, 31));
  dlg.findChild<QPushButton*>("startButton")->click();
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, "The Year for start and end must be the same");
  dlg.findChild<QDateEdit*>("end")->setDate(QDate(2002, 3, 31));
  sun.weather = false;
  dlg.findChild<QPushButton*>("startButton")->click();
  EXPECT_EQ(script.asked().back().text, "No weather data selected for the Site,\nor can not find weather data file.");
  sun.weather = true;
  dlg.findChild<QLineEdit*>("timestep")->setText("31");
  dlg.findChild<QPushButton*>("startButton")->click();
  EXPECT_EQ(script.asked().back().text, "Please enter an integer between 2 and 30.");
  // None of the three refused starts reached the model's SetDay.
  EXPECT_EQ(sun.days, 0);

  dlg.findChild<QLineEdit*>("timestep")->setText("4");
  // Stop is pressed on days 10 and 20; the first answer, No, lets the run go on, and the second,
  // Yes, ends it after day 20.
  sun.stopOn = {10, 20};
  script.answer(plat::IDNO);
  script.answer(plat::IDYES);
  dlg.findChild<QPushButton*>("startButton")->click();
  EXPECT_EQ(script.asked().back().text, "Stop Simulation");
  EXPECT_EQ(sun.days, 20) << "No goes on, Yes stops after that day";
  // 20 days times 13 hours times 1 kW gives 260, so the days already done stay in the grid after
  // the stop.
  EXPECT_EQ(Cell(dlg, 2, 2), "260.0") << "the sums of the days done stay";
  EXPECT_TRUE(dlg.findChild<QPushButton*>("startButton")->isEnabled());
  EXPECT_FALSE(dlg.findChild<QPushButton*>("stopButton")->isEnabled());
}

}  // namespace
