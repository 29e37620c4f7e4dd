// The system sheets as tables: their pages, fields, ranges, defaults and curves.
#include <QObject>
#include <QLayout>
#include <QPushButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "platform/settings.h"
#include "sheetparts.h"
#include "sheettables.h"
#include "zonesheets.h"
#include "zanmdl/pack_calc.h"

namespace zed {
namespace {

// Routes this file's user-visible strings through QObject::tr, so they are translated with no
// class of their own as context.
QString tr(const char* text) { return QObject::tr(text); }

// A nonzero unit flag means power is given per floor area (W/m²), zero means absolute kW; it
// relabels the power fields from the page's unit checkbox or the sheet's stored unit.
QString UnitText(int unit) { return unit ? tr("W/m²") : tr("kW"); }

}  // namespace

// Walks each room of the zone to its cell, each face side bounding that cell, the side's face, and
// the enclosing element that face represents, collecting name and element. A null zone or a zone
// with no rooms gives an empty list. With `once`, a name matching an earlier one ignoring case is
// skipped, so two sides of a wall named "Wall1" give a single entry.
std::vector<std::pair<QString, STEPheader*>> ZoneConstructions(ThermalZone* zone, bool once) {
  std::vector<std::pair<QString, STEPheader*>> out;
  if (!zone || !zone->composed_of) return out;
  for (STEPlist* r = zone->composed_of->First(); r; r = r->next) {
    // Entries that are not rooms give a null room and are skipped along with rooms that have no
    // cell.
    auto* room = As<Room>(r->value.inst);
    Cell* cell = room ? room->represented_by_cell : nullptr;
    if (!cell || !cell->bounded_by) continue;
    for (STEPlist* s = cell->bounded_by->First(); s; s = s->next) {
      auto* side = static_cast<FaceSide*>(s->value.inst);
      Face* face = side ? side->has_face : nullptr;
      // Faces that represent no enclosing element (no side, no face, or no element) add nothing.
      EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
      if (!e) continue;
      const QString name = Name(e);
      // Duplicates are judged by name, not pointer, so two different elements named "Roof" and
      // "roof" also collapse into the first one found.
      if (once && std::any_of(out.begin(), out.end(), [&](auto& x) { return x.first.compare(name, Qt::CaseInsensitive) == 0; }))
        continue;
      out.emplace_back(name, e);
    }
  }
  return out;
}

namespace {

// Takes the list by value and returns it sorted by name ignoring case; the stable sort keeps the
// input order of names that compare equal.
std::vector<std::pair<QString, STEPheader*>> Sorted(std::vector<std::pair<QString, STEPheader*>> v) {
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
  return v;
}

// ---- Heating and cooling -------------------------------------------------------------------------

// The component's power; fp of a heating component.
double ComponentPower(CSystemSheet* s, double* fixedPart = nullptr) {
  // With no component page or no current entity both casts below fail and the power is 0;
  // `fixedPart` is reset first so a cooling component or none leaves it 0.
  STEPheader* c = s->componentPage() ? s->componentPage()->current() : nullptr;
  if (fixedPart) *fixedPart = 0;
  if (auto* h = As<Heating>(c)) {
    if (fixedPart) *fixedPart = h->fixed_part;
    return h->max_power;
  }
  if (auto* k = As<Cooling>(c)) return k->max_power;
  return 0;
}

// Builds one straight line from (x1, a) to (x2, b) and, when fp > 0, a second line with both ends
// scaled by fp; the y range is then widened to cover every series. Example: design -12, power 10,
// Te min 17, min power 2, fp 0.3 give (-12,10)-(17,2) and (-12,3)-(17,0.6), so yLow 0.6 and yHigh
// 10.
CurvePlan PowerCurve(double x1, double a, double x2, double b, double fp, const QString& xTitle) {
  CurvePlan plan;
  plan.draw = true;
  plan.xTitle = xTitle;
  plan.series.push_back({x1, a, x2, b});
  if (fp > 0) plan.series.push_back({x1, a * fp, x2, b * fp});
  // The range starts at the smaller and larger endpoint of the main line before the loop takes in
  // the fixed-part series.
  plan.yLow = std::min({a, b, 0.0 + std::min(a, b)});
  plan.yHigh = std::max(a, b);
  for (const CurveSeries& s : plan.series) {
    plan.yLow = std::min({plan.yLow, s.a, s.b});
    plan.yHigh = std::max({plan.yHigh, s.a, s.b});
  }
  return plan;
}

FieldSpec PowerFields(PageSpec& p, bool cooling) {
  FieldSpec power = Num(&Heating::max_power, tr("MaxPow (kW)")).id("maxPower").def(cooling ? -1.0 : 1.0);
  if (cooling) {
    power = Num(&Cooling::max_power, tr("MaxPow (kW)")).id("maxPower").range(-100000, 0).def(-1.0);
  }
  // These indexes are the positions of the "unit" checkbox in CoolingPage (2) and HeatingPage (3);
  // reordering either field list must update them.
  const int unitField = cooling ? 2 : 3;
  power.labelled([unitField](CEntityPage& page) { return QObject::tr("MaxPow (%1)").arg(UnitText(static_cast<int>(page.value(unitField)))); });
  (void)p;
  return power;
}

PageSpec HeatingPage() {
  // Uses the default Component role, so Page leaves storeBeforeNew false for heating.
  PageSpec p = Page<Heating>(tr("Heating"), "Heating", "systems\\systems_heating.htm");
  p.fields = {PowerFields(p, false),
              Num(&Heating::fixed_part, tr("Fixed Part (-)")).id("fixedPart").range(0, 1).def(0),
              Num(&Heating::part_to_air, tr("Part to Air (-)")).id("partToAir").range(0, 1).def(0.6),
              CheckInt(&Heating::unit, tr("Unit W/m²")).id("unit"),
              Check(&Heating::central, tr("Central Heat Pump Active")).id("central").noCopy().when([](CEntityPage&) {
                // The central flag depends on pCalc.IsInstalled() and, being noCopy, is left out
                // when an entity's values are copied.
                return pCalc.IsInstalled();
              })};
  p.storeMore = [](CEntityPage& page, STEPheader* e) {
    // Storing the component records its unit on the system sheet, where the control pages read it
    // to label their minimum power in the same unit.
    page.systemSheet()->unit = static_cast<Heating*>(e)->unit;
    return true;
  };
  p.extra = [](CEntityPage& page, QWidget* area) {
    // The button is found again by its object name in enableMore, so the two names must stay
    // equal.
    auto* b = new QPushButton(QObject::tr("Heat Pump data"), area);
    b->setObjectName("heatPumpData");
    page.layout()->addWidget(b);
  };
  p.enableMore = [](CEntityPage& page) {
    // Enabled only with a current heating entity and pCalc installed.
    if (auto* b = page.findChild<QPushButton*>("heatPumpData")) b->setEnabled(page.current() && pCalc.IsInstalled());
  };
  return p;
}

PageSpec CoolingPage() {
  PageSpec p = Page<Cooling>(tr("Cooling"), "Cooling", "systems\\systems_cooling.htm");
  // Index 2 of this list is the unit checkbox that PowerFields reads for the label.
  p.fields = {PowerFields(p, true),
              Num(&Cooling::part_to_air, tr("Part to Air (-)")).id("partToAir").range(0, 1).def(0.6),
              CheckInt(&Cooling::unit, tr("Unit W/m²")).id("unit"),
              Check(&Cooling::central, tr("Central Cooling Active")).id("central").noCopy().when([](CEntityPage&) {
                return pCalc.IsInstalled();
              })};
  p.applyKeepsWithout = true;
  p.storeMore = [](CEntityPage& page, STEPheader* e) {
    // As with heating, the stored unit is passed to the sheet for the control pages' labels.
    page.systemSheet()->unit = static_cast<Cooling*>(e)->unit;
    return true;
  };
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* b = new QPushButton(QObject::tr("Cooling data"), area);
    b->setObjectName("coolingData");
    page.layout()->addWidget(b);
  };
  p.enableMore = [](CEntityPage& page) {
    // Same rule as the heating button: a current entity and pCalc installed.
    if (auto* b = page.findChild<QPushButton*>("coolingData")) b->setEnabled(page.current() && pCalc.IsInstalled());
  };
  return p;
}

}  // namespace

