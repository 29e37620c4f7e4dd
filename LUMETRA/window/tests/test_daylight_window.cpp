// The daylight window, its results sheet and contour plot, driven through their widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "lumetui/window.h"
#include "rooms.h"
#include "platform/settings.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"

using namespace lumet;
using namespace lumet_test;

namespace {

// A room x 0..5, y 0..4 with a window in its wall y = 0.
struct Office : DaylightFrame {
  ZanTotalModel model;
  fixtures::Project project;
  fixtures::TopologyBuilder builder{&model};
  Windoor* window = nullptr;
  int undoSteps = 0;
  Office() {
    project.building = new Building(&model);
    project.building->current = 1;
    auto a = fixtures::AddPrismRoom(builder, project, {{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0, 3);
    window = AddWindow(builder, a.wall_elements[0], {{1.5, 0, 1}, {3.5, 0, 1}, {3.5, 0, 2.2}, {1.5, 0, 2.2}});
    Initialize(project);
  }
  STEPmodel* Model() override { return &model; }
  void BeforeModelChange() override { ++undoSteps; }
};

void SetProfile(int sky, int horizontal) {
  plat::Profile p("Kelvara", "LumetUiTests");
  p.DeleteProfileSection("Lumet");
  if (sky != -100) p.WriteProfileInt("Lumet", "skymodel", sky);
  if (horizontal != -100) p.WriteProfileInt("Lumet", "illumhorz", horizontal);
}

}  // namespace

TEST(DaylightWindow, OutdoorValuesFollowTheSkyModel) {
  SetLumetProfile("LumetUiTests");
  struct Case {
    int sky, horizontal;
    int checked, expectH, expectV, expectZ;
  } cases[] = {{1, 10000, 1, 10000, 3961, 4092},
               {0, -3, 0, 10000, 5000, 3183},
               {7, 10000, 0, 10000, 5000, 3183}};
  for (const Case& c : cases) {
    SetProfile(c.sky, c.horizontal);
    Lumetra handle;
    handle.Setup(nullptr, nullptr, nullptr, nullptr, 1);
    CDaylightCtrl* w = handle.Wnd();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->skyBox(c.checked)->isChecked()) << c.sky;
    EXPECT_EQ(w->field("horizontal")->text().toInt(), c.expectH) << c.sky;
    EXPECT_EQ(w->field("zenith")->text().toInt(), c.expectZ) << c.sky;
    EXPECT_EQ(w->field("vertical")->text().toInt(), c.expectV) << c.sky;
    // A second Setup only shows the window that is there.
    handle.Setup(nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(handle.Wnd(), w);
    handle.Close();
    EXPECT_FALSE(handle.IsOpen());
  }
  // The sky model read as 7 was written back as the uniform sky.
  EXPECT_EQ(plat::Profile("Kelvara", "LumetUiTests").GetProfileInt("Lumet", "skymodel", 9), 0u);

  // Typing the horizontal illuminance under the CIE overcast sky recomputes the other two.
  SetProfile(0, 10000);
  Lumetra handle;
  handle.Setup(nullptr, nullptr, nullptr, nullptr, 1);
  CDaylightCtrl* w = handle.Wnd();
  w->skyBox(1)->click();
  EXPECT_TRUE(w->skyBox(1)->isChecked());
  EXPECT_FALSE(w->skyBox(0)->isChecked());
  QLineEdit* h = w->field("horizontal");
  h->selectAll();
  QTest::keyClicks(h, "20000");
  EXPECT_EQ(w->field("zenith")->text().toInt(), 8185);
  // Clicking the box of the model in use keeps it.
  w->skyBox(1)->click();
  EXPECT_TRUE(w->skyBox(1)->isChecked());
}

TEST(ContourPlot, ColourScaleAndGeometry) {
  struct Anchor {
    int k;
    std::uint32_t r, g, b;
  } anchors[] = {{0, 0, 0, 50}, {232, 120, 0, 119}, {465, 1, 179, 179}, {700, 255, 255, 0}};
  for (const Anchor& a : anchors) EXPECT_EQ(ContourColour(a.k), a.r + 256 * a.g + 65536 * a.b) << a.k;

  std::vector<GridRecord> results(15);
  for (size_t i = 0; i < results.size(); ++i) results[i].sky = 100 + 10 * static_cast<double>(i);
  CGrph plot;
  plot.resize(400, 300);
  plot.SetGrid(Vector(1, 0, 0), Vector(0, 1, 0), 3, 5, &results, 5);
  EXPECT_EQ(plot.plotWidth, 400);
  EXPECT_EQ(plot.plotHeight, 200);
  EXPECT_DOUBLE_EQ(plot.pitchX, 100);
  EXPECT_DOUBLE_EQ(plot.pitchY, 100);
  EXPECT_DOUBLE_EQ(plot.slant, 100);
  EXPECT_EQ(plot.leanOffset, 0);
  plot.Render();
  EXPECT_DOUBLE_EQ(plot.minLog, 2);
  EXPECT_NEAR(plot.maxLog, std::log10(240.0), 1e-12);
  // Low values bottom left, high values top right.
  auto index = [](std::uint32_t colour) {
    for (int k = 0; k <= 700; ++k)
      if (ContourColour(k) == colour) return k;
    return -1;
  };
  EXPECT_LE(index(plot.Pixel(0, 199)), 20);
  EXPECT_GE(index(plot.Pixel(399, 0)), 680);
  // Nothing above the floor: every pixel has the lowest colour.
  std::vector<GridRecord> dark(15);
  CGrph none;
  none.resize(400, 300);
  none.SetGrid(Vector(1, 0, 0), Vector(0, 1, 0), 3, 5, &dark, 5);
  none.Render();
  EXPECT_EQ(none.minLog, 1e100);
  EXPECT_EQ(none.Pixel(200, 100), ContourColour(0));
}

TEST(DaylightWindow, ARoomIsComputedShownAsTableAndPlotAndTransferredInOneStep) {
  SetLumetProfile("LumetUiTests");
  SetProfile(0, 10000);
  Office o;
  Vector reference(2.5, 2, 0.85);
  Lumetra handle;
  handle.Setup(&o, o.project.building, nullptr, &reference, 1);
  CDaylightCtrl* w = handle.Wnd();
  vui::ScriptedQuestions questions;
  w->findChild<QPushButton*>("calculate")->click();
  EXPECT_FALSE(w->findChild<QLabel*>("df")->text().isEmpty());
  ASSERT_TRUE(w->findChild<QPushButton*>("transfer")->isEnabled());
  w->findChild<QPushButton*>("transfer")->click();
  EXPECT_EQ(o.undoSteps, 1);
  EXPECT_GT(o.window->Sf2(), 0.0);

  // A plane of points, then the results sheet.
  w->findChild<QCheckBox*>("multiple")->setChecked(true);
  w->findChild<QPushButton*>("calculate")->click();
  ASSERT_TRUE(w->findChild<QPushButton*>("graph")->isEnabled());
  const int n1 = w->calc().size1, n2 = w->calc().size2;
  ASSERT_GE(n1, 3);
  std::string text;
  SetDialogRunner([&](QDialog& d) {
    auto& sheet = static_cast<CGraphSheet&>(d);
    sheet.show();
    QApplication::processEvents();
    EXPECT_EQ(sheet.activeIndex(), 1);
    EXPECT_EQ(sheet.graphPage->quantityBox()->currentText(), "Total illumination");
    EXPECT_TRUE(sheet.graphPage->ScaleLabel(9).endsWith(" lux"));
    CGrph* plot = sheet.graphPage->plot();
    EXPECT_GT(plot->plotWidth, 0);
    EXPECT_NE(plot->Pixel(plot->plotWidth / 2, plot->plotHeight / 2), 0u);
    sheet.setActivePage(0);
    QTableWidget* t = sheet.tablePage->table();
    EXPECT_EQ(t->item(1, 0)->text().trimmed(), QString::number(n2 - 1));
    EXPECT_EQ(t->item(n2, 0)->text().trimmed(), "0");
    EXPECT_EQ(t->item(0, n1)->text().trimmed(), QString::number(n1 - 1));
    text = sheet.tablePage->TableText();
    sheet.tablePage->quantityBox()->setCurrentIndex(4);
    emit sheet.tablePage->quantityBox()->activated(4);
    EXPECT_TRUE(t->item(1, 1)->text().contains('.'));
    d.reject();
    return d.result();
  });
  w->findChild<QPushButton*>("graph")->click();
  SetDialogRunner(nullptr);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.rfind("Grid points\t", 0), 0u);
  const std::string tail = "\nNormal [0; 0; 1] RefPoint [2.5; 2; 0.85] Dist [1; 1]\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  handle.Close();
}

TEST(SunDialog, DateTimeAndRotationGiveTheSun) {
  ZanTotalModel model;
  auto* copenhagen = new Location(&model);
  copenhagen->Latitude(55.7);
  copenhagen->Longitude(12.6);
  copenhagen->TimeZone(1);
  // Day 31 of February is the month's last day; noon is above, midnight below the horizon.
  CDaysun noon(copenhagen, 0);
  Vector sun;
  noon.sunVector = &sun;
  noon.year = 2002, noon.month = 2, noon.day = 31, noon.hour = 12;
  noon.Fill();
  EXPECT_EQ(noon.day, 28);
  EXPECT_EQ(noon.dateEdit()->date(), QDate(2002, 2, 28));
  EXPECT_GT(noon.altitude, 0);
  EXPECT_NE(noon.heightLabel()->text(), "Neg.");
  EXPECT_FALSE(noon.azimuthLabel()->text().isEmpty());
  noon.timeEdit()->setTime(QTime(0, 30));
  EXPECT_EQ(noon.heightLabel()->text(), "Neg.");
  EXPECT_TRUE(noon.azimuthLabel()->text().isEmpty());

  // A building turned by 90 degrees turns the sun by -90 degrees about the vertical.
  double alt = 0, az = 0;
  const Vector plain = SunDirection(copenhagen, 0, 2002, 6, 21, 15, 0, alt, az, true);
  const Vector turned = SunDirection(copenhagen, 90, 2002, 6, 21, 15, 0, alt, az, true);
  EXPECT_NEAR(turned.x, plain.y, 1e-9);
  EXPECT_NEAR(turned.y, -plain.x, 1e-9);
  EXPECT_NEAR(turned.z, plain.z, 1e-12);
}

TEST(DaylightWindow, TheClearSkyIsTakenEvenWhenTheSunDialogIsCancelled) {
  SetLumetProfile("LumetUiTests");
  SetProfile(0, 10000);
  Lumetra handle;
  handle.Setup(nullptr, nullptr, nullptr, nullptr, 1);
  CDaylightCtrl* w = handle.Wnd();
  SetDialogRunner([](QDialog& d) {
    static_cast<CDaysun&>(d).dateEdit()->setDate(QDate(2002, 8, 1));
    d.reject();
    return d.result();
  });
  w->OnSkyModel(2);
  SetDialogRunner(nullptr);
  EXPECT_EQ(w->SkyModelValue(), 2);
  EXPECT_TRUE(w->skyBox(2)->isChecked());
  EXPECT_FALSE(w->field("horizontal")->isEnabled());
  EXPECT_EQ(w->month, 1);  // the date stays as it was
  EXPECT_EQ(w->field("vertical")->text().toInt(), 0);
  handle.Close();
}

// F1 in the window and in its calculation-plane dialog asks the program's help for their topics;
// the plane chosen in the dialog is the grid that Calculate runs.
TEST(DaylightWindow, HelpKeysAndThePlaneDialogSetTheGrid) {
  SetLumetProfile("LumetUiTests");
  SetProfile(0, 10000);
  const unsigned help = plat::RegisterWindowMessage(vui::msg::kF1Help);
  QObject owner;
  vui::MessageEndpoint frame(&owner);
  std::vector<std::string> topics;
  frame.on(help, [&](plat::WParam, plat::LParam l) {
    topics.emplace_back(reinterpret_cast<const char*>(l));
    return 0;
  });
  vui::SetHelpWindow(frame.handle());
  Office o;
  Vector reference(2.5, 2, 0.85);
  Lumetra handle;
  handle.Setup(&o, o.project.building, nullptr, &reference, 1);
  CDaylightCtrl* w = handle.Wnd();
  QTest::keyClick(w, Qt::Key_F1);
  bool shown = false;
  SetDialogRunner([&](QDialog& d) {
    auto* plane = qobject_cast<CDaylightDlg*>(&d);
    if (!plane) return int(QDialog::Rejected);
    shown = true;
    // A horizontal plane: the directions are the model's x and y axes.
    EXPECT_FALSE(plane->findChild<QLineEdit*>("ax")->isEnabled());
    QTest::keyClick(plane, Qt::Key_F1);
    plane->findChild<QLineEdit*>("cx")->setText("2");
    plane->findChild<QLineEdit*>("cy")->setText("1.5");
    plane->findChild<QLineEdit*>("distance1")->setText("1.5");
    plane->findChild<QLineEdit*>("spacing1")->setText("0.5");
    plane->findChild<QLineEdit*>("distance2")->setText("1");
    plane->findChild<QLineEdit*>("spacing2")->setText("0.5");
    plane->accept();
    return plane->result();
  });
  QTest::mouseClick(w->findChild<QCheckBox*>("multiple"), Qt::LeftButton);
  SetDialogRunner(nullptr);
  ASSERT_TRUE(shown);
  QCoreApplication::processEvents();
  EXPECT_EQ(topics, (std::vector<std::string>{"lumet\\lumet_punkt.htm", "lumet\\lumet_plan.htm"}));
  // 3 m along x every 0.5 m: 7 points; 2 m along y: 5 points; the first at the centre less half.
  vui::ScriptedQuestions questions;
  w->findChild<QPushButton*>("calculate")->click();
  EXPECT_EQ(w->calc().size1, 7);
  EXPECT_EQ(w->calc().size2, 5);
  EXPECT_NEAR(w->calc().origin.x, 0.5, 1e-9);
  EXPECT_NEAR(w->calc().origin.y, 0.5, 1e-9);
  EXPECT_TRUE(w->findChild<QPushButton*>("graph")->isEnabled());
  // Cancelled, the box is cleared again.
  SetDialogRunner([](QDialog& d) {
    d.reject();
    return d.result();
  });
  QTest::mouseClick(w->findChild<QCheckBox*>("multiple"), Qt::LeftButton);
  SetDialogRunner(nullptr);
  EXPECT_FALSE(w->findChild<QCheckBox*>("multiple")->isChecked());
  vui::SetHelpWindow(0);
  handle.Close();
}

// The orientation-changed message computes the clear sky's sun for the window's date again: at
// latitude 55.4 the noon sun stands about 90 - 55.4 + 23.4 = 58 degrees high at midsummer and
// 90 - 55.4 - 23.4 = 11.2 degrees at midwinter.
TEST(DaylightWindow, OrientationChangedMessageTakesTheSunAgain) {
  SetLumetProfile("LumetUiTests");
  SetProfile(0, 10000);
  Lumetra handle;
  handle.Setup(nullptr, nullptr, nullptr, nullptr, 1);
  CDaylightCtrl* w = handle.Wnd();
  SetDialogRunner([](QDialog& d) {
    static_cast<CDaysun&>(d).dateEdit()->setDate(QDate(2002, 6, 21));
    static_cast<CDaysun&>(d).timeEdit()->setTime(QTime(12, 0));
    d.accept();
    return d.result();
  });
  w->OnSkyModel(2);
  SetDialogRunner(nullptr);
  const double deg = 180 / kPi;
  EXPECT_NEAR(w->sunAltitude * deg, 58.0, 1.5);
  const unsigned orientation = plat::RegisterWindowMessage(vui::msg::kOrientationChanged);
  auto* endpoint = w->findChild<vui::MessageEndpoint*>("daylightEndpoint");
  ASSERT_NE(endpoint, nullptr);
  w->month = 12;
  plat::PostMessage(endpoint->handle(), orientation, 0, 0);
  EXPECT_NEAR(w->sunAltitude * deg, 58.0, 1.5);  // posted: taken when it arrives
  QCoreApplication::processEvents();
  EXPECT_NEAR(w->sunAltitude * deg, 11.2, 1.5);
  EXPECT_LT(w->calc().sky.sun.z, 0.25);
  EXPECT_GT(w->calc().sky.sun.z, 0.15);  // sin 11.2 degrees = 0.19
  handle.Close();
}
