// The model in the older engine's input format: libraries, schedules, controls, components,
// surfaces, zones, fictitious zones, design and site data.
#include <cmath>
#include <cstdarg>
#include <list>
#include <string>
#include <vector>

#include "koda/stepaggr.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/boundary.h"
#include "qorn5/export_text.h"
#include "qorn5/qorn5.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

// Used only to turn the radian angles in Surfaces into degrees.
constexpr double kPi = 3.141592654;
// "§unknown§" with the section sign of the system's code page.
constexpr const char* kUnknown = "\xA7unknown\xA7";
// Written wherever a system has no component, so each system slot still takes exactly one line.
const std::string kUnknownLine = std::string("'") + kUnknown + "'\t-1\n";

// Null gives the unknown marker, so every quoted name field gets some text.
const char* Name(const STEPheader* e) { return e ? e->Id() : kUnknown; }

// Members of a model list attribute, in list order.
std::vector<STEPheader*> Members(const STEPaggr* list) {
  std::vector<STEPheader*> out;
  // A null list gives an empty vector, and entries without an instance are skipped.
  if (list)
    for (STEPlist* n = list->First(); n; n = n->next)
      if (n->value.inst) out.push_back(n->value.inst);
  return out;
}

// Instances of exactly one class, in model order.
std::vector<STEPheader*> OfClass(STEPmodel* model, int type) {
  std::vector<STEPheader*> out;
  // The aggregate comes from the model and is freed here after copying, so only the returned
  // vector remains.
  STEPaggr* list = model->GetSTEPaggr(type, 1);
  if (!list) return out;
  for (STEPlist* n = list->First(); n; n = n->next)
    if (n->value.inst && n->value.inst->Type() == type) out.push_back(n->value.inst);
  DeleteSTEPlist(&list->first);
  delete list;
  return out;
}

// Builds the whole export in the string text. WriteQo3Text calls the section methods in a fixed
// order and writes text to the stream only at the end. MixingAssociation fills links_, which
// Surfaces reads, so it must run first.
class Writer {
 public:
  explicit Writer(SimBuilding* b) : b_(b), model_(b->model) {}
  std::string text;

  // The format attribute makes the compiler check the arguments against the format string, as for
  // printf. Argument 1 is the implicit this.
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, fmt);
    text += plat::FormatV(fmt, args);
    va_end(args);
  }

  // Component name and schedules of a system, or the unknown line.
  void SystemLine(System* sys) {
    Component* c = sys ? sys->HasComponent() : nullptr;
    if (!c) {
      text += kUnknownLine;
      return;
    }
    Printf("'%s'", c->Id());
    SchedulesTail(sys);
  }
  void SchedulesTail(System* sys) {
    // Each schedule appends " 1 'control' 'time'", and the line ends with " -1". With two
    // schedules this gives " 1 'c1' 't1' 1 'c2' 't2' -1".
    for (STEPheader* e : Members(sys->HasSchedule())) {
      auto* s = static_cast<Schedule*>(e);
      Printf(" 1 '%s'", Name(s->HasControl()));
      Printf(" '%s'", Name(s->HasTimeDefinition()));
    }
    text += " -1\n";
  }

  template <class T, class F>
  void Section(const char* header, F line) {
    // When the class has no instances, not even the header is written; otherwise the header, one
    // line per instance and a blank line.
    const auto items = OfClass(model_, T::kType);
    if (items.empty()) return;
    text += header;
    for (STEPheader* e : items) line(static_cast<T*>(e));
    text += "\n";
  }

  void Head(const std::string& project);
  void Libraries();
  void Ventilation();
  void MixingAssociation();
  void Surfaces();
  void Window(SimWindoor* w);
  void Zones();
  void Fictitious();
  void CountryAndParms();

 private:
  // One link per face that has objects on both sides. slot[i] belongs to the zone on side[i] and
  // holds a mixing system whose air comes from the other side.
  struct Link {
    SimFace* face;
    SimObject* side[2];
    System* slot[2] = {nullptr, nullptr};  // a mixing system with its component and schedules
  };
  // Active systems of a list, in model order, sorted into slots by type (the last one wins).
  static void Slots(const STEPaggr* services, System* (&slots)[16]) {
    // Types with no active system stay null. If two active heating systems are listed, the one
    // later in the list ends up in its slot.
    for (auto& s : slots) s = nullptr;
    for (STEPheader* e : Members(services)) {
      auto* sys = static_cast<System*>(e);
      const int type = sys->SystemType();
      if (sys->Active() && type >= 0 && type < 16) slots[type] = sys;
    }
  }

  SimBuilding* b_;
  STEPmodel* model_;
  std::list<Link> links_;
};