// Lists the non-null thermal zones of the sheet's building, sorted by name ignoring case, with
// `none` paired with a null pointer first. Without a building or its zone list the result is just
// that one entry.
std::vector<std::pair<QString, STEPheader*>> ZoneChoices(CEntityPage& page, const QString& none) {
  std::vector<std::pair<QString, STEPheader*>> zones;
  Building* b = page.systemSheet()->building;
  if (b && b->has_thermal_zones)
    for (STEPlist* n = b->has_thermal_zones->First(); n; n = n->next)
      if (n->value.inst) zones.emplace_back(Name(n->value.inst), n->value.inst);
  zones = Sorted(std::move(zones));
  // The `none` entry is inserted after sorting so it always stays at index 0.
  zones.insert(zones.begin(), {none, nullptr});
  return zones;
}

namespace {

// The thermal zones of the building a sensor may be in, "(None)" first.
std::vector<std::pair<QString, STEPheader*>> SensorZones(CEntityPage& page) { return ZoneChoices(page, QObject::tr("(None)")); }

// Outdoor-compensated control of heating or cooling power (fields 0 factor, 1 set point,
// 2 design temperature, 3 minimum power, 4 Te min).
PageSpec HeatCoolCtrlPage(bool cooling) {
  // Heating and cooling share the HeatingCtrl entity and differ only in base name, signs and
  // defaults; the Control role makes Page set storeBeforeNew.
  PageSpec p = Page<HeatingCtrl>(tr("HeatCoolCtrl"), cooling ? "CoolCtrl" : "HeatCtrl", "systems\\heating_ctrl.htm",
                                 PageRole::Control);
  FieldSpec minPower = Num(&HeatingCtrl::min_power, tr("MinPow (kW)")).id("minPower").feedsCurve();
  // Cooling minimum power is negative (-100000..0, default -0.5), heating positive (0..100000,
  // default 0.5), matching the sign of the component's power.
  minPower.range(cooling ? -100000 : 0, cooling ? 0 : 100000).def(cooling ? -0.5 : 0.5);
  // Reads the unit the component page last stored on the sheet, not a field of this page.
  minPower.labelled([](CEntityPage& page) { return QObject::tr("MinPow (%1)").arg(UnitText(page.systemSheet()->unit)); });
  FieldSpec sensor = Ref(&HeatingCtrl::sensor, tr("Sensor Zone")).id("sensor").writtenAtOnce();
  sensor.refItems = SensorZones;
  // The curve reads values by index: 0 factor, 2 design temperature, 3 minimum power, 4 Te min;
  // keep this order.
  p.fields = {Num(&HeatingCtrl::factor, tr("Factor (-)")).id("factor").range(0, 1).def(1).feedsCurve(),
              Num(&HeatingCtrl::set_point, tr("Set Point (°C)")).id("setPoint").def(25),
              Num(&HeatingCtrl::design_temp, tr("Design Temp. (°C)")).id("designTemp").def(cooling ? 26 : -12).feedsCurve(),
              minPower,
              Num(&HeatingCtrl::te_min, tr("Te min (°C)")).id("teMin").def(cooling ? 10 : 17).feedsCurve(),
              sensor};
  // Heating draws from the design temperature at power × factor down to Te min at minimum power ×
  // factor, plus the fixed-part line. Cooling runs from Te min at min power × factor to the design
  // temperature at power × factor with no fixed part. Example heating: power 10, factor 1, design
  // -12, min 0.5, Te min 17, fp 0.2 give (-12,10)-(17,0.5) and (-12,2)-(17,0.1).
  p.curve = [cooling](CEntityPage& page) {
    double fp = 0;
    const double power = ComponentPower(page.systemSheet(), &fp);
    const double f = page.value(0), design = page.value(2), pmin = page.value(3), teMin = page.value(4);
    const QString x = QObject::tr("Outdoor Temperature, °C");
    return cooling ? PowerCurve(teMin, pmin * f, design, power * f, 0, x)
                   : PowerCurve(design, power * f, teMin, pmin * f, fp, x);
  };
  return p;
}

PageSpec FanCoilCtrlPage() {
  PageSpec p = Page<FanCoilCtrl>(tr("FanCoilCtrl"), "FanCoilCtrl", "systems\\fan_coil_ctrl.htm", PageRole::Control);
  // The curve reads indexes 0 factor, 2 design temperature and 3 coil temperature.
  p.fields = {Num(&FanCoilCtrl::factor, tr("Factor (-)")).id("factor").def(1).feedsCurve(),
              Num(&FanCoilCtrl::set_point, tr("Set Point (°C)")).id("setPoint").def(25),
              Num(&FanCoilCtrl::design_temp, tr("Design Temp. (°C)")).id("designTemp").def(26).feedsCurve(),
              Num(&FanCoilCtrl::temp_coil, tr("T Cool (°C)")).id("tempCoil").def(5).feedsCurve()};
  // Draws only when the component is a Cooling entity; otherwise the default plan is returned. The
  // line runs from the coil temperature at 0 to the design temperature at max power × factor, and
  // the y range is reset to span 0 and that end. Example: max power -4, factor 1, coil 5, design
  // 26 give (5,0)-(26,-4), yLow -4, yHigh 0.
  p.curve = [](CEntityPage& page) {
    CurvePlan plan;
    auto* cooling = As<Cooling>(page.systemSheet()->componentPage()->current());
    if (!cooling) return plan;
    const double b = cooling->max_power * page.value(0);
    plan = PowerCurve(page.value(3), 0, page.value(2), b, 0, QObject::tr("Air Temperature, °C"));
    plan.yLow = std::min(0.0, b);
    plan.yHigh = std::max(0.0, b);
    return plan;
  };
  return p;
}

// The thermostat controllers the program lists (subkeys or value names of its controller list);
// the list ends at the first name longer than 62 characters.
QStringList Controllers() {
  // Reads a per-user settings key; its subkey names come first, then its value names.
  const plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHtCtrl");
  std::vector<std::string> names, values;
  key.SubkeyNames(names);
  key.ValueNames(values);
  names.insert(names.end(), values.begin(), values.end());
  QStringList out;
  for (const std::string& n : names) {
    // The cut applies to the combined list, so short names after a long one are dropped too.
    if (n.size() > 62) break;
    const QString name = Text(n.c_str());
    // Empty names and names already present ignoring case are skipped before the final sort.
    if (!name.isEmpty() && !out.contains(name, Qt::CaseInsensitive)) out << name;
  }
  out.sort(Qt::CaseInsensitive);
  return out;
}

// Finds the combo by the object name given in the page's extra step; the shown, store, new and
// enable hooks rely on that step having created it.
QComboBox* UserControl(CEntityPage& page) { return page.findChild<QComboBox*>("userControl"); }

PageSpec FloorHeatCtrlPage() {
  PageSpec p = Page<FloorHeatCtrl>(tr("FloorHeatCtrl"), "FloorHeatCtrl", "systems\\floor_heat_ctrl.htm", PageRole::Control);
  FieldSpec minPower = Num(&FloorHeatCtrl::min_power, tr("MinPow (kW)")).id("minPower").def(1).feedsCurve();
  minPower.labelled([](CEntityPage& page) { return QObject::tr("MinPow (%1)").arg(UnitText(page.systemSheet()->unit)); });
  // Destination offers every enclosing element of the zone's rooms, duplicates by name kept
  // (`once` false).
  FieldSpec destination = Ref(&FloorHeatCtrl::destination, tr("Destination")).id("destination").writtenAtOnce().def(0);
  destination.refItems = [](CEntityPage& page) { return ZoneConstructions(page.systemSheet()->zone(), false); };
  // Index of the "l" field below; Ls is offered only while L is above 0.
  const int lField = 6;
  p.fields = {Num(&FloorHeatCtrl::factor, tr("Factor (-)")).id("factor").range(0, 1).def(1).feedsCurve(),
              Num(&FloorHeatCtrl::set_point, tr("Set Point (°C)")).id("setPoint").def(25),
              Num(&FloorHeatCtrl::max_surf_temp, tr("Max Surf. Temp. (°C)")).id("maxSurfTemp").def(20),
              Num(&FloorHeatCtrl::design_temp, tr("Design Temp. (°C)")).id("designTemp").def(-12).feedsCurve(),
              minPower,
              Num(&FloorHeatCtrl::te_min, tr("Te min (°C)")).id("teMin").def(17).feedsCurve(),
              Num(&FloorHeatCtrl::l, tr("L"), tr("m")).id("l").range(0, 100).def(1),
              Num(&FloorHeatCtrl::ls, tr("Ls"), tr("m")).id("ls").range(0, 100).def(0.5).when([lField](CEntityPage& page) {
                return page.value(lField) > 0;
              }),
              Num(&FloorHeatCtrl::rs, tr("Rs"), tr("m²K/W")).id("rs").range(0, 1000).def(0),
              destination};
  // "User Control": a listed controller, or "(None)" (an unlisted one shows "(None)" and is let go
  // when stored).
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* combo = new QComboBox(area);
    combo->setObjectName("userControl");
    combo->addItem(QObject::tr("(None)"));
    combo->addItems(Controllers());
    combo->setMaximumWidth(320);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QObject::tr("User Control"), area));
    row->addWidget(combo, 1);
    static_cast<QBoxLayout*>(page.layout())->addLayout(row);
    // Any activation marks the page modified; picking a listed controller (index above 0) also
    // opens its settings, while "(None)" only marks it.
    QObject::connect(combo, &QComboBox::activated, &page, [&page, combo](int at) {
      page.setModified();
      if (at > 0) ShowControllerSettings(combo->itemText(at));
    });
  };
  p.shown = [](CEntityPage& page) {
    QComboBox* combo = UserControl(page);
    auto* ctrl = static_cast<FloorHeatCtrl*>(page.current());
    // MatchFixedString matches ignoring case; a miss (-1) or an empty prog_id both end at index 0,
    // "(None)".
    const int at = ctrl && !ctrl->prog_id.IsEmpty() ? combo->findText(Text(ctrl->prog_id.c_str()), Qt::MatchFixedString) : -1;
    combo->setCurrentIndex(at > 0 ? at : 0);
  };
  p.storeMore = [](CEntityPage& page, STEPheader* e) {
    QComboBox* combo = UserControl(page);
    const int at = combo->currentIndex();
    // The choice is written through the sheet's journal; "(None)" writes an empty string.
    page.systemSheet()->journal().assign(static_cast<FloorHeatCtrl*>(e)->prog_id, at > 0 ? ModelText(combo->currentText()) : std::string());
    return true;
  };
  p.copyMore = [](STEPheader* from, STEPheader* to, CEntityPage& page) {
    // Copying carries prog_id over through the journal, so the copy keeps the same user control.
    page.systemSheet()->journal().assign(static_cast<FloorHeatCtrl*>(to)->prog_id, std::string(static_cast<FloorHeatCtrl*>(from)->prog_id.c_str()));
  };
  // A new entity starts with "(None)" selected.
  p.newMore = [](STEPheader*, CEntityPage& page) { UserControl(page)->setCurrentIndex(0); };
  p.enableMore = [](CEntityPage& page) { UserControl(page)->setEnabled(page.current() != nullptr); };
  // Reads indexes 0 factor, 3 design temperature, 4 minimum power and 5 Te min: from the design
  // temperature at power × factor to Te min at min power × factor, with the fixed-part line when
  // fp > 0.
  p.curve = [](CEntityPage& page) {
    double fp = 0;
    const double power = ComponentPower(page.systemSheet(), &fp);
    const double f = page.value(0);
    return PowerCurve(page.value(3), power * f, page.value(5), page.value(4) * f, fp, QObject::tr("Outdoor Temperature, °C"));
  };
  // Passes accessors for the entity's destination and a reference to its layer field.
  AddLayerList(p, [](STEPheader* h) { return static_cast<FloorHeatCtrl*>(h)->destination; },
               [](STEPheader* h) -> int& { return static_cast<FloorHeatCtrl*>(h)->layer; });
  return p;
}

