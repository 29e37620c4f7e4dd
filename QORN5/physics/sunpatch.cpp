// Sunlit fractions of outer surfaces and windows, and the sun patches that the beam through
// the windows makes on the surfaces of the rooms and on into neighbouring rooms.
//
// Work per half hour is dominated by projecting and clipping polygons; projections go into
// reused buffers, and a surface's projection is tested against the receiver's bounding box
// before any clip is made.
#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <vector>

#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunpatch.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

constexpr double kEps = 1e-5;
constexpr double kMinPatch = 0.01;  // m2; smaller patches are not followed further

// Sun of the current half hour, in the building's frame.
struct HalfHourSun {
  Vector s;
  double In = 0, Dh = 0, sinh = 0;
  int halfHour = 0;  // of the day, 0..47
} g_sun;

// Reused buffers of the projections.
struct Scratch {
  std::vector<Vector> pts;
  std::vector<double> xy;
  std::vector<Vector> polygon;
  std::vector<Vector> part;  // a polygon's part in front of a face plane
  std::vector<TargetFace> targets;
  std::vector<XFaceSide*> targetSides;
  std::vector<SimZone*> zonesDone;
  std::vector<double> absorbed;  // a room's patches' absorbed areas
  std::vector<std::vector<std::vector<Vector>>> out;
} g_work;

void PrepareFace(Face* f) {
  if (f && f->loop.empty()) {
    f->AddVertices();
    f->CalcNormalAndCenter();
    f->CalcArea();
  }
}

Vector VertexPos(Vertex* v) { return Vector(v->X(), v->Y(), v->Z()); }

// Frame axes stored in the matrix columns: p' = p * frame.
inline double FrameX(const Matrix4d& m, const Vector& p) { return p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8]; }
inline double FrameY(const Matrix4d& m, const Vector& p) { return p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9]; }

Vector FromFrame(const XFaceSide& f, double x, double y) {
  const double* m = f.inverse.m;
  const double z = f.patchOffset;
  return Vector(x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9], x * m[2] + y * m[6] + z * m[10]);
}

// Point P moved along s onto the plane (m, d), the fraction k of the way; false when s
// runs parallel to the plane.
inline bool ProjectAlongSun(const double* plane, const Vector& s, double k, const Vector& P, Vector& out) {
  const double a = plane[0] * s.x + plane[1] * s.y + plane[2] * s.z;
  if (std::fabs(a) < kEps) return false;
  const double t = (plane[0] * P.x + plane[1] * P.y + plane[2] * P.z + plane[3]) * k / a;
  out = Vector(P.x - t * s.x, P.y - t * s.y, P.z - t * s.z);
  return true;
}

// Appends a polygon of 2D points to a region; null when it has fewer than three.
XPolygon2D* MakePolygon(XRegion2D& r, const double* xy, int n, void* data) {
  if (n < 3) return nullptr;
  XPolygon2D* p = r.OpenPolygon(data, 1.0);
  if (!p) return nullptr;
  if (!p->AddRing(xy, n) || p->Vectors() < 3) {
    r.ClosePolygon(p);
    return nullptr;
  }
  return p;
}

// Projects the points along s onto `to`'s plane (fraction k) into its 2D frame; fills
// g_work.xy and the bounds; false when a point cannot be projected.
bool ProjectPoints(const std::vector<Vector>& pts, const XFaceSide& to, const double* plane, double k,
                   XRect2D& box) {
  const size_t n = pts.size();
  g_work.xy.resize(n * 2);
  // ProjectAlongSun and FrameX/FrameY with the plane, the sun and the frame read once.
  const Vector s = g_sun.s;
  const double m0 = plane[0], m1 = plane[1], m2 = plane[2], m3 = plane[3];
  const double a = m0 * s.x + m1 * s.y + m2 * s.z;
  if (n > 0 && std::fabs(a) < kEps) {
    box.Empty();
    return false;
  }
  const double* f = to.frame.m;
  const double f0 = f[0], f4 = f[4], f8 = f[8], f1 = f[1], f5 = f[5], f9 = f[9];
  double* xy = g_work.xy.data();
  XRect2D b;
  for (size_t i = 0; i < n; ++i) {
    const Vector& P = pts[i];
    const double t = (m0 * P.x + m1 * P.y + m2 * P.z + m3) * k / a;
    const double qx = P.x - t * s.x, qy = P.y - t * s.y, qz = P.z - t * s.z;
    const double x = qx * f0 + qy * f4 + qz * f8, y = qx * f1 + qy * f5 + qz * f9;
    xy[2 * i] = x, xy[2 * i + 1] = y;
    b.Widen(x, y);
  }
  box = b;
  return true;
}

// Tags the polygons of r that follow `after` (all of them when it is null): the pieces a
// clip appended.
void TagAfter(XRegion2D& r, XPolygon2D* after, void* data) {
  for (XPolygon2D* q = after ? after->Next() : r.First(); q; q = q->Next()) q->data = data;
}

// Adds the part of the 2D polygon xy inside `clip` to region `into`, tagged with data.
void ClipInto(XRegion2D& into, XPolygon2D* clip, int n, const XRect2D& box, void* data) {
  if (!clip || clip->Vectors() < 3 || box.Apart(clip->bounds, kEps)) return;
  XPolygon2D* before = into.last;
  into.ClipRingInterior(g_work.xy.data(), n, clip, data);
  TagAfter(into, before, data);
}

void FacePoints(Face* f, std::vector<Vector>& pts) {
  pts.clear();
  PrepareFace(f);
  if (!f) return;
  for (Vertex* v : f->loop) pts.push_back(VertexPos(v));
}

// Face of a face side that gives its outline.
Face* OutlineFace(const XFaceSide& side, bool own) {
  if (!side.faceSide) return nullptr;
  if (own && side.faceSide->shell_face) return side.faceSide->shell_face;
  return side.faceSide->HasFace();
}

double CosIncidence(const XFaceSide& f) {
  return -(f.normal.x * g_sun.s.x + f.normal.y * g_sun.s.y + f.normal.z * g_sun.s.z);
}

