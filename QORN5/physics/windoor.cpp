// Windows, doors and holes: geometry in their own plane, glazing optics, own overhang and
// fins, the half-hourly transmitted sun and the glazing surface temperatures.
#include <cmath>
#include <cstdio>

#include "qorn5/model_hints.h"
#include "qorn5/options.h"
#include "qorn5/services.h"
#include "qorn5/simface.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {

constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 6.283185308;

double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

void Report(const char* text, STEPheader* item) { ShowMessage(EngineMainWindow(), text, item); }

// The face's vertex loop, normal and centre, built once when missing.
void PrepareFace(Face* f) {
  if (f && f->loop.empty()) {
    f->AddVertices();
    f->CalcNormalAndCenter();
  }
}

}  // namespace

// --- free functions ---------------------------------------------------------------------

double GlassAngleFactor(double cosIncidence) {
  const double theta = std::acos(Clamp(cosIncidence, -1.0, 1.0));
  const double p = theta * 0.572958;  // hundreds of degrees
  const double q = p * p * p * p * p * p;
  return Clamp(1.0 - 0.04 * p - (2.933 - 2.13 * q) * q, 0.0, 1.0);
}

double ACurveValue(const double* a, double cosIncidence) {
  const double t = std::fabs(std::acos(Clamp(cosIncidence, -1.0, 1.0))) * 180.0 / kPi;
  return Clamp(a[0] + a[1] * t + a[2] * t * t + a[3] * t * t * t, 0.0, 1.0);
}

// False when a0 is no transmittance (between 1 and 10): the curve is then cleared.
bool NormalizeACurve(double* a, int count) {
  if (a[0] > 10) {
    for (int i = 0; i < count; ++i) a[i] /= 100.0;
  } else if (a[0] > 1) {
    for (int i = 0; i < count; ++i) a[i] = 0;
    return false;
  }
  return true;
}

bool AnyNonZero(const double* values, int count) {
  for (int i = 0; i < count; ++i)
    if (values[i] != 0) return true;
  return false;
}

// tauDiffuse holds the material's diffuse transmittance on entry, the one to use on return;
// a0 holds the curve's first coefficient.
void GlazingTransmittances(bool opening, bool aCurve, double a0, double& tauDiffuse) {
  if (opening) {
    tauDiffuse = 1;
    return;
  }
  const double tn = aCurve ? a0 : 0.76;
  if (tauDiffuse < 0.001) tauDiffuse = 0.9 * tn;
}

// values: the room-side diffuse transmittance and reflectance as the glazing gives them;
// null for a hole. Clamped so that transmitted, reflected and absorbed parts add up to one.
void GlazingDiffuseProperties(const double* pane, double& tau, double& rho, double& alpha) {
  if (!pane) {
    tau = 1, rho = 0, alpha = 0;
    return;
  }
  tau = pane[0];
  rho = pane[1];
  tau = Clamp(tau, 0, 1);
  rho = Clamp(rho, 0, 1);
  if (tau + rho > 1) rho = 1 - tau;
  alpha = std::max(0.0, 1 - tau - rho);
}

double SafeRatio(double a, double b) { return b < 0.001 ? 0 : a / b; }

// --- own overhang and fins ---------------------------------------------------------------