// ---- Lighting, mixing, equipment, moisture ----------------------------------------------------------

PageSpec LightingPage() {
  PageSpec p = Page<Lighting>(tr("Lighting"), "Lighting", "systems\\systems_lighting.htm");
  p.fields = {Num(&Lighting::task, tr("Task Lighting (kW)")).id("task").def(0.05),
              Num(&Lighting::general, tr("General Lighting (kW)")).id("general").def(0.2),
              Num(&Lighting::general_lux, tr("Gen. Lighting Level (lux)")).id("generalLux").def(200),
              Choice(&Lighting::light_type, tr("Lighting Type"), {tr("Incandescent"), tr("Fluorescent")}).id("lightType").def(1),
              Num(&Lighting::daylight_limit, tr("Solar Limit (kW)")).id("daylightLimit").def(0.2),
              Num(&Lighting::exhaust_part, tr("Exhaust Part (-)")).id("exhaustPart").def(0)};
  return p;
}

PageSpec LightCtrlPage() {
  PageSpec p = Page<LightCtrl>(tr("LightCtrl"), "LightCtrl", "systems\\light_control.htm", PageRole::Control);
  p.fields = {Num(&LightCtrl::factor, tr("Factor (-)")).id("factor").def(1),
              Num(&LightCtrl::sun_limit, tr("Lower Limit (kW)")).id("sunLimit").def(0.1),
              Num(&LightCtrl::temp_max, tr("Temp. Max (°C)")).id("tempMax").def(28),
              Num(&LightCtrl::solar_limit, tr("Solar Limit (kW)")).id("solarLimit").def(0.2)};
  return p;
}

