#pragma once
// Moist air: temperature, water-vapour partial pressure and CO2, with every psychrometric
// quantity derived on demand from these three and one process-wide barometric pressure.
// A plain value of three doubles, copied freely; the plug-ins call K, Rho and DP.
#include <cmath>
#include <limits>

#include "qorn5/api.h"
#include "zanmdl/site.h"  // global_co2, the model-wide outdoor CO2 level

class QORN5_API TX {
 public:
  // Ratio of the molar masses of water and dry air.
  static constexpr double kMolarRatio = 0.62198;
  static constexpr double kKelvin = 273.15;
  // Iteration caps of the wet-bulb and saturation searches.
  static constexpr int kWetBulbIterations = 50;
  static constexpr int kSaturationIterations = 60;

  explicit TX(double T = 20.0, double X = 0.0, double Ppm = global_co2) : t_(T), ppm_(Ppm) {
    pv_ = X * pb / (X + kMolarRatio);
  }
  TX(const TX&) = default;
  TX& operator=(const TX&) = default;

  // Adds (removes) a temperature and a humidity-ratio increment; CO2 stays.
  TX& operator+=(TX o);
  TX& operator-=(TX o);

  double T() const { return t_; }
  void T(double t) { t_ = t; }
  double* pT() { return &t_; }
  double TAbs() const { return t_ + kKelvin; }
  double Pv() const { return pv_; }
  void Pv(double pv) { pv_ = pv; }
  double Ppm() const { return ppm_; }
  void Ppm(double ppm) { ppm_ = ppm; }

  // Humidity ratio, kg water per kg dry air.
  double X() const;
  void X(double x);
  // Enthalpy, kJ per kg dry air; the setter keeps T.
  double H() const;
  void H(double h);
  // Relative humidity as a fraction: over ice below 0 degC (RH), over water always (RHw).
  double RH() const;
  void RH(double r);
  double RHw() const;
  double Pvs() const { return Pvs(t_); }
  double Xs() const { return Xs(t_); }
  static double Xs(double t);
  double Psi() const;  // degree of saturation
  // Density times absolute temperature, and the density itself (kg/m3).
  double K() const { return pb * 0.0034837 - pv_ * 0.0013169; }
  double Rho() const { return K() / (t_ + kKelvin); }
  double Dens() const { return Rho(); }
  double Cp() const { return 1005.0; }
  double RhoCp() const { return Rho() * 1005.0; }
  double Cv() const;   // vapour concentration, kg/m3
  double Cvs() const;  // saturation vapour concentration, kg/m3
  double RhoCo2() const { return 532.6 / (t_ + kKelvin); }
  double PAQ() const;  // perceived acceptability from the enthalpy
  double Ny() const;   // kinematic viscosity, m2/s
  double DP() const;   // dew point, degC
  double WB() const;   // wet bulb, degC
  // Moves the state onto the saturation line at enthalpy h; false leaves it unchanged.
  bool Sat(double h);

  double Pb() const { return pb; }
  static void Pb(double altitude) { pb = PbAlt(altitude); }
  static void SetPb(double p) { pb = p; }
  static double PbAlt(double altitude);
  static double Pvs(double t);   // over ice below 0 degC
  static double PvsW(double t);  // over water at every temperature
  static double Ny(double t);

 protected:
  static double pb;  // Pa, starts at sea level

 private:
  double t_ = 20.0;
  double pv_ = 0.0;
  double ppm_ = 0.0;
};

// TX::Pvs of a temperature that moves little from call to call (a construction node's, step
// by step). Near the last temperature computed in full it is that one's Taylor series in the
// temperature, whose kept terms hold it to round-off; farther away, across 0 degC or below
// -70 degC it is computed in full again (near: a few tenths of a kelvin at room
// temperatures, set with each start from the slope of ln(Pvs) there).
class QORN5_API PvsTrack {
 public:
  double At(double t) {
    const double h = t - t0_;
    if (std::fabs(h) <= reach_ && (t < 0.0) == ice_)
      return p0_ + p0_ * (h * (b_[0] + h * (b_[1] + h * (b_[2] + h * (b_[3] + h * (b_[4] + h * b_[5]))))));
    return Anchor(t);
  }
  // The full value, kept with its series as the new starting point.
  double Anchor(double t);

 private:
  double reach_ = 0;  // K
  double t0_ = std::numeric_limits<double>::quiet_NaN();
  double p0_ = 0;
  double b_[6] = {};  // Taylor terms of Pvs / p0_ at t0_, first to sixth order
  bool ice_ = false;
};

// TX::Pvs of any temperature from -70 to 90 degC as the Taylor series of the nearest fifth of
// a kelvin (over ice below 0 degC, so 0 degC has a series of each), computed once: as near as
// the tracked one comes, with no state of its own. Elsewhere it is TX::Pvs. Prepare() fills it
// (the moisture set-up of a construction calls it): a run without moisture never touches it.
class QORN5_API PvsTable {
 public:
  static double At(double t) {
    const double x = t * 5.0 + 350.5;
    if (!(x >= 0.0 && x < 801.0)) return TX::Pvs(t);
    const Point& p = points_[static_cast<int>(x) + (t >= 0.0 ? 1 : 0)];  // filled by Prepare()
    double p0;
    Series(p0, t - p.t0, p.p0, p.b[0], p.b[1], p.b[2], p.b[3], p.b[4], p.b[5]);
    return p0;
  }
  // A point's series at h from its temperature (one value, or several to a register).
  template <class V>
  static void Series(V& out, const V& h, const V& p0, const V& b0, const V& b1, const V& b2, const V& b3,
                     const V& b4, const V& b5) {
    out = p0 + p0 * (h * (b0 + h * (b1 + h * (b2 + h * (b3 + h * (b4 + h * b5))))));
  }

  struct Point {
    double t0, p0;
    double b[6];  // Taylor terms of Pvs / p0 at t0, first to sixth order
  };
  static constexpr int kPoints = 802;  // -70 to 0 over ice, 0 to 90 over water

  static void Prepare();
  // The points as At reads them (several temperatures at a time).
  static const Point* Points() { return points_; }

 private:
  static Point points_[kPoints];
};
