// The building and room property dialogs.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "props_dialogs.h"
#include "zanmdl/editor_hooks.h"

namespace vexo {

// Each combo item carries its object as a qintptr in its item data. An index out of range,
// including -1 for an empty combo, gives null, and so does the "(None)" item, which stores 0.
STEPheader* ObjectOf(const QComboBox* combo, int index) {
  if (index < 0 || index >= combo->count()) return nullptr;
  return reinterpret_cast<STEPheader*>(combo->itemData(index).value<qintptr>());
}

// The new item goes after every item that compares less than or equal, ignoring case, so equal
// names keep the order they were added in: "office" added after "Office" lands after it. Names
// that begin with a letter or digit sort after a leading "(None)", because '(' comes before those
// characters.
int AddSorted(QComboBox* combo, const QString& text, STEPheader* object) {
  int at = 0;
  while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  combo->insertItem(at, text, QVariant::fromValue<qintptr>(reinterpret_cast<qintptr>(object)));
  return at;
}

namespace {

QString HeatlossText(bool ok, double watts) {
  return ok ? QStringLiteral("Design Heat Loss %1 W").arg(Lg(watts)) : QStringLiteral("Unknown Design Heat Loss");
}

}  // namespace

// ---- Building ---------------------------------------------------------------------------

void CBuildingProperty::closeEvent(QCloseEvent* event) {
  // The database window is minimized only when the close went through; PropDialog accepts every
  // modeless close.
  PropDialog::closeEvent(event);
  if (event->isAccepted() && frame()) frame()->MinimizeDatabaseWindow();
}

// Covers endings that go through QDialog::done rather than through a close event.
void CBuildingProperty::done(int result) {
  PropDialog::done(result);
  if (frame()) frame()->MinimizeDatabaseWindow();
}

CBuildingProperty::CBuildingProperty(Building* building, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Building Property"), "kestra\\building_property.htm"), building_(building) {
  setObjectName("CBuildingProperty");
  addNameRow(building);
  QGridLayout* g = addGrid();
  double net = 0;
  // Volume returns the gross volume and writes the net volume through the pointer; a net of 0 or
  // less is shown as unknown.
  const double gross = building->Volume(&net);
  addText(g, 0, "grossVol", QStringLiteral("GrossVol = %1 m³").arg(Lg(gross)));
  addText(g, 1, "netVol", net > 0 ? QStringLiteral("NetVol = %1 m³").arg(Lg(net)) : QStringLiteral("Unknown NetVol"));
  rotation_e_ = addEdit(g, 2, QStringLiteral("Rotation (deg)"), "rotation");
  height_e_ = addEdit(g, 3, QStringLiteral("Height, m"), "height");
  QGridLayout* site = addGroup(QStringLiteral("Site"));
  site->addWidget(new QLabel(QStringLiteral("The Building is located in"), this), 0, 0);
  Site* s = building->LocatedOnSite();
  addText(site, 1, "site", s ? ModelText(s->Id()) : QStringLiteral("No Site"));
  QGridLayout* f = addGrid();
  hide_c_ = new QCheckBox(QStringLiteral("Hide View"), this);
  hide_c_->setObjectName("hideView");
  current_c_ = new QCheckBox(QStringLiteral("Current Building"), this);
  current_c_->setObjectName("currentBuilding");
  f->addWidget(hide_c_, 0, 0);
  f->addWidget(current_c_, 0, 1);
  Building::loss loss;
  ZanProject* project = frame() ? ProjectOf(frame()->Model()) : nullptr;
  // The heat loss is offered only when the frame's model has a project. ProjectOf may create one
  // here, so opening the window can add a project to the model.
  const bool ok = project && building->Heatloss(project->HasDesignParm(), loss);
  addText(f, 1, "heatloss", HeatlossText(ok, loss.design));

  name_ = building->Id();
  rotation_ = building->Rotation();
  height_ = building->Height();
  hide_ = frame() && frame()->HiddenInViews(building);
  current_ = building->Current() != 0;
  updateData(false);
}

void CBuildingProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.number(rotation_e_, rotation_);
  dx.number(height_e_, height_);
  dx.check(hide_c_, hide_);
  dx.check(current_c_, current_);
}