PageSpec DaylightCtrlPage() {
  PageSpec p = Page<DaylightCtrl>(tr("DaylightCtrl"), "DaylightCtrl", "systems\\daylight_control.htm", PageRole::Control);
  p.fields = {Num(&DaylightCtrl::daylight_level, tr("Desired Light Level (lux)")).id("daylightLevel").def(200),
              Num(&DaylightCtrl::switch_off, tr("SwitchOff (%)")).id("switchOff").def(0),
              Choice(&DaylightCtrl::has_control_form, tr("Control Form"),
                     {tr("On/Off"), tr("2 step"), tr("3 step"), tr("4 step"), tr("Continuous"), tr("User")})
                  .id("controlForm")
                  .def(0)};
  return p;
}

PageSpec MixingPage() {
  PageSpec p = Page<Mixing>(tr("Mixing"), "Mixing", "systems\\systems_mixing.htm");
  // Built field by field as a Ref that is not copied; setRef does nothing, so air_source is only
  // shown, and `when` always false keeps it from being offered for editing.
  FieldSpec from;
  from.kind = FieldKind::Ref;
  from.label = tr("From Zone");
  from.name = "fromZone";
  from.copied = false;
  from.getRef = [](STEPheader* h) { return static_cast<Mixing*>(h)->air_source.GetSTEPobj(); };
  from.setRef = [](STEPheader*, STEPheader*, ModelJournal&) {};  // shown, not chosen here
  from.refItems = [](CEntityPage& page) {
    std::vector<std::pair<QString, STEPheader*>> out;
    ThermalZone* zone = page.systemSheet()->zone();
    if (!zone) return out;
    // Neighbouring zones other than the zone itself; a null neighbourhood gives no items, and the
    // list is freed once names and pointers are taken.
    STEPaggr* near = zone->FindNeighborhood();
    for (STEPlist* n = near ? near->First() : nullptr; n; n = n->next)
      if (n->value.inst && n->value.inst != zone) out.emplace_back(Name(n->value.inst), n->value.inst);
    FreeList(near);
    return Sorted(std::move(out));
  };
  from.when([](CEntityPage&) { return false; });
  p.fields = {Num(&Mixing::air_flow, tr("Air Flow (m³/s)")).id("airFlow").def(0.05), from};
  return p;
}

