#pragma once
// Moving and sizing in the model, without windows: the building move, the windoor move and
// resize inside its wall, and the three ways of moving a wall along its normal. The commands
// of the plan view ask their dialogs and then call these; each records its undo step itself.
#include "editor/editor_frame.h"
#include "editor/plan_math.h"

namespace moving {

// ---- Building --------------------------------------------------------------------------
struct BuildingMove {
  plan::Point distance{0, 0, 0};
  plan::Point scale{1, 1, 1};
  double rotation = 0;  // degrees; positive turns clockwise seen from above
};
// Each vertex of the building once: the rooms' faces and the faces of inserted elements.
void CollectBuildingVertices(Building* building, ObjectList& vertices);
// Moves about the point v (the first selected vertex, or the origin). False when there was
// nothing to do; else one undo step "Move <building>" was recorded first.
bool MoveBuilding(EditorFrame& frame, Building* building, const plan::Point& v, const BuildingMove& move);

// ---- Windoor or opening ----------------------------------------------------------------
// The element's own frame: x along the selected edge from the selected vertex, y across it in
// the face's plane, turned to the viewer. Rows t, l, m and the translation v.
struct LocalFrame {
  double toWorld[4][4];
  double toLocal[4][4];
  bool reversed = false;
};
bool WindoorFrame(Vertex* vertex, Edge* edge, Face* face, const plan::Point& viewDirection, LocalFrame& frame);
// Ring vertices off the frame's axes grow by width / height; every vertex shifts by dist and
// offset.
void MoveSizeFace(Face* face, const LocalFrame& frame, double width, double dist, double height, double offset);
// The first construction (in model order) that lists the element among its segments.
Construction* FindHoldingConstruction(STEPmodel* model, EnclosingElement* element);
// Every vertex of every inserted element lies strictly inside the element's outline (mm).
bool InsertedElementsInside(EnclosingElement* element);

// ---- Wall ------------------------------------------------------------------------------
// Moves the face and every face coplanar and joined to it; their elements (and the elements
// of faces sharing a moved vertex) are gathered in `elements`.
void MoveCoplanarFaces(EditorFrame& frame, ObjectList& elements, Face* face, const Vector& offset);
// Moves the face inside its cell by cutting the cell's other faces on the new plane. False
// with the message "Can't move against outdoors" when there is no cell.
bool MoveWallInCell(EditorFrame& frame, ObjectList& elements, Cell* cell, Face* face, const Vector& offset);
// Moves the face's vertices that are not selected; the faces sharing them join `elements`.
void MoveFaceVertices(EditorFrame& frame, ObjectList& elements, Face* face, const Vector& offset);

}  // namespace moving
