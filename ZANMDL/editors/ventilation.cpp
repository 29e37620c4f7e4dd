// The ventilation sheet of a zone: the unit with its fans and heat recovery, and its eight
// kinds of control.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "sheetparts.h"
#include "vexoui/questions.h"
#include "zanmdl/pack_calc.h"

namespace zed {
namespace {

QString tr(const char* text) { return QObject::tr(text); }

// ---- The unit and its parts --------------------------------------------------------------------

// The three parts of a unit, each edited through four fields of the page.
struct PartSlot {
  // Index of the part's first field in the ventilation page's field list: 0, 4 and 8 put input
  // fan, output fan and recovery unit at fields 0–3, 4–7 and 8–11, so reordering those fields
  // breaks StoreParts and CopyParts.
  int first;  // its first field
  // Reads the unit's pointer to this part; null when the unit has none.
  STEPheader* (*get)(Ventilation*);
  // Sets the unit's pointer through the journal; passing nullptr unlinks the part without
  // destroying it.
  void (*link)(Ventilation*, STEPheader*, ModelJournal&);
  // Creates a fresh, unlinked part of the right type on the sheet.
  STEPheader* (*make)(CSystemSheet&);
};

// The order here is the order in which StoreParts and CopyParts visit the parts; each entry's
// casts must agree with the member it links.
const PartSlot kParts[] = {
    {0, [](Ventilation* v) -> STEPheader* { return v->has_input_fan; },
     [](Ventilation* v, STEPheader* p, ModelJournal& j) { j.assign(v->has_input_fan, static_cast<Fan*>(p)); },
     [](CSystemSheet& s) -> STEPheader* { return s.Make<Fan>(); }},
    {4, [](Ventilation* v) -> STEPheader* { return v->has_output_fan; },
     [](Ventilation* v, STEPheader* p, ModelJournal& j) { j.assign(v->has_output_fan, static_cast<Fan*>(p)); },
     [](CSystemSheet& s) -> STEPheader* { return s.Make<Fan>(); }},
    {8, [](Ventilation* v) -> STEPheader* { return v->has_recovery_unit; },
     [](Ventilation* v, STEPheader* p, ModelJournal& j) { j.assign(v->has_recovery_unit, static_cast<RecoveringUnit*>(p)); },
     [](CSystemSheet& s) -> STEPheader* { return s.Make<RecoveringUnit>(); }},
};

// One of a part's four values: read through the unit (0 without the part); written by the
// unit's store, which makes or removes the part as a whole.
template <class P, class Slot>
FieldSpec PartField(Slot Ventilation::*slot, double P::*member, const QString& label, const QString& group, const char* name,
                    double byNew) {
  // The field never writes the entity itself, so the page's field-by-field store leaves parts
  // alone; StoreParts writes all four values at once instead.
  FieldSpec f;
  f.label = label;
  f.group = group;
  f.name = name;
  f.def(byNew);
  // Reading through the unit means a unit without, say, an input fan shows 0 in all four input
  // fields, and saving those zeros keeps the fan absent.
  f.get = [slot, member](STEPheader* h) {
    P* part = static_cast<Ventilation*>(h)->*slot;
    return part ? part->*member : 0.0;
  };
  f.set = [](STEPheader*, double, ModelJournal&) {};
  // Marked noCopy so a copied unit never ends up holding the same part pointer; CopyParts makes
  // new parts instead.
  f.noCopy();
  return f;
}

// Whether any unit other than `unit` holds `part` (units read from a file may share one).
bool SharedPart(CSystemSheet& sheet, Ventilation* unit, STEPheader* part) {
  // Linear scan over every ventilation entity on the sheet, skipping `unit` itself by address.
  for (STEPheader* h : sheet.EntitiesOf(Ventilation::kType)) {
    auto* v = static_cast<Ventilation*>(h);
    if (v != unit && (v->has_input_fan == part || v->has_output_fan == part || v->has_recovery_unit == part)) return true;
  }
  return false;
}

void DropPart(CSystemSheet& sheet, Ventilation* unit, STEPheader* part) {
  // A null part is ignored; a part still held by another unit is left in place, and only the
  // caller's unlink affects it.
  if (part && !SharedPart(sheet, unit, part)) sheet.journal().destroy(part);
}

// The slots of `v` follow the field order of each part on the page: supply, pressure rise,
// efficiency, part to air for a fan; max heat, min heat, max cool, max effectiveness for a
// recovery unit.
void WriteValues(STEPheader* part, const double* v, ModelJournal& j) {
  if (auto* fan = As<Fan>(part)) {
    j.assign(fan->supply, v[0]);
    j.assign(fan->pressure_rise, v[1]);
    j.assign(fan->efficiency, v[2]);
    j.assign(fan->part_to_air, v[3]);
  } else if (auto* unit = As<RecoveringUnit>(part)) {
    j.assign(unit->max_heat, v[0]);
    j.assign(unit->min_heat, v[1]);
    j.assign(unit->max_cool, v[2]);
    j.assign(unit->max_effectiveness, v[3]);
  }
}

// A part exists exactly while one of its four values is not zero.
bool StoreParts(CEntityPage& page, STEPheader* e) {
  // Runs as the page's extra store step; the values come from the page's fields, not from the
  // entity, so unsaved edits are what decide.
  auto* unit = static_cast<Ventilation*>(e);
  CSystemSheet& sheet = *page.systemSheet();
  ModelJournal& j = sheet.journal();
  for (const PartSlot& slot : kParts) {
    double v[4];
    for (int k = 0; k < 4; ++k) v[k] = page.value(slot.first + k);
    STEPheader* part = slot.get(unit);
    // Exact comparison with zero: with input values 0.05, 0, 0, 0 the fan is made (if missing) and
    // written; with 0, 0, 0, 0 an existing fan is unlinked and dropped.
    if (std::any_of(v, v + 4, [](double x) { return x != 0; })) {
      if (!part) {
        // A new part is linked before its values are written, so both steps land in the same
        // journal sequence as the unit's change.
        part = slot.make(sheet);
        slot.link(unit, part, j);
      }
      WriteValues(part, v, j);
    } else if (part) {
      // Unlinking comes before DropPart so the unit never holds a pointer to a destroyed part.
      slot.link(unit, nullptr, j);
      DropPart(sheet, unit, part);
    }
  }
  // Always reports success; parts with nonzero values are always kept or created.
  return true;
}

void CopyParts(STEPheader* from, STEPheader* to, CEntityPage& page) {
  // Fills the copy with new parts whose values are the source's stored values, read through the
  // same field getters the page shows.
  CSystemSheet& sheet = *page.systemSheet();
  auto* src = static_cast<Ventilation*>(from);
  auto* dst = static_cast<Ventilation*>(to);
  for (const PartSlot& slot : kParts) {
    STEPheader* part = slot.get(src);
    if (!part) continue;
    double v[4];
    // Reads from the source entity, not from the page, so it copies what is stored even if the
    // page shows other edits.
    for (int k = 0; k < 4; ++k) v[k] = page.sheetDef().fields[slot.first + k].get(src);
    STEPheader* made = slot.make(sheet);
    slot.link(dst, made, sheet.journal());
    WriteValues(made, v, sheet.journal());
  }
}

// Index of the air-source field in the ventilation page's field list: twelve part fields (0–11),
// six coil and humidifier fields (12–17), then air source at 18.
constexpr int kAirSource = 18;

PageSpec VentilationPage() {
  PageSpec p = Page<Ventilation>(tr("Ventilation"), "Ventilation", "systems\\systems_ventilation.htm");
  p.rename = RenameRule::Prefix;
  const QString input = tr("Input"), output = tr("Output"), recovery = tr("Recovery Unit");
  // The choice is written into the unit as soon as it changes (see `changed`), so it neither marks
  // the page modified nor goes through the page's store or copy.
  FieldSpec airSource = Ref(&Ventilation::air_source, tr("Air Source")).id("airSource").noCopy().leavesPageUnmodified();
  // The list starts with an "Outdoor" entry mapped to nullptr and leaves out the zone that owns
  // the sheet.
  airSource.refItems = [](CEntityPage& page) { return OtherZones(page, QObject::tr("Outdoor"), false); };
  airSource.setRef = [](STEPheader*, STEPheader*, ModelJournal&) {};  // written when chosen
  airSource.changed = [](CEntityPage& page) {
    if (auto* v = static_cast<Ventilation*>(page.current()))
      page.systemSheet()->journal().assign(v->air_source, static_cast<ThermalZone*>(page.form().ref(kAirSource)));
  };
  // The two central-plant checkboxes depend on whether pCalc reports itself installed.
  auto packCalc = [](CEntityPage&) { return pCalc.IsInstalled(); };
  p.fields = {
      PartField(&Ventilation::has_input_fan, &Fan::supply, tr("Supply (m³/s)"), input, "inSupply", 0.05),
      PartField(&Ventilation::has_input_fan, &Fan::pressure_rise, tr("Pressure Rise (Pa)"), input, "inPressure", 900),
      PartField(&Ventilation::has_input_fan, &Fan::efficiency, tr("Total Eff. (-)"), input, "inEfficiency", 0.7),
      PartField(&Ventilation::has_input_fan, &Fan::part_to_air, tr("Part to Air (-)"), input, "inPartToAir", 0.5),
      PartField(&Ventilation::has_output_fan, &Fan::supply, tr("Return (m³/s)"), output, "outSupply", 0.05),
      PartField(&Ventilation::has_output_fan, &Fan::pressure_rise, tr("Pressure Rise (Pa)"), output, "outPressure", 600),
      PartField(&Ventilation::has_output_fan, &Fan::efficiency, tr("Total Eff. (-)"), output, "outEfficiency", 0.75),
      PartField(&Ventilation::has_output_fan, &Fan::part_to_air, tr("Part to Air (-)"), output, "outPartToAir", 0.5),
      PartField(&Ventilation::has_recovery_unit, &RecoveringUnit::max_heat, tr("Max Heat Rec (-)"), recovery, "maxHeatRec", 0.6),
      PartField(&Ventilation::has_recovery_unit, &RecoveringUnit::min_heat, tr("Min Heat Rec (-)"), recovery, "minHeatRec", 0),
      PartField(&Ventilation::has_recovery_unit, &RecoveringUnit::max_cool, tr("Max Cool Rec (-)"), recovery, "maxCoolRec", 0),
      PartField(&Ventilation::has_recovery_unit, &RecoveringUnit::max_effectiveness, tr("Max Moist Rec(-)"), recovery, "maxMoistRec", 0.6),
      Num(&Ventilation::max_heating_power, tr("Max Power (kW)")).id("heatingPower").in(tr("Heating Coil")).def(2.0).besides(),
      Check(&Ventilation::central_heat, tr("Central Heat Pump Active")).id("centralHeat").in(tr("Heating Coil")).noCopy().when(packCalc),
      Num(&Ventilation::max_cooling_power, tr("Max Power (kW) (negative)")).id("coolingPower").in(tr("Cooling Coil")).range(-1e20, 0).def(0),
      Num(&Ventilation::surface_temp, tr("Surf Temp (°C)")).id("surfaceTemp").in(tr("Cooling Coil")).def(5.0),
      Check(&Ventilation::central_cool, tr("Central Cooling Active")).id("centralCool").in(tr("Cooling Coil")).noCopy().when(packCalc),
      Num(&Ventilation::max_humidifier_output, tr("Max Output (kg/h)")).id("humidifier").in(tr("Humidifier")).def(0),
      airSource,
  };
  // StoreParts runs after the ordinary fields are stored, and CopyParts after the ordinary copy.
  p.storeMore = StoreParts;
  p.copyMore = CopyParts;
  // A deleted unit takes its parts along (those no other unit holds); a refused delete keeps them.
  p.erase = [](CEntityPage& page, STEPheader* e) {
    auto* unit = static_cast<Ventilation*>(e);
    // The part pointers are captured before the delete so they are still known when cleaning up
    // afterwards.
    STEPheader* parts[] = {unit->has_input_fan, unit->has_output_fan, unit->has_recovery_unit};
    // A refused delete returns at once, leaving the unit and its parts untouched.
    if (!page.systemSheet()->DeleteEntity(e)) return false;
    // Each part no other unit holds is destroyed; shared ones stay with their other holders.
    for (STEPheader* part : parts) DropPart(*page.systemSheet(), unit, part);
    return true;
  };
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The object names let enableMore find the buttons again later.
    for (auto [name, text] : {std::pair{"heatPump", "Heat Pump"}, std::pair{"cooling", "Cooling"}}) {
      auto* b = new QPushButton(QObject::tr(text), area);
      b->setObjectName(name);
      row->addWidget(b);
      const bool heatPump = QString(name) == "heatPump";
      // The page is the connection's context, so the handler is disconnected when the page is
      // destroyed.
      QObject::connect(b, &QPushButton::clicked, &page, [&page, heatPump] {
        // The name passed is the building's model when the sheet has a building, otherwise the
        // sheet's own model; it is empty when neither exists.
        STEPmodel* m = page.systemSheet()->building ? page.systemSheet()->building->Model() : page.systemSheet()->model();
        const std::string file = m ? m->Name() : "";
        // The wait cursor is shown for the duration of the dialog call and restored afterwards.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (heatPump) pCalc.ShowHeatPumpDlg(file.c_str());
        else pCalc.ShowCoolingDlg(file.c_str());
        QApplication::restoreOverrideCursor();
      });
    }
    // This cast depends on the page layout being a box layout.
    static_cast<QBoxLayout*>(page.layout())->addLayout(row);
  };
  p.enableMore = [](CEntityPage& page) {
    for (const char* b : {"heatPump", "cooling"})
      if (auto* w = page.findChild<QPushButton*>(b)) w->setEnabled(page.current() && pCalc.IsInstalled());
    if (!page.current())
      if (auto* combo = qobject_cast<QComboBox*>(page.fieldWidget("airSource"))) combo->setCurrentIndex(-1);
  };
  return p;
}

// ---- Controls ----------------------------------------------------------------------------------

template <class E>
PageSpec ControlPage(const QString& title, const char* base, const char* help) {
  // Every control page uses the Control role and prefix renaming.
  PageSpec p = Page<E>(title, base, help, PageRole::Control);
  p.rename = RenameRule::Prefix;
  return p;
}

// The outdoor-temperature curve of an inlet temperature: fields te1, tinl1, te2, tinl2 and the
// two slopes from `first` on.
CurvePlan InletCurve(CEntityPage& page, int first) {
  // Plots the inlet temperature against outdoor temperature from the page's current field values,
  // so the curve follows unsaved edits.
  CurvePlan plan;
  plan.draw = true;
  plan.xTitle = QObject::tr("Outdoor Temperature, °C");
  plan.yTitle = QObject::tr("Inlet Air Temperature, °C");
  const double te1 = page.value(first), tinl1 = page.value(first + 1), te2 = page.value(first + 2), tinl2 = page.value(first + 3);
  // The two slope fields enter the series doubled.
  CurveSeries s{te1, tinl1, te2, tinl2, 2 * page.value(first + 4), 2 * page.value(first + 5)};
  plan.series.push_back(s);
  // The vertical range covers both points and the raised ends. With the InletCtrl defaults (26 and
  // 22 with zero slopes), ys is {26, 26, 22, 22}, giving a range of 22 to 26.
  const double ys[] = {tinl1 + s.riseBefore, tinl1, tinl2, tinl2 + s.riseAfter};
  plan.yLow = *std::min_element(std::begin(ys), std::end(ys));
  plan.yHigh = *std::max_element(std::begin(ys), std::end(ys));
  return plan;
}

PageSpec InletCtrlPage() {
  PageSpec p = ControlPage<InletCtrl>(tr("InletCtrl"), "InletCtrl", "systems\\indbl\xE6sningsstyring.htm");
  p.fields = {
      Num(&InletCtrl::part_of_nom_flow, tr("Part of nom. flow (-)")).id("partOfNomFlow").def(1),
      Num(&InletCtrl::te1, tr("Point 1 Te1 (°C)")).id("te1").def(-12).feedsCurve(),
      Num(&InletCtrl::tinl1, tr("Tinl1 (°C) on line")).id("tinl1").def(26).feedsCurve(),
      Num(&InletCtrl::te2, tr("Point 2 Te2 (°C)")).id("te2").def(8).feedsCurve(),
      Num(&InletCtrl::tinl2, tr("Tinl2 (°C) on line")).id("tinl2").def(22).feedsCurve(),
      Num(&InletCtrl::slope_before1, tr("Slope before 1 (-)")).id("slopeBefore1").def(0).feedsCurve(),
      Num(&InletCtrl::slope_after2, tr("Slope after 2 (-)")).id("slopeAfter2").def(0).feedsCurve(),
      Num(&InletCtrl::inlet_air_hum, tr("Air Hum. (kg/kg)")).id("inletAirHum").def(0.07),
  };
  // Starts at field 1 because field 0 is part-of-nominal-flow; fields 1–6 are te1, tinl1, te2,
  // tinl2 and the two slopes.
  p.curve = [](CEntityPage& page) { return InletCurve(page, 1); };
  p.curveReturns = true;
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* text = new QLabel(QObject::tr("Control curve for the Inlet Air Temperature corresponding to the outdoor temperature."), area);
    text->setWordWrap(true);
    // Inserted at position 1, so the explanation appears just after the first item of the page
    // layout.
    static_cast<QBoxLayout*>(page.layout())->insertWidget(1, text);
  };
  return p;
}