namespace {

// A convex ring in the window's plane: the window, the shadows and their overlaps. A rectangle
// cut by three four-sided shadows has at most 16 corners.
struct Ring {
  static constexpr int kMax = 20;
  double x[kMax], y[kMax];
  int n = 0;
  void Add(double px, double py) {
    if (n < kMax) x[n] = px, y[n] = py, ++n;
  }
  double SignedArea() const {
    double a = 0;
    for (int i = 0, j = n - 1; i < n; j = i++) a += x[j] * y[i] - x[i] * y[j];
    return 0.5 * a;
  }
};

// The part of `subject` on the left of every edge of the counter-clockwise convex `clip`.
Ring ClipConvex(const Ring& subject, const Ring& clip) {
  Ring out = subject;
  for (int e = 0; e < clip.n && out.n > 0; ++e) {
    const int f = (e + 1) % clip.n;
    const double ex = clip.x[f] - clip.x[e], ey = clip.y[f] - clip.y[e];
    auto side = [&](double px, double py) { return ex * (py - clip.y[e]) - ey * (px - clip.x[e]); };
    Ring in = out;
    out.n = 0;
    for (int i = 0, j = in.n - 1; i < in.n; j = i++) {
      const double sj = side(in.x[j], in.y[j]), si = side(in.x[i], in.y[i]);
      if ((sj >= 0) != (si >= 0)) {
        const double t = sj / (sj - si);
        out.Add(in.x[j] + t * (in.x[i] - in.x[j]), in.y[j] + t * (in.y[i] - in.y[j]));
      }
      if (si >= 0) out.Add(in.x[i], in.y[i]);
    }
  }
  return out;
}

// The shadow of a plate standing out of the plane `depth` deep along the edge a-b: the edge
// and its outer copy moved along the sun (shift per metre of depth) onto the plane.
bool PlateShadow(double ax, double ay, double bx, double by, double depth, double shiftX, double shiftY, Ring& r) {
  if (!(depth > 0)) return false;
  const double dx = -depth * shiftX, dy = -depth * shiftY;
  r.n = 0;
  r.Add(ax, ay);
  r.Add(bx, by);
  r.Add(bx + dx, by + dy);
  r.Add(ax + dx, ay + dy);
  const double a = r.SignedArea();
  if (std::fabs(a) < 1e-12) return false;  // edge-on: no area
  if (a < 0) {
    std::swap(r.x[1], r.x[3]);
    std::swap(r.y[1], r.y[3]);
  }
  return true;
}

}  // namespace

double OwnSunlitFraction(const OwnShading& s, double altitude, double gamma, double sinTilt, double cosTilt) {
  const double W = s.width, H = s.height;
  const double ca = std::cos(altitude), sa = std::sin(altitude);
  const double cg = std::cos(gamma), sg = std::sin(gamma);
  const bool any = (s.overhang && s.overhang[0] > 0) || (s.finLeft && s.finLeft[0] > 0) ||
                   (s.finRight && s.finRight[0] > 0);
  if (!any || !(W > 0 && H > 0)) return 1;
  // The sun in the window's frame: u along the width away from the left fin, v up the plane,
  // n out of it; su, sv the shift in the plane per metre out of it.
  const double sn = cg * sinTilt * ca + cosTilt * sa;
  if (!(sn > 1e-9)) return 0;
  const double su = -ca * sg / sn, sv = (sinTilt * sa - cosTilt * ca * cg) / sn;
  Ring shadow[3];
  int count = 0;
  if (s.overhang && PlateShadow(0, H + s.overhang[1], W, H + s.overhang[1], s.overhang[0], su, sv, shadow[count]))
    ++count;
  if (s.finLeft && PlateShadow(-s.finLeft[1], 0, -s.finLeft[1], H, s.finLeft[0], su, sv, shadow[count])) ++count;
  if (s.finRight && PlateShadow(W + s.finRight[1], 0, W + s.finRight[1], H, s.finRight[0], su, sv, shadow[count]))
    ++count;
  if (count == 0) return 1;
  Ring window;
  window.Add(0, 0);
  window.Add(W, 0);
  window.Add(W, H);
  window.Add(0, H);
  // The shaded area: the union of the shadows on the window, by inclusion and exclusion of
  // their overlaps (all convex).
  Ring on[3];
  for (int i = 0; i < count; ++i) on[i] = ClipConvex(window, shadow[i]);
  double shaded = 0;
  for (int set = 1; set < (1 << count); ++set) {
    int first = 0;
    while (!(set & (1 << first))) ++first;
    if (on[first].n < 3) continue;
    Ring part = on[first];
    int members = 1;
    for (int i = first + 1; i < count && part.n >= 3; ++i)
      if (set & (1 << i)) {
        part = ClipConvex(part, shadow[i]);
        ++members;
      }
    if (part.n < 3) continue;
    shaded += (members % 2 ? 1 : -1) * std::fabs(part.SignedArea());
  }
  return Clamp(1 - shaded / (W * H), 0, 1);
}

