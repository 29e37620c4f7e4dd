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

namespace encl {

// A modal system sheet of the system editors, as the model asks for it.
struct SheetRequest {
  const char* sheet;   // sheet class, e.g. "CShutterSheet"
  const char* title;   // caption
  STEPheader* owner;   // the window or the zone being edited
  System* system;
  Building* building;  // only for the sheets that need it, else null
  plat::WindowHandle parent;
};

// Opens the sheet through the editor hook; true when it closes with OK. Without a
// registered hook (runners, tests) nothing opens and the answer is "cancelled".
bool OpenSystemSheet(const SheetRequest& request);

}  // namespace encl