// A zone chosen on a control page: written into the control at once, not by the page's store.
template <class E>
FieldSpec ZoneChoice(ThermalZone* E::*member, const QString& label, const char* name, std::function<void(CEntityPage&)> after = {}) {
  // Like the air source, the zone is written through the journal as soon as it changes, and it is
  // skipped by the page's store and copy; copyMore handlers copy it where needed.
  FieldSpec f = Ref(member, label).id(name).noCopy().leavesPageUnmodified();
  // "(Current zone)" maps to nullptr, and the owning zone is also listed by name.
  f.refItems = [](CEntityPage& page) { return OtherZones(page, QObject::tr("(Current zone)"), true); };
  f.setRef = [](STEPheader*, STEPheader*, ModelJournal&) {};
  // `after` runs only when a control is selected and the zone has been written.
  f.changed = [member, name, after](CEntityPage& page) {
    if (auto* c = static_cast<E*>(page.current())) {
      page.systemSheet()->journal().assign(c->*member, static_cast<ThermalZone*>(page.form().ref(page.fieldIndex(name))));
      if (after) after(page);
    }
  };
  return f;
}

QLabel* SetPointWarning(CEntityPage& page) { return page.findChild<QLabel*>("setPointWarning"); }

void CheckSetPoints(CEntityPage& page) {
  auto* c = static_cast<ZoneTempCtrl*>(page.current());
  // The warning shows only when heating exceeds cooling: 26 against 25 shows it, while 25 against
  // 25 does not.
  if (QLabel* w = SetPointWarning(page)) w->setVisible(c && c->heating_set_point > c->cooling_set_point);
}