template <class Fn>
void ForRooms(const SimList& list, Fn fn) {
  for (SimNode* n = list.First(); n; n = n->next)
    if (n->obj) fn(static_cast<XRoom*>(n->obj));
}

bool SunVector(SimBuilding& b) {
  const Vector& ds = b.sun.Ds();
  const double v[3] = {ds.y, -ds.x, ds.z};
  const double* m = b.rotationMatrix.m;
  g_sun.s = Vector(v[0] * m[0] + v[1] * m[4] + v[2] * m[8], v[0] * m[1] + v[1] * m[5] + v[2] * m[9],
                   v[0] * m[2] + v[1] * m[6] + v[2] * m[10]);
  g_sun.s.Normalize();
  SunradModel* model = b.solar ? b.solar : SolarModel();
  g_sun.In = model ? model->Si() : 0;
  g_sun.Dh = model ? model->Sd() : 0;
  g_sun.sinh = b.sun.Sinh();
  g_sun.halfHour = b.halfHour;
  return b.sun.Hs() >= b.horizon;
}

// One surface G cast along the sun onto the outer surface F, clipped to F's outline.
void CastFace(XFaceSide& F, XFaceSide& G, const std::vector<Vector>& corners) {
  if (corners.size() < 3) return;
  XFaceSide& C = F.shadowCollector ? *F.shadowCollector : F;
  XRect2D box;
  if (!ProjectPoints(corners, C, C.patchPlane, 1.0, box)) return;
  ClipInto(*F.shadow, &C.outline, static_cast<int>(corners.size()), box, &G);
}

void CastFace(XFaceSide& F, XFaceSide& G) {
  FacePoints(G.faceSide ? G.faceSide->HasFace() : nullptr, g_work.pts);
  CastFace(F, G, g_work.pts);
}

// G's corners with their mean and the largest distance of a corner from it.
void Corners(XFaceSide& G) {
  FacePoints(G.faceSide ? G.faceSide->HasFace() : nullptr, G.corners);
  Vector m(0, 0, 0);
  for (const Vector& p : G.corners) m = Vector(m.x + p.x, m.y + p.y, m.z + p.z);
  const double n = G.corners.empty() ? 1.0 : static_cast<double>(G.corners.size());
  G.cornerCentre = Vector(m.x / n, m.y / n, m.z / n);
  double r = 0;
  for (const Vector& p : G.corners) {
    const Vector d(p.x - G.cornerCentre.x, p.y - G.cornerCentre.y, p.z - G.cornerCentre.z);
    r = std::max(r, std::sqrt(d.Dot(d)));
  }
  G.cornerRadius = r;
}

// The surfaces of the building whose centre lies outside F's outer plane, in room order,
// with their corners' mean placed in the frame of the surface C that collects F's shadow.
void FindCasters(SimBuilding& b, XFaceSide& F, const XFaceSide& C) {
  F.casters.clear();
  const XRect2D& box = C.outline.bounds;
  const Vector ball = FromFrame(C, 0.5 * (box.xmin + box.xmax), 0.5 * (box.ymin + box.ymax));
  const double ballRadius = 0.5 * std::hypot(box.xmax - box.xmin, box.ymax - box.ymin);
  ForRooms(b.sunRooms, [&](XRoom* room) {
    for (XFaceSide* G : room->sides) {
      if (G == &F || G->neighbour || G->faceSide == F.faceSide) continue;
      const double pv = F.patchPlane[0] * G->centre.x + F.patchPlane[1] * G->centre.y +
                        F.patchPlane[2] * G->centre.z + F.patchPlane[3];
      if (pv > -kEps) continue;
      if (G->cornerRadius < 0) Corners(*G);
      XFaceSide::Caster c;
      c.side = G;
      c.nx = G->normal.x, c.ny = G->normal.y, c.nz = G->normal.z;
      const Vector& P = G->cornerCentre;
      c.x = FrameX(C.frame, P), c.y = FrameY(C.frame, P);
      c.plane = C.patchPlane[0] * P.x + C.patchPlane[1] * P.y + C.patchPlane[2] * P.z + C.patchPlane[3];
      c.radius = G->cornerRadius;
      // The corners about their mean: spread along the frame's axes and off the plane.
      const double* n = C.patchPlane;
      for (const Vector& Q : G->corners) {
        const Vector e(Q.x - P.x, Q.y - P.y, Q.z - P.z);
        const double ex = FrameX(C.frame, e), ey = FrameY(C.frame, e), em = n[0] * e.x + n[1] * e.y + n[2] * e.z;
        c.x0 = std::min(c.x0, ex), c.x1 = std::max(c.x1, ex);
        c.y0 = std::min(c.y0, ey), c.y1 = std::max(c.y1, ey);
        c.m0 = std::min(c.m0, em), c.m1 = std::max(c.m1, em);
      }
      c.lowX = c.x + c.x0, c.highX = c.x + c.x1, c.lowY = c.y + c.y0, c.highY = c.y + c.y1;
      c.plane2[0] = c.plane + c.m0, c.plane2[1] = c.plane + c.m1;
      c.slack[0] = 1e-9 * (1 + std::fabs(c.x) + c.radius);
      c.slack[1] = 1e-9 * (1 + std::fabs(c.y) + c.radius);
      c.slack[2] = 1e-9 * (std::fabs(c.plane) + c.radius);
      // The directions along which a point of G meets a point of the ball around C's outline
      // box lie within a cone about the line between the two centres.
      const Vector d(P.x - ball.x, P.y - ball.y, P.z - ball.z);
      const double D = std::sqrt(d.Dot(d));
      const double r = ballRadius + G->cornerRadius + 1e-3 + 1e-6 * D;
      if (D > r) {
        c.wx = d.x / D, c.wy = d.y / D, c.wz = d.z / D;
        c.cone = std::sqrt(1 - (r / D) * (r / D)) * (1 - 1e-9);
      }
      F.casters.push_back(c);
    }
  });
  F.castersReady = true;
}

