#pragma once
// Messages about a model that cannot run as it stands. Each names the object and the command of
// the main program that mends it, so a person can act on it without knowing the engine.
#include <cmath>
#include <string>

#include "platform/text.h"
#include "zanmdl/entities.h"

namespace qorn5hints {

inline const char* IdOf(const STEPheader* h) { return h && h->Id() ? h->Id() : ""; }

// A face whose construction has no building element (none assigned yet).
inline std::string NoConstructionElement(const Construction* construction) {
  const STEPheader* named = construction && *IdOf(construction) ? static_cast<const STEPheader*>(construction)
                                                                 : construction ? construction->represented_by : nullptr;
  return plat::Format("Construction '%s' has no building element: use Insert Defaults on the building to give every "
                      "face the default construction",
                      IdOf(named));
}

// A window or door without its completion element.
inline std::string NoWindoorElement(const STEPheader* windoor) {
  return plat::Format("Windoor '%s' has no window or door element: use Insert Defaults on the building to give every "
                      "window and door the default one",
                      IdOf(windoor));
}

// Why a window or door cannot be set up (empty: it can): its element, its face, a frame that
// cannot fit it, frame and panel areas that leave it less than no glass.
inline std::string WindoorProblem(Windoor* w) {
  if (!w->OfType()) return NoWindoorElement(w);
  BuildingElement* el = w->OfType();
  const std::string element = plat::Format("%s '%s'", el->Sfb().c_str(), el->Name().c_str());
  Face* face = w->represented_by;
  if (!face || !w->CalcBH())
    return plat::Format("Windoor '%s' (element %s) has no face that can be measured: draw it again in its wall",
                        IdOf(w), element.c_str());
  if (w->CalcGeom()) return {};
  const double gross = std::fabs(face->area);
  if (face->loop.empty() || gross < 0.001)
    return plat::Format("Windoor '%s' (element %s) has an area of %g m2 (at least 0.001 m2): draw it again in its "
                        "wall",
                        IdOf(w), element.c_str(), gross);
  auto* completion = dynamic_cast<CompletionElement*>(el);
  if (completion && completion->frame_width > 1e-5 && w->frame_area_calc >= gross)
    return plat::Format("Windoor '%s' (%g x %g m): the frame of its element %s is %g m wide and does not fit it "
                        "(at most half its narrower side): choose an element of a narrower frame",
                        IdOf(w), w->breadth, w->height, element.c_str(), completion->frame_width);
  return plat::Format("Windoor '%s' (element %s): frame area %g m2 and panel area %g m2 leave no glass in its "
                      "%g m2: set its frame and panel areas to 0 to have them computed",
                      IdOf(w), element.c_str(), w->frame_area_used, w->panel_area_used, gross);
}

// The set points a heating or cooling control can hold: from a cold store (-30 C) to a
// drying room (60 C); room thermostats span 5 to 35 C.
inline constexpr double kLowestSetPoint = -30, kHighestSetPoint = 60;

// A heating or cooling control's set point out of that range (empty: none, or no such control).
inline std::string SetPointProblem(const Control* control, bool cooling) {
  double v = 0;
  if (auto* h = dynamic_cast<const HeatingCtrl*>(control)) v = h->SetPoint();
  else if (auto* f = dynamic_cast<const FanCoilCtrl*>(control); f && cooling) v = f->SetPoint();
  else if (auto* fl = dynamic_cast<const FloorHeatCtrl*>(control); fl && !cooling) v = fl->SetPoint();
  else return {};
  if (v >= kLowestSetPoint && v <= kHighestSetPoint) return {};
  return plat::Format("Value out of range: %s set point (set_point) of %s '%s' is %g C (%g to %g C)",
                      cooling ? "cooling" : "heating", control->EntityName(), IdOf(control), v, kLowestSetPoint,
                      kHighestSetPoint);
}

// A system of a zone that no schedule runs.
inline std::string NoSchedule(const STEPheader* zone, const STEPheader* system) {
  return plat::Format("Thermal zone '%s': %s has no schedule: choose one in its property sheet", IdOf(zone),
                      IdOf(system));
}

// A schedule of a zone's system without its control or its time definition.
inline std::string NoScheduleControl(const STEPheader* zone, const STEPheader* system) {
  return plat::Format("Thermal zone '%s': a schedule of %s has no control: choose one in its property sheet",
                      IdOf(zone), IdOf(system));
}
inline std::string NoScheduleTime(const STEPheader* zone, const STEPheader* system) {
  return plat::Format("Thermal zone '%s': a schedule of %s has no time definition: choose one on the Time page of "
                      "its property sheet",
                      IdOf(zone), IdOf(system));
}

// A zone that holds no room.
inline std::string NoRooms(const STEPheader* zone) {
  return plat::Format("Thermal zone '%s' has no rooms: drag its rooms onto it in the model tree", IdOf(zone));
}

}  // namespace qorn5hints