PageSpec ZoneTempCtrlPage() {
  PageSpec p = ControlPage<ZoneTempCtrl>(tr("ZoneTempCtrl"), "ZoneTempCtrl", "systems\\rumtemperaturregulering.htm");
  // The inlet temperatures, set points and humidity follow the master zone's when there is one.
  auto own = [](CEntityPage& page) {
    auto* c = static_cast<ZoneTempCtrl*>(page.current());
    return c && !c->inlet_zone;
  };
  p.fields = {
      Num(&ZoneTempCtrl::part_of_nom_flow, tr("Part of nom. flow (-)")).id("partOfNomFlow").def(1),
      Num(&ZoneTempCtrl::min_air_temp, tr("Min  Inlet Temp (°C)")).id("minAirTemp").def(17).when(own),
      Num(&ZoneTempCtrl::max_air_temp, tr("Max Inlet temp (°C)")).id("maxAirTemp").def(40).when(own),
      Num(&ZoneTempCtrl::heating_set_point, tr("Heating Set Pnt (°C)")).id("heatingSetPoint").def(22).when(own),
      Num(&ZoneTempCtrl::cooling_set_point, tr("Cooling Set Pnt (°C)")).id("coolingSetPoint").def(25).when(own),
      Num(&ZoneTempCtrl::inlet_air_hum, tr("Air Hum. (kg/kg)")).id("inletAirHum").def(0.007).when(own),
      ZoneChoice(&ZoneTempCtrl::inlet_zone, tr("Master Zone"), "masterZone", [](CEntityPage& page) { page.EnableFields(); }),
  };
  p.copyMore = [](STEPheader* from, STEPheader* to, CEntityPage& page) {
    // The master zone is copied by pointer, so the copy follows the same zone.
    page.systemSheet()->journal().assign(static_cast<ZoneTempCtrl*>(to)->inlet_zone, static_cast<ZoneTempCtrl*>(from)->inlet_zone);
  };
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* warning = new QLabel(QObject::tr("Cooling setp < Heating setp"), area);
    warning->setObjectName("setPointWarning");
    warning->setStyleSheet("color: red");
    warning->hide();
    static_cast<QBoxLayout*>(page.layout())->addWidget(warning);
    for (const char* name : {"heatingSetPoint", "coolingSetPoint"})
      QObject::connect(static_cast<QLineEdit*>(page.fieldWidget(name)), &QLineEdit::editingFinished, &page, [&page] {
        if (page.StoreEntity(page.current())) CheckSetPoints(page);
      });
  };
  // Also rechecked on each enable pass, such as after selecting another control.
  p.enableMore = CheckSetPoints;
  return p;
}