void Writer::Head(const std::string& project) {
  // A fixed header, then a comment block opened by a line of 77 slashes.
  text += "#QORN3-B 28\n\n#comment\n";
  text += std::string(77, '/') + "\n";
  text += "Automatic generated from qorn5\n";
  Printf("Project: %s\n", project.c_str());
  if (auto* p = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType)))
    if (STEPtextAggr* d = p->Description())
      for (STEPlist* n = d->First(); n; n = n->next) Printf("%s\n", n->value.text ? n->value.text : "");
  text += "\n";
}

void Writer::Libraries() {
  Section<ConstructionMaterial>("#wall_lib\n\n", [&](ConstructionMaterial* m) {
    Printf("'%s'\t%lf\t%lf\t%lf\n", m->Sfb().c_str(), m->Density(), m->Cp(), m->Lambda());
  });
  Section<GlazingMaterial>("#glass_lib\n\n", [&](GlazingMaterial* m) {
    // The second value is the first entry of the material's A() list, or 1.0 when that list is
    // missing or empty.
    const STEPlist* a = m->A() ? m->A()->First() : nullptr;
    Printf("'%s'\t%lf\t%lf\t%lf\n", m->Sfb().c_str(), m->CntRValue(), a ? a->value.real : 1.0, m->LightTransm());
  });
  Section<FrameMaterial>("#frame_lib\n\n",
                         [&](FrameMaterial* m) { Printf("'%s'\t%lf\n", m->Sfb().c_str(), m->UValue()); });
  {
    // Each wall type gives its code, then one line per layer that has a material: thickness,
    // material code, a fixed 0.05 and resistance. Members that are not layers and layers without a
    // material are skipped. Each type ends with -1.
    const auto items = OfClass(model_, ConstructionElement::kType);
    if (!items.empty()) {
      text += "#walltype\n";
      for (STEPheader* e : items) {
        auto* c = static_cast<ConstructionElement*>(e);
        Printf("\n'%s'\n", c->Sfb().c_str());
        for (STEPheader* le : Members(c->ComposedOf())) {
          if (!le->IsKindOf(Layer::kType)) continue;
          auto* layer = static_cast<Layer*>(le);
          if (Material* m = layer->MadeOf())
            Printf("%lf\t'%s'\t0.05\t%lf\n", layer->Thickness(), m->Sfb().c_str(), layer->Resistance());
        }
        text += "-1\n";
      }
      text += "\n";
    }
  }
  Section<TimeDefinition>("#time\n\n", [&](TimeDefinition* t) {
    Printf("'%s'\t", t->Id());
    // The week field is used when it is not empty; otherwise the month field is written with the
    // prefix "m".
    if (t->Week().c_str()[0] != 0)
      Printf("%s;", t->Week().c_str());
    else
      Printf("m %s;", t->Month().c_str());
    Printf("\t%s;\t%s\n", t->Day().c_str(), t->Hour().c_str());
  });
  Section<DayProfile>("#profile\n\n", [&](DayProfile* p) { Printf("'%s'\t%s\n", p->Id(), p->Hour().c_str()); });
  Section<InletCtrl>("#inlet_ctrl\n\n", [&](InletCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %lf %lf %lf %lf %lf\n", c->Id(), c->PartOfNomFlow(), c->Te1(), c->Tinl1(), c->Te2(),
           c->Tinl2(), c->SlopeBefore1(), c->SlopeAfter2(), c->InletAirHum());
  });
  Section<ZoneTempCtrl>("#tix_ctrl\n\n", [&](ZoneTempCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %lf %lf %lf\n", c->Id(), c->PartOfNomFlow(), c->MinAirTemp(), c->MaxAirTemp(),
           c->HeatingSetPoint(), c->CoolingSetPoint(), c->InletAirHum());
  });
  Section<VavCtrl>("#VAV_ctrl\n\n", [&](VavCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %lf %lf\n", c->Id(), c->MaxFactor(), c->MinInletAirTemp(), c->AirSetPoint(),
           c->CoolingSetPoint(), c->InletAirHum());
  });
  Section<NightCoolCtrl>("#night_ctrl\n\n", [&](NightCoolCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %lf %lf %lf %d", c->Id(), c->PartOfNomFlow(), c->TopSetPoint(), c->TopTeDif(),
           c->TopSetpDif(), c->MinInletAirTemp(), c->InletAirHum(), static_cast<int>(c->VentComponents()));
    Printf(" '%s'\n", Name(c->Sensor()));
  });
  Section<MoistureCtrl>("#moist_ctrl\n\n", [&](MoistureCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %lf %lf\n", c->Id(), c->PartOfNomFlow(), c->MinInletTemp(), c->ReheatingSetPoint(),
           c->DehumidifySetPoint(), c->HumidifySetPoint());
  });
  Section<LightCtrl>("#light_ctrl\n\n", [&](LightCtrl* c) {
    Printf("'%s'\t%lf %lf %lf 1\n", c->Id(), c->SunLimit(), c->TempMax(), c->Factor());
  });
  Section<MixingCtrl>("#mixCtrl\n\n", [&](MixingCtrl* c) {
    // The last field of a mixing control is always the unknown marker.
    Printf("'%s'\t%lf %lf %lf '%s'\n", c->Id(), c->TempLimit(), c->TempDifference(), c->MinOutdoorTemp(), kUnknown);
  });
  Section<VentingCtrl>("#vent_ctrl\n\n",
                       [&](VentingCtrl* c) { Printf("'%s'\t%lf %lf\n", c->Id(), c->SetPoint(), c->Factor()); });
  Section<HeatingCtrl>("#hc_ctrl\n\n", [&](HeatingCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %lf %lf\n", c->Id(), c->Factor(), c->SetPoint(), c->DesignTemp(), c->MinPower(),
           c->TeMin());
  });
  Section<TempCtrl>("#tmp_ctrl\n\n", [&](TempCtrl* c) { Printf("'%s'\t%lf 0\n", c->Id(), c->TempLimit()); });
  Section<Shading>("#sunshad\n\n",
                   [&](Shading* s) { Printf("'%s'\t%lf 0 %lf\n", s->Id(), s->Coefficient(), s->MaxSun()); });
  Section<ShadingCtrl>("#sunsh_ctrl\n\n", [&](ShadingCtrl* c) {
    Printf("'%s'\t%lf %lf %lf %d 0\n", c->Id(), c->SunLimit(), c->MaxTemp(), c->Factor(),
           static_cast<int>(c->HasControlForm()));
  });
  Section<Shutter>("#shutter\n\n",
                   [&](Shutter* s) { Printf("'%s'\t%lf %lf\n", s->Id(), s->RValue(), s->Transmittance()); });
  Section<Mixing>("#mixing\n\n", [&](Mixing* m) { Printf("'%s'\t%lf\n", m->Id(), m->AirFlow()); });
  Section<People>("#people\n\n",
                  [&](People* p) { Printf("'%s'\t%lf %lf\n", p->Id(), p->PersonHeat(), p->PersonMoist()); });
  Section<PeopleLoad>("#people_load\n\n", [&](PeopleLoad* p) {
    Printf("'%s'\t%lf '%s'\n", p->Id(), p->NumberOfPeople(), Name(p->PeopleType()));
  });
  Section<Lighting>("#light\n\n", [&](Lighting* l) {
    Printf("'%s'\t%lf %lf %lf %lf %d %lf\n", l->Id(), l->Task(), l->General(), l->ExhaustPart(), l->DaylightLimit(),
           static_cast<int>(l->LightType()), l->GeneralLux());
  });
  Section<MoistureLoad>("#moist_load\n\n", [&](MoistureLoad* m) { Printf("'%s'\t%lf\n", m->Id(), m->Load()); });
  Section<Equipment>("#appliance\n\n",
                     [&](Equipment* e) { Printf("'%s'\t%lf %lf\n", e->Id(), e->HeatLoad(), e->PartToAir()); });
  Section<Infiltration>("#infilt\n\n", [&](Infiltration* i) {
    Printf("'%s'\t%lf %lf %lf %lf\n", i->Id(), i->BasicAirChange(), i->TempFactor(), i->WindFactor(), i->TempPower());
  });
  Section<Venting>("#venting\n\n", [&](Venting* v) {
    Printf("'%s'\t%lf %lf %lf %lf %lf\n", v->Id(), v->BasicAirChange(), v->TempFactor(), v->WindFactor(),
           v->TempPower(), v->MaxAirChange());
    // Without a venting geometry, four fixed default values take its place.
    if (VentingGeometry* g = v->HasVentingGeometry())
      Printf("\t%lf %lf %lf %lf\n", g->Dh(), g->InAEff(), g->OutAEff(), g->Epsilon());
    else
      text += "\t1 2 1 0.3\n";
  });
  Section<Heating>("#heating\n\n", [&](Heating* h) {
    Printf("'%s'\t%lf %lf %lf\n", h->Id(), h->MaxPower(), h->PartToAir(), h->FixedPart());
  });
  Section<Cooling>("#cooling\n\n",
                   [&](Cooling* c) { Printf("'%s'\t%lf %lf\n", c->Id(), c->MaxPower(), c->PartToAir()); });
}

