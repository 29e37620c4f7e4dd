// The shading sheet of a window: the shading device and its four kinds of control.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sheetparts.h"
#include "vexoui/questions.h"

namespace zed {
namespace {

// Translates in the context of QObject, like the other sheet files.
QString tr(const char* text) { return QObject::tr(text); }

// The shading page's fields by position.
enum ShadingField { kType, kCoefficient, kMaxSun, kMaxWind, kRefl, kTransm, kSlatWidth, kSlatDist, kPosition, kTable };

// The file name (with its extension) of a table path written on either platform.
QString FileNameOf(const std::string& path) {
  const QString p = Text(path.c_str());
  // Cuts after the last separator of either kind: "C:\data\sun.txt" finds '\\' at 7 and '/' at -1,
  // giving "sun.txt"; a path with no separator gives max(-1,-1)+1 = 0 and is kept whole.
  return p.mid(std::max(p.lastIndexOf('/'), p.lastIndexOf('\\')) + 1);
}

void ShowTableName(CEntityPage& page) {
  // Pages without the label are left as they are.
  if (auto* name = page.findChild<QLabel*>("tableName")) name->setText(FileNameOf(page.form().text(kTable)));
}

// The path kept by the page (its own field, not shown); the other fields keep what was typed.
void SetTable(CEntityPage& page, const QString& path) {
  // Both the form's text and its hidden line edit get the path, so they agree whichever one is
  // read next.
  page.form().text(kTable) = ModelText(path);
  // This assumes the table's TextField uses a QLineEdit.
  static_cast<QLineEdit*>(page.form().widget(kTable))->setText(path);
  ShowTableName(page);
}

PageSpec ShadingPage() {
  PageSpec p = Page<Shading>(tr("SolarShading"), "Shading", "systems\\systems_shading.htm");
  p.rename = RenameRule::Prefix;
  p.applyNeedsEntity = true;
  // The slat fields below are enabled only while the Type choice is Venetian.
  auto venetian = [](CEntityPage& page) { return static_cast<int>(page.value(kType)) == ShVb; };
  FieldSpec maxWind = Num(&Shading::max_wind, tr("Max Wind (m/s)")).id("maxWind").def(10);
  // A device without a wind limit of its own shows, stores and copies the usual one.
  maxWind.get = [](STEPheader* h) {
    const double v = static_cast<Shading*>(h)->max_wind;
    // For example, a stored max_wind of 0 or -3 shows as defMaxWind.
    return v > 0 ? v : Shading::defMaxWind;
  };
  // The wind limit is editable only while Position is External (index 0).
  maxWind.when([](CEntityPage& page) { return static_cast<int>(page.value(kPosition)) == 0; });
  FieldSpec position = Choice(&Shading::placement, QString(), {tr("External"), tr("Internal"), tr("Integrated")})
                           .id("position").in(tr("Position"));
  position.set = [](STEPheader* h, double v, ModelJournal& j) {
    const int at = static_cast<int>(v);
    // A placement out of 0..2 is stored as 0: 2 stays 2, while 3 or -1 become 0.
    j.assign(static_cast<Shading*>(h)->placement, at >= 0 && at <= 2 ? at : 0);
  };
  // This order must match ShadingField, because value(kType), value(kPosition) and text(kTable)
  // find fields by position.
  p.fields = {
      Choice(&Shading::has_shading_type, tr("Type"), {tr("Simple"), tr("Venetian"), tr("Screen"), tr("Curtain")}).id("type").def(ShSimple),
      Num(&Shading::coefficient, tr("Shading Coeff. (-)")).id("coefficient").range(0, 1).def(0.5),
      Num(&Shading::max_sun, tr("Max Sun (W/m²)")).id("maxSun").def(150),
      maxWind,
      Num(&Shading::refl, tr("Refl. (-)")).id("refl").def(0.5),
      Num(&Shading::transm, tr("Transm. (-)")).id("transm").def(0.5),
      Num(&Shading::slat_width, tr("Slat Width (m)")).id("slatWidth").in(tr("Venetian Blind")).def(0.05).when(venetian),
      Num(&Shading::slat_dist, tr("Slat Dist. (m)")).id("slatDist").in(tr("Venetian Blind")).def(0.042).when(venetian),
      position,
      TextField(&Shading::shad_table, tr("Table")).id("tablePath").defText("").noCopy().notShown(),
  };
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QObject::tr("Table file"), area));
    auto* name = new QLabel(area);
    name->setObjectName("tableName");
    name->setMinimumWidth(160);
    name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* values = new QPushButton(QObject::tr("Table values"), area);
    values->setObjectName("tableValues");
    auto* remove = new QPushButton(QObject::tr("Remove Table"), area);
    remove->setObjectName("removeTable");
    row->addWidget(name, 1);
    row->addWidget(values);
    row->addWidget(remove);
    // This assumes a QBoxLayout; the table row goes below the form.
    static_cast<QBoxLayout*>(page.layout())->addLayout(row);
    // The file is read when a simulation is set up; here only its path is kept, and it reaches
    // the shading with the next store.
    QObject::connect(values, &QPushButton::clicked, &page, [&page] {
      vui::FileDialogSpec fd;
      fd.filter = "Shading Data File (*.txt)|*.txt|All Files (*.*)|*.*||";
      // The dialog opens at the current table path, or at no path when none is set.
      fd.start = Text(page.form().text(kTable).c_str());
      const QString chosen = vui::AskFileName(&page, fd);
      // A cancelled dialog returns an empty name, and nothing changes.
      if (chosen.isEmpty()) return;
      SetTable(page, chosen);
    });
    // Removing stores an empty path, which the label then shows as an empty name.
    QObject::connect(remove, &QPushButton::clicked, &page, [&page] { SetTable(page, QString()); });
  };
  // The file name label is refreshed each time an entity is shown.
  p.shown = ShowTableName;
  p.enableMore = [](CEntityPage& page) {
    // Both table buttons need a current shading.
    for (const char* b : {"tableValues", "removeTable"})
      if (auto* w = page.findChild<QPushButton*>(b)) w->setEnabled(page.current() != nullptr);
  };
  return p;
}