PageSpec MoistureCtrlPage() {
  PageSpec p = ControlPage<MoistureCtrl>(tr("MoistureCtrl"), "MoistureCtrl", "systems\\fugtregulering.htm");
  p.fields = {
      Num(&MoistureCtrl::part_of_nom_flow, tr("Part of nom. flow (-)")).id("partOfNomFlow").def(1),
      Num(&MoistureCtrl::min_inlet_temp, tr("Min  Inlet Temp (°C)")).id("minInletTemp").def(12),
      Num(&MoistureCtrl::reheating_set_point, tr("Setp Reheating (°C)")).id("reheatingSetPoint").def(21),
      Num(&MoistureCtrl::dehumidify_set_point, tr("Setp De-humid (%)")).id("dehumidifySetPoint").def(60),
      Num(&MoistureCtrl::humidify_set_point, tr("Setp Humidify (%)")).id("humidifySetPoint").def(30),
  };
  return p;
}

// A maximum inlet temperature never set reads as 50 °C.
template <class E>
FieldSpec MaxInletTemp(const char* name) {
  // Any stored value within 0.001 of zero is shown as 50: 0.0005 shows 50, while -0.002 shows as
  // is.
  FieldSpec f = Num(&E::max_inlet_air_temp, tr("Max Inlet Temp (°C)")).id(name).def(50);
  f.get = [](STEPheader* h) {
    const double v = static_cast<E*>(h)->max_inlet_air_temp;
    return std::fabs(v) < 0.001 ? 50.0 : v;
  };
  return f;
}