// The old rotation is read before the new one is written, because the repaint decision below
// compares them.
bool CBuildingProperty::onOK() {
  if (!updateData(true)) return false;
  const bool renamed = name_ != building_->Id();
  building_->Id(name_.c_str());
  const double oldRotation = building_->Rotation();
  building_->Rotation(rotation_);
  building_->Height(height_);
  if (renamed) host().SetItemText(building_, building_->Id());
  // The hidden state and the Current flag are compared with the model before either changes; only
  // a change of one of them leads to the full refresh.
  const bool wasHidden = frame() && frame()->HiddenInViews(building_);
  const bool wasCurrent = building_->Current() != 0;
  if (hide_ != wasHidden || current_ != wasCurrent) {
    if (frame()) frame()->HideInViews(building_, hide_);
    building_->Current(current_ ? 1 : 0);
    // Making this building current clears the flag on the other instances of the Building type
    // itself; subtypes are not listed at depth 1.
    if (current_)
      for (STEPheader* h : Instances(building_->Model(), Building::kType))
        if (h != building_) static_cast<Building*>(h)->Current(0);
    // The tree is rebuilt only when Current changed. Example: toggling Hide View alone gives
    // RefreshViews(false, true).
    host().RefreshViews(current_ != wasCurrent, true);
  } else if (rotation_ != oldRotation && host().Mode() == 0) {
    host().RepaintPlan();
  }
  return true;
}

// ---- Room -------------------------------------------------------------------------------

CRoomProperty::CRoomProperty(Room* room, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Room Property"), "kestra\\room_property.htm"), room_(room) {
  setObjectName("CRoomProperty");
  addNameRow(room);
  QGridLayout* g = addGrid();
  type_ = new QComboBox(this);
  type_->setObjectName("roomType");
  type_->addItems({QStringLiteral("Unknown"), QStringLiteral("Heated"), QStringLiteral("Unheated")});
  g->addWidget(new QLabel(QStringLiteral("Type"), this), 0, 0);
  g->addWidget(type_, 0, 1);
  Cell* cell = room->RepresentedByCell();
  addText(g, 1, "cell",
          cell ? QStringLiteral("Rep. by %1(%2)").arg(ModelText(cell->Id()), cell->Convex() ? "Convex" : "Concave")
               : QStringLiteral("None"));
  const bool complete = cell && cell->Complete();
  QString vol = QStringLiteral("Vol = ?");
  // fabs turns any negative cell volume into its size: -42 shows as "Vol = 42 m³".
  if (cell) vol = complete ? QStringLiteral("Vol = %1 m³").arg(Lg(std::fabs(cell->Volume()))) : QStringLiteral("Geometry incomplete");
  addText(g, 2, "volume", vol);
  Cell* shell = room->HasInnerShell();
  addText(g, 3, "netVol",
          shell && complete ? QStringLiteral("NetVol = %1 m³").arg(Lg(std::fabs(shell->Volume()))) : QStringLiteral("Unknown NetVol"));
  QLabel* area = addText(g, 4, "floorArea", QStringLiteral("Unknown Floor Area"), 0, 1);
  if (complete) {
    double outer = 0, inner = 0;
    // FloorArea returns true when a net area is known; the text then shows net and gross, e.g.
    // "NetFloorArea = 18 (20.5) m²". Otherwise it shows only the gross area.
    area->setText(room->FloorArea(outer, inner) ? QStringLiteral("NetFloorArea = %1 (%2) m²").arg(Lg(inner), Lg(outer))
                                                : QStringLiteral("GrossFloorArea = %1 m²").arg(Lg(outer)));
  }
  // The warning shares row 4 with the floor area, in column 1, and shows only while the geometry
  // is incomplete.
  auto* warning = addText(g, 4, "warning", QStringLiteral("⚠"), 1, 1);
  warning->setVisible(!complete);

  QGridLayout* t = addGrid();
  thermal_ = new QComboBox(this);
  thermal_->setObjectName("thermalProperties");
  t->addWidget(new QLabel(QStringLiteral("Thermal Properties"), this), 0, 0);
  t->addWidget(thermal_, 0, 1);
  auto* roomTemp = new QPushButton(QStringLiteral("Room Temp"), this);
  roomTemp->setObjectName("roomTemp");
  t->addWidget(roomTemp, 0, 2);
  // The system editors' room temperature dialog, when the program has them.
  roomTemp->setEnabled(static_cast<bool>(zanmdl::GetEditorHooks().roomTemp));
  hide_c_ = new QCheckBox(QStringLiteral("Hide View"), this);
  hide_c_->setObjectName("hideView");
  t->addWidget(hide_c_, 1, 0);
  Room::loss loss;
  ZanProject* project = frame() ? ProjectOf(frame()->Model()) : nullptr;
  const bool ok = project && room->Heatloss(project->HasDesignParm(), loss);
  addText(t, 2, "heatloss", HeatlossText(ok, loss.design), 0, 3);

  name_ = room->Id();
  hide_ = frame() && frame()->HiddenInViews(room);
  filling_ = true;
  // Types outside 0..2 are clamped for display: 5 shows as "Unheated", -1 as "Unknown". The
  // signals are connected only after the combos are filled, so filling writes nothing back to the
  // room.
  type_->setCurrentIndex(std::clamp(static_cast<int>(room->HasType()), 0, 2));
  filling_ = false;
  FillThermalCombo();
  updateData(false);
  connect(type_, &QComboBox::currentIndexChanged, this, &CRoomProperty::onType);
  connect(thermal_, &QComboBox::currentIndexChanged, this, &CRoomProperty::onThermal);
  connect(roomTemp, &QPushButton::clicked, this, &CRoomProperty::onRoomTemp);
}

