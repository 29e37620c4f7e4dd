// The light that reaches a point through one opening: direct sky light, and light reflected
// by the ground, the fins and the window outside.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lumet/daylight.h"
#include "patches.h"
#include "vec.h"

namespace lumet {

namespace {

// What one leaf patch of the window sees, everything but the patch fixed for the call.
struct Window {
  const DaylightCalc* calc;
  const WindoorFin* win;
  // P and N are the point and its normal, and ns is the wall's normal into the room. G0 is the
  // inset glazing corner at half the wall thickness. Q0, Q1 and Q3 are opening corners, and R1 and
  // R3 are Q1 and Q3 moved by the full thickness.
  Vector P, N, ns, G0, Q0, Q1, Q3, R1, R3;
  // When set, a ray must also pass through the opening's far face (R1 to R3) to count.
  bool reveal;
  double luminanceDown;  // Eh / pi
  double ground;
  bool glazed;  // transmission follows the angle
  double skySum = 0, reflectedSum = 0;

  // Adds one window patch, with centroid C and area `area`, to the two sums. The cosine at the
  // window (h1 / r), the cosine at the point (h2 / r) and the solid angle area / r2 combine into
  // h1 * area * h2 / r^4.
  void Share(const Vector& C, double area) {
    const Vector v = C - P;
    const double r = Len(v);
    if (r < 1e-12) return;
    const Vector d = v * (1 / r);
    const double h1 = std::fabs((G0 - P).Dot(ns));
    Vector T;
    RayPlane(ns, Q0, d, P, &T);
    // Whether the ray crosses the wall plane within the rectangle spanned by Q1 and Q3.
    const bool inside = Between(Q1 - T, Q3 - T);
    if (reveal) {
      Vector W;
      if (RayPlane(ns, R1, d, P, &W) < 0 || !Between(R1 - W, R3 - W)) return;
    }
    const double dn = d.Dot(N);
    // Light from behind the point's plane does not reach that plane's face.
    if (win->opensToCell || dn <= 0) return;
    const double h2 = std::fabs(v.Dot(N));
    double omega = h1 * area * h2 / (r * r * r * r);
    int hit = -1;
    // The first fin the ray hits decides, in the order left, right, overhang.
    for (int k = 0; k < 3 && hit < 0; ++k) {
      const Fin* f = win->fin[k].get();
      if (!f) continue;
      Vector H;
      if (RayPlane(f->c, f->f, d, P, &H) >= 0 && Between(H - f->f, H - f->g)) hit = k;
    }
    const Sky& sky = calc->sky;
    const bool down = d.z < 0;
    // A uniform sky, rays pointing down, fin hits and rays outside the opening all take Eh / pi;
    // only an unobstructed upward ray through the opening uses the sky luminance in d.
    omega *= (sky.model == kUniformSky || down || hit >= 0 || !inside) ? luminanceDown : SkyLuminance(sky, d);
    double t = 1;
    // The angle is taken between the reversed ray and the wall normal, clamped so that acos stays
    // defined.
    if (glazed) t = win->transmittance * AngularTransmission(std::acos(std::clamp(-d.Dot(ns), -1.0, 1.0)));
    if (hit < 0 && inside && !down) {
      skySum += t * omega;
    } else {
      double K = ground;
      // The ground reflectance is the default. A fin hit inside the opening uses that fin's
      // reflectance, with the overhang's scaled by 0.1; a fin hit outside the opening uses the
      // window's reflectance.
      if (hit >= 0) K = inside ? win->finReflectance[hit] * (hit == 2 ? 0.1 : 1) : win->reflectance;
      reflectedSum += K * omega * t;
    }
  }

