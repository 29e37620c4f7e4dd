// The floor heating sheet: the pipe circuit in its construction layer, and its water temperature
// control with one data set for heating and one for cooling. Also the layer list and the
// thermostat controller's settings that the heating sheet's floor heating control page uses.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "platform/com.h"
#include "qorn5/plugins.h"
#include "zonesheets.h"

namespace zed {

// ---- Layers and controllers ------------------------------------------------------------------

namespace {

// Translates through QObject's context, keeping the page specs below short.
QString tr(const char* text) { return QObject::tr(text); }

bool RoomCellOfZone(ThermalZone* zone, const Cell* cell) {
  // A null zone or cell, or a zone with no member list, is never a match.
  if (!zone || !cell || !zone->composed_of) return false;
  for (STEPlist* r = zone->composed_of->First(); r; r = r->next) {
    // Members that are not Rooms are skipped; a match needs the room's cell to be this very cell.
    auto* room = r->value.inst && r->value.inst->Type() == Room::kType ? static_cast<Room*>(r->value.inst) : nullptr;
    if (room && room->represented_by_cell == cell) return true;
  }
  return false;
}

// The layers of a construction's element, from the zone's side: in the element's order when the
// construction's face looks first into a room of the zone, reversed otherwise.
QStringList LayerLines(ThermalZone* zone, Construction* destination) {
  QStringList lines;
  BuildingElement* element = destination ? destination->of_type : nullptr;
  // No element or no layer list gives an empty result, and the face is not looked at.
  if (!element || !element->composed_of) return lines;
  for (STEPlist* n = element->composed_of->First(); n; n = n->next) {
    STEPheader* a = n->value.inst;
    // Only Layer members are counted, so a line's row is an index among the layers alone.
    if (!a || a->Type() != Layer::kType) continue;
    auto* layer = static_cast<Layer*>(a);
    const Material* m = layer->made_of;
    QString name = tr("Unknown");
    // The material's own name field is used when it is set; an empty one falls back to Name(m),
    // and a missing material reads Unknown.
    if (m) name = m->name.IsEmpty() ? Name(m) : Text(m->name.c_str());
    lines << QString::asprintf("%lg - ", layer->thickness) + name;
  }
  Face* face = destination->represented_by;
  STEPlist* firstSide = face && face->has_face_side ? face->has_face_side->First() : nullptr;
  const auto* side = firstSide ? static_cast<FaceSide*>(firstSide->value.inst) : nullptr;
  // Only the first face side decides. A missing face, side or cell counts as not a room of the
  // zone, so the lines are reversed.
  if (!RoomCellOfZone(zone, side ? side->faces_cell : nullptr)) std::reverse(lines.begin(), lines.end());
  return lines;
}

}  // namespace

// Found by the object name that AddLayerList gives the list; null before that page area exists.
QListWidget* LayerList(CEntityPage& page) { return page.findChild<QListWidget*>("layers"); }

void AddLayerList(PageSpec& p, std::function<Construction*(STEPheader*)> destination,
                  std::function<int&(STEPheader*)> layer) {
  // Shared by refill and choose: while it is set, check-state changes come from the code and must
  // not be written as the user's choice.
  auto filling = std::make_shared<bool>(false);
  // Rebuilt whenever the page enables its fields: the list is filled, another entity is chosen,
  // the destination changes.
  auto refill = [destination, layer, filling](CEntityPage& page) {
    QListWidget* list = LayerList(page);
    *filling = true;
    list->clear();
    STEPheader* e = page.current();
    Construction* dest = e ? destination(e) : nullptr;
    auto* combo = qobject_cast<QComboBox*>(page.fieldWidget("destination"));
    int at = -1;
    // The destination is matched to a combo entry by the pointer in its item data; a destination
    // that is not listed leaves the list empty.
    for (int i = 0; combo && dest && i < combo->count() && at < 0; ++i)
      if (reinterpret_cast<STEPheader*>(combo->itemData(i).value<quintptr>()) == dest) at = i;
    if (at >= 0) {
      combo->setCurrentIndex(at);
      const QStringList lines = LayerLines(page.systemSheet()->zone(), dest);
      // A stored layer outside the lines checks the first one. Example: layer 5 with three lines
      // checks row 0, which is only shown and not written back.
      const int checked = layer(e) >= 0 && layer(e) < lines.size() ? layer(e) : 0;
      for (int i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(lines[i], list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(i == checked ? Qt::Checked : Qt::Unchecked);
      }
    }
    // Enabled only with a current entity on an unlocked page.
    list->setEnabled(e && !page.locked());
    *filling = false;
  };
  // Hooks already on the spec are kept and run first, so this can be added on top of a page's own
  // extra and enableMore.
  auto extra = p.extra;
  p.extra = [extra, layer, filling](CEntityPage& page, QWidget* area) {
    if (extra) extra(page, area);
    auto* list = new QListWidget(area);
    list->setObjectName("layers");
    list->setMaximumHeight(110);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QObject::tr("Layer"), area), 0, Qt::AlignTop);
    row->addWidget(list, 1);
    // The page's layout is cast to a box layout, and the row goes at its end.
    static_cast<QBoxLayout*>(page.layout())->addLayout(row);
    // Choosing a line marks it alone and makes it the entity's layer.
    auto choose = [&page, list, layer, filling](QListWidgetItem* item) {
      // Skipped while filling or with no entity; the flag also stops the itemChanged signals that
      // the unchecking below sends from coming back here.
      if (*filling || !item || !page.current()) return;
      *filling = true;
      const int row = list->row(item);
      for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
      *filling = false;
      // The row becomes the entity's layer through the journal, and then the page is marked
      // modified.
      page.systemSheet()->journal().assign(layer(page.current()), row);
      page.setModified();
    };
    QObject::connect(list, &QListWidget::itemClicked, &page, choose);
    // Both signals are connected: a click on the text sends itemClicked, and a toggle of the check
    // box sends itemChanged.
    QObject::connect(list, &QListWidget::itemChanged, &page, choose);
  };
  auto enable = p.enableMore;
  p.enableMore = [enable, refill](CEntityPage& page) {
    if (enable) enable(page);
    // The list is rebuilt after the page's own enabling has run.
    refill(page);
  };
}