template <class E>
PageSpec ShadingControl(const QString& title, const char* base, const char* help) {
  // Each control page is built with the Control role and matches names by prefix.
  PageSpec p = Page<E>(title, base, help, PageRole::Control);
  p.rename = RenameRule::Prefix;
  return p;
}

PageSpec SolarCtrlPage() {
  PageSpec p = ShadingControl<ShadingCtrl>(tr("SolarCtrl"), "ShadingCtrl", "systems\\shading_ctrl.htm");
  // Only the solar control turns this off; the other controls keep what Page sets.
  p.storeBeforeNew = false;
  p.fields = {
      Num(&ShadingCtrl::factor, tr("Shading Coeff. (-)")).id("factor").range(0, 1).def(0.5),
      Num(&ShadingCtrl::max_sun, tr("Max Sun (W/m²)")).id("maxSun").def(150),
      Num(&ShadingCtrl::delta_sun, tr("Delta Sun (W/m²)")).id("deltaSun").def(50),
      Num(&ShadingCtrl::max_temp, tr("Temp. Max (°C)")).id("maxTemp").def(23),
      Num(&ShadingCtrl::sun_limit, tr("Sun Limit (kW)")).id("sunLimit").def(0.4),
      Num(&ShadingCtrl::sf4, tr("Sf4 shading")).id("sf4").def(0.05),
      Choice(&ShadingCtrl::has_control_form, tr("Control Form"), {tr("Continuous"), tr("On / Off"), tr("0 - ½ - 1")})
          .id("controlForm").def(ContinuousForm),
  };
  return p;
}

