// Building the sun and shadow model from the building model: rooms, face sides with their
// frames and outlines, openings and PV arrays.
#include "ombrix_model.h"

#include <algorithm>
#include <cmath>

#include "koda/stepaggr.h"
#include "zanmdl/entities.h"

using Ombrix::XFaceSide;
using Ombrix::XHole;
using Ombrix::XRoom;

namespace {

// Converts degrees to radians; SetupFrame uses it to turn the element's Hz0 into the face side's
// horizon angle.
constexpr double kDegree = kGeomPi / 180.0;

// The face's vertex loop, normal, centre and area, made when still missing (inner-shell faces).
void PrepareFace(Face* f) {
  // Only a face whose loop is still empty is built here. The order matters: the normal and centre
  // need the vertices, and the area comes last.
  if (f && f->loop.empty()) {
    f->AddVertices();
    f->CalcNormalAndCenter();
    f->CalcArea();
  }
}

// Copies the face's loop as model points. A null face gives an empty list, and null vertices are
// left out.
std::vector<Vector> Corners(Face* f) {
  std::vector<Vector> pts;
  PrepareFace(f);
  if (!f) return pts;
  pts.reserve(f->loop.size());
  for (Vertex* v : f->loop)
    if (v) pts.emplace_back(v->X(), v->Y(), v->Z());
  return pts;
}

// Walks a STEP aggregate, skipping entries without an instance; the cast to T is unchecked, and a
// null list calls fn for nothing.
template <class T, class Fn>
void ForEach(STEPaggr* list, Fn fn) {
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (n->value.inst) fn(static_cast<T*>(n->value.inst));
}

Vector Cross(const Vector& a, const Vector& b) {
  Vector r;
  a.Cross(b, r);
  return r;
}

}  // namespace

// A function-local static, so there is one instance per process, made on the first call.
OmbrixOptions& OmbrixOptions::Get() {
  static OmbrixOptions options;
  return options;
}

// ---- Frames ------------------------------------------------------------------------------

void Ombrix::PlaneFrame::Setup(const Vector& n) {
  // For a horizontal face, n x z is near zero, so u falls back to the x axis. For n=(1,0,0):
  // u=(0,-1,0), v=u x n=(0,0,1), and w=u x v=(-1,0,0)=-n.
  u = Cross(n, Vector(0, 0, 1));
  if (std::sqrt(u.Dot(u)) < 1e-5)
    u = Vector(1, 0, 0);
  else
    u.Normalize();
  v = Cross(u, n);
  v.Normalize();
  w = Cross(u, v);
  w.Normalize();
  // The basis vectors are written into the 3x3 part of an identity matrix, and toModel is its
  // inverse.
  toLocal.Init(1.0);
  for (int i = 0; i < 3; ++i) {
    toLocal.m[4 * i + 0] = u[i];
    toLocal.m[4 * i + 1] = v[i];
    toLocal.m[4 * i + 2] = w[i];
  }
  toLocal.Inverse(toModel);
}

// Maps local (x, y) at local z planeZ back through toModel. Since w=-n, planeZ = -n.p0 is the
// local z of every point on the plane.
Vector Ombrix::PlaneFrame::Model(double x, double y) const {
  const double* m = toModel.m;
  const double z = planeZ;
  return Vector(x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                x * m[2] + y * m[6] + z * m[10] + m[14]);
}

XFaceSide::~XFaceSide() = default;

// Resets one hour's results. The outside object's shadow is reset too, because CastFace
// accumulates into it.
void XFaceSide::Clear() {
  patches.Close();
  sunlit.reset();
  shadow.reset();
  if (outside) outside->shadow.reset();
}

// The outline comes from the inner-shell face when asked for and present, but corners always come
// from the model face, since that is what this face casts.
void XFaceSide::SetupFrame(bool inner) {
  frame.Setup(normal);
  Face* model = faceSide ? faceSide->HasFace() : nullptr;
  Face* used = inner && faceSide && faceSide->shell_face ? faceSide->shell_face : model;
  const std::vector<Vector> pts = Corners(used);
  if (!pts.empty()) {
    // The plane constant is taken from the first corner only; the outline is appended to, so this
    // runs once per face side.
    const double c = -normal.Dot(pts.front());
    frame.plane[0] = normal.x, frame.plane[1] = normal.y, frame.plane[2] = normal.z, frame.plane[3] = c;
    frame.planeZ = c;
    for (const Vector& p : pts) {
      double x, y;
      frame.Local(p, x, y);
      outline.AddVertex(x, y);
    }
    outline.AddVectors();
  }
  corners = Corners(model);
  if (model) centre = *model->Center();
  // The normal points into the room: a flat roof (n.z=-1) gives atan2(0,1)=0 and cosTilt 1, while
  // a wall (n.z=0) gives pi/2 and cosTilt 0.
  cosTilt = std::cos(std::atan2(std::sqrt(normal.x * normal.x + normal.y * normal.y), -normal.z));
  EnclosingElement* e = model ? model->RepresentsEnclElem() : nullptr;
  horizon = e ? e->Hz0() * kDegree : 0.0;
}