// G lies sunward of some vertex of F by more than the tolerance.
bool CanShade(XFaceSide& F, XFaceSide& G) {
  Face* f = F.faceSide ? F.faceSide->HasFace() : nullptr;
  if (!f) return false;
  PrepareFace(f);
  const Vector far(1000 * g_sun.s.x, 1000 * g_sun.s.y, 1000 * g_sun.s.z);
  for (Vertex* v : f->loop) {
    const Vector p = VertexPos(v);
    Vector q;
    if (!ProjectAlongSun(G.facePlane, g_sun.s, 1.0, p, q)) continue;
    const Vector dp(p.x - far.x, p.y - far.y, p.z - far.z), dq(q.x - far.x, q.y - far.y, q.z - far.z);
    if (std::sqrt(dp.Dot(dp)) > std::sqrt(dq.Dot(dq)) + kEps) return true;
  }
  return false;
}

void CastShadows(SimBuilding& b, XFaceSide& F) {
  if (!F.shadow) return;
  F.shadow->Close();
  XFaceSide& C = F.shadowCollector ? *F.shadowCollector : F;
  if (!F.castersReady) FindCasters(b, F, C);
  const double* plane = C.patchPlane;
  const Vector s = g_sun.s;
  const double a = plane[0] * s.x + plane[1] * s.y + plane[2] * s.z;
  // A sun along the plane projects nothing onto it.
  if (std::fabs(a) >= kEps) {
    const XRect2D& target = C.outline.bounds;
    const double* m = C.frame.m;
    // A corner e away from a caster's centre lands, in the frame, at e.ex - (n.e)(s.ex)/a from
    // the centre's image in x (ex the frame's x axis, n the plane's normal), likewise in y:
    // the corners' spread along the axes and off the plane bound the projection's box.
    // The centre moves along s onto the plane by its plane value over a: in the frame, by
    // that times the frame coordinates of s.
    const double sx = (s.x * m[0] + s.y * m[4] + s.z * m[8]) / a;
    const double sy = (s.x * m[1] + s.y * m[5] + s.z * m[9]) / a;
    // The outline's box narrowed by the tolerance the boxes must clear.
    const double tx0 = target.xmin + kEps, tx1 = target.xmax - kEps;
    const double ty0 = target.ymin + kEps, ty1 = target.ymax - kEps;
    const bool east = sx >= 0, north = sy >= 0;
    const double ax = std::fabs(sx), ay = std::fabs(sy);
    for (const XFaceSide::Caster& c : F.casters) {
      // That box, widened by far more than the round-off of the projection, apart from the
      // outline's box holds the projection apart too: along x its ends are the corners'
      // least and largest offsets, moved by their plane values times sx.
      const double rx = c.slack[0] + c.slack[2] * ax;
      if (c.lowX - sx * c.plane2[east ? 1 : 0] - rx > tx1 || tx0 > c.highX - sx * c.plane2[east ? 0 : 1] + rx) continue;
      const double ry = c.slack[1] + c.slack[2] * ay;
      if (c.lowY - sy * c.plane2[north ? 1 : 0] - ry > ty1 || ty0 > c.highY - sy * c.plane2[north ? 0 : 1] + ry) continue;
      // A sun off the cone of the caster casts nothing on the outline's box, either way.
      if (std::fabs(c.wx * s.x + c.wy * s.y + c.wz * s.z) < c.cone) continue;
      if (-(c.nx * s.x + c.ny * s.y + c.nz * s.z) < kEps) continue;
      CastFace(F, *c.side, c.side->corners);
    }
  }
  for (XBuilding* other : b.otherBuildings) {
    if (!other) continue;
    for (XRoom* room : other->rooms)
      for (XFaceSide* G : room->sides) {
        if (G->neighbour || CosIncidence(*G) < kEps) continue;
        if (CanShade(F, *G)) CastFace(F, *G);
      }
  }
  // Join shadow polygons that share an edge.
  bool joined = true;
  while (joined) {
    joined = false;
    for (XPolygon2D* p = F.shadow->First(); p && !joined; p = p->Next())
      for (XPolygon2D* q = p->Next(); q && !joined; q = q->Next())
        if (p->Concat(q)) {
          F.shadow->ClosePolygon(q);
          joined = true;
        }
  }
}

// G as a target of the beam. The outline's ring changes only when a clip first orients it,
// so the target is made anew only then.
const TargetFace& SurfaceTarget(XFaceSide& G) {
  TargetFace& t = G.target;
  if (G.targetOrientation == G.outline.orientation) return t;
  for (int i = 0; i < 4; ++i) t.patchPlane[i] = G.patchPlane[i], t.facePlane[i] = G.facePlane[i];
  t.outline.clear();
  for (XVector2D* v = G.outline.First(); v; v = v->Next()) t.outline.push_back(FromFrame(G, v->x0, v->y0));
  G.targetOrientation = G.outline.orientation;
  return t;
}

}  // namespace

// --- XFaceSide ----------------------------------------------------------------------------

XFaceSide::XFaceSide(FaceSide* side)
    : SimObject(kSimFaceSide, side), faceSide(side), patches(new XRegion2D), shadow(new XRegion2D) {}

XFaceSide::~XFaceSide() {
  for (XHole* h : holes) delete h;
  delete shadowCollector;
  delete patches;
  delete shadow;
}