void Writer::Ventilation() {
  // The units are written as six sections with one line per unit. Each component is named by the
  // unit's index in model order: the third unit, k = 2, gets '<Fan2>', '<Rec2>', '<HeatCoil2>' and
  // so on. The #ventilation lines then refer to these names.
  const auto units = OfClass(model_, ::Ventilation::kType);
  if (units.empty()) return;
  // k restarts at 0 in every section, so the same unit has the same index in all six.
  auto each = [&](const char* header, auto line) {
    text += header;
    int k = 0;
    for (STEPheader* e : units) line(static_cast<::Ventilation*>(e), k++);
    text += "\n";
  };
  each("#fan\n\n", [&](::Ventilation* v, int k) {
    Printf("'<Fan%d>'\t", k);
    Fan* in = v->HasInputFan();
    Fan* out = v->HasOutputFan();
    // Columns belonging to a missing fan are written as zero. The order is: inlet and outlet
    // supply, outlet pressure rise and efficiency, inlet pressure rise and efficiency, then inlet
    // and outlet part to air.
    if (in && out)
      Printf("%lf %lf %lf %lf %lf %lf %lf %lf\n", in->Supply(), out->Supply(), out->PressureRise(),
             out->Efficiency(), in->PressureRise(), in->Efficiency(), in->PartToAir(), out->PartToAir());
    else if (in)
      Printf("%lf 0.0 0.0 0.0 %lf %lf %lf 0.0\n", in->Supply(), in->PressureRise(), in->Efficiency(), in->PartToAir());
    else if (out)
      Printf("0.0 %lf %lf %lf 0.0 0.0 0.0 %lf\n", out->Supply(), out->PressureRise(), out->Efficiency(),
             out->PartToAir());
    else
      text += "0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
  });
  each("#rec\n\n", [&](::Ventilation* v, int k) {
    if (RecoveringUnit* r = v->HasRecoveryUnit())
      Printf("'<Rec%d>'\t%lf %lf %lf %lf\n", k, r->MaxHeat(), r->MinHeat(), r->MaxCool(), r->MaxEffectiveness());
    else
      Printf("'<Rec%d>'\t0.0 0.0 0.0 0.0\n", k);
  });
  each("#hc\n\n", [&](::Ventilation* v, int k) { Printf("'<HeatCoil%d>'\t%lf\n", k, v->MaxHeatingPower()); });
  each("#cc\n\n", [&](::Ventilation* v, int k) {
    Printf("'<CoolCoil%d>'\t%lf %lf\n", k, v->MaxCoolingPower(), v->SurfaceTemp());
  });
  each("#hf\n\n", [&](::Ventilation* v, int k) { Printf("'<Hum%d>'\t%lf\n", k, v->MaxHumidifierOutput()); });
  each("#ventilation\n\n", [&](::Ventilation* v, int k) {
    Printf("'%s'\t'<Fan%d>'\t'<Rec%d>'\t'<HeatCoil%d>'\t'<CoolCoil%d>'\t'<Hum%d>'\n", v->Id(), k, k, k, k, k);
  });
}

