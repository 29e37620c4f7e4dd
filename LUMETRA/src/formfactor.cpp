// Exchange area of two triangles: the contour integral over every pair of their edges. Along
// edge 2 the integral of ln r2 has a closed form; along edge 1 it is integrated by adaptive
// Gauss-Kronrod to round-off.
#include "lumet/formfactor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vec.h"

namespace lumet {

namespace {

constexpr double kEps = 1.1102230246251565e-16;

// Antiderivative in t of ln(t2 + beta t + gamma).
double LogQuadratic(double t, double beta, double gamma) {
  const double q = t * t + beta * t + gamma;
  const double D = std::max(0.0, 4 * gamma - beta * beta);
  const double h = t + beta / 2;
  double v = -2 * t;
  if (q > 1e-300) v += h * std::log(q);
  if (D > 0) v += std::sqrt(D) * std::atan((2 * t + beta) / std::sqrt(D));
  return v;
}

// The integral over t in [0, L2] for the point s of edge 1.
double Inner(const EdgePair& p, double s) {
  const double beta = p.b * s + p.f, gamma = s * s + p.e * s + p.g;
  return LogQuadratic(p.L2, beta, gamma) - LogQuadratic(0, beta, gamma);
}

// 7-point Gauss and 15-point Kronrod nodes and weights on [-1, 1].
constexpr double kXk[8] = {0.991455371120812639, 0.949107912342758525, 0.864864423359769073,
                           0.741531185599394440, 0.586087235467691130, 0.405845151377397167,
                           0.207784955007898468, 0.0};
constexpr double kWk[8] = {0.022935322010529225, 0.063092092629978553, 0.104790010322250184,
                           0.140653259715525919, 0.169004726639267903, 0.190350578064785410,
                           0.204432940075298892, 0.209482141084727828};
constexpr double kWg[4] = {0.129484966168869693, 0.279705391489276668, 0.381830050505118945,
                           0.417959183673469388};

double Adaptive(const EdgePair& p, double a, double b, double tol, int depth) {
  const double c = (a + b) / 2, h = (b - a) / 2;
  double k = kWk[7] * Inner(p, c), g = kWg[3] * Inner(p, c);
  for (int i = 0; i < 7; ++i) {
    const double f1 = Inner(p, c - h * kXk[i]), f2 = Inner(p, c + h * kXk[i]);
    k += kWk[i] * (f1 + f2);
    if (i % 2 == 1) g += kWg[i / 2] * (f1 + f2);
  }
  k *= h;
  g *= h;
  // The tolerance stays above round-off: only pieces near a point where the edges meet split.
  if (std::fabs(k - g) <= tol || depth >= 30 || h < 1e-14) return k;
  return Adaptive(p, a, c, tol, depth + 1) + Adaptive(p, c, b, tol, depth + 1);
}

// Second antiderivative of ln x2.
double H(double x) { return x == 0 ? 0 : x * x * (std::log(std::fabs(x)) - 1.5); }

}  // namespace

EdgePair MakeEdgePair(const Vector& P, const Vector& P1, const Vector& Q, const Vector& Q1) {
  EdgePair r;
  r.L1 = Len(P1 - P);
  r.L2 = Len(Q1 - Q);
  const Vector u1 = Unit(P1 - P), u2 = Unit(Q1 - Q), d = Q - P;
  r.b = -2 * u1.Dot(u2);
  r.e = -2 * d.Dot(u1);
  r.f = 2 * d.Dot(u2);
  r.g = d.Dot(d);
  r.dist = std::sqrt(r.g);
  r.triple = u2.Dot(Cross(d, u1));
  // Edges on one line: r is the distance along it, d . u1 - s + (u1 . u2) t.
  const Vector off = d - u1 * d.Dot(u1);
  r.collinear = std::fabs(std::fabs(r.b) - 2) < 1e-12 && off.Dot(off) <= 1e-24 * std::max(1.0, r.g);
  r.along = d.Dot(u1);
  return r;
}

double EdgePairIntegral(const EdgePair& p) {
  if (p.L1 <= 0 || p.L2 <= 0) return 0;
  if (p.collinear) {
    const double c = -p.b / 2;
    auto x = [&](double s, double t) { return p.along - s + c * t; };
    return -(H(x(p.L1, p.L2)) - H(x(p.L1, 0)) - H(x(0, p.L2)) + H(x(0, 0))) / c;
  }
  const double scale = p.L1 * p.L2 * (1 + std::fabs(std::log(std::max(p.g + p.L1 * p.L1 + p.L2 * p.L2, kEps))));
  return Adaptive(p, 0, p.L1, 1e-14 * scale, 0);
}

double TriangleFormFactor(const Vector& a1, const Vector& b1, const Vector& c1, double area1, const Vector& a2,
                          const Vector& b2, const Vector& c2, double area2) {
  if (area1 < 1e-4 || area2 < 1e-4) return 0;
  const Vector* t1[3] = {&a1, &b1, &c1};
  const Vector* t2[3] = {&a2, &b2, &c2};
  double S = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const EdgePair p = MakeEdgePair(*t1[i], *t1[(i + 1) % 3], *t2[j], *t2[(j + 1) % 3]);
      // Perpendicular edges add nothing.
      if (std::fabs(p.b) <= kEps) continue;
      S -= EdgePairIntegral(p) * p.b;
    }
  return std::fabs(S) / 25.132741232;
}

double FormFactorTo(const Patch& from, const Patch& to) {
  return TriangleFormFactor(from.a, from.b, from.c, from.area, to.a, to.b, to.c, to.area);
}

double Clausen(double theta) {
  constexpr double kTwoPi = 6.283185308, kPiHere = 3.141592654;
  // zeta(2k) for the series, settled at the first call.
  static const auto zeta = [] {
    std::array<double, 40> z{};
    for (int k = 1; k < 40; ++k) {
      double s = 0;
      const int n = k == 1 ? 0 : 200;
      for (int m = n; m >= 1; --m) s += std::pow(m, -2.0 * k);
      z[static_cast<size_t>(k)] = k == 1 ? M_PI * M_PI / 6 : s + std::pow(n, 1 - 2.0 * k) / (2 * k - 1) -
                                                              0.5 * std::pow(n, -2.0 * k);
    }
    return z;
  }();
  // Near 0: Cl2(x) = x - x ln x + sum zeta(2k) / (k (2k + 1)) x (x / 2 pi)^2k, for x <= 2 pi / 3.
  auto series = [&](double x) {
    if (x <= 0) return 0.0;
    const double r = (x / (2 * M_PI)) * (x / (2 * M_PI));
    double v = x - x * std::log(x), p = x;
    for (int k = 1; k < 40; ++k) {
      p *= r;
      const double term = zeta[static_cast<size_t>(k)] / (k * (2.0 * k + 1)) * p;
      v += term;
      if (term < 1e-18 * std::fabs(v)) break;
    }
    return v;
  };
  double t = std::fmod(theta, kTwoPi);
  if (t < 0) t += kTwoPi;
  double sign = 1;
  if (t > kPiHere) {
    t = kTwoPi - t;
    sign = -1;
  }
  if (t == 0) return 0;
  double v;
  if (t <= 2 * M_PI / 3) {
    v = series(t);
  } else {
    // Duplication: Cl2(pi - x) = Cl2(x) - Cl2(2x) / 2 with x = pi - t small.
    const double x = M_PI - t;
    v = series(x) - series(2 * x) / 2;
  }
  return sign * v;
}

}  // namespace lumet