bool XFaceSide::Setup(bool ownSide) {
  targetOrientation = 2;
  patchesClipped = 0;
  corners.clear();
  cornerRadius = -1;
  casters.clear();
  castersReady = false;
  Face* f = faceSide ? faceSide->HasFace() : nullptr;
  if (!f) return false;
  PrepareFace(f);
  if (faceSide->HasNormal()) {
    Vector3d* n = faceSide->HasNormal();
    normal = Vector(n->X(), n->Y(), n->Z());
  }
  Vector x, y, z;
  normal.Cross(Vector(0, 0, 1), x);
  if (std::sqrt(x.Dot(x)) < 1e-5) x = Vector(1, 0, 0);
  x.Normalize();
  x.Cross(normal, y);
  y.Normalize();
  x.Cross(y, z);
  z.Normalize();
  frame.Init(1.0);
  inverse.Init(1.0);
  const Vector axes[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      frame.m[i * 4 + j] = axes[j][i];
      inverse.m[j * 4 + i] = axes[j][i];
    }
  Face* of = OutlineFace(*this, ownSide);
  PrepareFace(of);
  centre = *f->Center();
  outline.~XPolygon2D();
  new (&outline) XPolygon2D();
  if (!of || of->loop.empty() || f->loop.empty()) return false;
  const Vector p0 = VertexPos(of->loop.front()), f0 = VertexPos(f->loop.front());
  patchOffset = -normal.Dot(p0);
  patchPlane[0] = facePlane[0] = normal.x;
  patchPlane[1] = facePlane[1] = normal.y;
  patchPlane[2] = facePlane[2] = normal.z;
  patchPlane[3] = patchOffset;
  facePlane[3] = -normal.Dot(f0);
  for (Vertex* v : of->loop) {
    const Vector p = VertexPos(v);
    outline.AddVertex(FrameX(frame, p), FrameY(frame, p));
  }
  outline.AddVectors();
  outside.Setup(-normal.x, -normal.y, -normal.z);
  return true;
}

void XFaceSide::Reset() {
  // Most regions are empty every half hour (all of them at night): no call for those.
  if (!patchRegion.IsEmpty()) patchRegion.Close();
  if (!patches->IsEmpty()) patches->Close();
  patchesClipped = 0;
  if (!shadow->IsEmpty()) shadow->Close();
  for (XHole* h : holes) h->Reset();
}

// --- XHole --------------------------------------------------------------------------------

XHole::XHole(STEPheader* elem, int typeCode) : SimObject(typeCode, elem), element(elem) {}
XHole::~XHole() = default;

void XHole::Reset() {
  if (!patchRegion.IsEmpty()) patchRegion.Close();
  incoming.clear();
  patchArea = 1e-5;
  sunlitArea = holeArea = 0;
  solar = beam = diffuse = beamPassed = 0;
  glazingAbsorbed = glazingTransmitted = 0;
}

bool XHole::Setup() {
  auto* win = dynamic_cast<Windoor*>(element);
  asWindow = win;
  asWindowOf = element;
  if (windoor) {
    skyView = windoor->skyView;
    groundView = windoor->groundView;
    tauN = windoor->tauN;
    tauD = windoor->tauD;
    glazedArea = windoor->glazedArea;
  } else {
    skyView = 1;
    glazedArea = std::fabs(outline.Area());
    tauN = tauD = 1;
    if (win) {
      tauN = 0.76;
      double diffuse = 0;
      BuildingElement* be = win->OfType();
      if (be && be->ComposedOf())
        for (STEPlist* n = be->ComposedOf()->First(); n; n = n->next) {
          auto* l = static_cast<STEPheader*>(n->value.inst);
          if (!l || !dynamic_cast<Layer*>(l)) continue;
          LayeredMaterial* m = static_cast<Layer*>(l)->MadeOf();
          if (!m || !dynamic_cast<GlazingMaterial*>(m)) continue;
          auto* gm = static_cast<GlazingMaterial*>(m);
          if (gm->A() && gm->A()->First() && gm->A()->First()->value.real != 0) tauN = gm->A()->First()->value.real;
          if (tauN > 10) tauN /= 100;
          diffuse = gm->DiffuseTransm();
          break;
        }
      tauD = diffuse >= 0.001 ? diffuse : 0.9 * tauN;
    }
  }
  recess = 1;
  if (win && windoor) {
    const double t = windoor->nv.Lo;
    if (win->Offset() >= 1e-5 && t >= 1e-5) recess = std::min(1.0, std::max(0.0, win->Offset() / t));
  }
  return true;
}

void XHole::SunRad(XFaceSide* F, double cosI) {
  const double a = cosI < 0 || holeArea < 1e-5 ? 0 : sunlitArea / holeArea;
  // The window's own overhang and fins shade its beam (not the ground in front of it) as they
  // do without sun patches.
  const double own = windoor ? windoor->sunlitOwn[std::clamp(g_sun.halfHour, 0, 47)] : 1.0;
  SimFace* hf = windoor ? windoor->host : nullptr;
  // The window passes the beam as it does without sun patches; the patches only place it.
  double c;
  if (windoor) c = a <= 0 ? 0.0 : windoor->BeamFactor(cosI);
  else c = GlassAngleFactor(cosI) * tauN;
  SunradModel* model = SolarModel();
  const double rho = hf ? hf->ReflRad() : (model && model->GetSite() ? model->GetSite()->ReflRad() : 0.2);
  const OutsideFace& of = F->outside;
  const GlazingSun sun(of.direct, a * own, of.diffuse, skyView,
                       (a * g_sun.In * g_sun.sinh + g_sun.Dh) * rho * of.groundView, groundView);
  beam = glazedArea * sun.beam * c;
  solar = glazedArea * sun.Transmitted(tauD, c);
  diffuse = solar - beam;
  if (windoor) {
    // The sun on the glazing itself; the part of the hole the building leaves in the sun.
    windoor->absorbed[1] = sun.Incident() * glazedArea;
    windoor->incidentSum += windoor->absorbed[1];
    windoor->buildingSunlit = a;
    windoor->transmitted = solar;
    windoor->transBeam = beam;
    windoor->transDiffuse = diffuse;
    windoor->beamSum += beam;
    windoor->diffuseSum += diffuse;
    windoor->relBeam = SafeRatio(c, windoor->tauN) * (hf ? hf->of.direct : of.direct);
    windoor->shadeSums[1] += c;
    windoor->shadeSums[2] += a;
  }
}