double PerpendicularViewFactor(double common, double side, double depth) {
  if (!(common > 0 && side > 0 && depth > 0)) return 0;
  const double w = side / common, h = depth / common;
  const double w2 = w * w, h2 = h * h, r2 = w2 + h2, r = std::sqrt(r2);
  const double lead = w * std::atan(1 / w) + h * std::atan(1 / h) - r * std::atan(1 / r);
  // The logarithm's powers taken as sums of logarithms.
  const double log = std::log((1 + w2) * (1 + h2) / (1 + r2)) + w2 * std::log(w2 * (1 + r2) / ((1 + w2) * r2)) +
                     h2 * std::log(h2 * (1 + r2) / ((1 + h2) * r2));
  return (lead + 0.25 * log) / (kPi * w);
}

double OverhangSkyView(const OwnShading& s, double cosTilt) {
  if (!s.overhang || !(s.overhang[0] > 0) || !(s.width > 0 && s.height > 0)) return 1;
  if (1 + cosTilt < 0.9999) return 1;
  const double W = s.width, H = s.height, D = s.overhang[0], gap = std::max(0.0, s.overhang[1]);
  // The window and the strip of wall up to the overhang, less that strip.
  const double toOverhang =
      ((H + gap) * PerpendicularViewFactor(W, H + gap, D) - gap * PerpendicularViewFactor(W, gap, D)) / H;
  return Clamp(1 - toOverhang / (0.5 * (1 + cosTilt)), 0, 1);
}

double FinViewLoss(const OwnShading& s) {
  if (!(s.width > 0 && s.height > 0)) return 0;
  const double W = s.width, H = s.height;
  double loss = 0;
  for (const double* fin : {s.finLeft, s.finRight}) {
    if (!fin || !(fin[0] > 0)) continue;
    const double D = fin[0], gap = std::max(0.0, fin[1]);
    // The window and the strip of wall out to the fin, less that strip.
    loss += ((W + gap) * PerpendicularViewFactor(H, W + gap, D) - gap * PerpendicularViewFactor(H, gap, D)) / W;
  }
  return Clamp(loss, 0, 1);
}

void OwnViewsLeft(const OwnShading& s, double cosTilt, double& sky, double& ground) {
  const double fins = FinViewLoss(s);
  sky = Clamp(OverhangSkyView(s, cosTilt) - fins, 0, 1);
  ground = 1 - fins;
}

// --- SimWindoor -------------------------------------------------------------------------

SimWindoor::SimWindoor(STEPheader* elem) : SimObject(kSimWindoor, elem), element(elem) {}

SimWindoor::~SimWindoor() {
  while (lightFactors) {
    LightFactorNode* n = lightFactors;
    lightFactors = n->next;
    delete n;
  }
  while (systems) {
    WinSystemNode* n = systems;
    systems = n->next;
    delete n;
  }
}

void SimWindoor::SetupGeometry(Face* f) {
  face = f;
  if (!f) {
    width = height = std::sqrt(std::fabs(area));
    return;
  }
  PrepareFace(f);
  Vector n = *f->HasNormal();
  Vector x, y;
  n.Cross(Vector(0, 0, 1), x);
  if (std::sqrt(x.Dot(x)) < 1e-5) x = Vector(1, 0, 0);
  x.Normalize();
  x.Cross(n, y);
  y.Normalize();
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (Vertex* v : f->loop) {
    const Vector p(v->X(), v->Y(), v->Z());
    const double px = p.Dot(x), py = p.Dot(y);
    xmin = std::min(xmin, px), xmax = std::max(xmax, px);
    ymin = std::min(ymin, py), ymax = std::max(ymax, py);
  }
  const double ex = f->loop.empty() ? 0 : xmax - xmin;
  const double ey = f->loop.empty() ? 0 : ymax - ymin;
  if (ey > 0) {
    height = ey;
    width = area / height;
  } else if (ex > 0) {
    width = ex;
    height = area / width;
  } else {
    width = height = std::sqrt(std::fabs(area));
  }
}