void XPvArray::SetupPv(XFaceSide& S) {
  auto* pv = static_cast<PvArray*>(element);
  const Vector& n = S.normal;
  frame.Setup(n);
  // 1 - ActiveArea()/100, kept within 0..1; for example, 20 gives 0.8.
  activeFactor = std::clamp(1.0 - pv->ActiveArea() / 100.0, 0.0, 1.0);
  const double r = std::max(0.0, pv->Recess());
  XPolygon2D points;
  bool first = true;
  for (const Vector& p : corners) {
    // Each corner is moved by the recess along n, the into-room normal. A negative recess counts
    // as 0.
    const Vector q(p.x + r * n.x, p.y + r * n.y, p.z + r * n.z);
    if (first) {
      const double c = -n.Dot(q);
      frame.plane[0] = n.x, frame.plane[1] = n.y, frame.plane[2] = n.z, frame.plane[3] = c;
      frame.planeZ = c;
      first = false;
    }
    double x, y;
    frame.Local(q, x, y);
    points.AddVertex(x, y);
  }
  points.AddVectors();
  XPolygon2D* source = &points;
  std::unique_ptr<XPolygon2D> shrunk;
  // The outline is shrunk only for a frame distance over 5 mm. When Shrink gives null, the outline
  // stays empty and activeArea becomes 0.
  if (pv->FrameDist() > 0.005) {
    shrunk.reset(points.Shrink(pv->FrameDist()));
    source = shrunk.get();
  }
  if (source)
    for (XVector2D* v = source->First(); v; v = v->Next()) outline.AddVertex(v->X0(), v->Y0());
  outline.AddVectors();
  activeArea = outline.Vectors() >= 3 ? std::fabs(outline.Area()) : 0.0;
  if (PvMaterial* m = pv->MadeOf()) {
    // Material percentages become fractions; for example, 15 becomes 0.15.
    efficiency = m->Efficiency() * 0.01;
    shadingEfficiency = m->ShadEff() * 0.01;
    proportional = m->Prop() != 0;
  }
}

// ---- The model ---------------------------------------------------------------------------

OmbrixModel::OmbrixModel() : calendar(1997) {}

OmbrixModel::~OmbrixModel() { weather.Close(); }

// Owned objects go into `objects`; rooms, faceSides and holes hold raw pointers into it. Only
// spaces of Room type are kept.
void OmbrixModel::Build(Building* b) {
  building = b;
  if (!b) return;
  ForEach<Space>(b->ComposedOf(), [&](Space* space) {
    if (space->Type() != Room::kType) return;
    auto room = std::make_unique<XRoom>();
    XRoom* R = room.get();
    R->room = static_cast<Room*>(space);
    R->cell = space->RepresentedByCell();
    objects.push_back(std::move(room));
    rooms.push_back(R);
    Cell* cell = R->cell;
    // A room without a cell stays in `rooms` but gets no face sides.
    if (!cell) return;
    ForEach<FaceSide>(cell->BoundedBy(), [&](FaceSide* F) {
      auto side = std::make_unique<XFaceSide>();
      XFaceSide* S = side.get();
      objects.push_back(std::move(side));
      R->faceSides.push_back(S);
      S->faceSide = F;
      if (Vector3d* n = F->HasNormal()) S->normal = Vector(n->X(), n->Y(), n->Z());
      Face* face = F->HasFace();
      FaceSide* beyond = face ? face->OppositSide(cell) : nullptr;
      // A face with a side in another cell is inner; otherwise the side gets an outside object for
      // shadows.
      if (beyond) {
        S->otherCell = beyond->FacesCell();
      } else {
        S->outside = std::make_unique<XFaceSide>();
        S->outside->normal = S->normal;
        S->outside->faceSide = F;
        FaceSide* opposite = F->OppositSide();
        Finish* finish = opposite ? opposite->HasFinish() : nullptr;
        S->facesZone = finish && finish->Facing();
      }
      EnclosingElement* element = face ? face->RepresentsEnclElem() : nullptr;
      ForEach<EnclosingElement>(element ? element->IncludesSegments() : nullptr, [&](EnclosingElement* E) {
        std::unique_ptr<XHole> hole;
        if (E->Type() == PvArray::kType)
          hole = std::make_unique<XPvArray>();
        else
          hole = std::make_unique<XHole>(E->Type());
        hole->faceSide = S;
        hole->element = E;
        S->holes.push_back(hole.get());
        objects.push_back(std::move(hole));
      });
      // Each list is reversed once it is filled, so every walk runs in the reverse of the model's
      // order.
      std::reverse(S->holes.begin(), S->holes.end());
    });
    std::reverse(R->faceSides.begin(), R->faceSides.end());
  });
  std::reverse(rooms.begin(), rooms.end());
  // otherCell is turned into a room by a linear search, taking the first room with that cell.
  for (XRoom* R : rooms)
    for (XFaceSide* S : R->faceSides) {
      if (!S->otherCell) continue;
      for (XRoom* O : rooms)
        if (O->cell == S->otherCell) {
          S->otherRoom = O;
          break;
        }
    }
  SetupGeometry();
}