void XHole::PassThrough(double f, double cosI, double amount, SimZone* zone) {
  double a = f * amount;
  double d = 1;
  if (windoor && windoor->tauN <= 0.999)
    d = windoor->aCurveOn ? ACurveValue(windoor->aCurve, cosI) : GlassAngleFactor(cosI) * windoor->tauN;
  else if (!windoor && tauN <= 0.999)
    d = GlassAngleFactor(cosI) * tauN;
  XHole* W = partner;
  if (!zone) {
    if (windoor && !windoor->opening && W) {
      W->glazingAbsorbed += (1 - d) * a;
      W->glazingTransmitted += d * a;
    }
  } else {
    // A bare hole passes the beam on as well; only a window's systems and glazing hold some back.
    if (windoor) {
      windoor->transmitted = a;
      for (WinSystemNode* n = windoor->systems; n; n = n->next) {
        a -= windoor->ShadingControl(zone, n->system);
        if (a < 0) a = 0;
      }
    }
    const bool open = windoor ? windoor->opening : !dynamic_cast<Windoor*>(element);
    if (!open && W) W->glazingAbsorbed += (1 - d) * a;
    a *= d;
    beam += a;
    if (W) W->beamPassed += a, W->solar -= a;
  }
  solar += a;
}

// --- XRoom ----------------------------------------------------------------------------------

XRoom::XRoom(Room* r, SimZone* z) : room(r), zone(z) {}

XRoom::~XRoom() {
  for (XFaceSide* s : sides) delete s;
}

bool XRoom::Setup() {
  bool ok = true;
  holes.clear();
  mayHide = -1;
  for (XFaceSide* side : sides) {
    if (!side->neighbour && !side->shadowCollector) side->shadowCollector = new XFaceSide(side->faceSide);
    ok = side->Setup(true) && ok;
    if (side->shadowCollector) side->shadowCollector->Setup(false);
    for (XHole* h : side->holes) {
      h->side = side;
      h->outline.~XPolygon2D();
      new (&h->outline) XPolygon2D();
      auto* e = dynamic_cast<EnclosingElement*>(h->element);
      Face* f = e ? e->RepresentedBy() : nullptr;
      PrepareFace(f);
      // The hole's face stays put during the run: its corners are taken once.
      FacePoints(f, h->corners);
      h->faceArea = f ? std::fabs(f->Area()) : 0;
      for (const Vector& p : h->corners) h->outline.AddVertex(FrameX(side->frame, p), FrameY(side->frame, p));
      h->outline.AddVectors();
      holes.push_back(h);
      if (h->windoor) h->windoor->sunHole = h;
      // partner: the same element in the same face, seen from the neighbour room
      h->partner = nullptr;
      if (side->neighbour)
        for (XFaceSide* o : side->neighbour->sides) {
          if (!o->faceSide || !side->faceSide || o->faceSide->HasFace() != side->faceSide->HasFace()) continue;
          for (XHole* oh : o->holes)
            if (oh->element == h->element) h->partner = oh;
        }
    }
  }
  holeCount = static_cast<int>(holes.size());
  return ok;
}

void XRoom::CastIntoRoom(const std::vector<Vector>& polygon, XFaceSide* from, XHole* tag) {
  auto& sidesOut = g_work.targetSides;
  sidesOut.clear();
  for (XFaceSide* G : sides) {
    if (G == from) continue;
    G->incidence = G->normal.Dot(g_sun.s);
    if (G->incidence > 0) sidesOut.push_back(G);  // the beam can land on its room side
  }
  const size_t n = sidesOut.size();
  if (n == 0) return;
  if (mayHide < 0) {
    // Fixed for the run: the surfaces' corners against the other surfaces' planes, as the
    // projection tests them for the surfaces it is given.
    mayHide = 0;
    for (XFaceSide* G : sides)
      for (const Vector& x : SurfaceTarget(*G).outline)
        for (XFaceSide* H : sides)
          if (H != G && H->patchPlane[0] * x.x + H->patchPlane[1] * x.y + H->patchPlane[2] * x.z + H->patchPlane[3] < -kEps)
            mayHide = 1;
  }
  // The parts of the polygon on G's patch plane, as polygons of its patch region.
  auto land = [&](XFaceSide& G, const std::vector<Vector>& piece) {
    XRect2D box;
    // The parts lie in the plane of the sunlit opening: the sun carries them all the way.
    if (piece.size() < 3 || !ProjectPoints(piece, G, G.patchPlane, 1.0, box)) return false;
    // A part whose box lies apart from the outline leaves nothing after the clip.
    if (box.Apart(G.outline.bounds, kEps)) return false;
    return MakePolygon(G.patchRegion, g_work.xy.data(), static_cast<int>(piece.size()), tag) != nullptr;
  };
  auto clipNew = [](XFaceSide& G) {
    // A clip leaves its subject as it oriented it, so the polygons clipped before give the
    // same pieces again: only the new ones are clipped, unless `patches` was changed since.
    XPolygon2D* p = G.patchRegion.First();
    if (G.patchesClipped < 0) {
      G.patches->Close();
      G.patchesClipped = 0;
    } else {
      for (int k = 0; k < G.patchesClipped && p; ++k) p = p->Next();
    }
    for (; p; p = p->Next(), ++G.patchesClipped) {
      XPolygon2D* before = G.patches->last;
      G.patches->ClipInteriorConvex(p, &G.outline, G.outlineClip);
      TagAfter(*G.patches, before, p->data);
    }
  };
  if (mayHide == 0) {
    // No surface hides another: each takes the part of the polygon in front of its face
    // plane, as the projection onto the faces would hand it over.
    std::vector<Vector>& part = g_work.part;
    for (size_t t = 0; t < n; ++t) {
      XFaceSide& G = *sidesOut[t];
      const int c = ClipByPlane(polygon, G.facePlane, g_sun.s, part, kEps);
      if (c == 0 || !land(G, c == 1 ? polygon : part)) continue;
      clipNew(G);
    }
    return;
  }
  auto& targets = g_work.targets;
  targets.resize(n);
  for (size_t i = 0; i < n; ++i) targets[i] = SurfaceTarget(*sidesOut[i]);
  // The answer only says whether nearer surfaces hid parts of farther ones; the parts are
  // in the output either way.
  ProjectPolygonOntoFaces(polygon, targets, g_sun.s, g_work.out, kEps, kMinPatch, true);
  for (size_t t = 0; t < n && t < g_work.out.size(); ++t) {
    XFaceSide& G = *sidesOut[t];
    bool any = false;
    for (const auto& piece : g_work.out[t])
      if (land(G, piece)) any = true;
    if (any) clipNew(G);
  }
}