PageSpec MixingCtrlPage() {
  PageSpec p = Page<MixingCtrl>(tr("MixingCtrl"), "MixingCtrl", "systems\\mixing_ctrl.htm", PageRole::Control);
  FieldSpec factor = Num(&MixingCtrl::factor, tr("Factor (-)")).id("factor").range(0.01, 1).def(1);
  // A stored factor below 0.01, such as 0, is shown as 1 so the field starts inside its 0.01..1
  // range.
  factor.get = [](STEPheader* h) {
    const double f = static_cast<MixingCtrl*>(h)->factor;
    return f < 0.01 ? 1.0 : f;
  };
  FieldSpec profile = Ref(&MixingCtrl::has_profile, tr("Day Profile")).id("profile").noCopy();
  // Index 0 is "(EditDayProfile)", then the model's day profiles sorted by name, then "(None)"
  // last; both special entries carry a null pointer.
  profile.refItems = [](CEntityPage& page) {
    std::vector<std::pair<QString, STEPheader*>> out;
    for (STEPheader* d : page.systemSheet()->EntitiesOf(DayProfile::kType)) out.emplace_back(Name(d), d);
    out = Sorted(std::move(out));
    out.insert(out.begin(), {QObject::tr("(EditDayProfile)"), nullptr});
    out.emplace_back(QObject::tr("(None)"), nullptr);
    return out;
  };
  // "(EditDayProfile)" opens the model's day profiles; the list is refilled afterwards.
  profile.changed = [](CEntityPage& page) {
    auto* combo = qobject_cast<QComboBox*>(page.fieldWidget("profile"));
    // Acts only when "(EditDayProfile)", index 0, is chosen.
    if (!combo || combo->currentIndex() != 0) return;
    const int field = page.fieldIndex("profile");
    STEPheader* chosen = page.current() ? static_cast<MixingCtrl*>(page.current())->has_profile : nullptr;
    // The dialog opens on the entity's stored profile and only for a Zan2Model; with another model
    // the list is still refilled.
    if (auto* model = dynamic_cast<Zan2Model*>(page.systemSheet()->model()))
      model->ProfDialog(chosen ? static_cast<DayProfile*>(chosen) : nullptr);
    // Restoring the stored profile before refilling makes the combo leave "(EditDayProfile)" and
    // show the entity's profile among the new items.
    page.form().ref(field) = chosen;
    page.form().setItems(field, page.sheetDef().fields[field].refItems(page));
    page.updateData(false);
  };
  p.fields = {factor,
              Num(&MixingCtrl::temp_limit, tr("Temp. Limit (°C)")).id("tempLimit").def(20),
              Num(&MixingCtrl::temp_difference, tr("Temp. Dif. (°C)")).id("tempDifference").def(0),
              Num(&MixingCtrl::min_outdoor_temp, tr("Min. Outdoor (°C)")).id("minOutdoorTemp").def(5),
              profile};
  p.applyWithout = true;
  return p;
}