void OmbrixModel::SetupGeometry() {
  pvCount = 0;
  for (XRoom* R : rooms)
    for (XFaceSide* S : R->faceSides) {
      // The inner frame uses the inner shell; the outside object uses the model face.
      S->SetupFrame(true);
      if (S->outside) S->outside->SetupFrame(false);
      bool pv = false;
      Face* face = S->faceSide ? S->faceSide->HasFace() : nullptr;
      for (XHole* H : S->holes) {
        H->corners = Corners(H->element->RepresentedBy());
        if (H->IsPv()) {
          static_cast<XPvArray*>(H)->SetupPv(*S);
          pv = true;
        } else {
          for (const Vector& p : H->corners) {
            double x, y;
            S->frame.Local(p, x, y);
            H->outline.AddVertex(x, y);
          }
          H->outline.AddVectors();
        }
        H->other = nullptr;
        // The matching opening is the hole with the same element on the other room's side of the
        // same face; the last match wins.
        if (S->otherRoom)
          for (XFaceSide* Q : S->otherRoom->faceSides) {
            if (!Q->faceSide || Q->faceSide->HasFace() != face) continue;
            for (XHole* G : Q->holes)
              if (G->element == H->element) H->other = G;
          }
      }
      // pvIndex is 1-based and follows walk order; sides without PV keep 0.
      if (pv) S->pvIndex = ++pvCount;
    }
}

Vector OmbrixModel::SunDirection(const Vector& s) const {
  // The sun vector's axes are reordered, (x, y, z) becoming (y, -x, z), before the site rotation
  // is applied.
  Vector4d v(s.y, -s.x, s.z), out;
  rotation.Mult(v, out);
  return Vector(out.x, out.y, out.z);
}

std::string OmbrixModel::PvName(int n) const {
  for (const XRoom* R : rooms)
    for (const XFaceSide* S : R->faceSides) {
      // n is 0-based while pvIndex is 1-based. The result is the element's Id, else the face's Id.
      if (S->pvIndex != n + 1) continue;
      Face* face = S->faceSide ? S->faceSide->HasFace() : nullptr;
      if (!face) return "Unknown";
      if (EnclosingElement* e = face->RepresentsEnclElem()) return e->Id();
      return face->Id();
    }
  return "Unknown";
}

void OmbrixModel::PvOutput(std::span<double> values) const {
  std::fill(values.begin(), values.end(), 0.0);
  for (const XRoom* R : rooms)
    for (const XFaceSide* S : R->faceSides) {
      const std::size_t k = static_cast<std::size_t>(S->pvIndex);
      // With values.size() 4, only k=1 and k=2 are written; a side with pvIndex 0 is skipped. Each
      // array on the side adds to the same pair.
      if (k < 1 || 2 * k > values.size()) continue;
      for (const XHole* H : S->holes)
        if (H->IsPv()) {
          const auto* pv = static_cast<const XPvArray*>(H);
          values[2 * (k - 1)] += pv->Output(false);
          values[2 * (k - 1) + 1] += pv->Output(true);
        }
    }
}

double XPvArray::Output(bool gross) const {
  // Written this way, a NaN irradiance also gives 0.
  if (!(direct > 0) && !(diffuse > 0)) return 0.0;
  double g = 1.0;
  if (!gross) {
    if (activeArea > 0) {
      // For example, sunlitArea 1 of activeArea 2 gives g=0.5. When not proportional, any shading
      // below 0.999 drops g to shadingEfficiency.
      g = std::clamp(sunlitArea / activeArea, 0.0, 1.0);
      if (g < 0.999 && !proportional) g = shadingEfficiency;
    } else {
      g = proportional ? 0.0 : shadingEfficiency;
    }
  }
  // area is the element face's area set in SunOnHole, not activeArea; the division by 1000 gives
  // the header's kW.
  return (direct * g + diffuse) * efficiency * area * activeFactor / 1000.0;
}
