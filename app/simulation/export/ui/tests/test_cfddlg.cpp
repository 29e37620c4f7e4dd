// The CFD export dialog over an hourly log written for the test.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "cfddlg.h"
#include "platform/run_program.h"
#include "qorn5/hourtable.h"
#include "qorn5/logfile.h"
#include "vexoui/questions.h"

namespace {

// The log holds one day, 15 March 2002: for hour h, the first entry is 10·h and the second is
// always 20.
TEST(CCfdDlg, OneBlockPerHourAppendedAndADayNotSimulated) {
  const auto dir = plat::testing::TestFolder("vexo-cfddlg", "log");
  const std::string log = (dir / "office.g97").string();
  {
    LogEntry rows[2];
    rows[0].Id("qCon(Floor)W");
    rows[0].divisor = 1;
    rows[1].Id("SurfTmp(Floor)C");
    rows[1].divisor = 1;
    SimOptions options;
    options.year = 2002;
    LogFile f;
    ASSERT_TRUE(f.CreateFrom(log, options, rows, 2, 2002));
    for (int h = 0; h < 24; ++h) {
      const double v[2] = {10.0 * h, 20.0};
      f.Save(v, h);
    }
    ASSERT_TRUE(f.Save(Calendar(2002).nDay(3, 15)));
    ASSERT_TRUE(f.Close());
  }
  HourTable table;
  ASSERT_EQ(table.Prepare(log, 2002), 1);
  vui::ScriptedQuestions script;
  const QString file = QString::fromStdString((dir / "office.cfd").string());
  // Each run builds a fresh dialog over the same table; the date field stays disabled until a file
  // is chosen through Browse.
  const auto run = [&](QDate date, int hour, bool append, bool browse) {
    CCfdDlg dlg;
    dlg.SetTable(&table);
    dlg.SetDefaultName("office");
    EXPECT_FALSE(dlg.findChild<QDateEdit*>("date")->isEnabled()) << "nothing to choose before a file";
    if (browse) {
      script.answerFile(file);
      dlg.findChild<QPushButton*>("browse")->click();
    }
    dlg.findChild<QDateEdit*>("date")->setDate(date);
    dlg.findChild<QTimeEdit*>("hour")->setTime(QTime(hour, 0));
    dlg.findChild<QCheckBox*>("append")->setChecked(append);
    dlg.accept();
    return dlg.result();
  };
  // Hour 0 is written as "hour 1" and hour 5 as "hour 6" with 10·5 = 50, and the second run
  // appends after the first block instead of replacing it.
  EXPECT_EQ(run(QDate(2002, 3, 15), 0, false, true), QDialog::Accepted);
  EXPECT_EQ(run(QDate(2002, 3, 15), 5, true, true), QDialog::Accepted);
  EXPECT_EQ(plat::testing::ReadText(dir / "office.cfd"),
            "Date 15.3 hour 1\nqCon(Floor)W\t0\nSurfTmp(Floor)C\t20\n"
            "Date 15.3 hour 6\nqCon(Floor)W\t50\nSurfTmp(Floor)C\t20\n");

  // 16 March is not in the log: answering Yes keeps the dialog open to choose again, while No
  // closes it.
  script.answer(plat::IDYES);
  EXPECT_NE(run(QDate(2002, 3, 16), 0, false, true), QDialog::Accepted) << "Yes: choose another date";
  EXPECT_EQ(script.asked().back().text, "The date is not simulated\nSelect another date");
  script.answer(plat::IDNO);
  EXPECT_EQ(run(QDate(2002, 3, 16), 0, false, true), QDialog::Accepted);
  // Without Browse no file is chosen, so accepting only closes the dialog, and the file still ends
  // with the earlier block.
  EXPECT_EQ(run(QDate(2002, 3, 15), 0, false, false), QDialog::Accepted) << "no file chosen: just closes";
  EXPECT_NE(plat::testing::ReadText(dir / "office.cfd").find("hour 6"), std::string::npos) << "nothing written";
}

}  // namespace
