// The thermal zone dialog: volumes, areas and heat loss, the solar distribution and operative
// temperature written while the user types, and the zone's systems in a three-state list.
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "props_dialogs.h"
#include "vexoui/questions.h"

namespace vexo {

// Each row is a label, a count n and a system type. A positive n picks the n-th system of that
// type in the zone, so "Heating2" is the second heating system; an n of 0, which only Mixing has,
// makes one row per neighbouring zone.
const ZoneSystemRow kZoneSystemRows[13] = {
    {"Heating", 1, HeatSys},        {"Heating2", 2, HeatSys},       {"Cooling", 1, CoolSys},
    {"Floor Heating/Cooling", 1, FloorhtSys}, {"Heat Pump", 1, HeatPumpSys}, {"PeopleLoad", 1, PeopSys},
    {"MoistureLoad", 1, MoistureSys}, {"Equipment", 1, EquipSys},   {"Lighting", 1, LightSys},
    {"Venting", 1, VentingSys},     {"Infiltration", 1, InfiltSys}, {"Mixing", 0, MixSys},
    {"Ventilation", 1, VentilationSys},
};

namespace {

// A number typed into a field while the user types: no message, nothing when unreadable.
bool Quiet(QLineEdit* field, double& value, double min, double max) {
  // Returns false and leaves value untouched when the text does not parse or lies outside [min,
  // max]; with the range 0..1, both "1.5" and "abc" return false.
  std::optional<double> v = vui::ParseNumber(field->text());
  if (!v || *v < min || *v > max) return false;
  value = *v;
  return true;
}

Qt::CheckState StateOf(System* s) {
  // The list's three states: no system is unchecked, an inactive system partly checked, an active
  // one checked; ApplySystemList reads them back the same way.
  if (!s) return Qt::Unchecked;
  return s->Active() ? Qt::Checked : Qt::PartiallyChecked;
}

}  // namespace

// With a neighbour, n is ignored and the first system of the type whose component is a Mixing
// drawing air from that zone is returned. Without one, systems of the type are counted from 1: for
// services [Heat A, Cool, Heat B] and n 2, seen reaches 2 at Heat B, which is returned; an n of 0
// never matches.
System* CThermalZoneProperty::FindZoneSystem(ThermalZone* zone, SysType type, ThermalZone* neighbour, int n) {
  int seen = 0;
  for (STEPheader* h : Members(zone->HasService())) {
    auto* s = As<System>(h);
    if (!s || s->SystemType() != type) continue;
    if (neighbour) {
      auto* mix = As<Mixing>(s->HasComponent());
      if (mix && mix->AirSource().GetSTEPobj() == neighbour) return s;
    } else if (++seen == n) {
      return s;
    }
  }
  return nullptr;
}

CThermalZoneProperty::CThermalZoneProperty(ThermalZone* zone, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("ThermalZone Property"), "kestra\\kestra-create_thermal_zone.htm"), zone_(zone) {
  setObjectName("CThermalZoneProperty");
  addNameRow(zone);
  QGridLayout* g = addGrid();
  QLabel* gross = addText(g, 0, "grossVol");
  QLabel* net = addText(g, 1, "netVol");
  QLabel* area = addText(g, 2, "floorArea", {}, 0, 1);
  warning_ = addText(g, 2, "warning", QStringLiteral("⚠"), 1, 1);
  // Only complete geometry gives volumes and areas; otherwise the warning label stays visible and
  // only the gross label is set.
  if (zone->Complete()) {
    warning_->hide();
    double netVol = 0;
    // Volume returns the gross volume and writes the net one through the pointer; a net volume
    // still at 0 is shown as unknown.
    gross->setText(QStringLiteral("GrossVol = %1 m³").arg(Lg(zone->Volume(&netVol))));
    net->setText(netVol > 0 ? QStringLiteral("NetVol = %1 m³").arg(Lg(netVol)) : QStringLiteral("Unknown NetVol"));
    double outer = 0, inner = 0;
    // The floor area label is set only when FloorArea succeeds, inner area first and outer in
    // brackets.
    if (zone->FloorArea(outer, inner)) area->setText(QStringLiteral("FloorArea %1 (%2) m²").arg(Lg(inner), Lg(outer)));
  } else {
    gross->setText(QStringLiteral("Geometry incomplete"));
  }
  // Unlike the building's figure, unheated rooms count too.
  QString loss = QStringLiteral("Unknown Design Heat Loss");
  ZanProject* project = frame() ? ProjectOf(frame()->Model()) : nullptr;
  // The sum needs the project's design parameters, and a single member that is not a room or whose
  // Heatloss fails leaves the text unknown; rooms of 1200 W and 800 W sum to 2000 W.
  if (DesignParm* parm = project ? project->HasDesignParm() : nullptr) {
    double sum = 0;
    bool ok = true;
    for (STEPheader* h : Members(zone->ComposedOf())) {
      Room::loss r;
      auto* room = As<Room>(h);
      if (!room || !room->Heatloss(parm, r)) {
        ok = false;
        break;
      }
      sum += r.design;
    }
    if (ok) loss = QStringLiteral("Design Heat Loss %1 W").arg(Lg(sum));
  }
  addText(g, 3, "heatloss", loss);

  QGridLayout* solar = addGroup(QStringLiteral("Solar Distribution (-)"));
  toAir_e_ = addEdit(solar, 0, QStringLiteral("ToAir"), "toAir");
  toFloor_e_ = addEdit(solar, 1, QStringLiteral("ToFloor"), "toFloor");
  toWalls_e_ = addEdit(solar, 2, QStringLiteral("ToWalls"), "toWalls");
  toCeiling_e_ = addEdit(solar, 3, QStringLiteral("ToCeiling"), "toCeiling");
  QGridLayout* k = addGrid();
  kappa_e_ = addEdit(k, 0, QStringLiteral("Kappa (-)"), "kappa");
  QGridLayout* op = addGroup(QStringLiteral("Operative Temperature"));
  sensor_e_ = addEdit(op, 0, QStringLiteral("SensorHgt (m)"), "sensorHeight");
  tiFrac_e_ = addEdit(op, 1, QStringLiteral("Ti Fraction (-)"), "tiFraction");
  QGridLayout* sys = addGroup(QStringLiteral("Select Systems"));
  systems_ = new QListWidget(this);
  systems_->setObjectName("systems");
  systems_->setMouseTracking(true);
  sys->addWidget(systems_, 0, 0);

  name_ = zone->Id();
  toAir_ = zone->SolarToAirFact();
  toFloor_ = zone->SolarToFloorRatio();
  toWalls_ = zone->SolarToWallRatio();
  toCeiling_ = zone->SolarToCeilRatio();
  kappa_ = zone->Kappa();
  sensor_ = zone->TopHeight();
  // A stored fraction of 0 or less is shown as 0.5.
  tiFrac_ = zone->TopFrac() > 0 ? zone->TopFrac() : 0.5;
  // The sensor height can be typed only while kappa is below 1.
  EnableSensorHeight();
  FillSystemList();
  FitSystemList();
  // loading_ is true only during this first updateData(false). The handlers below are connected
  // afterwards and listen to textEdited, which Qt emits only for the user's edits, so filling the
  // fields writes nothing to the zone.
  loading_ = true;
  updateData(false);
  loading_ = false;

  // Editing any one of the four solar fields makes onSolar reread all of them.
  for (QLineEdit* e : {toAir_e_, toFloor_e_, toWalls_e_, toCeiling_e_})
    connect(e, &QLineEdit::textEdited, this, &CThermalZoneProperty::onSolar);
  connect(kappa_e_, &QLineEdit::textEdited, this, &CThermalZoneProperty::onKappa);
  connect(sensor_e_, &QLineEdit::textEdited, this, &CThermalZoneProperty::onSensor);
  connect(tiFrac_e_, &QLineEdit::textEdited, this, &CThermalZoneProperty::onTiFraction);
  // The clamped fraction is shown once the person has finished typing it.
  connect(tiFrac_e_, &QLineEdit::editingFinished, this, [this] {
    // The field then shows the zone's stored value: typing 0.95 stores 0.9 through onTiFraction,
    // and 0.9 appears once editing ends.
    if (Quiet(tiFrac_e_, tiFrac_, -1e300, 1e300)) tiFrac_e_->setText(vui::FormatNumber(zone_->TopFrac()));
  });
}

CThermalZoneProperty::~CThermalZoneProperty() = default;

void CThermalZoneProperty::exchange(vui::DataExchange& dx) {
  // Ranges: the air factor and kappa 0..1, the three ratios 0..100, the sensor height 0..500, and
  // the Ti fraction without bounds, since onTiFraction clamps it while typing.
  dx.modelText(nameEdit_, name_);
  dx.number(toAir_e_, toAir_, 0, 1);
  dx.number(toFloor_e_, toFloor_, 0, 100);
  dx.number(toWalls_e_, toWalls_, 0, 100);
  dx.number(toCeiling_e_, toCeiling_, 0, 100);
  dx.number(kappa_e_, kappa_, 0, 1);
  dx.number(sensor_e_, sensor_, 0, 500);
  dx.number(tiFrac_e_, tiFrac_);
}

void CThermalZoneProperty::EnableSensorHeight() { sensor_e_->setEnabled(kappa_ < 1); }

void CThermalZoneProperty::onSolar() {
  // All four fields must parse and be in range, or neither the zone nor the members change.
  double a = toAir_, f = toFloor_, w = toWalls_, c = toCeiling_;
  if (!Quiet(toAir_e_, a, 0, 1) || !Quiet(toFloor_e_, f, 0, 100) || !Quiet(toWalls_e_, w, 0, 100) ||
      !Quiet(toCeiling_e_, c, 0, 100))
    return;
  // Nothing is written when the four values already equal the zone's.
  if (a == zone_->SolarToAirFact() && f == zone_->SolarToFloorRatio() && w == zone_->SolarToWallRatio() &&
      c == zone_->SolarToCeilRatio())
    return;
  toAir_ = a, toFloor_ = f, toWalls_ = w, toCeiling_ = c;
  zone_->SolarToAirFact(a);
  zone_->SolarToFloorRatio(f);
  zone_->SolarToWallRatio(w);
  zone_->SolarToCeilRatio(c);
}

void CThermalZoneProperty::onKappa() {
  // On an unreadable or out-of-range kappa, Quiet leaves kappa_ as it was, so the zone and the
  // sensor field keep their state.
  if (!Quiet(kappa_e_, kappa_, 0, 1)) return;
  zone_->Kappa(kappa_);
  EnableSensorHeight();
}

void CThermalZoneProperty::onSensor() {
  if (Quiet(sensor_e_, sensor_, 0, 500)) zone_->TopHeight(sensor_);
}

void CThermalZoneProperty::onTiFraction() {
  double v = 0;
  // Any readable number is taken here and clamped to 0.1..0.9: 0.05 gives 0.1 and 2 gives 0.9.
  if (!Quiet(tiFrac_e_, v, -1e300, 1e300)) return;
  tiFrac_ = std::clamp(v, 0.1, 0.9);
  zone_->TopFrac(tiFrac_);
}

void CThermalZoneProperty::FillSystemList() {
  // The neighbourhood aggregate is freed here: its members are copied out first, then its list and
  // the aggregate itself are deleted.
  STEPaggr* near = zone_->FindNeighborhood();
  const std::vector<STEPheader*> neighbours = Members(near);
  if (near) {
    DeleteSTEPlist(&near->first);
    delete near;
  }
  struct Row {
    QString text;
    Entry entry;
    System* system;
  };
  std::vector<Row> rows;
  // Rows with n above 0 record the system found, possibly null, in their entry; mixing rows record
  // the neighbour zone instead, so ApplySystemList can look the mixing system up again.
  for (int r = 0; r < 13; ++r) {
    const ZoneSystemRow& z = kZoneSystemRows[r];
    if (z.n > 0) {
      System* s = FindZoneSystem(zone_, z.type, nullptr, z.n);
      rows.push_back({QString::fromLatin1(z.text), {r, s}, s});
    } else {
      for (STEPheader* h : neighbours) {
        // The neighbourhood's members are used as thermal zones without a type check.
        auto* other = static_cast<ThermalZone*>(h);
        rows.push_back({QStringLiteral("%1/%2").arg(QString::fromLatin1(z.text), ModelText(other->Id())),
                        {r, other},
                        FindZoneSystem(zone_, z.type, other, 0)});
      }
    }
  }
  // The list shows its rows in alphabetical order, whatever the table's order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0; });
  systems_->setUpdatesEnabled(false);
  systems_->clear();
  entries_.clear();
  for (const Row& row : rows) {
    auto* item = new QListWidgetItem(row.text, systems_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    item->setCheckState(StateOf(row.system));
    item->setToolTip(row.text);  // rows may be wider than the list
    // The item keeps its index into entries_, because entries_ stays in table order while the
    // items follow the sorted order.
    item->setData(Qt::UserRole, static_cast<int>(entries_.size()));
    entries_.push_back(row.entry);
  }
  if (systems_->count() > 0) systems_->setCurrentRow(0);
  systems_->setUpdatesEnabled(true);
}

void CThermalZoneProperty::FitSystemList() {
  // The list grows to show every row; the dialog grows with it.
  if (systems_->count() == 0) return;
  const int rowHeight = std::max(systems_->sizeHintForRow(0), systems_->fontMetrics().height());
  // For 12 rows of 18 pixels and a frame width of 1, the minimum height is 216 + 2 + 2 = 220.
  systems_->setMinimumHeight(rowHeight * systems_->count() + 2 * systems_->frameWidth() + 2);
}

bool CThermalZoneProperty::eventFilter(QObject* watched, QEvent* event) { return PropDialog::eventFilter(watched, event); }

bool CThermalZoneProperty::onOK() {
  if (!updateData(true)) return false;
  // ToAir is not part of the sum; 0.5 + 0.3 + 0.3 = 1.1 shows the warning and keeps the dialog
  // open.
  const double sum = toFloor_ + toWalls_ + toCeiling_;
  if (std::fabs(sum - 1) > 1e-6) {
    vui::MessageBox(this,
                    QString::asprintf("Solar distribution (ToFloor + ToWalls + ToCeiling) must sum to 1, but currently "
                                      "sums to %.4g. Please adjust the values before closing.",
                                      sum),
                    {}, plat::MB_ICONWARNING | plat::MB_OK);
    return false;
  }
  // The old id is copied before the rename so the frame can be told which name the zone had.
  const std::string was = zone_->Id();
  zone_->Id(name_.c_str());
  if (frame() && was != zone_->Id()) frame()->ObjectRenamed(zone_, was);
  host().SetItemText(zone_, zone_->Id());
  // Systems are applied after the rename, so their undo descriptions carry the new zone id.
  ApplySystemList();
  return true;
}

void CThermalZoneProperty::ApplySystemList() {
  bool pushed = false;
  // At most one undo step is pushed, before the first change, and its text comes from whichever
  // kind of change comes first.
  auto pushOnce = [&](const char* format) {
    if (pushed) return;
    pushed = true;
    pushUndo(Printf(format, zone_->Id()));
  };
  System* lastInserted = nullptr;
  for (int i = 0; i < systems_->count(); ++i) {
    QListWidgetItem* item = systems_->item(i);
    const Entry& entry = entries_.at(item->data(Qt::UserRole).toInt());
    const ZoneSystemRow& row = kZoneSystemRows[entry.row];
    auto* neighbour = As<ThermalZone>(entry.object);
    // Mixing rows find their system again by neighbour; the others use the system stored when the
    // list was filled.
    System* s = neighbour ? FindZoneSystem(zone_, row.type, neighbour, 0) : As<System>(entry.object);
    // A system the zone no longer lists (changed meanwhile) is looked up again.
    if (s && !(zone_->HasService() && zone_->HasService()->IsMember(s) >= 0)) s = nullptr;
    const Qt::CheckState state = item->checkState();
    if (s) {
      if (state != Qt::Unchecked) {
        s->Active(state == Qt::Checked ? 1 : 0);
        host().SystemChanged(s);
      } else if (vui::MessageBox(this, QStringLiteral("Delete %1").arg(item->text()), {},
                                 plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
        pushOnce("Delete system '%s'");
        // The system stays in the model, no longer referenced by the zone.
        if (STEPaggr* sched = s->HasSchedule()) sched->Clear();
        s->HasComponent(nullptr);
        zone_->HasService()->Delete(s);
        // The tree's item for the system is removed after it has left the services.
        host().SystemRemoved(zone_, s);
      }
    } else if (state != Qt::Unchecked) {
      // A checked or partly checked row without a system creates one named after the row text,
      // such as "Mixing/Corridor".
      pushOnce("Insert system '%s'");
      // The zone's model is made current before any object is created.
      CurrentModel(zone_->Model());
      auto* system = new System;
      system->Id(row.text);
      system->SystemType(row.type);
      system->Active(state == Qt::Checked ? 1 : 0);
      // A zone without a services aggregate gets a new one first.
      if (!zone_->HasService()) zone_->HasService(new STEPaggr);
      zone_->HasService()->Append(system);
      std::string text = system->Id();
      if (neighbour) {
        auto* mix = new Mixing;
        // The air source is the neighbour, which is what FindZoneSystem matches later; for a
        // neighbour "Corridor" the tree text becomes "Mixing/Corridor(Mix-Corridor)".
        mix->Id(("Mix-" + std::string(neighbour->Id())).c_str());
        mix->AirSource().SetSTEPobj(neighbour);
        system->HasComponent(mix);
        text = std::string(system->Id()) + "(" + mix->Id() + ")";
      }
      host().SystemAdded(zone_, system, text);
      lastInserted = system;
    }
  }
  // Only the last system inserted is selected in the tree.
  if (lastInserted) host().ShowObject(lastInserted, true);
}

}  // namespace vexo