void Writer::MixingAssociation() {
  for (SimNode* n : Nodes(b_->faces)) {
    auto* f = static_cast<SimFace*>(n->obj);
    // push_front stores the links in reverse face order, and the search in the loop below follows
    // that order.
    if (f->side[0] && f->side[1]) links_.push_front(Link{f, {f->side[0], f->side[1]}});
  }
  for (SimNode* zn : Nodes(b_->zones)) {
    auto* z = static_cast<SimZone*>(zn->obj);
    if (!z->zone) continue;
    for (STEPheader* e : Members(z->zone->HasService())) {
      auto* sys = static_cast<System*>(e);
      // Only active mixing systems whose component is a Mixing are placed.
      if (!sys->Active() || sys->SystemType() != MixSys) continue;
      Component* c = sys->HasComponent();
      if (!c || !c->IsKindOf(Mixing::kType)) continue;
      STEPheader* source = static_cast<Mixing*>(c)->AirSource().GetSTEPobj();
      SimObject* s = nullptr;
      // Finds the simulation object of the zone whose model item is the mixing's air source. A
      // null source matches nothing, and the mixing is then skipped.
      for (SimNode* k : Nodes(b_->zones))
        if (k->item == source && source) s = k->obj;
      if (!s) continue;
      bool placed = false;
      // The system goes into the first link joining this zone and the source zone where this
      // zone's slot is still free. A second mixing between the same two zones therefore needs a
      // second shared face; without one it is not written.
      for (Link& link : links_) {
        for (int i = 0; i < 2 && !placed; ++i)
          if (link.side[i] == z && link.side[1 - i] == s && !link.slot[i]) {
            link.slot[i] = sys;
            placed = true;
          }
        if (placed) break;
      }
    }
  }
}