PageSpec EquipmentPage() {
  PageSpec p = Page<Equipment>(tr("Equipment"), "Equipment", "systems\\systems_equipment.htm");
  // Component pages get false from Page; equipment sets it explicitly.
  p.storeBeforeNew = true;
  p.fields = {Num(&Equipment::heat_load, tr("Heat Load (kW)")).id("heatLoad").def(0.3),
              Num(&Equipment::part_to_air, tr("Part to Air (-)")).id("partToAir").def(0.5)};
  return p;
}

PageSpec MoisturePage() {
  PageSpec p = Page<MoistureLoad>(tr("MoistureLoad"), "MoistureLoad", "systems\\systems_moisture.htm");
  p.storeBeforeNew = true;
  // Index of the evaporation model choice in the field list below.
  const int model = 1;
  FieldSpec evap = Choice(&MoistureLoad::evap_model, tr("Evaporation Model"), {tr("(Disabled)"), tr("Shah"), tr("Smith")})
                       .id("evapModel").in(tr("Swimming Bath")).def(0).writtenAtOnce();
  evap.changed = [](CEntityPage& page) { page.FillEntityCombo(); };
  FieldSpec water = Ref(&MoistureLoad::water, tr("Const. representing the Water")).id("water").in(tr("Swimming Bath")).writtenAtOnce();
  // Unique names only, sorted, for the water construction.
  water.refItems = [](CEntityPage& page) { return Sorted(ZoneConstructions(page.systemSheet()->zone(), true)); };
  water.when([model](CEntityPage& page) { return page.value(model) != 0; });
  // Load applies only with the model disabled (0); water with any model; wind speed only with a
  // model other than 0 and 1, here Smith. Example: Shah (1) shows water and hides load and wind
  // speed.
  p.fields = {Num(&MoistureLoad::load, tr("Load (kg/h)")).id("load").def(0.5).when([model](CEntityPage& page) {
                return page.value(model) == 0;
              }),
              evap,
              Num(&MoistureLoad::wind_speed, tr("Wind Speed (m/s) at Water Surface")).id("windSpeed").in(tr("Swimming Bath")).def(0.1).when(
                  [model](CEntityPage& page) { return page.value(model) != 0 && page.value(model) != 1; }),
              water};
  // A water construction that bounds no room of the zone is let go when shown.
  p.shown = [](CEntityPage& page) {
    // Nothing happens with no current entity or no water; the check is by pointer against the
    // zone's constructions.
    auto* m = static_cast<MoistureLoad*>(page.current());
    if (!m || !m->water) return;
    const auto list = ZoneConstructions(page.systemSheet()->zone(), true);
    if (std::none_of(list.begin(), list.end(), [m](auto& x) { return x.second == m->water; }))
      page.systemSheet()->journal().assign(m->water, static_cast<Construction*>(nullptr));
  };
  return p;
}