bool SimWindoor::Setup() {
  auto* encl = dynamic_cast<EnclosingElement*>(element);
  auto* win = dynamic_cast<Windoor*>(element);
  auto* hole = dynamic_cast<Hole*>(element);
  if (!encl) {
    Report("Undefined Windoor", element);
    return false;
  }
  // 1. own overhang and fins
  if (win) {
    if (RelativePosition* o = win->Overhang()) overhang[0] = win->Offset() + o->Depth(), overhang[1] = o->Distance();
    if (RelativePosition* o = win->LeftSidefin()) finLeft[0] = win->Offset() + o->Depth(), finLeft[1] = o->Distance();
    if (RelativePosition* o = win->RightSidefin()) finRight[0] = win->Offset() + o->Depth(), finRight[1] = o->Distance();
  }
  // 2. surface resistances
  for (int s = 0; s < 2; ++s) {
    Finish* fin = encl->HasFinish(s);
    rs[s] = fin && fin->R() >= 1e-5 ? fin->R() : (host ? host->Rsf(s) : 0.13);
  }
  const double sinB = host ? host->Sinv() : 1.0;
  const double cosB = host ? host->Cosv() : 0.0;
  Vector centre;
  if (face) {
    PrepareFace(face);
    centre = *face->Center();
  }
  if (win) {
    // 3. the element must be a complete window or door
    if (const std::string why = qorn5hints::WindoorProblem(win); !why.empty()) {
      Report(why.c_str(), element);
      return false;
    }
    // 4. thermal transmittance
    win->CalcUValue();
    U = Uopen = win->UValue();
    if (host) host->aHole += U * area;
    // 5. opening for natural ventilation
    nv.A = win->AFraction() >= 1e-4 ? area * win->AFraction() : 0;
    nv.Ho = area > 1e-5 ? height * nv.A / area : height;
    nv.contourHeight = (win->CntFraction() - 0.5) * height * std::fabs(sinB) + centre.z;
    // 6. thermal bridges
    if (Options().coldBridge && win->HasThermalBridge()) {
      tbLoss = 0;
      for (STEPlist* n = win->HasThermalBridge()->First(); n; n = n->next) {
        auto* tb = static_cast<ThermalBridge*>(n->value.inst);
        if (tb) tbLoss += tb->LineLength() * tb->LinearTransm();
      }
      if (host) host->tbCond += tbLoss;
    }
  }
  if (host && dynamic_cast<Construction*>(element) && host->construction)
    nv.Lo = host->construction->Thickness();
  // 7. sky and ground views left by the overhang and the fins
  OwnViewsLeft(OwnShades(), cosB, skyView, groundView);
  // 8. orientation: the host face's, as the sun's azimuth counts it (0 south, west positive;
  // the building's rotation included), and the elevation of its normal.
  if (host) {
    azimuth = host->Orientation();
    elevation = kPi / 2 - host->of.slope;
  }
  // 9. glazing optics
  double diffSource[2] = {0, 0};  // diffuse tau and rho from the room side
  if (win) {
    tauN = 0.76, tauD = 0.684, lightTrans = 0.7;
    glazedArea = win->glass_area, frameArea = win->frame_area_used, panelArea = win->panel_area_used;
    Cd = win->Cd();
    int frames = 0;
    BuildingElement* be = win->OfType();
    bool anyCoeff = false;
    double glazDiffuse = 0, dirTrans = 0, totRefl = 0, totAbs = 0, refl2 = 0, abs2 = 0;
    if (dynamic_cast<CompletionElement*>(be) && be->ComposedOf()) {
      for (STEPlist* n = be->ComposedOf()->First(); n; n = n->next) {
        auto* layer = static_cast<STEPheader*>(n->value.inst);
        if (!layer || !dynamic_cast<Layer*>(layer)) continue;
        LayeredMaterial* m = static_cast<Layer*>(layer)->MadeOf();
        if (!m) continue;
        if (dynamic_cast<GlazingMaterial*>(m)) {
          auto* g = static_cast<GlazingMaterial*>(m);
          glazing = g;
          for (double& c : aCurve) c = 0;
          int k = 0;
          if (g->A())
            for (STEPlist* c = g->A()->First(); c && k < 4; c = c->next) aCurve[k++] = c->value.real;
          aCurveOn = std::fabs(aCurve[1]) > 1e-5 || std::fabs(aCurve[2]) > 1e-5 || std::fabs(aCurve[3]) > 1e-5;
          const double a0 = aCurve[0];
          if (!NormalizeACurve(aCurve, 4)) {
            aCurveOn = false;
            char text[512];
            std::snprintf(text, sizeof text,
                          "@Glazing '%s': A-curve a0 = %lg is not a transmittance; counts as no A-curve (%lg)",
                          g->Name().c_str(), a0, 0.76);
            Report(text, element);
          }
          anyCoeff = AnyNonZero(aCurve, 4);
          if (!anyCoeff && a0 == 0) {
            // a0 to a3 all 0 is a glazing without a curve of its own: the standard one counts.
            char text[512];
            std::snprintf(text, sizeof text,
                          "@Glazing '%s': a0 to a3 are 0, no solar transmittance of its own; the standard "
                          "glazing's counts (%lg at normal incidence)",
                          g->Name().c_str(), 0.76);
            Report(text, element);
          }
          tauN = anyCoeff ? aCurve[0] : 0.76;
          tauD = g->DiffuseTransm();
          GlazingTransmittances(false, anyCoeff, aCurve[0], tauD);
          lightTrans = g->LightTransm();
          glazDiffuse = g->DiffuseTransm();
          dirTrans = g->DirTrans(), totRefl = g->TotRefl(), totAbs = g->TotAbsorp();
          refl2 = g->Refl2(), abs2 = g->Absorp2();
          if (g->ExProp()) {
            pane[0] = tauN, pane[1] = dirTrans, pane[2] = totRefl;
            pane[3] = refl2 > 0 ? refl2 : totRefl;
            pane[4] = totAbs, pane[5] = abs2 > 0 ? abs2 : totAbs;
            paneBalance = dirTrans > 0 && totRefl > 0 && totAbs > 0 && Options().glazing;
          }
        } else if (dynamic_cast<FrameMaterial*>(m) && frames < 2) {
          frameU[frames++] = static_cast<FrameMaterial*>(m)->UValue();
        }
      }
    }
    // 11. room-side diffuse properties
    if (dirTrans > 0 && totRefl > 0 && totAbs > 0) {
      diffSource[0] = 0.9 * dirTrans;
      diffSource[1] = refl2 > 0 && abs2 > 0 ? refl2 : totRefl;
    } else {
      diffSource[0] = glazDiffuse >= 0.001 ? glazDiffuse : (anyCoeff ? 0.9 * aCurve[0] : 0.684);
      diffSource[1] = 0.12;
    }
    GlazingDiffuseProperties(diffSource, roomTau, roomRho, roomAlpha);
  } else if (hole) {
    // 10. a hole
    glazedArea = nv.A = hole->NetArea();
    frameArea = panelArea = 0;
    Cd = hole->Cd();
    tauN = tauD = 1, lightTrans = 1;
    nv.Ho = height;
    nv.contourHeight = centre.z;
    opening = true;
    GlazingDiffuseProperties(nullptr, roomTau, roomRho, roomAlpha);
  } else {
    Report("Undefined Windoor", element);
    return false;
  }
  return true;
}