void XRoom::ProjectHole(XFaceSide* F, XHole* H, double cosI, bool solar, bool patches) {
  H->holeArea = H->faceArea;
  H->patchRegion.Close();
  XRect2D box;
  // With the sun behind the surface the sunlit part is read by nothing (SunRad takes no beam
  // and no patches are cast): the hole's reveal is not worked out.
  if (cosI < 0 && !patches) {
    H->sunlitArea = 0;
    if (solar) H->SunRad(F, cosI);
    return;
  }
  if (H->corners.size() >= 3 && ProjectPoints(H->corners, *F, F->patchPlane, H->recess, box)) {
    XRegion2D lit;
    ClipInto(lit, &H->outline, static_cast<int>(H->corners.size()), box, H);
    // remove the shadows
    for (XPolygon2D* sp = F->shadow->First(); sp && !lit.IsEmpty(); sp = sp->Next()) {
      if (sp->bounds.Apart(H->outline.bounds, kEps)) continue;
      XRegion2D part;
      part.ClipInterior(sp, &H->outline);
      for (XPolygon2D* cut = part.First(); cut; cut = cut->Next()) {
        XRegion2D rest;
        while (XPolygon2D* p = lit.GetFirst()) {
          rest.ClipExterior(p, cut);
          delete p;
        }
        lit.Concat(rest);
      }
    }
    for (XPolygon2D* p = lit.First(); p; p = p->Next()) p->data = H;
    H->patchRegion.Concat(lit);
    if (patches && !H->patchRegion.IsEmpty()) {
      for (XPolygon2D* p = H->patchRegion.First(); p; p = p->Next()) {
        g_work.polygon.clear();
        for (XVector2D* v = p->First(); v; v = v->Next()) g_work.polygon.push_back(FromFrame(*F, v->x0, v->y0));
        CastIntoRoom(g_work.polygon, F, H);
      }
    }
  }
  H->sunlitArea = H->patchRegion.IsEmpty() ? 0 : H->patchRegion.Area();
  if (solar) H->SunRad(F, cosI);
}

void XRoom::PropagatePatches(SimBuilding* b) {
  busy = true;
  for (XHole* H : holes) {
    double a = 0;
    for (XFaceSide* G : sides)
      for (XPolygon2D* p = G->patches->First(); p; p = p->Next())
        if (p->data == H) a += std::fabs(p->Area());
    H->patchArea = std::max(a, 1e-5);
  }
  for (XFaceSide* G : sides) {
    if (G->patches->IsEmpty() || G->holes.empty() || G->normal.Dot(g_sun.s) <= 0) continue;
    if (G->patches->Area() < kMinPatch) continue;
    for (XHole* W : G->holes) {
      XRegion2D on;
      for (XPolygon2D* p = G->patches->First(); p; p = p->Next()) {
        XPolygon2D* before = on.last;
        on.ClipInterior(p, &W->outline);
        TagAfter(on, before, p->data);
      }
      if (on.IsEmpty()) continue;
      if (G->neighbour && !G->neighbour->busy) {
        XRoom* next = G->neighbour;
        for (XPolygon2D* p = on.First(); p; p = p->Next()) {
          auto* H = static_cast<XHole*>(p->data);
          if (!H) continue;
          const double x = Clamp01(std::fabs(p->Area()) / H->patchArea) * H->beam;
          H->beamPassed += x;
          W->solar += x;
          // The next room passes on this polygon's beam only: what W held back of earlier
          // polygons stays with W.
          const double held = W->beamPassed;
          W->beamPassed = -x;
          if (W->windoor && H->windoor) W->windoor->sinIncidence = H->windoor->sinIncidence;
          next->ProjectThroughWindow(W, p);
          W->beamPassed += held;
        }
        bool queued = false;
        for (XRoom* r : b->roomQueue) queued = queued || r == next;
        if (!queued) b->roomQueue.push_back(next);
      } else if (!G->neighbour) {
        for (XPolygon2D* p = on.First(); p; p = p->Next())
          W->incoming.push_back({static_cast<XHole*>(p->data), std::fabs(p->Area())});
      } else {
        continue;
      }
      // the polygons on W leave G's patches
      XRegion2D rest;
      while (XPolygon2D* p = G->patches->GetFirst()) {
        void* tag = p->data;
        XPolygon2D* before = rest.last;
        rest.ClipExterior(p, &W->outline);
        TagAfter(rest, before, tag);
        delete p;
      }
      G->patches->Concat(rest);
      G->patchesClipped = -1;
    }
  }
  busy = false;
}

void XRoom::ProjectThroughWindow(XHole* W, XPolygon2D* P) {
  XHole* Q = W->partner;
  W->holeArea = std::fabs(P->Area());
  if (!Q || !Q->side || !W->side) return;
  XFaceSide& from = *W->side;
  XFaceSide& to = *Q->side;
  g_work.pts.clear();
  for (XVector2D* v = P->First(); v; v = v->Next()) g_work.pts.push_back(FromFrame(from, v->x0, v->y0));
  XRect2D box;
  XRegion2D passed;
  if (g_work.pts.size() >= 3 && ProjectPoints(g_work.pts, to, to.patchPlane, 1.0, box))
    ClipInto(passed, &Q->outline, static_cast<int>(g_work.pts.size()), box, Q);
  W->sunlitArea = passed.IsEmpty() ? 0 : passed.Area();
  const double f = W->holeArea > 0 ? Clamp01(W->sunlitArea / W->holeArea) : 0;
  Q->PassThrough(f, from.incidence, -W->beamPassed, zone);
  for (XPolygon2D* p = passed.First(); p; p = p->Next()) {
    std::vector<Vector>& poly = g_work.polygon;
    poly.clear();
    for (XVector2D* v = p->First(); v; v = v->Next()) poly.push_back(FromFrame(to, v->x0, v->y0));
    CastIntoRoom(poly, &to, Q);
  }
}

