#pragma once
// A short run from the simulation page of the running program, and the saved project compared
// with the one saved before the run.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>

#include <regex>
#include <string>

#include "application.h"
#include "document.h"
#include "mainframe.h"
#include "qorn5sheet.h"
#include "shell_test_util.h"
#include "simpages.h"
#include "vexorun/model_run.h"

namespace shelltest {

// The file without its save time, which is all two saves of one model may differ in.
inline std::string WithoutSaveTime(std::string text) {
  return std::regex_replace(text, std::regex(R"((FILE_NAME\('[^']*',')[0-9. ]*'\))"), "$1'");
}

// Chooses the first `days` days of the project's year on the options page and shows the
// simulation page.
inline vexo::CQorn5PropertySheet* ShortPeriod(vexo::CSplitterFrame& f, int days) {
  f.ShowSimulationView();
  auto* view = qobject_cast<vexo::CQorn5View*>(f.workArea(2));
  if (!view) return nullptr;
  vexo::CQorn5PropertySheet* sheet = view->sheet();
  sheet->setActivePage(0);
  auto* first = sheet->optionsPage()->findChild<QDateEdit*>("firstDay");
  auto* last = sheet->optionsPage()->findChild<QDateEdit*>("lastDay");
  if (!first || !last) return nullptr;
  const int year = first->date().year();
  first->setDate(QDate(year, 1, 1));
  last->setDate(QDate(year, 1, days));
  return sheet->setActivePage(sheet->simulationIndex()) ? sheet : nullptr;
}

// Presses the page's Start (or Check) as a person does.
inline void Press(vexo::CQorn5PropertySheet* sheet, const char* button) {
  auto* b = sheet->simulationPage()->findChild<QPushButton*>(button);
  ASSERT_NE(b, nullptr) << button;
  ASSERT_TRUE(b->isEnabled()) << button;
  b->click();
}

// Saves the open project over its file: its content.
inline std::string SaveProject(vexo::CZanApp& app) {
  EXPECT_TRUE(app.document()->OnSaveDocument(app.document()->path()));
  return Content(fs::path(app.document()->path().toStdString()));
}

// What the runner's reader makes of a saved project: its messages, none when it reads whole.
inline std::string ReadBack(const fs::path& saved) {
  vexorun::ModelRun run(nullptr);
  const vexorun::LoadResult r = run.Load(saved.string());
  std::string messages = r.status == vexorun::LoadStatus::kLoaded ? "" : "not loaded\n";
  for (const std::string& m : r.messages) messages += m + "\n";
  return messages;
}

// Open project: run for a few days from the simulation page (a Yes to the recommended time
// steps stays in the project), saved, run again, saved again. The second file reads back whole
// and is the first one.
inline void RunThenSaveKeepsTheFile(vexo::CZanApp& app, int days) {
  vexo::CSplitterFrame& f = *app.mainFrame();
  vexo::CQorn5PropertySheet* sheet = ShortPeriod(f, days);
  ASSERT_NE(sheet, nullptr);
  Press(sheet, "start");
  ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());
  const std::string before = SaveProject(app);
  ASSERT_FALSE(before.empty());
  Press(sheet, "start");
  ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());
  const std::string after = SaveProject(app);
  EXPECT_EQ(ReadBack(fs::path(app.document()->path().toStdString())), "");
  EXPECT_EQ(WithoutSaveTime(after), WithoutSaveTime(before));
}

}  // namespace shelltest