SolarLightFactor* SimWindoor::FindLightFactor(RefPoint* point) const {
  if (!point) {
    Report("Missing ref point for Ctrl", element);
    return nullptr;
  }
  for (LightFactorNode* n = lightFactors; n; n = n->next)
    if (n->factor && n->factor->HasRefPoint() == point) return n->factor;
  char text[512];
  std::snprintf(text, sizeof text, "No solar light factors transfered from Lumet for Ref Point '%s'",
                point->Id());
  Report(text, element);
  return nullptr;
}

bool SimWindoor::SetupControl(SimZone* /*zone*/, SimSystem* sys) {
  if (!sys || sys->kind != ShadingSys || !sys->system) return true;
  auto* shading = dynamic_cast<Shading*>(sys->system->HasComponent());
  int errors = 0;
  if (!LoadBlindTable(sys)) {
    char text[512];
    std::snprintf(text, sizeof text, "Unable to initialize table '%s'", shading ? shading->Id() : "unknown");
    Report(text, element);
    ++errors;
  }
  if (sys->system->HasSchedule()) {
    for (STEPlist* n = sys->system->HasSchedule()->First(); n; n = n->next) {
      auto* sched = static_cast<Schedule*>(n->value.inst);
      Control* c = sched ? sched->HasControl() : nullptr;
      if (!c) continue;
      if (dynamic_cast<BlindCtrl*>(c)) {
        auto* b = static_cast<BlindCtrl*>(c);
        SolarLightFactor* lf = FindLightFactor(b->HasRefPoint());
        b->SetRefp(lf);
        if (!lf) ++errors;
        if (shading && shading->SlatDist() > shading->SlatWidth()) {
          char text[512];
          std::snprintf(text, sizeof text, "BlindControl: Slat distance > slat width '%s'", shading->Id());
          Report(text, element);
        }
      } else if (dynamic_cast<GlareCtrl*>(c)) {
        auto* g = static_cast<GlareCtrl*>(c);
        if (!FindLightFactor(g->RpEye())) ++errors;
        if (!FindLightFactor(g->RpWork())) ++errors;
      }
    }
  }
  return errors == 0;
}

