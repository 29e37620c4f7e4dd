#pragma once
// A running program for window tests: a profile folder of its own, fresh filter settings, the
// main frame shown on the offscreen platform.
#include <QMdiArea>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app.h"
#include "document.h"
#include "dxf_test_util.h"
#include "frames.h"
#include "screens.h"

namespace {

namespace fs = std::filesystem;
using cadora::CadoraApp;
using cadora::ChildFrame;
using cadora::FilterSettings;
using cadora::MainFrame;
using cadora::SamplePlanDxf;
using cadora::TheFilter;

// A profile folder of its own and fresh settings for each test.
struct Program {
  fs::path dir = cadora_test::TestDir();
  CadoraApp app;
  MainFrame frame{&app};
  Program() {
    ::setenv("KELVARA_CONFIG_DIR", (dir / "config").c_str(), 1);
    TheFilter() = FilterSettings{};
    frame.resize(900, 600);
    frame.show();
  }
  ~Program() {
    // Nothing is left to save: closing asks no question.
    for (ChildFrame* c : frame.children()) c->document()->setModified(false);
    frame.mdiArea()->closeAllSubWindows();
  }
  QString write(const char* name, const char* text) const {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return QString::fromStdString(p.string());
  }
  QString plan() const { return write("plan.dxf", SamplePlanDxf()); }
};

}  // namespace
