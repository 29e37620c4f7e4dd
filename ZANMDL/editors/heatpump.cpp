// The heat pump sheet: the heat pump with the rating data of its room heating and hot water
// units (the model's heat pump formulas work from these), and the day profile of its schedule.
#include "zonesheets.h"

namespace zed {
namespace {

QString tr(const char* text) { return QObject::tr(text); }

using Side = HpCmp* HeatPump::*;

// A number of one unit; a heat pump without that unit leaves the field as it was shown.
FieldSpec UnitNum(Side side, double HpCmp::*member, const QString& label, const QString& group) {
  FieldSpec f;
  f.label = label;
  f.group = group;
  f.copied = false;  // Copy gives the copy units of its own
  f.get = [side, member](STEPheader* h) { return static_cast<HeatPump*>(h)->*side->*member; };
  f.set = [side, member](STEPheader* h, double v, ModelJournal& j) { j.assign(static_cast<HeatPump*>(h)->*side->*member, v); };
  f.present = [side](STEPheader* h) { return static_cast<HeatPump*>(h)->*side != nullptr; };
  return f;
}

template <class T>
FieldSpec UnitChoice(Side side, T HpCmp::*member, const QString& label, const QString& group, const QStringList& items) {
  FieldSpec f = UnitNum(side, nullptr, label, group);
  f.kind = FieldKind::Choice;
  f.items = items;
  f.get = [side, member](STEPheader* h) { return static_cast<double>(static_cast<HeatPump*>(h)->*side->*member); };
  f.set = [side, member](STEPheader* h, double v, ModelJournal& j) {
    j.assign(static_cast<HeatPump*>(h)->*side->*member, static_cast<T>(v < 0 ? 0 : static_cast<int>(v)));
  };
  return f;
}

// The units of a new heat pump, every number 0 and every choice the first.
void GiveUnits(HeatPump* hp, CSystemSheet& sheet) {
  sheet.journal().assign(hp->heating, sheet.Make<HpCmp>());
  sheet.journal().assign(hp->dhw, sheet.Make<HpCmp>());
}

// The rating data of a unit; the hot water unit's destination is not the page's to copy.
void CopyUnit(const HpCmp* from, HpCmp* to, bool destination, ModelJournal& j) {
  if (!from || !to) return;
  j.assign(to->nom_eff, from->nom_eff);
  j.assign(to->nom_cop, from->nom_cop);
  j.assign(to->rel_cop50, from->rel_cop50);
  j.assign(to->temp_cold, from->temp_cold);
  j.assign(to->temp_warm, from->temp_warm);
  j.assign(to->has_type_cold, from->has_type_cold);
  if (destination) j.assign(to->has_type_warm, from->has_type_warm);
}

PageSpec HeatPumpPage() {
  PageSpec p;
  p.title = tr("Heat Pump");
  p.type = HeatPump::kType;
  p.base = "Heat Pump";
  p.help = "systems\\systems_heatpump.htm";
  p.rename = RenameRule::Prefix;
  p.make = [](STEPmodel* m) { return new HeatPump(m); };
  p.storeBeforeNew = true;
  p.selectMarksModified = false;
  FieldSpec type = Choice(&HeatPump::has_type, tr("Type"), {tr("Domestic Hot Water"), tr("Room Heating"), tr("Combined"), tr("Duo")})
                       .id("type")
                       .def(HpTypeRoom)
                       .noCopy();
  // A type outside the list shows the first; no choice stores Room Heating.
  type.get = [](STEPheader* h) {
    const int t = static_cast<HeatPump*>(h)->has_type;
    return t >= 0 && t <= HpTypeDuo ? static_cast<double>(t) : 0.0;
  };
  type.set = [](STEPheader* h, double v, ModelJournal& j) {
    j.assign(static_cast<HeatPump*>(h)->has_type, v < 0 ? HpTypeRoom : static_cast<HpType>(static_cast<int>(v)));
  };
  const QStringList sources = {tr("Ground Coil"), tr("Outlet Air"), tr("Outdoor Air")};
  const QString room = tr("Room Heating"), water = tr("Domestic Hot Water");
  const Side heating = &HeatPump::heating, dhw = &HeatPump::dhw;
  // Not exchanged with the heat pump: the hot water unit's part load value is not edited here.
  FieldSpec waterCop50 = UnitNum(dhw, &HpCmp::rel_cop50, tr("Rel. COP 50% load, -"), water).id("dhwRelCop50");
  waterCop50.present = [](STEPheader*) { return false; };
  waterCop50.when([](CEntityPage&) { return false; });
  p.fields = {type,
              UnitNum(heating, &HpCmp::nom_eff, tr("Nom. Effect, kW"), room).id("nomEff").def(0),
              UnitNum(heating, &HpCmp::nom_cop, tr("Nom. COP, -"), room).id("nomCop").def(0),
              UnitNum(heating, &HpCmp::rel_cop50, tr("Rel. COP 50% load, -"), room).id("relCop50").def(0),
              UnitNum(heating, &HpCmp::temp_cold, tr("Cold Side Test Temp., °C"), room).id("tempCold").def(0),
              UnitChoice(heating, &HpCmp::has_type_cold, tr("Source"), room, sources).id("source").def(0),
              UnitNum(heating, &HpCmp::temp_warm, tr("Warm Side Test Temp., °C"), room).id("tempWarm").def(0),
              UnitChoice(heating, &HpCmp::has_type_warm, tr("Destination"), room, {tr("Room Air"), tr("Inlet Air"), tr("Heating System")})
                  .id("destination")
                  .def(0),
              UnitNum(dhw, &HpCmp::nom_eff, tr("Nom. Effect, kW"), water).id("dhwNomEff").def(0),
              UnitNum(dhw, &HpCmp::nom_cop, tr("Nom. COP, -"), water).id("dhwNomCop").def(0),
              waterCop50,
              UnitNum(dhw, &HpCmp::temp_cold, tr("Cold Side Test Temp., °C"), water).id("dhwTempCold").def(0),
              UnitChoice(dhw, &HpCmp::has_type_cold, tr("Source"), water, sources).id("dhwSource").def(0),
              UnitNum(dhw, &HpCmp::temp_warm, tr("Warm Side Test Temp., °C"), water).id("dhwTempWarm").def(0)};
  p.newMore = [](STEPheader* made, CEntityPage& page) { GiveUnits(static_cast<HeatPump*>(made), *page.systemSheet()); };
  // The copy: the type, the room heating unit whole, the hot water unit without its destination.
  p.copyMore = [](STEPheader* from, STEPheader* to, CEntityPage& page) {
    auto* old = static_cast<HeatPump*>(from);
    auto* made = static_cast<HeatPump*>(to);
    ModelJournal& j = page.systemSheet()->journal();
    j.assign(made->has_type, old->has_type);
    GiveUnits(made, *page.systemSheet());
    CopyUnit(old->heating, made->heating, true, j);
    CopyUnit(old->dhw, made->dhw, false, j);
  };
  return p;
}

}  // namespace

SheetSpec HeatPumpSheet() {
  SheetSpec s;
  s.caption = tr("Heat Pump");
  s.component = HeatPumpPage();
  s.dayProfilePage = true;
  return s;
}

}  // namespace zed