// Leaving a variable-air-volume page warns about inlet limits closer than a degree (and keeps them).
template <class E>
void WarnInletLimits(CEntityPage& page) {
  auto* c = static_cast<E*>(page.current());
  // Compares the stored members directly. With min 16, a max of 16.5 warns (16 > 15.5), while a
  // max of 17 does not (16 > 16 is false).
  if (c && c->min_inlet_air_temp > c->max_inlet_air_temp - 1)
    vui::MessageBox(&page, QObject::tr("Min Inlet Temp > Max Inlet Temp - 1 °C"), QObject::tr("Warning"),
                    plat::MB_OK | plat::MB_ICONWARNING);
}

PageSpec VavCtrlPage() {
  PageSpec p = ControlPage<VavCtrl>(tr("VAVCtrl"), "VAVCtrl", "systems\\vavregulering.htm");
  p.fields = {
      Num(&VavCtrl::max_factor, tr("VAV max factor (-)")).id("maxFactor").range(1, 1000).def(3),
      Num(&VavCtrl::min_inlet_air_temp, tr("Min Inlet Temp (°C)")).id("minInletAirTemp").def(16),
      MaxInletTemp<VavCtrl>("maxInletAirTemp"),
      Num(&VavCtrl::air_set_point, tr("Setp Indoor Air (°C)")).id("airSetPoint").def(20),
      Num(&VavCtrl::cooling_set_point, tr("Setp Cooling (³C)")).id("coolingSetPoint").def(24),
      Num(&VavCtrl::co2_set_point, tr("Setp CO2 (ppm)")).id("co2SetPoint").def(0),
      Num(&VavCtrl::inlet_air_hum, tr("Air Hum (kg/kg)")).id("inletAirHum").def(0.07),
  };
  // Runs when the page is left; it only warns and changes nothing.
  p.left = WarnInletLimits<VavCtrl>;
  return p;
}