void XRoom::Distribute() {
  // The patches' absorbed areas, taken once, in the order of the sums below.
  std::vector<double>& absorbed = g_work.absorbed;
  absorbed.clear();
  for (XFaceSide* G : sides) {
    if (!G->simSide) continue;
    for (XPolygon2D* p = G->patches->First(); p; p = p->Next()) absorbed.push_back(AbsorbedArea(p->Area(), G->incidence));
  }
  for (XHole* H : holes) {
    double b = std::max(0.0, H->beam - H->beamPassed);
    H->solar = std::max(0.0, b + H->diffuse);
    double S = 0;
    size_t i = 0;
    for (XFaceSide* G : sides) {
      if (!G->simSide) continue;
      for (XPolygon2D* p = G->patches->First(); p; p = p->Next(), ++i)
        if (p->data == H) S += absorbed[i];
    }
    for (XHole* K : holes)
      if (K->windoor || (K->side && K->side->simSide))
        for (const HolePatch& r : K->incoming)
          if (r.source == H) S += AbsorbedArea(r.area, K->side ? K->side->incidence : 0);
    if (S > 1e-5) {
      i = 0;
      for (XFaceSide* G : sides) {
        if (!G->simSide) continue;
        for (XPolygon2D* p = G->patches->First(); p; p = p->Next(), ++i)
          if (p->data == H) G->simSide->directSolar += Clamp01(absorbed[i] / S) * b;
      }
      for (XHole* K : holes)
        for (const HolePatch& r : K->incoming) {
          if (r.source != H) continue;
          const double w = AbsorbedArea(r.area, K->side ? K->side->incidence : 0);
          const double g = Clamp01(w / S) * b;
          if (K->windoor) {
            int k = 0;
            if (K->side && K->side->simSide) k = K->side->simSide->sideIndex;
            else if (K->windoor->host && zone) k = std::max(0, K->windoor->host->Facing(zone));
            K->windoor->patchBeam[k > 0 ? 1 : 0] += g;
          } else if (K->side && K->side->simSide) {
            K->side->simSide->directSolar += g;
          }
        }
    } else if (H->side && H->side->simSide) {
      SimFaceSide* E = H->side->simSide;
      const double u = H->glazingAbsorbed, v = H->glazingTransmitted;
      double ug = 0, vg = 0;
      if (H->windoor && u + v > 0 && b > 0) {
        const double g = Clamp01(b / (u + v));
        ug = u * g, vg = v * g;
        const int k = E->sideIndex > 0 ? 1 : 0;
        H->windoor->patchAbsorbed[k] += ug;
        H->windoor->patchBack[k] += vg;
      }
      E->directSolar += b - ug - vg;
    }
    if (zone) {
      zone->solarDirect += b;
      zone->solarDiffuse += H->diffuse;
      zone->solarLost -= H->beamPassed;
      // Outer holes were counted whole before the patches: the beam they pass on to a
      // neighbour zone is that zone's, through its window or bare hole.
      if (H->side && H->side->neighbour) zone->transmitted += H->solar;
      else zone->transmitted -= H->beamPassed;
    }
    if (H->windoor) {
      SimWindoor* w = H->windoor;
      // An outer window lets in the beam it passes on to a neighbour room as well: the
      // patches place its sun, they do not change how much it transmits.
      const double onward = H->side && !H->side->neighbour ? std::max(0.0, H->beam) - b : 0.0;
      w->transmitted += H->solar + onward;
      w->transBeam += b + onward;
      w->transDiffuse = w->transmitted - w->transBeam;
      if (zone) w->zoneReceived += H->solar;
      if (w->host && zone) {
        const int k = w->host->Facing(zone);
        if (k >= 0) w->absorbed[k] = H->solar;
      }
    }
  }
}

// --- XBuilding ------------------------------------------------------------------------------

XBuilding::XBuilding(Building* b) : SimObject(kSimOtherBuilding, b), building(b) {}
XBuilding::~XBuilding() {
  for (XRoom* r : rooms) delete r;
}

// --- the building's half-hour passes ----------------------------------------------------

void SimBuilding::SunlitFractions() {
  ForRooms(sunRooms, [](XRoom* room) {
    for (XFaceSide* F : room->sides) {
      if (F->simSide && F->simSide->construction) F->simSide->construction->sunlit = 1;
      F->Reset();
      for (XHole* H : F->holes)
        if (H->windoor) H->windoor->relBeam = H->windoor->outsideIllum = H->windoor->buildingSunlit = 0;
    }
  });
  if (!SunVector(*this)) return;
  ForRooms(sunRooms, [&](XRoom* room) {
    for (XFaceSide* F : room->sides) {
      if (F->neighbour) continue;
      const double cosI = CosIncidence(*F);
      if (cosI <= 0) continue;
      if (!F->holes.empty()) CastShadows(*this, *F);
      if (F->simSide && F->simSide->construction) {
        SimFace* face = F->simSide->construction;
        const double d = F->shadow->IsEmpty() ? 0 : F->shadow->Area();
        const double A = std::fabs(face->Area());
        face->sunlit = d > 0 && A > 1e-5 ? Clamp01((A - d) / A) : 1;
      }
      for (XHole* H : F->holes) {
        room->ProjectHole(F, H, cosI, false, false);
        if (H->windoor) H->windoor->buildingSunlit = H->holeArea <= 1e-5 ? 1 : Clamp01(H->sunlitArea / H->holeArea);
      }
    }
  });
}

