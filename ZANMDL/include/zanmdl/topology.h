#pragma once
// Helpers shared by the topology sources: reporting incomplete topology read from files.
#include <vector>

#include "zanmdl/entities.h"

namespace zanmdl {

// Sends "Topology: <text>" to the message callback of the entity's model (nothing without
// one). Used for outside input that is skipped instead of dereferenced.
ZANMDL_API void ReportTopology(const STEPheader* about, const char* what);

// A reference read from a file may name an entity of another type (the reader reports it
// and keeps it): topology code follows a reference only through these checks.
template <class T>
inline T* Typed(STEPheader* h) {
  return h && h->Type() == T::kType ? static_cast<T*>(h) : nullptr;
}
template <>
inline Vector3d* Typed<Vector3d>(STEPheader* h) {
  return h && (h->Type() == Vector3d::kType || h->Type() == RefPoint::kType)
             ? static_cast<Vector3d*>(h) : nullptr;
}
// Enclosing elements come in many subtypes.
inline EnclosingElement* TypedElement(STEPheader* h) {
  return h && h->IsKindOf(EnclosingElement::kType) ? static_cast<EnclosingElement*>(h) : nullptr;
}

// While it lives, every face of the model keeps the element that stands for it and every cell
// the space that stands for it, found in one walk of the model, and those that have none keep
// that answer too (faces and cells made meanwhile start with none), so that set-up asks each
// in constant time instead of walking the model per face. Holders do not re-link elements or
// spaces to other faces or cells meanwhile. Nested scopes leave the outer one in charge.
class ZANMDL_API LinkLookupScope {
 public:
  explicit LinkLookupScope(STEPmodel* model);
  ~LinkLookupScope();
  LinkLookupScope(const LinkLookupScope&) = delete;
  LinkLookupScope& operator=(const LinkLookupScope&) = delete;

 private:
  STEPmodel* model_ = nullptr;
};

// The point of a vertex, or null when the vertex or its point is missing.
inline Vector3d* PointOf(Vertex* v) { return v ? Typed<Vector3d>(v->has_geometry) : nullptr; }

// Removes the inner shells of many rooms at once (the geometry clean of a whole building):
// the sides of other faces that still name one of them are found in one walk of the model
// instead of one walk per room.
ZANMDL_API void RemoveInnerShells(const std::vector<Room*>& rooms);

}  // namespace zanmdl
