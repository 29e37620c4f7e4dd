// One hour of the sun and shadow model: shadows on the sunlit outer face sides, the sunlit
// parts of their openings through the depth of the wall, the sun patches in the rooms and on
// through inner openings, and the irradiance of each sunlit outer face side.
//
// A clip keeps the data of the polygon given as the clipper (interior) or as the subject
// (exterior), so intersections are made with the tagged polygon as the clipper.
#include <algorithm>
#include <cmath>

#include "ombrix_model.h"
#include "platform/messages.h"
#include "zanmdl/entities.h"

using Ombrix::XFaceSide;
using Ombrix::XHole;
using Ombrix::XRoom;

namespace {

constexpr double kEps = 1e-5;
constexpr double kMinPatch = 0.01;  // m2: less light than this is not followed through openings

// p moved along d onto the plane (n, c); false when d runs parallel to it.
inline bool Project(const double* plane, const Vector& d, const Vector& p, Vector& out) {
  const double k = plane[0] * d.x + plane[1] * d.y + plane[2] * d.z;
  if (std::fabs(k) < kEps) return false;
  const double t = (plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3]) / k;
  out = Vector(p.x - t * d.x, p.y - t * d.y, p.z - t * d.z);
  return true;
}

// Points moved along d onto a plane frame, as (x, y) pairs of its 2D coordinates; points that
// cannot be moved are left out. `at(i)` gives the i-th of n model points.
template <class At>
void ProjectOnto(const Ombrix::PlaneFrame& to, const Vector& d, int n, At at, std::vector<double>& xy,
                 XRect2D* box = nullptr) {
  xy.clear();
  for (int i = 0; i < n; ++i) {
    Vector q;
    if (!Project(to.plane, d, at(i), q)) continue;
    double x, y;
    to.Local(q, x, y);
    xy.push_back(x);
    xy.push_back(y);
    if (box) box->Widen(x, y);
  }
}

// The model points of a polygon of a plane frame, in ring order.
struct RingPoints {
  std::vector<Vector> pts;
  RingPoints(const XPolygon2D* p, const Ombrix::PlaneFrame& frame) {
    for (XVector2D* v = p->First(); v; v = v->Next()) pts.push_back(frame.Model(v->X0(), v->Y0()));
  }
};

// A polygon of the points xy (pairs) appended to r; null (nothing added) below 3 vertices.
XPolygon2D* NewPolygon(XRegion2D& r, const std::vector<double>& xy, void* data) {
  if (xy.size() < 6) return nullptr;
  XPolygon2D* p = r.OpenPolygon(data, 1.0);
  if (!p) return nullptr;
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) p->AddVertex(xy[i], xy[i + 1]);
  p->AddVectors();
  if (p->Vectors() < 3) {
    r.ClosePolygon(p);
    return nullptr;
  }
  return p;
}

// The part of `tagged` inside `clip`, appended to `into` with tagged's data.
void Intersect(XRegion2D& into, XPolygon2D* tagged, XPolygon2D* clip) {
  if (!tagged || !clip || tagged->Vectors() < 3 || clip->Vectors() < 3) return;
  if (tagged->bounds.Apart(clip->bounds, kEps)) return;
  into.ClipInterior(clip, tagged);
}

// Every polygon of `region` minus `cut`, keeping their data.
void Subtract(XRegion2D& region, XPolygon2D* cut) {
  if (!cut || cut->Vectors() < 3 || region.IsEmpty()) return;
  XRegion2D rest;
  while (XPolygon2D* p = region.GetFirst()) {
    if (p->bounds.Apart(cut->bounds, kEps)) {
      rest.Link(p);
      continue;
    }
    rest.ClipExterior(p, cut);
    delete p;
  }
  region = std::move(rest);
}

}  // namespace

// ---- Shadows -----------------------------------------------------------------------------

void XFaceSide::CastFace(const std::vector<Vector>& face, Face* caster, const Vector& d) {
  if (face.size() < 3 || outline.Vectors() < 3) return;
  thread_local std::vector<double> xy;
  XRect2D box;
  ProjectOnto(frame, d, static_cast<int>(face.size()), [&face](int i) { return face[i]; }, xy, &box);
  if (xy.size() < 6 || box.Apart(outline.bounds, kEps)) return;
  XRegion2D cast;
  XPolygon2D* p = NewPolygon(cast, xy, caster);
  if (!p) return;
  if (!shadow) shadow = std::make_unique<XRegion2D>();
  Intersect(*shadow, p, &outline);
}