void Writer::Surfaces() {
  text += "#surface\n\n";
  for (SimNode* n : Nodes(b_->faces)) {
    auto* f = static_cast<SimFace*>(n->obj);
    Face* face = f->face;
    // The area is at least 0.01, cut to the smallest shell face area among the face sides, and
    // doubled when both sides are the same object. For example, an area of 12 with shell faces of
    // 10 and 11 gives 10, and 20 with the same zone on both sides. The hole area is added only on
    // the first line.
    double a = std::max(f->area, 0.01);
    if (face)
      for (STEPheader* e : Members(face->HasFaceSide())) {
        auto* fs = static_cast<FaceSide*>(e);
        if (fs->shell_face) a = std::min(a, fs->shell_face->Area());
      }
    if (f->side[0] && f->side[0] == f->side[1]) a *= 2;
    // The slope and the horizon angle are converted from radians to degrees; a slope of pi/2 gives
    // 90.
    Printf("'%s'\t%lf\t%lf\t1.0\t%lf\n", Name(face), f->orient0, f->of.slope * 180 / kPi, a + f->holeArea);
    Printf("%lf\t%lf\t%lf\n", f->hz0 * 180 / kPi, f->reflRad, f->reflLight);
    Printf("%lf\t%lf\n", f->rsf[0], f->rsf[1]);
    const Link* link = nullptr;
    for (const Link& l : links_)
      if (l.face == f) {
        link = &l;
        break;
      }
    // Two system lines are always written: the link's mixing slots, or the unknown line when the
    // face has no link.
    for (int i = 0; i < 2; ++i) SystemLine(link ? link->slot[i] : nullptr);
    // Each side is written as the object number the building gives it.
    Printf("%d\t%d\n", b_->ObjectNumber(f->side[0]), b_->ObjectNumber(f->side[1]));
    BuildingElement* type = f->construction ? f->construction->OfType() : nullptr;
    Printf("%lf\t'%s'\t'%s'\t%lf\n-1\n", a, Name(face), type ? type->Sfb().c_str() : kUnknown, f->absorptance[1]);
    // The face's windows follow, skipping null entries. Two -1 lines close the face's entry.
    for (WinNode* w = f->winList; w; w = w->next)
      if (w->obj) Window(w->obj);
    text += "-1\n-1\n\n";
  }
}