PageSpec Vav2CtrlPage() {
  PageSpec p = ControlPage<Vav2Ctrl>(tr("VAV2Ctrl (BETA)"), "VAV2Ctrl", "systems\\vavregulering.htm");
  const QString temperature = tr("Temperature"), air = tr("Air");
  p.fields = {
      Num(&Vav2Ctrl::max_factor, tr("VAV max factor (-)")).id("maxFactor").range(1, 1000).def(3),
      Num(&Vav2Ctrl::te1, tr("Point 1 Te1 (°C)")).id("te1").in(temperature).def(-12),
      Num(&Vav2Ctrl::tinl1, tr("Tinl1 (°C) on line")).id("tinl1").in(temperature).def(26),
      Num(&Vav2Ctrl::te2, tr("Point 2 Te2 (°C)")).id("te2").in(temperature).def(8),
      Num(&Vav2Ctrl::tinl2, tr("Tinl2 (°C) on line")).id("tinl2").in(temperature).def(22),
      Num(&Vav2Ctrl::slope_before1, tr("Slope before 1 (-)")).id("slopeBefore1").in(temperature).def(0),
      Num(&Vav2Ctrl::slope_after2, tr("Slope after 2 (-)")).id("slopeAfter2").in(temperature).def(0),
      Num(&Vav2Ctrl::cooling_set_point, tr("Setp Cooling (³C)")).id("coolingSetPoint").in(air).def(24),
      Num(&Vav2Ctrl::co2_set_point, tr("Setp CO2 (ppm)")).id("co2SetPoint").in(air).def(0),
      Num(&Vav2Ctrl::inlet_air_hum, tr("Air Hum (kg/kg)")).id("inletAirHum").in(air).def(0.07),
      Num(&Vav2Ctrl::min_inlet_air_temp, tr("Min Inlet Temp (°C)")).id("minInletAirTemp").in(air).def(16).notShown(),
      Num(&Vav2Ctrl::air_set_point, tr("Setp Indoor Air (°C)")).id("airSetPoint").in(air).def(20).notShown(),
      MaxInletTemp<Vav2Ctrl>("maxInletAirTemp").in(air).notShown(),
  };
  p.left = WarnInletLimits<Vav2Ctrl>;
  return p;
}

