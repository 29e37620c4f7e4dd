#pragma once
// Sorted point curves built once from a material's CURVE_POINT lists and then evaluated many
// times per time step (value, inverse and slope), so evaluation never allocates.
#include "zanmdl/api.h"

class STEPaggr;

// Moisture property curve (sorption, desorption, vapour permeability). With the origin option
// the curve starts at (0, 0) and is extrapolated beyond its last point.
class ZANMDL_API MoistCurve {
 public:
  MoistCurve() = default;
  ~MoistCurve() { Delete(); }
  // Sharing the arrays between two curves would free them twice.
  MoistCurve(const MoistCurve&) = delete;
  MoistCurve& operator=(const MoistCurve&) = delete;

  void Add(STEPaggr* points, bool origin);
  void Delete();
  int Count() const { return n + 1; }
  bool Extrapolate() const { return extrapolate; }
  const double* X() const { return x; }
  const double* Y() const { return y; }

  double Fx(double v) const;
  double Fy(double v) const;
  double Slope(double v) const;
  // Fx and Slope of one value with one search of the segment.
  void FxSlope(double v, double& fx, double& slope) const;

 private:
  double* x = nullptr;  // one allocation: x values, then y values
  double* y = nullptr;
  int n = -1;
  bool extrapolate = false;
};

// Phase-change property curve (conductivity, solidifying and melting enthalpy): always
// extrapolated beyond its last point; the slope varies linearly across each segment.
class ZANMDL_API PcmCurve {
 public:
  PcmCurve() = default;
  ~PcmCurve() { Delete(); }
  PcmCurve(const PcmCurve&) = delete;
  PcmCurve& operator=(const PcmCurve&) = delete;

  void Add(STEPaggr* points);
  void Delete();
  int Count() const { return n + 1; }
  const double* X() const { return x; }
  const double* Y() const { return y; }

  double Fx(double v) const;
  double Fy(double v) const;
  double Slope(double v) const;

 private:
  double* x = nullptr;
  double* y = nullptr;
  int n = -1;
};