void Writer::Window(SimWindoor* w) {
  // Only an element of kind Windoor supplies materials, geometry and services. Any other element
  // gets unknown materials and default values.
  auto* windoor = w->element && w->element->IsKindOf(Windoor::kType) ? static_cast<Windoor*>(w->element) : nullptr;
  // Called before any of the windoor's values are read below.
  if (windoor) windoor->CalcUValue();
  Printf("1 '%s'\t", Name(w->element));
  const char* glass = kUnknown;
  const char* frame = kUnknown;
  if (BuildingElement* type = windoor ? windoor->OfType() : nullptr) {
    for (STEPheader* le : Members(type->ComposedOf())) {
      if (!le->IsKindOf(Layer::kType)) continue;
      Material* m = static_cast<Layer*>(le)->MadeOf();
      if (!m) continue;
      // The first glazing material and the first frame material among the layers are used; later
      // ones are ignored.
      if (glass == kUnknown && m->IsKindOf(GlazingMaterial::kType)) glass = m->Sfb().c_str();
      if (frame == kUnknown && m->IsKindOf(FrameMaterial::kType)) frame = m->Sfb().c_str();
    }
  }
  Printf("'%s'\t'%s'\n", glass, frame);
  // Width and height scaled to the glass area; an opening without extent keeps its own.
  const double glassArea = windoor ? windoor->GlassArea() : w->area;
  const double wh = w->width * w->height;
  // A 2 by 1.5 opening (3 m²) with 1.92 m² of glass gives k = 0.8, so 1.6 and 1.2 are written, and
  // their product equals the glass area. Zero extent or a negative glass area keeps k = 1.
  const double k = wh > 0 && glassArea >= 0 ? std::sqrt(glassArea / wh) : 1.0;
  Printf("%lf\t%lf\t%lf\t0 0\t%lf\n", w->area, w->width * k, w->height * k, w->U);
  // The recess is added to the depth of the overhang and of both side fins. A missing part writes
  // "0 0".
  double recess = windoor ? windoor->Recess() : 0;
  auto part = [&](RelativePosition* p) {
    Printf(p ? "%lf\t%lf" : "%lf\t%lf", p ? p->Depth() + recess : 0.0, p ? p->Distance() : 0.0);
  };
  part(windoor ? windoor->Overhang() : nullptr);
  text += "\t";
  part(windoor ? windoor->LeftSidefin() : nullptr);
  text += "\t";
  part(windoor ? windoor->RightSidefin() : nullptr);
  text += "\n";
  // Without a windoor, three ones are written.
  if (windoor)
    Printf("%lg\t%lg\t%lg\n", windoor->Sf1(), windoor->Sf2(), windoor->Sf3());
  else
    text += "1\t1\t1\n";
  System* slots[16];
  // The windoor's services fill the shading and shutter lines. A third, always unknown, line
  // follows them.
  Slots(windoor ? windoor->HasService() : nullptr, slots);
  SystemLine(slots[ShadingSys]);
  SystemLine(slots[ShutterSys]);
  text += kUnknownLine;
}