void SimWindoor::WeekSun(Sun* sun) {
  if (!sun) return;
  SunradModel* model = SolarModel();
  const double siteHorizon =
      model && model->GetSite() ? model->GetSite()->Horizon() * kPi / 180.0 : 0.0;
  const double faceHorizon = host ? host->Hz0() : 0.0;
  const double faceAz = host ? host->Orientation() : 0.0;
  const double sinB = host ? host->Sinv() : 1.0, cosB = host ? host->Cosv() : 0.0;
  const OwnShading shades = OwnShades();
  for (int k = 0; k < 48; ++k) {
    sun->Time(k * 0.5 + 0.25);
    const double alt = sun->Hs();
    const double cosI = host ? host->Cosins(k) : 0.0;
    sunlitOwn[k] = 0;
    sunInFront[k] = alt > faceHorizon ? 1 : 0;
    if (!(alt > siteHorizon && cosI > 0)) continue;
    if (alt > faceHorizon) {
      const double s = OwnSunlitFraction(shades, alt, sun->Az() - faceAz, sinB, cosB);
      sunlitOwn[k] = s < 0.001 ? 0 : s;
      sunInFront[k] = 1;
    }
  }
}

double SimWindoor::BeamFactor(double cosI) const {
  if (tauN > 0.999) return 1;
  const Sun* sun = SolarModel() ? SolarModel()->GetSun() : nullptr;
  if (glazing && glazing->refl_table && sun) {
    // The sun's azimuth seen from the window, 0 to 180 degrees either side of its normal.
    const double da = std::fabs(std::remainder(sun->Az() - azimuth, 2 * kPi));
    return glazing->GetRefl(da * 180 / kPi, std::fabs(sun->Hs() - elevation) * 180 / kPi);
  }
  return aCurveOn ? ACurveValue(aCurve, cosI) : GlassAngleFactor(cosI) * tauN;
}