// ---- Window systems -----------------------------------------------------------------------------------

PageSpec ShutterPage() {
  PageSpec p = Page<Shutter>(tr("Shutter"), "Shutter", "systems\\systems_shutter.htm");
  // Shutter pages use prefix renaming instead of Page's Exact rule.
  p.rename = RenameRule::Prefix;
  p.applyNeedsEntity = true;
  p.fields = {Num(&Shutter::r_value, tr("R-value (m²K/W)")).id("rValue").def(0.2),
              Num(&Shutter::transmittance, tr("Transmit. (-)")).id("transmittance").def(0)};
  return p;
}

PageSpec TempCtrlPage() {
  PageSpec p = Page<TempCtrl>(tr("TempCtrl"), "TempCtrl", "systems\\shutter_ctrl.htm", PageRole::Control);
  p.rename = RenameRule::Prefix;
  // The Control role made Page set storeBeforeNew; this page turns it off again.
  p.storeBeforeNew = false;
  p.applyWithout = true;
  p.keepWithoutSchedule = true;
  p.fields = {Num(&TempCtrl::temp_limit, tr("Temp. Limit (°C)")).id("tempLimit").def(5),
              Num(&TempCtrl::sf4, tr("Sf4 shutter")).id("sf4").def(0)};
  return p;
}

