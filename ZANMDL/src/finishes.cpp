// Completing the finishes of a model's elements.
#include "zanmdl/finishes.h"

#include <vector>

#include "koda/step.h"
#include "koda/stepaggr.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace zanmdl {

namespace {

bool IsConstruction(const STEPheader* h) { return h && h->IsKindOf(Construction::kType); }

int Count(STEPaggr* list) { return list ? list->GetMemberCount() : 0; }

// New finishes belong to the element's model, whichever model is current.
class CurrentModelScope {
 public:
  explicit CurrentModelScope(STEPmodel* m) : saved_(CurrentModel()) {
    if (m) CurrentModel(m);
  }
  ~CurrentModelScope() { CurrentModel(saved_); }
  CurrentModelScope(const CurrentModelScope&) = delete;
  CurrentModelScope& operator=(const CurrentModelScope&) = delete;

 private:
  STEPmodel* saved_;
};

// The first two finishes of an element, in order (null where there is none).
std::array<Finish*, 2> FirstTwo(EnclosingElement* e) {
  std::array<Finish*, 2> two{nullptr, nullptr};
  int i = 0;
  for (STEPlist* n = e->HasFinish() ? e->HasFinish()->first : nullptr; n && i < 2; n = n->next)
    if (Finish* f = Typed<Finish>(n->value.inst)) two[i++] = f;
  return two;
}

// A face's element and the segments it includes, as the model tree shows them.
int CompleteFace(Face* face, bool orient) {
  EnclosingElement* e = face->RepresentsEnclElem();
  if (!e) return 0;
  int made = CompleteFinishes(e, face, orient) ? 1 : 0;
  const std::array<Finish*, 2> wall = FirstTwo(e);
  for (STEPlist* n = e->IncludesSegments() ? e->IncludesSegments()->first : nullptr; n; n = n->next) {
    EnclosingElement* seg = TypedElement(n->value.inst);
    // Openings and PV arrays have no finishes.
    if (!seg || seg->Type() == Hole::kType || seg->Type() == PvArray::kType || !IsConstruction(seg)) continue;
    if (CompleteFinishes(seg, Typed<Face>(seg->RepresentedBy()), orient, wall.data())) ++made;
  }
  return made;
}

}  // namespace

bool CompleteFinishes(EnclosingElement* e, Face* face, bool orient, Finish* const* wallFinishes) {
  if (!e) return false;
  CurrentModelScope scope(e->Model());
  bool made = false;
  for (int i = Count(e->HasFinish()); i < 2; ++i) {
    FaceSide* side = face && Count(face->HasFaceSide()) > i ? face->Side(i) : nullptr;
    if (side) {
      side->NewFinish(e);
      made = true;
    }
  }
  // A face's element is oriented with the windoors it holds; a windoor is not oriented again.
  if (orient && !wallFinishes && IsConstruction(e)) static_cast<Construction*>(e)->OrientFinishes();
  // The U-value counts the surface resistances of the finishes: made only now, they were left
  // out when the model was completed.
  if (made && IsConstruction(e) && static_cast<Construction*>(e)->OfType()) static_cast<Construction*>(e)->CalcUValue();
  if (wallFinishes) {
    int position = 0;
    for (STEPlist* n = e->HasFinish() ? e->HasFinish()->first : nullptr; n && position < 2; n = n->next) {
      Finish* f = Typed<Finish>(n->value.inst);
      if (!f) continue;
      ++position;
      FaceSide* side = Typed<FaceSide>(f->RepresentedBy());
      if (side && side->FacesCell()) continue;
      if (side && wallFinishes[position - 1] && wallFinishes[position - 1]->Facing())
        f->Facing(wallFinishes[position - 1]->Facing());
    }
  }
  return made;
}

int CompleteModelFinishes(STEPmodel* model, bool orient) {
  if (!model) return 0;
  LinkLookupScope lookups(model);
  int made = 0;
  STEPaggr* buildings = model->GetSTEPaggr(Building::kType, 1);
  std::vector<Room*> rooms;
  for (STEPlist* b = buildings ? buildings->first : nullptr; b; b = b->next) {
    auto* building = Typed<Building>(b->value.inst);
    if (!building) continue;
    // The zones' rooms first, then the building's other rooms.
    rooms.clear();
    for (STEPlist* z = building->HasThermalZones() ? building->HasThermalZones()->first : nullptr; z; z = z->next)
      if (auto* zone = Typed<ThermalZone>(z->value.inst))
        for (STEPlist* r = zone->ComposedOf() ? zone->ComposedOf()->first : nullptr; r; r = r->next)
          if (Room* room = Typed<Room>(r->value.inst)) rooms.push_back(room);
    for (STEPlist* r = building->ComposedOf() ? building->ComposedOf()->first : nullptr; r; r = r->next)
      if (Room* room = Typed<Room>(r->value.inst)) rooms.push_back(room);
    for (Room* room : rooms) {
      Cell* cell = Typed<Cell>(room->RepresentedByCell());
      for (STEPlist* n = cell && cell->BoundedBy() ? cell->BoundedBy()->first : nullptr; n; n = n->next) {
        FaceSide* side = Typed<FaceSide>(n->value.inst);
        if (Face* face = side ? Typed<Face>(side->HasFace()) : nullptr) made += CompleteFace(face, orient);
      }
    }
  }
  if (buildings) {
    buildings->Clear();
    delete buildings;
  }
  return made;
}

}  // namespace zanmdl