bool ShowControllerSettings(const QString& progId) {
  plat::CLSID clsid;
  // Answers false when the ProgID has no class or the object cannot be made.
  if (plat::FAILED(plat::CLSIDFromProgID(ModelText(progId), &clsid))) return false;
  IHtCtrl* controller = nullptr;
  if (plat::FAILED(plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, IID_IHtCtrl, reinterpret_cast<void**>(&controller))) ||
      !controller)
    return false;
  // The settings window is the controller's own and outlives it.
  controller->ShowSettings();
  // The reference from CoCreateInstance is released once the settings are shown.
  controller->Release();
  return true;
}

// ---- The floor heating sheet -------------------------------------------------------------------

namespace {

template <class E>
E* As(STEPheader* h) {
  // Null for a null header or one of another type.
  return h && h->Type() == E::kType ? static_cast<E*>(h) : nullptr;
}

PageSpec FloorHtPage() {
  PageSpec p;
  p.title = tr("Floor Heating");
  p.type = FloorHt::kType;
  p.base = "Floor Heating";
  p.help = "systems\\systems_floorheating.htm";
  p.rename = RenameRule::Prefix;
  p.make = [](STEPmodel* m) { return new FloorHt(m); };
  // typeField is the index of the Type field in p.fields, and plate reads that position, so Type
  // must stay first.
  const int typeField = 0;
  // True only for G plates; size1 and size2 are shown and labelled only then, and their labels are
  // empty otherwise.
  auto plate = [typeField](CEntityPage& page) { return static_cast<int>(page.value(typeField)) == GType; };
  FieldSpec type = Choice(&FloorHt::has_pipe_surf_type, tr("Type"), {tr("Others"), tr("G")}).id("surfaceType").def(OtherType);
  FieldSpec size1 = Num(&FloorHt::size1, tr("Plate thickness, m")).id("size1").when(plate);
  size1.labelled([plate](CEntityPage& page) { return plate(page) ? QObject::tr("Plate thickness, m") : QString(); });
  FieldSpec size2 = Num(&FloorHt::size2, tr("Thermal cond, W/mK")).id("size2").when(plate);
  size2.labelled([plate](CEntityPage& page) { return plate(page) ? QObject::tr("Thermal cond, W/mK") : QString(); });
  // Written at once, unlike the numeric fields; its choices are the constructions of the sheet's
  // zone.
  FieldSpec destination = Ref(&FloorHt::destination, tr("Destination")).id("destination").writtenAtOnce().def(0);
  destination.refItems = [](CEntityPage& page) { return ZoneConstructions(page.systemSheet()->zone(), false); };
  p.fields = {type,
              size1,
              size2,
              Num(&FloorHt::pipe_dist, tr("Distance, m")).id("pipeDist").in(tr("Pipe")).def(0.3),
              Num(&FloorHt::pipe_ext_diam, tr("Ext. Diameter, m")).id("pipeExtDiam").in(tr("Pipe")).def(0.015),
              Num(&FloorHt::pipe_wall_thick, tr("Wall Thickness, m")).id("pipeWallThick").in(tr("Pipe")).def(0.001),
              Num(&FloorHt::pipe_wall_thc, tr("Wall Th. Cond. W/mK")).id("pipeWallThc").in(tr("Pipe")).def(0.7),
              Num(&FloorHt::max_area, tr("Maximum Area per Circuit, m²")).id("maxArea").def(10),
              destination};
  p.copyMore = [](STEPheader* from, STEPheader* to, CEntityPage& page) {
    // The layer index is not a page field, so Copy carries it over here through the journal.
    page.systemSheet()->journal().assign(static_cast<FloorHt*>(to)->layer, static_cast<FloorHt*>(from)->layer);
  };
  AddLayerList(p, [](STEPheader* h) { return static_cast<FloorHt*>(h)->destination; },
               [](STEPheader* h) -> int& { return static_cast<FloorHt*>(h)->layer; });
  return p;
}

// What the control page shows: the data set of the mode chosen (cooling for index 0).
struct ModeState {
  // Index in the mode combo: 0 shows cool_data, and 1 to 3 show heat_data.
  int mode = 1;
};

FhtData* Shown(STEPheader* h, const ModeState& s) {
  auto* c = static_cast<FloorHtCtrl*>(h);
  // Any mode of 0 or less edits cool_data, and modes 2 and 3 edit heat_data just as 1 does.
  return s.mode <= 0 ? c->cool_data : c->heat_data;
}

template <class T>
FieldSpec DataField(T FhtData::*member, const QString& label, std::shared_ptr<ModeState> s) {
  // The page holds one set of data fields; each get and set is routed through the shared state to
  // the data set of the current mode, so changing s->mode repoints every field at once.
  FieldSpec f = Num(member, label);
  if constexpr (std::is_same_v<T, bool>) f.kind = FieldKind::Check;
  f.get = [member, s](STEPheader* h) { return static_cast<double>(Shown(h, *s)->*member); };
  f.set = [member, s](STEPheader* h, double v, ModelJournal& j) {
    // A bool member is stored as v != 0, so any non-zero value from the check box counts as true.
    if constexpr (std::is_same_v<T, bool>) j.assign(Shown(h, *s)->*member, v != 0);
    else j.assign(Shown(h, *s)->*member, static_cast<T>(v));
  };
  // A missing data set makes the field absent for that entity.
  f.present = [s](STEPheader* h) { return Shown(h, *s) != nullptr; };
  f.copied = false;  // Copy gives the copy data sets of its own
  return f;
}

QComboBox* ModeCombo(CEntityPage& page) { return page.findChild<QComboBox*>("mode"); }

// Empty unless both data sets exist; otherwise one of four texts chosen by the two active flags.
QString ActiveText(FloorHtCtrl* c) {
  if (!c || !c->heat_data || !c->cool_data) return {};
  const bool heat = c->heat_data->active, cool = c->cool_data->active;
  if (heat && cool) return tr("Heating and Cooling is active");
  if (heat) return tr("Heating is active");
  if (cool) return tr("Cooling is active");
  return tr("No controls active");
}

struct FhtValues {
  // The member order matters to brace initialization. Example: newMore's {26, 23, 16, 24, 33, 0.1,
  // -5, -0.5} gives set point 26, max water 23, min water 16, min outdoor 24, max outdoor 33, flow
  // 0.1, delta DP -5 and delta -0.5.
  double setPoint, maxWater, minWater, minOut, maxOut, flow, deltaDp, delta;
};

void Put(FhtData* d, const FhtValues& v, ModelJournal& j) {
  j.assign(d->set_point, v.setPoint);
  j.assign(d->max_water_temp, v.maxWater);
  j.assign(d->min_water_temp, v.minWater);
  j.assign(d->min_out_temp, v.minOut);
  j.assign(d->max_out_temp, v.maxOut);
  j.assign(d->design_flow_rate, v.flow);
  j.assign(d->delta_dp_temp, v.deltaDp);
  j.assign(d->delta_temp, v.delta);
  // Every Put also clears auto_switch and sets active; callers that need other flags assign them
  // afterwards.
  j.assign(d->auto_switch, false);
  j.assign(d->active, true);
}

// A copy of a data set's ten stored values, without identifier; none for none.
FhtData* CopyData(const FhtData* from, CSystemSheet& sheet) {
  if (!from) return nullptr;
  auto* d = sheet.Make<FhtData>();
  Put(d, {from->set_point, from->max_water_temp, from->min_water_temp, from->min_out_temp, from->max_out_temp,
          from->design_flow_rate, from->delta_dp_temp, from->delta_temp},
      sheet.journal());
  // The source's flags are copied after Put, which had forced them.
  sheet.journal().assign(d->auto_switch, from->auto_switch);
  sheet.journal().assign(d->active, from->active);
  return d;
}

PageSpec FloorHtCtrlPage() {
  // One state per page spec, shared by every data field and hook below.
  auto s = std::make_shared<ModeState>();
  PageSpec p;
  p.title = tr("FloorHeatCtrl");
  p.type = FloorHtCtrl::kType;
  p.base = "Floor Heat Control";
  p.help = "systems\\floor_heat_water_ctrl.htm";
  p.role = PageRole::Control;
  p.rename = RenameRule::Prefix;
  p.make = [](STEPmodel* m) { return new FloorHtCtrl(m); };
  // The sensor zone is not copied, and its choices include a (Current) entry.
  FieldSpec sensor = Ref(&FloorHtCtrl::zone_sensor, tr("Sensor Zone")).id("sensor").writtenAtOnce().noCopy();
  sensor.refItems = [](CEntityPage& page) { return ZoneChoices(page, QObject::tr("(Current)")); };
  FieldSpec active = DataField(&FhtData::active, tr("Control is active"), s).id("active").def(1);
  // "Control is active" is stored at once, so the status follows it.
  active.changed = [](CEntityPage& page) { page.StoreEntity(page.current()); };
  // Positions matter: curve reads values 0, 4, 5 and 6 as max water, min outdoor, min water and
  // max outdoor.
  p.fields = {DataField(&FhtData::max_water_temp, tr("Max Water Temp (°C)"), s).id("maxWaterTemp").def(40).feedsCurve(),
              DataField(&FhtData::set_point, tr("Room Set Point (°C)"), s).id("setPoint").def(22),
              DataField(&FhtData::delta_dp_temp, tr("Delta DP Temp (°C)"), s).id("deltaDpTemp").def(-10),
              DataField(&FhtData::delta_temp, tr("Delta Temp from daily outdoor temp (°C)"), s).id("deltaTemp").def(-0.5),
              DataField(&FhtData::min_out_temp, tr("Min Outd. Temp (°C)"), s).id("minOutTemp").def(-5).feedsCurve(),
              DataField(&FhtData::min_water_temp, tr("Min Water Temp (°C)"), s).id("minWaterTemp").def(25).feedsCurve(),
              DataField(&FhtData::max_out_temp, tr("Max Outd. Temp(°C)"), s).id("maxOutTemp").def(15).feedsCurve(),
              DataField(&FhtData::design_flow_rate, tr("Design Flow (kg/s)"), s).id("designFlow").def(0.1),
              DataField(&FhtData::auto_switch, tr("Enabled"), s).id("autoSwitch").in(tr("Automatic Switcher")).def(0),
              active,
              sensor};
  // The mode chooses the data set shown; choosing one keeps what was typed in the other.
  p.extra = [s](CEntityPage& page, QWidget* area) {
    auto* combo = new QComboBox(area);
    combo->setObjectName("mode");
    combo->addItems({QObject::tr("Cooling Basic"), QObject::tr("Heating Basic"), QObject::tr("H-supply Op-Outd"),
                     QObject::tr("H-av Op-Outd")});
    combo->setCurrentIndex(s->mode);
    auto* status = new QLabel(area);
    status->setObjectName("status");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QObject::tr("Mode"), area));
    row->addWidget(combo);
    row->addWidget(status, 1);
    // Inserted at position 1 of the page's layout, below its first item.
    static_cast<QVBoxLayout*>(page.layout())->insertLayout(1, row);
    QObject::connect(combo, &QComboBox::activated, &page, [&page, s](int at) {
      // The entity is stored under the old mode first, so what was typed goes to the data set that
      // was shown; a refused store puts the combo back.
      if (!page.StoreEntity(page.current())) {
        ModeCombo(page)->setCurrentIndex(s->mode);
        return;
      }
      s->mode = at;
      // The same entity is then shown from the other data set, and the entity list is refilled.
      page.ShowEntity(page.current());
      page.FillEntityCombo();
    });
    auto* title = new QLabel(QObject::tr("Control curve for available power"), area);
    title->setObjectName("curveTitle");
    page.layout()->addWidget(title);
  };
  // A control without one of its data sets gets an empty, inactive one before it is shown.
  p.beforeShow = [](CEntityPage& page, STEPheader* h) {
    auto* c = static_cast<FloorHtCtrl*>(h);
    CSystemSheet& sheet = *page.systemSheet();
    // Made through the journal, so the added data sets belong to the rest of the edit.
    if (!c->heat_data) sheet.journal().assign(c->heat_data, sheet.Make<FhtData>());
    if (!c->cool_data) sheet.journal().assign(c->cool_data, sheet.Make<FhtData>());
  };
  p.activated = [s](CEntityPage& page) {
    auto* c = static_cast<FloorHtCtrl*>(page.current());
    // Cooling is shown only when cool_data is active; both active still shows cooling, and neither
    // active shows heating.
    s->mode = c && c->cool_data && c->cool_data->active ? 0 : 1;
    ModeCombo(page)->setCurrentIndex(s->mode);
  };
  p.storeMore = [s](CEntityPage& page, STEPheader* h) {
    auto* c = static_cast<FloorHtCtrl*>(h);
    if (FhtData* d = Shown(h, *s)) {
      // Only the shown data set gets the mode and sensor, and a negative mode is stored as 0.
      page.systemSheet()->journal().assign(d->mode, static_cast<FhtMode>(s->mode < 0 ? 0 : s->mode));
      page.systemSheet()->journal().assign(d->sensor_zone, c->zone_sensor);
    }
    // The store is never refused.
    return true;
  };
  // New: the heat data through the page, the cool data with its own defaults; heating is shown.
  p.newMore = [s](STEPheader* made, CEntityPage& page) {
    auto* c = static_cast<FloorHtCtrl*>(made);
    CSystemSheet& sheet = *page.systemSheet();
    auto* heat = sheet.Make<FhtData>();
    heat->Id("Heat");
    auto* cool = sheet.Make<FhtData>();
    cool->Id("Cool");
    Put(cool, {26, 23, 16, 24, 33, 0.1, -5, -0.5}, sheet.journal());
    sheet.journal().assign(c->heat_data, heat);
    sheet.journal().assign(c->cool_data, cool);
    // Mode 1 makes a new control open on its heating data.
    s->mode = 1;
    ModeCombo(page)->setCurrentIndex(1);
  };
  p.copyMore = [](STEPheader* from, STEPheader* to, CEntityPage& page) {
    auto* old = static_cast<FloorHtCtrl*>(from);
    auto* made = static_cast<FloorHtCtrl*>(to);
    CSystemSheet& sheet = *page.systemSheet();
    // Each data set is copied as a new instance because the data fields are not copied; a missing
    // source set stays null until beforeShow fills it.
    sheet.journal().assign(made->heat_data, CopyData(old->heat_data, sheet));
    sheet.journal().assign(made->cool_data, CopyData(old->cool_data, sheet));
  };
  p.enableMore = [](CEntityPage& page) {
    ModeCombo(page)->setEnabled(page.current() != nullptr);
    // The automatic switcher's field is enabled regardless of the current entity.
    page.fieldWidget("autoSwitch")->setEnabled(true);
    // The status text is refreshed each time the page enables its fields.
    page.findChild<QLabel*>("status")->setText(ActiveText(static_cast<FloorHtCtrl*>(page.current())));
  };
  p.curve = [](CEntityPage& page) {
    CurvePlan plan;
    plan.draw = true;
    plan.xTitle = QObject::tr("Outdoor Temperature, °C");
    plan.yTitle = QObject::tr("Water Temperature, °C");
    // Read from the page by field position, in the order of p.fields.
    const double maxWater = page.value(0), minOut = page.value(4), minWater = page.value(5), maxOut = page.value(6);
    // Outdoor and water values alternate; with the default values, the line runs from (-5, 40) to
    // (15, 25).
    plan.series.push_back({minOut, maxWater, maxOut, minWater});
    plan.yLow = minWater;
    // The y range spans min water to max water.
    plan.yHigh = maxWater;
    return plan;
  };
  return p;
}

}  // namespace

// One component page and one control page.
SheetSpec FloorHeatingSheet() {
  SheetSpec s;
  s.caption = tr("Floor Heating");
  s.component = FloorHtPage();
  s.controls = {FloorHtCtrlPage()};
  return s;
}

}  // namespace zed