void SimBuilding::SunDistribution() {
  for (SimWindoor* w : windoorVec) {
    w->patchDiffuse = 0;
    for (int k = 0; k < 2; ++k) w->patchBeam[k] = w->patchAbsorbed[k] = w->patchBack[k] = 0;
  }
  ForRooms(sunRooms, [](XRoom* room) {
    if (room->zone) {
      SimZone* z = room->zone;
      z->transmitted = z->solarDirect = z->solarDiffuse = 0;
      z->daylight[0] = z->daylight[1] = 0;
    }
    for (XFaceSide* F : room->sides) {
      F->Reset();
      F->outside.direct = F->outside.diffuse = F->outside.ground = F->outside.reflected = 0;
      if (F->simSide) {
        F->simSide->directSolar = 0;
        if (F->simSide->construction) F->simSide->construction->qImp[0] = F->simSide->construction->qImp[1] = 0;
      }
      for (XHole* H : F->holes)
        if (H->windoor) H->windoor->buildingSunlit = H->windoor->transmitted = H->windoor->transDiffuse =
                            H->windoor->transBeam = H->windoor->zoneReceived = 0;
    }
  });
  const bool up = SunVector(*this);
  SunradModel* model = solar ? solar : SolarModel();
  bool anySun = false;
  // A side whose other side lies against a zone or the ground sees no sky: a floor on the soil
  // gets no sun on its underside.
  auto outer = [](XFaceSide* F) {
    const SimObject* partner = F->simSide ? F->simSide->partner : nullptr;
    return !F->neighbour && !F->facingZone &&
           !(partner && (partner->Type() == kSimZone || partner->Type() == kSimGround));
  };
  ForRooms(sunRooms, [&](XRoom* room) {
    for (XFaceSide* F : room->sides) {
      if (!outer(F)) continue;
      const double cosI = up ? CosIncidence(*F) : -1;
      const double rho = F->simSide && F->simSide->construction ? F->simSide->construction->ReflRad() : groundRefl;
      if (!F->outside.Solar(cosI, rho)) continue;
      if (cosI > 0) CastShadows(*this, *F);
      double f = F->outside.direct + F->outside.diffuse + F->outside.reflected;
      if (F->simSide && F->simSide->construction) {
        const double shaded = F->shadow->IsEmpty() ? 0 : F->shadow->Area();
        f = F->simSide->construction->SunRad(F->outside, shaded);
      }
      if (cosI <= 0 && f < 1e-5) continue;
      for (XHole* H : F->holes) {
        room->ProjectHole(F, H, cosI, true, cosI > 0);
        if (H->sunlitArea > 0) anySun = true;
      }
    }
  });
  (void)model;
  SolarOnSurfaces();
  // window systems, each zone once
  std::vector<SimZone*>& done = g_work.zonesDone;
  done.clear();
  ForRooms(sunRooms, [&](XRoom* room) {
    SimZone* z = room->zone;
    if (!z || z->windowSystems == 0) return;
    for (SimZone* d : done)
      if (d == z) return;
    done.push_back(z);
    for (SimNode* n = z->outerWindoors.First(); n; n = n->next) {
      auto* w = static_cast<SimWindoor*>(n->obj);
      XHole* H = w->sunHole;
      for (WinSystemNode* s = w->systems; s; s = s->next) {
        const double x = w->ShadingControl(z, s->system);
        if (x > 0 && H) {
          H->solar = std::max(0.0, H->solar - x);
          H->beam -= x;
          if (H->beam < 0) {
            H->diffuse += H->beam;
            H->beam = 0;
          }
        }
      }
    }
  });
  ForRooms(sunRooms, [&](XRoom* room) {
    if (!room->zone) return;
    for (XFaceSide* F : room->sides) {
      if (!outer(F)) continue;
      for (XHole* H : F->holes) {
        room->zone->transmitted += H->beam + H->diffuse;
        if (!H->windoor) continue;
        H->windoor->patchDiffuse += H->diffuse;
        // The distribution below books the hole's total (after its shading) on the window;
        // what the hole's own sun step put there would count twice.
        H->windoor->transmitted = H->windoor->transBeam = H->windoor->transDiffuse = 0;
      }
    }
  });
  if (anySun) {
    ForRooms(sunRooms, [&](XRoom* room) { room->PropagatePatches(this); });
    for (size_t i = 0; i < roomQueue.size(); ++i) roomQueue[i]->PropagatePatches(this);
    roomQueue.clear();
  }
  ForRooms(sunRooms, [&](XRoom* room) { room->Distribute(); });
}

void SimBuilding::SolarOnSurfaces() {
  SunradModel* m = solar ? solar : SolarModel();
  const bool dark = !m || (m->Si() <= 0 && m->Sd() <= 0);
  for (SimZone* z : zoneVec) z->daylight[0] = z->daylight[1] = 0;
  for (SimFace* f : faceVec) {
    if (dark || !f->outdoor) {
      f->beamEfficacy = f->skyEfficacy = f->groundIllum = 0;
      continue;
    }
    f->beamEfficacy = m->BeamEfficacy();
    f->skyEfficacy = m->SkyEfficacy(f->of, f->cosins[0]);
    f->groundIllum = m->GroundIlluminance(f->of, groundReflLight);
  }
  for (SimWindoor* w : windoorVec) {
    if (dark || !w->host || w->internal) {
      w->daylight[0] = w->daylight[1] = w->outsideIllum = 0;
      for (LightFactorNode* n = w->lightFactors; n; n = n->next)
        if (n->factor) n->factor->Daylight(0);
      continue;
    }
    const SimFace* h = w->host;
    const double sky = h->skyEfficacy * h->of.diffuse, ground = h->groundIllum, beam = h->beamEfficacy * w->relBeam;
    w->outsideIllum = h->OutsideIlluminance(m->Sd());
    // Light factors: sky, ground and beam parts at the reference point.
    auto level = [&](double a, double b, double c) { return (a * sky + b * ground + c * beam) * w->lightTrans; };
    const XHole* H = w->sunHole;
    Windoor* win = H && H->asWindowOf == w->element ? H->asWindow : dynamic_cast<Windoor*>(w->element);
    w->daylight[0] = win ? level(win->Sf1(), win->Sf2(), win->Sf3()) : 0;
    w->daylight[1] = win ? level(win->Sdf1(), win->Sdf2(), win->Sdf3()) : 0;
    for (LightFactorNode* n = w->lightFactors; n; n = n->next)
      if (n->factor) n->factor->Daylight(level(n->factor->Sf1(), n->factor->Sf2(), n->factor->Sf3()));
  }
  for (SimZone* z : zoneVec)
    for (SimNode* n = z->outerWindoors.First(); n; n = n->next) {
      auto* w = static_cast<SimWindoor*>(n->obj);
      z->daylight[0] += w->daylight[0];
      z->daylight[1] += w->daylight[1];
    }
}