bool XFaceSide::CanBeShadedBy(const XFaceSide& P, const Vector& d) const {
  const Vector far(1000 * d.x, 1000 * d.y, 1000 * d.z);
  auto dist = [&far](const Vector& a) {
    const double x = far.x - a.x, y = far.y - a.y, z = far.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
  };
  for (const Vector& v : corners) {
    Vector q;
    if (!Project(P.plane(), d, v, q)) continue;
    if (dist(v) - dist(q) > kEps) return true;
  }
  return false;
}

void OmbrixModel::CastShadows(XFaceSide& S, const Vector& d) {
  XFaceSide* T = S.outside.get();
  if (!T) return;
  if (selfShadows) {
    const double* plane = S.plane();
    for (XRoom* R : rooms)
      for (XFaceSide* P : R->faceSides) {
        if (P == &S || !P->IsOuter() || -P->normal.Dot(d) < kEps) continue;
        const Vector& c = P->centre;
        if (plane[0] * c.x + plane[1] * c.y + plane[2] * c.z + plane[3] > -kEps) continue;
        T->CastFace(P->corners, P->faceSide ? P->faceSide->HasFace() : nullptr, d);
      }
  }
  for (const auto& other : others)
    for (XRoom* R : other->rooms)
      for (XFaceSide* P : R->faceSides) {
        if (!P->IsOuter() || -P->normal.Dot(d) < kEps || !S.CanBeShadedBy(*P, d)) continue;
        T->CastFace(P->corners, P->faceSide ? P->faceSide->HasFace() : nullptr, d);
      }
  S.shadow = std::move(T->shadow);
  if (!S.shadow) return;
  // Pieces that share an edge become one polygon; after each join the search starts again.
  for (bool joined = true; joined;) {
    joined = false;
    for (XPolygon2D* a = S.shadow->First(); a && !joined; a = a->Next())
      for (XPolygon2D* b = a->Next(); b; b = b->Next()) {
        if (a->bounds.Apart(b->bounds, -10 * kEps)) continue;
        if (a->Concat(b)) {
          a->AddVectors();
          S.shadow->Unlink(b);
          delete b;
          joined = true;
          break;
        }
      }
  }
}

// ---- Irradiance --------------------------------------------------------------------------

void OmbrixModel::Irradiance(double c, const XFaceSide& S, double& direct, double& diffuse) const {
  double b = weather.Si(), f = weather.Sd();
  if (!weatherAvailable || (b <= 0 && f <= 0)) {
    direct = diffuse = 0;
    return;
  }
  const double N = std::clamp(weather.Sky(), 0.0, 8.0);
  const double beta = S.cosTilt;
  const double hs = sun.Hs();
  if (hs <= S.horizon || hs <= minAltitude) b = 0;
  direct = std::max(0.0, b * c);
  const double sky =
      f * (beta + (1 - beta) * ((8 - N) * ((0.45 * c + 0.2) * c + 0.65) + 0.63 * N) / (0.5 * N + 8));
  diffuse = std::max(0.0, sky) + (b * sun.Sinh() + f) * (1 - beta) / 2 * groundReflectance;
}

// ---- Openings and patches ----------------------------------------------------------------

void OmbrixModel::CastIntoRoom(XRoom& R, const XFaceSide& from, XRegion2D& light, XHole* H, const Face* skip,
                               const XFaceSide* skipSide, const Vector& d) {
  for (XFaceSide* K : R.faceSides) {
    if (K == skipSide || K->normal.Dot(d) <= 0) continue;
    if (skip && K->faceSide && K->faceSide->HasFace() == skip) continue;
    bool added = false;
    for (XPolygon2D* p = light.First(); p; p = p->Next()) {
      const RingPoints ring(p, from.frame);
      ProjectOnto(K->frame, d, static_cast<int>(ring.pts.size()), [&ring](int i) { return ring.pts[i]; }, xy_);
      added = NewPolygon(K->patches, xy_, H) != nullptr || added;
    }
    if (!added) continue;
    // The sunlit region is the whole of the patches clipped to the outline again.
    auto sunlit = std::make_unique<XRegion2D>();
    for (XPolygon2D* p = K->patches.First(); p; p = p->Next()) Intersect(*sunlit, p, &K->outline);
    K->sunlit = std::move(sunlit);
  }
}