PageSpec NvvkCtrlPage() {
  PageSpec p = ControlPage<NvvkCtrl>(tr("NvCoolCtrl"), "NvvkCtrl", "systems\\ventilation_nvvkCtrl.htm");
  // A plain page: all five values go through the ordinary store and copy.
  p.fields = {
      Num(&NvvkCtrl::vav_max, tr("VAV max factor, -")).id("vavMax").def(12),
      Num(&NvvkCtrl::min_inlet_temp, tr("Min Inlet Temp, °C")).id("minInletTemp").def(19),
      Num(&NvvkCtrl::dt, tr("Temp diff. °C")).id("dt").def(50),
      Num(&NvvkCtrl::setp, tr("Setp Indoor Air, °C")).id("setp").def(21),
      Num(&NvvkCtrl::max_water_temp, tr("Max Water temp, °C")).id("maxWaterTemp").def(70),
  };
  return p;
}

// The constructions a night-cooling sensor may sit on: those bounding the sensor zone. A stored
// one that does not bound the zone is let go; without a sensor zone the stored one stays.
RefItems SensorConstructions(CEntityPage& page) {
  // Without a selected control the list is empty; otherwise it is "(None)" followed by the
  // constructions of the sensor zone.
  auto* c = static_cast<NightCoolCtrl*>(page.current());
  if (!c) return {};
  RefItems out = ZoneConstructions(c->sensor, true);
  out.insert(out.begin(), {QObject::tr("(None)"), nullptr});
  // Listing the items has a side effect: a stored construction missing from the list is cleared
  // through the journal, but only while a sensor zone is set.
  if (c->sensor && c->sensor_const && std::none_of(out.begin(), out.end(), [c](auto& x) { return x.second == c->sensor_const; }))
    page.systemSheet()->journal().assign(c->sensor_const, static_cast<Construction*>(nullptr));
  return out;
}

// Index of the construction field in the night-cooling field list, just after the sensor zone at
// 6.
constexpr int kSensorConst = 7;

void RefillConstructions(CEntityPage& page) {
  // Items are set first because SensorConstructions may clear sensor_const, and the stored value
  // is read only afterwards.
  page.form().setItems(kSensorConst, SensorConstructions(page));
  auto* c = static_cast<NightCoolCtrl*>(page.current());
  page.form().ref(kSensorConst) = c ? c->sensor_const : nullptr;
  auto* combo = static_cast<QComboBox*>(page.form().widget(kSensorConst));
  // Matches the combo item whose data is the chosen pointer as a quintptr; when nothing matches,
  // the first item ("(None)") is selected, or none if the combo is empty.
  const int at = combo->findData(QVariant::fromValue(reinterpret_cast<quintptr>(page.form().ref(kSensorConst))));
  combo->setCurrentIndex(at >= 0 ? at : (combo->count() ? 0 : -1));
}

// Shows one bit of vent_components as a checkbox, defaulting to checked.
FieldSpec ActiveComponent(int bit, const QString& label, const char* name) {
  FieldSpec f;
  f.kind = FieldKind::Check;
  f.label = label;
  f.name = name;
  f.group = QObject::tr("Active Components");
  f.def(1);
  // Reads bit `bit`. For example, with bits 0b10110, bit 2 reads 1 and bit 0 reads 0.
  f.get = [bit](STEPheader* h) { return (static_cast<NightCoolCtrl*>(h)->vent_components >> bit) & 1 ? 1.0 : 0.0; };
  f.set = [bit](STEPheader* h, double v, ModelJournal& j) {
    int& bits = static_cast<NightCoolCtrl*>(h)->vent_components;
    // Sets or clears only that bit: checking bit 0 of 0b10110 gives 0b10111, and unchecking bit 2
    // gives 0b10010.
    j.assign(bits, v != 0 ? bits | (1 << bit) : bits & ~(1 << bit));
  };
  return f;
}