void Writer::Zones() {
  text += "#zone\n\n";
  for (SimNode* zn : Nodes(b_->zones)) {
    auto* z = static_cast<SimZone*>(zn->obj);
    ThermalZone* tz = z->zone;
    System* slots[16];
    // Zone lines follow a fixed order: people, light, equipment and moisture; then a volume line;
    // then infiltration, venting, heating and cooling; then ventilation.
    Slots(tz ? tz->HasService() : nullptr, slots);
    Printf("'%s'\n", Name(tz));
    for (int type : {PeopSys, LightSys, EquipSys, MoistureSys}) SystemLine(slots[type]);
    // Both the simulated volume and the model's volume are written divided by 3. A zone without a
    // model zone writes 0 for the second.
    Printf("%lf %lf 3.0\n", z->volume / 3, tz ? tz->Volume() / 3 : 0.0);
    for (int type : {InfiltSys, VentingSys, HeatSys, CoolSys}) SystemLine(slots[type]);
    text += "1 1.0 0 ";
    System* vent = slots[VentilationSys];
    Component* unit = vent ? vent->HasComponent() : nullptr;
    if (unit) {
      // Gives the air source's zone number when the unit is a Ventilation with an air source,
      // otherwise 0. Without a unit, -9999 and the unknown line are written instead.
      ThermalZone* source = unit->IsKindOf(::Ventilation::kType) ? static_cast<::Ventilation*>(unit)->AirSource() : nullptr;
      Printf("%d\n'%s'", source ? b_->ZoneNumber(source) : 0, unit->Id());
      SchedulesTail(vent);
    } else {
      text += "-9999\n" + kUnknownLine;
    }
    // The solar ratios are written as whole percentages, truncated: 0.456 gives 45.
    if (tz)
      Printf("%lf %lf %d %d %d 0.8\n", tz->SolarToAirFact(), 0.1, static_cast<int>(100 * tz->SolarToFloorRatio()),
             static_cast<int>(100 * tz->SolarToWallRatio()), static_cast<int>(100 * tz->SolarToCeilRatio()));
    else
      text += "0.000000 0.100000 0 0 0 0.8\n";
    text += "\n";
  }
}

