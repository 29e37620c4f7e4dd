// An opening moved onto the plane of a room's inner surface. The inner shell lies inside the
// construction's reference plane, so the long-wave rows of the shell need the opening there
// too; the face made here belongs to the run alone, never to a model.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "qorn5/simface.h"
#include "zanmdl/entities.h"

Face* ProjectOpeningFace(Face* opening, Face* target, FaceSide* targetSide) {
  if (!opening || !target) return nullptr;
  if (opening->loop.empty()) opening->AddVertices();
  if (target->loop.empty()) target->CalcNormalAndCenter();
  if (opening->loop.size() < 3 || target->loop.empty()) return nullptr;
  const Vector& n = target->normal;
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len < 1e-12) return nullptr;
  const double nx = n.x / len, ny = n.y / len, nz = n.z / len;
  Vertex* t0 = target->loop.front();
  const double offset = nx * t0->X() + ny * t0->Y() + nz * t0->Z();

  std::vector<Vertex*> loop = opening->loop;
  const Vector& m = opening->normal;
  if (m.x * nx + m.y * ny + m.z * nz < 0) loop.assign(opening->loop.rbegin(), opening->loop.rend());

  // Made in no model: a new instance otherwise joins the model current at the time, which a
  // save would then write and which the model would free a second time.
  struct NoCurrentModel {
    STEPmodel* kept = CurrentModel();
    NoCurrentModel() { CurrentModel(nullptr); }
    ~NoCurrentModel() { CurrentModel(kept); }
  } none;
  auto* face = new Face();
  std::vector<Vertex*> made;
  for (Vertex* v : loop) {
    const double d = nx * v->X() + ny * v->Y() + nz * v->Z() - offset;
    Vector4d p;
    p.x = v->X() - d * nx;
    p.y = v->Y() - d * ny;
    p.z = v->Z() - d * nz;
    auto* nv = new Vertex();
    nv->AddGeometry(p);
    made.push_back(nv);
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    auto* e = new Edge();
    e->has_vertex->Append(made[i]);
    e->has_vertex->Append(made[(i + 1) % made.size()]);
    face->has_edge->Append(e);
  }
  face->AddVertices();
  face->CalcNormalAndCenter();
  face->CalcArea();

  // One side towards the room, so that the room's faces still share their cell.
  auto* side = new FaceSide();
  side->has_face = face;
  face->has_face_side->Append(side);
  if (targetSide) {
    side->faces_cell = targetSide->faces_cell;
    if (Vector3d* tn = targetSide->has_normal) {
      side->has_normal = new Vector3d();
      side->has_normal->x = tn->x;
      side->has_normal->y = tn->y;
      side->has_normal->z = tn->z;
    }
  }
  return face;
}

void FreeOpeningFace(Face* face) {
  if (!face) return;
  std::unordered_set<Vertex*> vertices;
  for (STEPlist* e = face->has_edge ? face->has_edge->First() : nullptr; e; e = e->next) {
    auto* edge = static_cast<Edge*>(e->value.inst);
    if (!edge) continue;
    for (STEPlist* v = edge->has_vertex ? edge->has_vertex->First() : nullptr; v; v = v->next)
      if (v->value.inst) vertices.insert(static_cast<Vertex*>(v->value.inst));
    delete edge;
  }
  for (STEPlist* s = face->has_face_side ? face->has_face_side->First() : nullptr; s; s = s->next) {
    auto* side = static_cast<FaceSide*>(s->value.inst);
    if (!side) continue;
    delete side->has_normal;
    delete side;
  }
  delete face;
  for (Vertex* v : vertices) {
    delete v->has_geometry;
    delete v;
  }
}