  // The window's patches refined towards P, each leaf adding its share.
  void Refine(const Vector& A, const Vector& B, const Vector& C, int prec) {
    // The area is floored at 1e-5 so that degenerate triangles still weigh something.
    const double area = std::max(0.5 * Len(Cross(B - A, C - A)), 1e-5);
    if (SplitTowards(A, B, C, ns, area, P, prec, 1)) {
      Vector t[2][3];
      SplitCorners(A, B, C, t);
      Refine(t[0][0], t[0][1], t[0][2], prec);
      Refine(t[1][0], t[1][1], t[1][2], prec);
      return;
    }
    Share((A + B + C) * (1.0 / 3), area);
  }
  void Uniform(const Vector& A, const Vector& B, const Vector& C, double limit) {
    const double area = std::max(0.5 * Len(Cross(B - A, C - A)), 1e-5);
    // Halves the triangle until its area is at most max(limit, 1e-4), then adds each leaf.
    if (area > std::max(limit, 1e-4)) {
      Vector t[2][3];
      SplitCorners(A, B, C, t);
      Uniform(t[0][0], t[0][1], t[0][2], limit);
      Uniform(t[1][0], t[1][1], t[1][2], limit);
      return;
    }
    Share((A + B + C) * (1.0 / 3), area);
  }
};

}  // namespace

bool DaylightCalc::External(CellBound& bound, WindoorFin& win, const Vector& P, const Vector& N, double& skySum,
                            double& reflectedSum, bool store) {
  // Only quadrilaterals are handled. Others are reported and return false, which makes DirectLight
  // stop.
  if (win.vertices != 4) {
    char text[300];
    const char* id = win.segment ? win.segment->Id() : "";
    if (win.vertices == 3)
      std::snprintf(text, sizeof text, "This version of Lumet is unable to handle triangular windows (%s)!", id);
    else
      std::snprintf(text, sizeof text, "Unable to handle geometry of %s (%d vertices)!", id, win.vertices);
    Say(text, DaylightHost::kExclamation);
    return false;
  }
  const Vector ns = bound.normal;
  const double t = bound.thickness;
  const Vector &Q0 = win.q[0], &Q1 = win.q[1], &Q3 = win.q[3];
  double f = 0;
  BuildingElement* element = win.window ? static_cast<Windoor*>(win.segment)->of_type : nullptr;
  if (element && element->Type() == CompletionElement::kType) {
    const double a = Len(Q1 - Q0), b = Len(Q3 - Q0);
    const double glass = static_cast<Windoor*>(win.segment)->GlassArea();
    // f is the frame inset that solves (a - 2f)(b - 2f) = glass area. For example, a = b = 1.5 and
    // glass 1.96 give D = 31.36 and f = (6 - 5.6) / 8 = 0.05.
    const double D = 4 * (a + b) * (a + b) - 16 * (a * b - glass);
    // A negative D gives no real inset; the opening then adds nothing, yet it counts as handled.
    if (D < 0) return true;
    f = (2 * (a + b) - std::sqrt(D)) / 8;
  }
  const Vector u = Unit(Q1 - Q0) * f, w = Unit(Q3 - Q0) * f;
  const Vector half = ns * (t / 2), full = ns * t;
  Window s;
  s.calc = this;
  s.win = &win;
  s.P = P;
  s.N = N;
  s.ns = ns;
  s.G0 = Q0 + half + u + w;
  // Points not on the room side of the glazing corner, and points whose normal equals ns, get
  // nothing from this opening.
  if ((s.G0 - P).Dot(ns) >= 0) return true;
  if (ns.Dot(N) >= 1 - 1e-12) return true;
  s.Q0 = Q0;
  s.Q1 = Q1;
  s.Q3 = Q3;
  s.R1 = Q1 + full;
  s.R3 = Q3 + full;
  s.reveal = testCell && testCell != roomCell;
  s.luminanceDown = sky.horizontal / kPi;
  s.ground = Reflectances()[kGroundReflectance];
  s.glazed = element && win.transmittance <= 0.999;
  // The precision is 50, 110 or 170 for Low, Medium and High.
  const int prec = 60 * precision + 50;
  const Vector& Q2 = win.q[2];
  // With a normal, the window is refined towards P. A zero normal splits it uniformly, with a
  // limit taken from the test cell's volume (0 without a cell).
  if (Len(N) > 1e-5) {
    s.Refine(Q0, Q1, Q2, prec);
    s.Refine(Q0, Q2, Q3, prec);
  } else {
    const double limit = UniformLimit(testCell ? testCell->volume : 0, prec);
    s.Uniform(Q0, Q1, Q2, limit);
    s.Uniform(Q0, Q2, Q3, limit);
  }
  skySum += s.skySum;
  reflectedSum += s.reflectedSum;
  // Only stored runs add to the window's totals; DirectLight passes false.
  if (store) {
    win.skyTotal += s.skySum;
    win.reflectedTotal += s.reflectedSum;
  }
  return true;
}

// Sums every opening of every bound at the patch centroid, skipping bounds whose normal exactly
// equals the patch's. On the first failing opening it stops and keeps the partial sums.
void DaylightCalc::DirectLight(Patch* p) {
  double skySum = 0, reflSum = 0;
  bool ok = true;
  for (auto& b : bounds) {
    if (b->normal.Dot(p->normal) == 1) continue;
    for (auto& w : b->windows) {
      if (!External(*b, *w, p->centroid, p->normal, skySum, reflSum, false)) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
  }
  p->sky = skySum;
  p->reflected = reflSum;
}

}  // namespace lumet