PageSpec NightCoolCtrlPage() {
  PageSpec p = ControlPage<NightCoolCtrl>(tr("NightCoolCtrl"), "NightCoolCtrl", "systems\\natk\xF8ling.htm");
  // Written on change, like the zone choices, so it bypasses the page's store and copy.
  FieldSpec construction = Ref(&NightCoolCtrl::sensor_const, tr("Construction")).id("sensorConst").noCopy().leavesPageUnmodified();
  construction.refItems = SensorConstructions;
  construction.setRef = [](STEPheader*, STEPheader*, ModelJournal&) {};
  construction.changed = [](CEntityPage& page) {
    if (auto* c = static_cast<NightCoolCtrl*>(page.current()))
      page.systemSheet()->journal().assign(c->sensor_const, static_cast<Construction*>(page.form().ref(kSensorConst)));
  };
  p.fields = {
      Num(&NightCoolCtrl::part_of_nom_flow, tr("Part of nom. flow (-)")).id("partOfNomFlow").def(1),
      Num(&NightCoolCtrl::top_set_point, tr("Setp Top (°C)")).id("topSetPoint").def(21),
      Num(&NightCoolCtrl::top_te_dif, tr("Top - Te > (°C)")).id("topTeDif").def(3),
      Num(&NightCoolCtrl::top_setp_dif, tr("Top - Setp > (°C)")).id("topSetpDif").def(3),
      Num(&NightCoolCtrl::min_inlet_air_temp, tr("Min Inlet Air (°C)")).id("minInletAirTemp").def(14),
      Num(&NightCoolCtrl::inlet_air_hum, tr("Air Hum (kg/kg)")).id("inletAirHum").def(0.07),
      ZoneChoice(&NightCoolCtrl::sensor, tr("Sensor Zone"), "sensor", RefillConstructions),
      construction,
      ActiveComponent(0, tr("Recovery"), "recovery"),
      ActiveComponent(1, tr("HeatingCoil"), "heatingCoil"),
      ActiveComponent(2, tr("CoolingCoil"), "coolingCoil"),
      ActiveComponent(3, tr("Humidifier"), "humidifier"),
      ActiveComponent(4, tr("Fans"), "fans"),
  };
  // The construction list is rebuilt each time the page is shown, since the sensor zone's
  // constructions may have changed.
  p.shown = RefillConstructions;
  p.copyMore = [](STEPheader* from, STEPheader* to, CEntityPage& page) {
    ModelJournal& j = page.systemSheet()->journal();
    // Sensor zone and construction are both noCopy fields, so they are copied here by pointer.
    j.assign(static_cast<NightCoolCtrl*>(to)->sensor, static_cast<NightCoolCtrl*>(from)->sensor);
    j.assign(static_cast<NightCoolCtrl*>(to)->sensor_const, static_cast<NightCoolCtrl*>(from)->sensor_const);
  };
  return p;
}

PageSpec RacCtrlPage() {
  PageSpec p = ControlPage<RacCtrl>(tr("ReturnAirCtrl"), "RacCtrl", "systems\\Recirculation_ctrl.htm");
  p.fields = {
      Num(&RacCtrl::min_supply_ratio, tr("Min Supply Ratio (-)")).id("minSupplyRatio").def(0),
      Num(&RacCtrl::min_return_ratio, tr("Min Return Ratio(-)")).id("minReturnRatio").def(0),
      Num(&RacCtrl::max_return_ratio, tr("Max Return Ratio (-)")).id("maxReturnRatio").def(1),
      Num(&RacCtrl::setp_co2, tr("Setp CO2 (ppm)")).id("setpCo2").def(400),
      Num(&RacCtrl::setp_hum, tr("Setp Humid (%)")).id("setpHum").def(30),
      Num(&RacCtrl::setp_dehum, tr("Setp Dehumid (%)")).id("setpDehum").def(70),
      Num(&RacCtrl::min_inlet_temp, tr("Min Inlet Temp  (°C)")).id("minInletTemp").def(17),
      Num(&RacCtrl::max_inlet_temp, tr("Max Inlet Temp  (°C)")).id("maxInletTemp").def(30),
      Num(&RacCtrl::setp_temp, tr("Setp Temp  (°C)")).id("setpTemp").def(20),
      CheckInt(&RacCtrl::tropical, tr("Tropical")).id("tropical").in(tr("Regulation")).noCopy().notShown(),
  };
  return p;
}

}  // namespace

RefItems OtherZones(CEntityPage& page, const QString& first, bool withOwn) {
  // The first entry, mapped to nullptr, is always present; without a building or its zone list it
  // is the only entry.
  RefItems out{{first, nullptr}};
  CSystemSheet& s = *page.systemSheet();
  if (s.building && s.building->has_thermal_zones)
    for (STEPlist* n = s.building->has_thermal_zones->First(); n; n = n->next)
      if (n->value.inst && (withOwn || n->value.inst != s.owner)) out.emplace_back(Name(n->value.inst), n->value.inst);
  return out;
}

SheetSpec VentilationSheet() {
  SheetSpec s;
  s.caption = tr("Ventilation");
  s.component = VentilationPage();
  // The eight control pages in a fixed order after the unit's own page.
  s.controls = {InletCtrlPage(),  ZoneTempCtrlPage(),  MoistureCtrlPage(), VavCtrlPage(),
                Vav2CtrlPage(),   NvvkCtrlPage(),      NightCoolCtrlPage(), RacCtrlPage()};
  return s;
}

}  // namespace zed