// Rebuilds the list: "(None)" first, holding no object, then the thermal zones and then the room
// temperature sets, each inserted sorted among everything added so far, so the two kinds mix by
// name.
void CRoomProperty::FillThermalCombo() {
  filling_ = true;
  thermal_->clear();
  thermal_->addItem(QStringLiteral("(None)"), QVariant::fromValue<qintptr>(0));
  // The building's site is not offered: the room's link holds a thermal zone only, and a
  // saved project could not be read back with a site in it.
  bool member = false;
  for (STEPheader* h : Instances(room_->Model(), ThermalZone::kType)) {
    AddSorted(thermal_, ModelText(h->Id()), h);
    auto* zone = static_cast<ThermalZone*>(h);
    // IsMember gives -1 when the room is absent. A room that any zone lists as a member gets the
    // combo disabled, so its choice can't be changed here.
    if (zone->ComposedOf() && zone->ComposedOf()->IsMember(room_) >= 0) member = true;
  }
  for (STEPheader* h : Instances(room_->Model(), RoomTemp::kType)) AddSorted(thermal_, ModelText(h->Id()), h);
  // When both links are set, the zone (BehaveLike) is shown rather than the temperature set.
  STEPheader* chosen = room_->BehaveLike() ? static_cast<STEPheader*>(room_->BehaveLike()) : room_->HasTemp();
  int index = 0;
  // The last match wins; with nothing chosen or no match, the index stays 0, "(None)".
  for (int i = 1; chosen && i < thermal_->count(); ++i)
    if (ObjectOf(thermal_, i) == chosen) index = i;
  thermal_->setCurrentIndex(index);
  thermal_->setEnabled(!member);
  filling_ = false;
}

void CRoomProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.check(hide_c_, hide_);
}

void CRoomProperty::onType(int index) {
  // Written to the room at once, not on OK, so Cancel doesn't take it back; the combo index is the
  // RoomType value.
  if (!filling_ && index >= 0) room_->HasType(static_cast<RoomType>(index));
}

void CRoomProperty::onThermal(int index) {
  // FillThermalCombo raises filling_, so the index changes that its clear and setCurrentIndex emit
  // come back here and return at once.
  if (filling_ || index < 0) return;
  STEPheader* chosen = ObjectOf(thermal_, index);
  // The zone and the temperature set exclude each other: choosing one clears the other, and
  // "(None)" clears both. Like the type, this is written at once.
  if (auto* zone = As<ThermalZone>(chosen)) {
    room_->BehaveLike(zone);
    room_->HasTemp(nullptr);
  } else if (auto* temp = As<RoomTemp>(chosen)) {
    room_->HasTemp(temp);
    room_->BehaveLike(nullptr);
  } else {
    room_->HasTemp(nullptr);
    room_->BehaveLike(nullptr);
  }
  FillThermalCombo();
  // The tree is rebuilt with the choice selected, or with the room for "(None)".
  host().UpdateTree(chosen ? chosen : room_);
}

void CRoomProperty::onRoomTemp() {
  // The system editors' room temperature choice stores the set in the room.
  if (!zanmdl::GetEditorHooks().roomTemp) return;
  // A null result still rebuilds the tree, with the room selected; the combo is refilled only when
  // a set came back.
  RoomTemp* chosen = room_->GetRoomTemp();
  if (chosen) FillThermalCombo();
  host().UpdateTree(chosen ? static_cast<STEPheader*>(chosen) : room_);
}

// Only the name and the hiding are written here; the type and the thermal link were written when
// they were chosen.
bool CRoomProperty::onOK() {
  if (!updateData(true)) return false;
  const bool renamed = name_ != room_->Id();
  if (renamed) room_->Id(name_.c_str());
  const bool wasHidden = frame() && frame()->HiddenInViews(room_);
  if (hide_ != wasHidden) {
    if (frame()) frame()->HideInViews(room_, hide_);
    host().RefreshViews(false, true);
  }
  // A rename rebuilds the tree with the room selected, where the building window only sets its
  // item's text.
  if (renamed) host().UpdateTree(room_);
  return true;
}

}  // namespace vexo