void OmbrixModel::SunOnHole(XRoom& R, XFaceSide& S, XHole& H, const Vector& d) {
  Face* F = H.element ? H.element->RepresentedBy() : nullptr;
  H.area = F ? std::fabs(F->Area()) : 0.0;
  const Ombrix::PlaneFrame& frame = H.IsPv() ? static_cast<XPvArray&>(H).frame : S.frame;
  ProjectOnto(frame, d, static_cast<int>(H.corners.size()), [&H](int i) { return H.corners[i]; }, xy_);
  XRegion2D projected, lit;
  Intersect(lit, NewPolygon(projected, xy_, &H), &H.outline);
  if (S.shadow && !lit.IsEmpty())
    for (XPolygon2D* s = S.shadow->First(); s; s = s->Next()) {
      XRegion2D pieces;
      Intersect(pieces, s, &H.outline);
      for (XPolygon2D* piece = pieces.First(); piece; piece = piece->Next()) Subtract(lit, piece);
    }
  H.sunlitArea = lit.Area();
  if (!lit.IsEmpty() && !H.IsPv()) CastIntoRoom(R, S, lit, &H, nullptr, &S, d);
  H.sunlit.Concat(lit);
}

void OmbrixModel::PassThrough(XRoom& O, XHole& H, XPolygon2D* p, const Vector& d) {
  XHole* G = H.other;
  if (!G || !G->faceSide || !H.faceSide) return;
  const XFaceSide& Q = *H.faceSide;
  const XFaceSide& Q2 = *G->faceSide;
  const RingPoints ring(p, Q.frame);
  ProjectOnto(Q2.frame, d, static_cast<int>(ring.pts.size()), [&ring](int i) { return ring.pts[i]; }, xy_);
  XRegion2D projected, through;
  Intersect(through, NewPolygon(projected, xy_, &H), &G->outline);
  H.sunlitArea = through.Area();
  if (through.IsEmpty()) return;
  CastIntoRoom(O, Q2, through, &H, Q.faceSide ? Q.faceSide->HasFace() : nullptr, nullptr, d);
}

void OmbrixModel::Propagate(XRoom& R, const Vector& d) {
  R.busy = true;
  for (XFaceSide* Q : R.faceSides) {
    if (!Q->sunlit || Q->holes.empty() || Q->sunlit->Area() < kMinPatch) continue;
    for (XHole* H : Q->holes) {
      XRegion2D part;
      for (XPolygon2D* s = Q->sunlit->First(); s; s = s->Next()) Intersect(part, s, &H->outline);
      if (XRoom* O = Q->otherRoom) {
        if (!part.IsEmpty() && !O->busy) {
          for (XPolygon2D* p = part.First(); p; p = p->Next()) PassThrough(*O, *H, p, d);
          Subtract(*Q->sunlit, &H->outline);
          if (std::find(queue.begin(), queue.end(), O) == queue.end()) queue.push_back(O);
        }
      } else if (Q->IsOuter() && !part.IsEmpty()) {
        H->sunlitArea = part.Area();  // light leaving through the opening
        Subtract(*Q->sunlit, &H->outline);
      }
      H->sunlit.Concat(part);
    }
  }
  R.busy = false;
}

// ---- The hour ----------------------------------------------------------------------------

void OmbrixModel::ShadeAt(double hour) {
  const Vector s = sun.Time(hour);
  for (XRoom* R : rooms)
    for (XFaceSide* S : R->faceSides) {
      S->Clear();
      for (XHole* H : S->holes) {
        H->sunlit.Close();
        H->sunlitArea = H->area = H->direct = H->diffuse = 0;
      }
    }
  if (minAltitude > s.z) return;
  plat::WaitCursor busy;
  const Vector d = SunDirection(s);
  if (weatherAvailable) {
    const int h = static_cast<int>(std::floor(hour));
    weather.Get(h, &calendar);
    weather.GetSun(h, hour - h >= 0.5 ? 1 : 0, &calendar, &sun);
  }
  for (XRoom* R : rooms)
    for (XFaceSide* S : R->faceSides) {
      if (S->otherRoom || S->facesZone) continue;
      const double c = -S->normal.Dot(d);
      if (c <= 0) continue;
      CastShadows(*S, d);
      double direct = 0, diffuse = 0;
      Irradiance(c, *S, direct, diffuse);
      for (XHole* H : S->holes) {
        H->direct = direct;
        H->diffuse = diffuse;
        H->cosIncidence = c;
        SunOnHole(*R, *S, *H, d);
      }
    }
  for (XRoom* R : rooms) Propagate(*R, d);
  for (std::size_t i = 0; i < queue.size(); ++i) Propagate(*queue[i], d);
  queue.clear();
}
