#pragma once
// Model walks shared by the editor's sources.
#include <vector>

#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace edwalk {

// The instances of a type in model order (depth 1: the exact type; 31: with every subtype).
template <class T>
std::vector<T*> All(STEPmodel* m, int type = T::kType, int depth = 1) {
  std::vector<T*> out;
  if (!m) return out;
  STEPlist* list = m->GetSTEPlist(type, depth);
  for (STEPlist* n = list; n; n = n->next)
    if (n->value.inst) out.push_back(static_cast<T*>(n->value.inst));
  DeleteSTEPlist(&list);
  return out;
}

// A model list (STEPaggr) of a type, freed on scope exit.
class ModelList {
 public:
  ModelList(STEPmodel* m, int type, int depth = 1) : list_(m ? m->GetSTEPaggr(type, depth) : new STEPaggr) {}
  ~ModelList() {
    list_->Clear();
    delete list_;
  }
  ModelList(const ModelList&) = delete;
  ModelList& operator=(const ModelList&) = delete;
  STEPaggr* get() const { return list_; }
  operator STEPaggr*() const { return list_; }

 private:
  STEPaggr* list_;
};

template <class F>
inline void Each(STEPaggr* list, F f) {
  for (STEPlist* n = list ? list->first : nullptr; n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

inline bool Holds(STEPaggr* list, const STEPheader* x) {
  for (STEPlist* n = list ? list->first : nullptr; n; n = n->next)
    if (n->value.inst == x) return true;
  return false;
}

inline void RemoveAll(STEPaggr* list, STEPheader* x) {
  if (list)
    while (list->Delete(x)) {
    }
}

inline Edge* AsEdge(STEPheader* h) { return zanmdl::Typed<Edge>(h); }
inline FaceSide* AsSide(STEPheader* h) { return zanmdl::Typed<FaceSide>(h); }

// The two vertices of an edge join the same pair as another's, in either order.
inline bool SamePair(Edge* a, Edge* b) {
  Vertex *a1 = a->FirstVertex(), *a2 = a->SecondVertex();
  Vertex *b1 = b->FirstVertex(), *b2 = b->SecondVertex();
  return (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
}

inline bool Joins(Edge* e, Vertex* a, Vertex* b) {
  Vertex *v1 = e->FirstVertex(), *v2 = e->SecondVertex();
  return (v1 == a && v2 == b) || (v1 == b && v2 == a);
}

// Kind tests by type number: the schema's supertype chain is looked up by name, which is too
// slow for walks over every instance.
inline bool IsConstructionType(int t) {
  return t == Construction::kType || t == Wall::kType || t == Floor::kType || t == Ceiling::kType ||
         t == Windoor::kType;
}
inline bool IsElementType(int t) {
  return t == EnclosingElement::kType || t == Hole::kType || t == PvArray::kType || IsConstructionType(t);
}
inline bool IsElementKind(const STEPheader* h) { return h && IsElementType(h->Type()); }
inline bool IsConstructionKind(const STEPheader* h) { return h && IsConstructionType(h->Type()); }
inline bool IsSpaceKind(const STEPheader* h) {
  return h && (h->Type() == Space::kType || h->Type() == Room::kType || h->Type() == Ground::kType);
}

// The element that a face places (the first in model order), or null.
inline EnclosingElement* ElementOf(Face* f) {
  EnclosingElement* e = f ? f->RepresentsEnclElem() : nullptr;
  return e && e->represented_by == f ? e : nullptr;
}

inline std::vector<FaceSide*> SidesOf(Face* f) {
  std::vector<FaceSide*> out;
  Each(f ? f->has_face_side : nullptr, [&](STEPheader* h) {
    if (FaceSide* s = AsSide(h)) out.push_back(s);
  });
  return out;
}

// Every enclosing element of the model, in model order.
inline std::vector<EnclosingElement*> Elements(STEPmodel* m) {
  std::vector<EnclosingElement*> out;
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead())
    if (IsElementType(h->Type())) out.push_back(static_cast<EnclosingElement*>(h));
  return out;
}

// Sets the cached element of every face and space of every cell in one walk (the first in
// model order, as the lookups find them), so that later lookups do not walk the model.
inline void PrimeLinks(STEPmodel* m) {
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead()) {
    if (IsElementType(h->Type())) {
      auto* e = static_cast<EnclosingElement*>(h);
      Face* f = e->represented_by;
      if (f && f->Type() == Face::kType &&
          !(f->represented_element && f->represented_element->represented_by == f))
        f->represented_element = e;
    } else if (IsSpaceKind(h)) {
      auto* s = static_cast<Space*>(h);
      Cell* c = s->represented_by_cell;
      if (c && c->Type() == Cell::kType &&
          !(c->represented_space && c->represented_space->represented_by_cell == c))
        c->represented_space = s;
    }
  }
}

}  // namespace edwalk