PageSpec SensorCtrlPage() {
  PageSpec p = ShadingControl<SensorCtrl>(tr("SensorCtrl"), "SensorCtrl", "systems\\shading_extSensCtrl.htm");
  p.fields = {
      Num(&SensorCtrl::factor, tr("Shading Coeff. (-)")).id("factor").def(0.5),
      Num(&SensorCtrl::shade_on, tr("Shade Close (lux)")).id("shadeOn").def(10000),
      Num(&SensorCtrl::shade_off, tr("Shade Open (lux)")).id("shadeOff").def(2000),
      Num(&SensorCtrl::sf4_on, tr("Sf4 Close")).id("sf4On").def(0.05),
      Num(&SensorCtrl::sf4_off, tr("Sf4 Open")).id("sf4Off").def(1.0),
  };
  return p;
}

// A reference point of the model, chosen from its list; a list without a choice leaves the
// control's point as it is.
template <class E>
FieldSpec RefPointField(RefPoint* E::*member, const QString& label) {
  FieldSpec f = Ref(member, label);
  f.setRef = [member](STEPheader* h, STEPheader* v, ModelJournal& j) {
    if (v) j.assign(static_cast<E*>(h)->*member, static_cast<RefPoint*>(v));
  };
  f.refItems = [](CEntityPage& page) {
    RefItems out;
    // Reference points are offered in the sheet's order, each under its name.
    for (STEPheader* r : page.systemSheet()->EntitiesOf(RefPoint::kType)) out.emplace_back(Name(r), r);
    return out;
  };
  return f;
}

PageSpec BlindCtrlPage() {
  PageSpec p = ShadingControl<BlindCtrl>(tr("BlindCtrl"), "BlindCtrl", "systems\\shading_blindCtrl.htm");
  p.fields = {
      Num(&BlindCtrl::activate, tr("Activate (lux)")).id("activate").def(0),
      Num(&BlindCtrl::irrad_on, tr("Close (W/m²)")).id("irradOn").def(150),
      Num(&BlindCtrl::irrad_off, tr("Open (W/m²)")).id("irradOff").def(100),
      Num(&BlindCtrl::angle_open, tr("SlatAng Open")).id("angleOpen").def(0),
      Num(&BlindCtrl::angle_closed, tr("SlatAng Closed")).id("angleClosed").def(45),
      Num(&BlindCtrl::over_close_angle, tr("OverCloseAngle")).id("overCloseAngle").def(0),
      Check(&BlindCtrl::cut_off_strategy, tr(" CutOff strategy")).id("cutOffStrategy").def(0),
      RefPointField(&BlindCtrl::has_ref_point, tr("Ref. Point")).id("refPoint").noCopy(),
  };
  return p;
}

PageSpec GlareCtrlPage() {
  PageSpec p = ShadingControl<GlareCtrl>(tr("GlareCtrl"), "GlareCtrl", "systems\\shading_glareCtrl.htm");
  p.fields = {
      RefPointField(&GlareCtrl::rp_eye, tr("Ref Point")).id("rpEye").in(tr("Eye Illuminance")),
      Num(&GlareCtrl::max_illum, tr("Max, lux")).id("maxIllum").in(tr("Eye Illuminance")).def(13000),
      RefPointField(&GlareCtrl::rp_work, tr("Ref Point")).id("rpWork").in(tr("Work Plane")),
      Num(&GlareCtrl::min_illum, tr("Min, lux")).id("minIllum").in(tr("Work Plane")).def(200),
      Num(&GlareCtrl::max_vdp, tr("MaxVDP")).id("maxVdp").in(tr("Work Plane")).def(0.4),
  };
  return p;
}

}  // namespace

SheetSpec ShadingSheet() {
  SheetSpec s;
  s.caption = tr("Shading");
  s.component = ShadingPage();
  // The four control pages, in the order given here.
  s.controls = {SolarCtrlPage(), SensorCtrlPage(), BlindCtrlPage(), GlareCtrlPage()};
  return s;
}

}  // namespace zed
