#pragma once
// Type tests shared by the enclosure and space code.
#include "zanmdl/entities.h"

namespace encl {

inline bool IsGround(const STEPheader* s) { return s && s->Type() == Ground::kType; }

inline bool IsConstruction(const STEPheader* e) {
  if (!e) return false;
  const int t = e->Type();
  return t == Construction::kType || t == Wall::kType || t == Floor::kType || t == Ceiling::kType ||
         t == Windoor::kType;
}

// The construction that the face of a side places, or null.
inline Construction* ConstructionOf(FaceSide* side) {
  Face* face = side ? side->has_face : nullptr;
  EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
  return IsConstruction(e) ? static_cast<Construction*>(e) : nullptr;
}

}  // namespace encl