void Writer::Fictitious() {
  // A virtual zone whose room behaves like another zone is a copy. All others, including those
  // without a room, are free and get their own temperature line.
  std::vector<SimVirtualZone*> free, copies;
  for (SimNode* n : Nodes(b_->virtualZones)) {
    auto* v = static_cast<SimVirtualZone*>(n->obj);
    (v->room && v->room->BehaveLike() ? copies : free).push_back(v);
  }
  text += "#fictemp\n\n";
  for (SimNode* n : Nodes(b_->grounds)) {
    Ground* g = static_cast<SimGround*>(n->obj)->ground;
    if (!g) continue;
    // The midpoints of the ground's ranges: a maximum of 12 and a minimum of 4 give 8.
    Printf("'<%s>'\t%lf 0.0 14.0 %lf\n", g->Id(), (g->MaxTemp() + g->MinTemp()) * 0.5,
           (g->MaxHumidity() + g->MinHumidity()) * 0.5);
  }
  for (SimVirtualZone* v : free) {
    // A free zone uses the means of its room's set temperature range, or 20 and 0.01 when the room
    // has none.
    if (RoomTemp* t = v->room ? v->room->HasTemp() : nullptr)
      Printf("'<%s>'\t%lf 0.0 14.0 %lf\n", Name(v->room), (t->TMax() + t->TMin()) * 0.5, (t->XMax() + t->XMin()) * 0.5);
    else
      Printf("'<%s>'\t20 0.0 14.0 0.01\n", Name(v->room));
  }
  text += "\n";

  text += "#fictzone\n\n";
  // Fictitious zones are numbered from 1 without gaps: grounds, then free zones, then copies. With
  // 2 grounds and 1 free zone, the first copy is number 4.
  int n = 1;
  // Each line refers to the '<id>' temperature entry written above for the same ground or zone.
  auto line = [&](const char* id) { Printf("'%s'\t%d 0 '%s' 1 '<%s>' '%s' -1\n", id, n++, id, id, kUnknown); };
  for (SimNode* g : Nodes(b_->grounds)) line(Name(g->obj->item));
  for (SimVirtualZone* v : free) line(Name(v->room));
  text += "\n";
  // The copy block and its blank line appear only when the building has virtual zones.
  if (b_->virtualZones.First()) {
    for (SimVirtualZone* v : copies) Printf("'%s'\t%d 1 %d\n", Name(v->room), n++, b_->ZoneNumber(v->room->BehaveLike()));
    text += "\n";
  }
}

void Writer::CountryAndParms() {
  // Design temperatures come from the project's design parameters, or fixed defaults when there
  // are none.
  text += "#country\n'Denmark'\t24.000000 ";
  auto* project = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType));
  if (DesignParm* d = project ? project->HasDesignParm() : nullptr)
    Printf("%lg 0.010000 %lg 0.010000 %lg %lg\n", d->Ti(), d->Tu(), d->Tg(), d->N());
  else
    text += "20.000000 0.010000 -12.000000 0.010000 8.000000 0.500000\n";
  Site* site = b_->building ? b_->building->LocatedOnSite() : nullptr;
  // Site reflectances and horizon are used when the building has a site, fixed defaults otherwise.
  if (site)
    Printf("4.000000 %lg %lg %lg 0.000000\n\n", site->ReflRad(), site->ReflLight(), site->Horizon());
  else
    text += "4.000000 0.200000 0.100000 7 0.000000\n\n";

  std::string weather;
  // The solar model's site takes precedence over the building's site. With neither, the name stays
  // empty.
  if (b_->solar && b_->solar->GetSite()) weather = b_->solar->GetSite()->WeatherFile().c_str();
  else if (site) weather = site->WeatherFile().c_str();
  // The file's own name: after the last separator of either kind.
  const size_t sep = weather.find_last_of("\\/");
  // "data/w/dry.dat" and "data\w\dry.dat" both become "dry.dat". A name without a separator is
  // kept whole.
  if (sep != std::string::npos) weather.erase(0, sep + 1);
  // The calendar year, and the building's rotation or 0 without a building.
  Printf("#parms\n\n%d -9999 -9999 %lg 0.5\n'Denmark'\n'%s'\n\n", b_->calendar.Year(),
         b_->building ? b_->building->Rotation() : 0.0, weather.c_str());
}

}  // namespace

bool WriteQo3Text(qorn5& facade, std::ostream& out, const std::string& project) {
  plat::WaitCursor wait;
  // When preparation fails, false is returned before anything has been written to the stream.
  if (!PrepareExportBuilding(facade, 2000)) return false;
  Writer w(facade.building);
  w.Head(project);
  w.Libraries();
  w.Ventilation();
  // Must run before Surfaces, which reads the mixing slots it fills.
  w.MixingAssociation();
  w.Surfaces();
  w.Zones();
  w.Fictitious();
  w.CountryAndParms();
  // The whole text is written at once, so the stream receives nothing until every section is
  // built.
  out << w.text;
  out.flush();
  return out.good();
}