void SimWindoor::SunRad(int hour, int half) {
  const int k = Clamp(2 * hour + half, 0, 47);
  daylight[1] = 0;
  SunradModel* model = SolarModel();
  const double cosI = host ? host->Cosins(k) : 0.0;
  double incident = 0;
  const bool noSun = !model || (model->Si() <= 0 && model->Sd() <= 0);
  // Only an element in an outer face sees the sky and the ground; one that opens into a room
  // outside the zones (or the ground) gets no sun.
  if (noSun || internal || !host || !host->outdoor) {
    transmitted = transDiffuse = transBeam = 0;
    relBeam = 0;
  } else {
    const double s = sunlitOwn[k];
    const double d = sunInFront[k] * buildingSunlit;
    shadeSums[2] += d;
    shadeSums[0] += 1 - s * d;
    const double f = s <= 0 ? 0.0 : BeamFactor(cosI);
    const OutsideFace& of = host->of;
    const double sinh = model->GetSun() ? model->GetSun()->Sinh() : 0.0;
    const GlazingSun sun(of.direct, s * d, of.diffuse, skyView,
                         (d * model->Si() * sinh + model->Sd()) * of.groundView * host->ReflRad(), groundView);
    transBeam = glazedArea * sun.beam * f;
    transmitted = glazedArea * sun.Transmitted(tauD, f);
    transDiffuse = transmitted - transBeam;
    beamSum += transBeam;
    diffuseSum += transDiffuse;
    relBeam = SafeRatio(f, tauN) * of.direct;
    incident = sun.Incident() * glazedArea;  // on the glazing itself, past its own shades
  }
  // 7. always
  if (model && host) skyLw = (model->SkyTemperature() - 273.15) * host->hsky;
  absorbed[0] = 0;
  absorbed[1] = incident;
  sinIncidence = std::sqrt(std::max(0.0, 1 - cosI * cosI));
  incidentSum += incident;
}

void SimWindoor::PaneTemperatures(int i, SimFace* face, bool indices) {
  if (!face) face = host;
  if (!face || i < 0 || i > 1) return;
  const int o = 1 - i;
  Kappa* ai = face->air[i];
  Kappa* ao = face->air[o];
  if (!ai || !ao) return;
  const double Ti = ai->air.T(), To = ao->air.T();
  const double Ri = rs[i], Ro = rs[o];
  if (PlainPanes()) {
    PanesThroughU(i, Ti, To);
  } else {
    const double ai_ = pane[4 + i];
    const double x = Clamp(1 - pane[1] - (1 + sinIncidence) * ai_, 0, 1);
    const double a = 0.5 * ai_ * (1 - 0.5 * x);
    const double fi = absorbed[i] / glazedArea + face->lightFlux[i];
    const double fo = absorbed[o] / glazedArea + (internal ? face->lightFlux[o] : 0.0);
    if (!internal) Tpane[o] = To - ((To - Ti) * U - (fi * a + fo) * a) * Ro;
    Tpane[i] = Ti - ((Ti - To) * U - (fo * a + fi) * a) * Ri;
  }
  if (!indices) return;
  // The dew point depends on the vapour pressure and the sign of the temperature only.
  auto dewPoint = [&](int k, const TX& air) {
    DewCache& c = dew[k];
    const bool cold = air.T() < 0;
    if (air.Pv() != c.pv || cold != c.cold) c = {air.Pv(), air.DP(), cold};
    return c.dp;
  };
  condIndex[i] = Clamp(1 - (Tpane[i] - dewPoint(i, ai->air)) / 5, 0, 1);
  if (!internal) condIndex[o] = Clamp(1 - (Tpane[o] - dewPoint(o, ao->air)) / 5, 0, 1);
}
