#pragma once
// Messages about a model that cannot run as it stands. Each names the object and the command of
// the main program that mends it, so a person can act on it without knowing the engine.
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
