#pragma once
// What the scene exports (Radiance, DirectX) share about a room surface: the side's finishes
// and layer materials, its surface face, the winding of a polygon and its openings.
#include <functional>
#include <vector>

#include "geom5/vector.h"
#include "koda/step.h"

class BuildingElement;
class EnclosingElement;
class Face;
class FaceSide;
class Finish;
class LayeredMaterial;
class Material;
class STEPaggr;
class STEPmodel;
class Building;

namespace vexo {

Vector Corner(Face* face, int i);
int Corners(Face* face);
Vector SideNormal(FaceSide* side);     // the side's normal (into its cell); 0 without one
Vector FaceNormal(Face* face);         // the face's unit normal
Vector Unit(const Vector& v);
Vector CrossOf(const Vector& a, const Vector& b);

// Minus the side's normal dotted with (unit vertex 0 -> 1) x (unit last vertex -> vertex 0):
// positive when the face's loop runs as the side's polygons are written forward.
double Winding(Face* face, FaceSide* side);
// The sum over the openings that have a face of their corners + 3; 0 for no list.
int CountOpeningVertices(STEPaggr* segments);
// The face a room side shows: its inner-shell face, else its face.
Face* SurfaceFace(FaceSide* side);

// The element a side's face represents and the side's own and opposite finish of the
// element's first two; false (the side shows nothing) without element, with fewer than two
// finishes, or when neither belongs to this side.
struct SideSurface {
  EnclosingElement* element = nullptr;
  Finish* own = nullptr;
  Finish* opposite = nullptr;
  bool ownIsFirst = false;
  Material* ownLayer = nullptr;       // the material of the element's first layer that has one
  Material* oppositeLayer = nullptr;  // or its last layer, by the side's finish
};
bool ChooseSideSurface(FaceSide* side, SideSurface& out);

Vector Scaled(const Vector& v, double f);
Vector Minus(const Vector& a, const Vector& b);
Vector Plus(const Vector& a, const Vector& b);

// Calls f for every instance a model list holds.
template <class F>
void ForEachNode(STEPaggr* list, F&& f) {
  for (STEPlist* l = list ? list->First() : nullptr; l; l = l->next)
    if (l->value.inst) f(l->value.inst);
}

// The reveals of a wall's openings: for every corner i of every opening face, the quadrilateral
// from the previous to this corner between the surfaces of the wall's two sides, in the order
// the exports write it (A on side 0's surface, B on side 1's). Nothing when a side or its
// surface is missing.
void ForEachReveal(Face* wall, STEPaggr* openings,
                   const std::function<void(int corner, const Vector (&quad)[4])>& f);

// The room walk of the scene exports: for every building (after Building::Initialize), every
// room with a cell and every side of it that shows a surface (ChooseSideSurface):
//  - `surface` with the side's surface face (inner shell, else face), own finish and layer,
//    the element's segments and their opening vertex count, direction +1;
//  - when the side has an inner shell and openings, `wallParts` once per wall face (reveals,
//    panes) with the own finish;
//  - when it has an inner shell and no other room behind it, `surface` with the face itself,
//    the opposite finish and layer, direction -1.
struct RoomSurfaceSink {
  std::function<void(Face* face, STEPaggr* openings, Finish* finish, Material* layer, int openingVertices,
                     FaceSide* side, int direction)>
      surface;
  std::function<void(Face* wall, STEPaggr* openings, Finish* finish, EnclosingElement* element, FaceSide* side)>
      wallParts;
};
void WalkRoomSurfaces(STEPmodel* model, const RoomSurfaceSink& sink);

// The material of the first layer (of a building element) that has one; null without.
Material* FirstLayerMaterial(BuildingElement* element);
// The material of the last layer; null without.
Material* LastLayerMaterial(BuildingElement* element);
// The buildings of a model (exact type), in model order.
std::vector<Building*> Buildings(STEPmodel* model);

}  // namespace vexo
