#pragma once
// Gives a thermal zone an active venting system with natural ventilation through the network.
#include "zanmdl/entities.h"

inline void AddNetworkVenting(STEPmodel* model, ThermalZone* zone) {
  auto* venting = new Venting(model);
  venting->Natvent(1);
  auto* system = new System(model);
  system->Active(1);
  system->SystemType(VentingSys);
  system->HasComponent(venting);
  if (!zone->HasService()) zone->HasService(new STEPaggr);
  zone->HasService()->Append(system);
}