PageSpec WindowRegPage() {
  // The regulation page has no fields of its own.
  PageSpec p = Page<WindowReg>(tr("Windoor Regulation"), "WindowReg", "systems\\systems_regulation.htm");
  p.rename = RenameRule::Prefix;
  p.storeBeforeNew = true;
  return p;
}

// Bundles a caption, the component page, its control pages and whether a day-profile page is
// added.
SheetSpec Sheet(const QString& caption, PageSpec component, std::vector<PageSpec> controls, bool dayProfile = false) {
  SheetSpec s;
  s.caption = caption;
  s.component = std::move(component);
  s.controls = std::move(controls);
  s.dayProfilePage = dayProfile;
  return s;
}

}  // namespace

// Maps a system type to its sheet; unknown types give no sheet. People, floor heating, heat pump,
// shading, ventilation, infiltration and venting sheets come from their own functions.
std::optional<SheetSpec> SheetFor(int systemType) {
  switch (systemType) {
    case EquipSys: return Sheet(tr("Equipment"), EquipmentPage(), {}, true);
    case LightSys: return Sheet(tr("Lighting"), LightingPage(), {LightCtrlPage(), DaylightCtrlPage()});
    case MixSys: return Sheet(tr("Mixing"), MixingPage(), {MixingCtrlPage()});
    case HeatSys: return Sheet(tr("Heating"), HeatingPage(), {HeatCoolCtrlPage(false), FloorHeatCtrlPage()});
    case CoolSys: {
      SheetSpec s = Sheet(tr("Cooling"), CoolingPage(), {HeatCoolCtrlPage(true), FanCoilCtrlPage()});
      // The cooling sheet's outdoor control page edits HeatingCtrl entities, so its control kind
      // is that type.
      s.controlKind = HeatingCtrl::kType;
      return s;
    }
    case MoistureSys: return Sheet(tr("MoistureLoad"), MoisturePage(), {}, true);
    case PeopSys: return PeopleSheet();
    case FloorhtSys: return FloorHeatingSheet();
    case HeatPumpSys: return HeatPumpSheet();
    case ShutterSys: return Sheet(tr("Shutter"), ShutterPage(), {TempCtrlPage()});
    case WinregSys: return Sheet(tr("Regulation"), WindowRegPage(), {}, true);
    case ShadingSys: return ShadingSheet();
    case VentilationSys: return VentilationSheet();
    case InfiltSys: return InfiltrationSheet();
    case VentingSys: return VentingSheet();
    default: return std::nullopt;
  }
}

}  // namespace zed
