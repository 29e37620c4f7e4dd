#pragma once
// What the generated entity classes stand on: the persistence library, the geometry types
// used in operations, and the helper types that entities hold but that are not entities.
#include <array>
#include <vector>

#include "geom5/geom5.h"
#include "platform/messages.h"
#include "koda/koda.h"
#include "zanmdl/api.h"

// Helper types owned by entities (hand-written, declared in their own headers).
class MoistCurve;
class PcmCurve;
class Weather;
class Polygon3D;
class SimZone;
class SimFace;
class SimFaceSide;
class SimWindoor;
class SimHole;
class SimGround;
class SimSystem;
class SimObject;

// Frees a list attribute (its nodes, not the instances they hold).
inline void FreeList(STEPaggr*& list) {
  if (list) {
    list->Clear();
    delete list;
    list = nullptr;
  }
}
inline void FreeTextList(STEPtextAggr*& list) {
  delete list;  // frees its texts and nodes
  list = nullptr;
}
