// The building's inventory: areas of constructions, windows and doors and PV arrays, the yearly
// consumption of their materials, and the layers that cannot be accounted for.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "lca.h"
#include "zanmdl/entities.h"

namespace lca {

namespace {

bool Is(const STEPheader* e, int type) { return e && e->IsKindOf(type); }

template <class F>
void Each(const STEPaggr* list, F&& f) {
  if (!list) return;
  for (STEPlist* n = list->First(); n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

double AreaOf(Face* face) {
  if (!face) return 0;
  if (face->area == 0) {
    if (face->loop.empty()) face->AddVertices();
    face->CalcNormalAndCenter();
    face->CalcArea();
  }
  return std::fabs(face->area);
}

InventoryItem& Entry(std::vector<InventoryItem>& list, STEPheader* key, STEPheader* object) {
  for (InventoryItem& it : list)
    if (it.key == key) return it;
  return list.emplace_back(InventoryItem{key, object, 0});
}

// The part of a window's or door's area that each of its element's layers covers: its area share
// in percent (the glass 72, the frame 28), layers without a share splitting what the others
// leave; shares above 100 in all are scaled to 100. An element that gives no share at all
// counts every layer over the whole area.
std::vector<double> AreaParts(BuildingElement* element) {
  std::vector<double> parts;
  double given = 0;
  int without = 0;
  Each(element->ComposedOf(), [&](STEPheader* e) {
    if (!Is(e, Layer::kType)) return;
    const double share = static_cast<Layer*>(e)->Area();
    parts.push_back(share > 0 ? share : 0);
    if (share > 0) given += share;
    else ++without;
  });
  if (given <= 0) {
    std::fill(parts.begin(), parts.end(), 1.0);
    return parts;
  }
  const double scale = given > 100 ? 100 / given : 1;
  const double rest = without ? (100 - given * scale) / without : 0;
  for (double& p : parts) p = (p > 0 ? p * scale : rest) / 100;
  return parts;
}

// The area each layer of a window or door covers. An element made of glazing and frame
// materials is split as the simulation splits each window: the glazing over the glass, the
// first frame material over the frame band, a second one over the panel, anything else over
// what the frame leaves. Windows whose outline gives no split, and elements of other materials,
// take the layers' area shares.
std::vector<double> WindoorAreas(const InventoryItem& item) {
  auto* element = static_cast<BuildingElement*>(item.key);
  std::vector<LayeredMaterial*> made;
  bool split = false;
  Each(element->ComposedOf(), [&](STEPheader* e) {
    if (!Is(e, Layer::kType)) return;
    LayeredMaterial* m = static_cast<Layer*>(e)->MadeOf();
    made.push_back(m);
    split = split || Is(m, GlazingMaterial::kType) || Is(m, FrameMaterial::kType);
  });
  const std::vector<double> parts = AreaParts(element);
  std::vector<double> areas;
  int frames = 0;
  for (size_t i = 0; i < made.size(); ++i) {
    if (!split) {
      areas.push_back(parts[i] * item.total);
      continue;
    }
    double a = item.glass + item.panel;
    if (Is(made[i], GlazingMaterial::kType)) a = item.glass;
    else if (Is(made[i], FrameMaterial::kType)) a = frames++ == 0 ? item.frame : item.panel;
    areas.push_back(a + parts[i] * item.unsplit);
  }
  return areas;
}

// Adds the layers of a building element to the materials: thickness x area / lifetime, or the
// layer's area / lifetime for windows and doors (whose materials are counted in m2). An element
// without a positive lifetime cannot be spread over years: its layers are left out.
void AddLayers(LcaCalculation& c, const InventoryItem& item, bool windoor) {
  auto* element = static_cast<BuildingElement*>(item.key);
  const std::vector<double> areas = windoor ? WindoorAreas(item) : std::vector<double>{};
  size_t n = 0;
  Each(element->ComposedOf(), [&](STEPheader* e) {
    if (!Is(e, Layer::kType)) return;
    auto* layer = static_cast<Layer*>(e);
    const double amount = windoor ? areas[n++] : layer->Thickness() * item.total;
    LayeredMaterial* m = layer->MadeOf();
    if (m) {
      if (windoor) m->Unit("m2");
      InventoryItem& entry = Entry(c.materials, m, layer);
      if (element->Lifetime() > 0) {
        entry.total += amount / element->Lifetime();
        return;
      }
    }
    if (layer->CheckSfb()) Entry(c.unknownLayers, layer, element);
  });
}

// Later entries with the same code are added into the first one and removed.
template <class Code>
void MergeByCode(std::vector<InventoryItem>& list, Code&& code) {
  std::vector<InventoryItem> kept;
  std::vector<std::string> codes;
  for (const InventoryItem& it : list) {
    const std::string k = code(it.key);
    size_t i = 0;
    while (i < codes.size() && codes[i] != k) ++i;
    if (i < codes.size()) {
      kept[i].total += it.total;
      kept[i].glass += it.glass;
      kept[i].frame += it.frame;
      kept[i].panel += it.panel;
      kept[i].unsplit += it.unsplit;
    } else {
      codes.push_back(k);
      kept.push_back(it);
    }
  }
  list = std::move(kept);
}

}  // namespace

std::string KeyName(STEPheader* key) {
  if (Is(key, BuildingElement::kType)) return static_cast<const char*>(static_cast<BuildingElement*>(key)->Name());
  if (Is(key, Material::kType)) return static_cast<const char*>(static_cast<Material*>(key)->Name());
  return key ? key->Id() : "";
}

double KeyLifetime(STEPheader* key) {
  return Is(key, BuildingElement::kType) ? static_cast<BuildingElement*>(key)->Lifetime() : -1.0;
}

std::string KeyUnit(STEPheader* key) {
  return Is(key, Material::kType) ? static_cast<const char*>(static_cast<Material*>(key)->Unit()) : "";
}

std::string KeySfb(STEPheader* key) {
  if (Is(key, BuildingElement::kType)) return static_cast<const char*>(static_cast<BuildingElement*>(key)->Sfb());
  if (Is(key, Material::kType)) return static_cast<const char*>(static_cast<Material*>(key)->Sfb());
  return "";
}

bool LcaCalculation::MakeInventory(STEPmodel* model, LcaLog& log, int& status) {
  constructions.clear();
  windoors.clear();
  pvMaterials.clear();
  materials.clear();
  unknownLayers.clear();
  leftOut.clear();
  STEPaggr* buildings = model ? model->GetSTEPaggr(Building::kType, 1) : nullptr;
  // A face between two rooms bounds both cells but is one piece of construction (with the
  // windows and doors in it): it is counted from the first room that meets it.
  std::unordered_set<const Face*> counted;
  std::unordered_set<const Space*> rooms;
  auto countRoom = [&](STEPheader* s) {
    if (!Is(s, Space::kType) || Is(s, Ground::kType) || !rooms.insert(static_cast<Space*>(s)).second) return;
    Cell* cell = static_cast<Space*>(s)->RepresentedByCell();
    if (!cell) return;
    Each(cell->BoundedBy(), [&](STEPheader* fsh) {
      if (!Is(fsh, FaceSide::kType)) return;
      auto* fs = static_cast<FaceSide*>(fsh);
      Face* face = fs->HasFace();
      // A face without an element has no construction to count.
      auto* element = face ? face->RepresentsEnclElem() : nullptr;
      if (!Is(element, Construction::kType)) return;
      BuildingElement* type = static_cast<Construction*>(element)->OfType();
      if (!type || !counted.insert(face).second) return;
      // Measured on the face, where the project draws the construction: a room's inner
      // shell leaves out the construction's own thickness at every corner and slab edge.
      const double gross = AreaOf(face);
      InventoryItem& entry = Entry(constructions, type, element);
      double net = gross;
      Each(element->IncludesSegments(), [&](STEPheader* seg) {
        auto* segment = static_cast<EnclosingElement*>(seg);
        const double a = Is(seg, EnclosingElement::kType) ? AreaOf(segment->RepresentedBy()) : 0.0;
        if (Is(seg, Hole::kType)) {
          net -= a;
        } else if (Is(seg, Windoor::kType)) {
          auto* w = static_cast<Windoor*>(seg);
          if (BuildingElement* wt = w->OfType()) {
            InventoryItem& item = Entry(windoors, wt, seg);
            item.total += a;
            // The frame width and panel share come from the element's layers.
            if (Is(wt, CompletionElement::kType)) wt->CalcResistAndThick();
            if (w->CalcGeom()) {
              item.glass += w->glass_area;
              item.frame += w->frame_area_used;
              item.panel += w->panel_area_used;
            } else {
              item.unsplit += a;
            }
          }
          net -= a;
        } else if (Is(seg, PvArray::kType)) {
          if (PvMaterial* pm = static_cast<PvArray*>(seg)->MadeOf()) Entry(pvMaterials, pm, seg).total += a;
        }
      });
      entry.total += net;
    });
  };
  // The rooms of the thermal zones first, then the building's rooms in no zone: their
  // constructions are built all the same.
  Each(buildings, [&](STEPheader* b) {
    Each(static_cast<Building*>(b)->HasThermalZones(), [&](STEPheader* z) {
      if (Is(z, ThermalZone::kType)) Each(static_cast<ThermalZone*>(z)->ComposedOf(), countRoom);
    });
    Each(static_cast<Building*>(b)->ComposedOf(), countRoom);
  });
  if (buildings) {
    DeleteSTEPlist(&buildings->first);
    delete buildings;
  }
  for (const InventoryItem& c : constructions) AddLayers(*this, c, false);
  for (const InventoryItem& w : windoors) AddLayers(*this, w, true);
  MergeByCode(constructions, KeySfb);
  MergeByCode(windoors, KeySfb);
  MergeByCode(pvMaterials, KeySfb);
  MergeByCode(materials, KeySfb);
  std::vector<InventoryItem> layers;
  for (const InventoryItem& l : unknownLayers) {
    bool seen = false;
    for (const InventoryItem& k : layers) seen = seen || std::string(k.key->Id()) == l.key->Id();
    if (!seen) layers.push_back(l);
  }
  unknownLayers = std::move(layers);
  leftOut.clear();
  for (const InventoryItem& l : unknownLayers) {
    LayeredMaterial* m = static_cast<Layer*>(l.key)->MadeOf();
    auto* element = static_cast<BuildingElement*>(l.object);
    std::string reason = "unknown material layer";
    if (m && element && element->Lifetime() <= 0) {
      char years[64];
      std::snprintf(years, sizeof years, "%g", element->Lifetime());
      reason = "the lifetime of '" + KeyName(element) + "' is " + years + " years";
    }
    LeaveOut(m ? KeyName(m) : std::string(l.key->Id()), reason, nullptr);
  }
  if (unknownLayers.empty()) return true;
  log.Add("Found the following unknown material layers:", 3, 5);
  for (const InventoryItem& l : unknownLayers) log.Add(l.key->Id(), 4, 5);
  status = 0;
  return false;
}

}  // namespace lca
