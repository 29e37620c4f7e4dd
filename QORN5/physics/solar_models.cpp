// Solar radiation models: diffuse sky radiation on tilted surfaces, luminous efficacies,
// ground-reflected illuminance and the sky temperature of the hour.
#include <algorithm>
#include <cmath>

#include "qorn5/sunrad.h"
#include "zanmdl/sun.h"

namespace {

// The models convert angles with these rounded values.
constexpr double kPi = 3.141592654;
// Upper limit on the zenith angle in the Perez model.
constexpr double kHalfPi = 1.570796327;

constexpr double kClearEfficacy = 146.0;     // lm/W, clear sky
constexpr double kOvercastEfficacy = 121.0;  // lm/W, overcast sky
constexpr double kBeamEfficacy = 103.0;      // lm/W

// The model that SolarModel returns. A model's destructor clears it if it points to that model.
SunradModel* g_active = nullptr;

// Perez et al. (1990) irradiance coefficients per clearness bin: f11 f12 f13 f21 f22 f23.
constexpr double kPerez[8][6] = {
    {-0.008, 0.588, -0.062, -0.060, 0.072, -0.022},
    {0.130, 0.683, -0.151, -0.019, 0.066, -0.029},
    {0.330, 0.487, -0.221, 0.055, -0.064, -0.026},
    {0.568, 0.187, -0.295, 0.109, -0.152, -0.014},
    {0.873, -0.392, -0.362, 0.226, -0.462, 0.001},
    {1.132, -1.237, -0.412, 0.288, -0.823, 0.056},
    {1.060, -1.600, -0.359, 0.264, -1.127, 0.131},
    {0.678, -0.327, -0.250, 0.156, -1.377, 0.251},
};
// Upper clearness limit of bins 0-6. A clearness above 6.2 falls into bin 7.
constexpr double kPerezBounds[7] = {1.065, 1.23, 1.5, 1.95, 2.8, 4.5, 6.2};

// Cloud cover in octas, held to 0-8 (weather files are outside input).
double Octas(const Weather& w) { return std::clamp(w.Sky(), 0.0, 8.0); }

// Diffuse efficacy of a sky weighed between clear and overcast.
double DiffuseEfficacy(double N) {
  // Clear weight 8-N and overcast weight 1.5N add up to 8+0.5N. This gives 146 at N=0, 121 at N=8,
  // and (584+726)/10 = 131 at N=4.
  return (kClearEfficacy * (8.0 - N) + kOvercastEfficacy * 1.5 * N) / (8.0 + 0.5 * N);
}

// With no sun the altitude is 0, which turns every beam term that tests altitude > 0 off.
double SunAltitude(const Sun* sun) { return sun ? sun->Hs() : 0.0; }

// The beam counts only with the sun above the horizon. (k - cos of slope)/2 weights the ground's
// share: Petersen and the others pass 1, Lund passes 1.9.
double GroundLux(const Weather& w, const Sun* sun, const OutsideFace& face, double rho, double k) {
  const double h = SunAltitude(sun);
  const double in = h > 0 ? w.Si() : 0.0;
  const double sinh = sun ? sun->Sinh() : 0.0;
  return rho * (k - face.cosv) / 2.0 * (in * kBeamEfficacy * sinh + DiffuseEfficacy(Octas(w)) * w.Sd());
}

double AltitudeEfficacy(const Sun* sun) {
  // Altitude is converted to degrees. At 30 degrees: 51.8 + 49.38 - 13.62 = 87.56 lm/W.
  const double hd = SunAltitude(sun) * 180.0 / kPi;
  return 51.8 + 1.646 * hd - 0.01513 * hd * hd;
}

double PetersenA(double N, double cosi) { return cosi < 0 ? 0.42 + (8.0 - N) * 0.6 * cosi / 8.0 : 0.42; }

}  // namespace

// ---- SunradModel ----------------------------------------------------------------------------

SunradModel::SunradModel(Site* site, Sun* s) : Weather(site), sun(s) {
  outdoor.kappa = 1.0;
  outdoor.air = TX(20.0, 0.0, global_co2);
  outdoor.Tin = 20.0;
}

SunradModel::~SunradModel() {
  // Keeps SolarModel from returning a destroyed model.
  if (g_active == this) g_active = nullptr;
}

// The base model returns zero for these; the named models override them.
double SunradModel::DiffuseRatio(double) { return 0; }
double SunradModel::BeamEfficacy() { return 0; }
double SunradModel::SkyEfficacy(const OutsideFace&, double) { return 0; }
double SunradModel::GroundIlluminance(const OutsideFace&, double) { return 0; }
double SunradModel::TiltedDiffuse(const OutsideFace&, double) { return 0; }

// Both temperatures are in kelvin. The clear part is 9.36e-6*Ta^6 and the cloudy part is Tdp^4,
// mixed by cloud fraction. The fourth root gives a kelvin value, so a fully overcast sky gives the
// dew point temperature.
double SunradModel::SkyTemp() {
  const double ta = outdoor.air.T() + 273.15;
  const double tdp = outdoor.air.DP() + 273.15;
  const double c = Octas(*this) / 8.0;
  const double ta2 = ta * ta;
  const double tdp2 = tdp * tdp;
  skyTemp = std::pow((1.0 - c) * 9.36e-6 * ta2 * ta2 * ta2 + c * tdp2 * tdp2, 0.25);
  return skyTemp;
}

// ---- Petersen -------------------------------------------------------------------------------

double PetersenModel::DiffuseRatio(double cosi) {
  // The ratio is 0.65 at cosi=0, 1.3 at cosi=1, and 0.55 at cosi=-1.
  return cosi < 0 ? 0.65 + 0.1 * cosi : 0.65 + 0.2 * cosi + 0.45 * cosi * cosi;
}

double PetersenModel::BeamEfficacy() { return kBeamEfficacy; }

double PetersenModel::SkyEfficacy(const OutsideFace& face, double cosi) {
  const double N = Octas(*this);
  const double a = PetersenA(N, cosi);
  const double R = DiffuseRatio(cosi);
  const double cb = face.cosv;
  // Weights are the same as DiffuseEfficacy's. Each sky term is tilted by mixing its ratio with
  // face.cosv.
  return ((8.0 - N) * kClearEfficacy * (R * (1.0 - cb) + cb) +
          kOvercastEfficacy * 1.5 * N * (a * (1.0 - cb) + cb)) /
         (8.0 + 0.5 * N);
}

double PetersenModel::GroundIlluminance(const OutsideFace& face, double rho) {
  return GroundLux(*this, sun, face, rho, 1.0);
}

double PetersenModel::TiltedDiffuse(const OutsideFace& face, double cosi) {
  const double N = Octas(*this);
  const double a = PetersenA(N, cosi);
  const double V = ((8.0 - N) * DiffuseRatio(cosi) + 1.5 * N * a) / (8.0 + 0.5 * N);
  // The result is held at zero or above.
  return std::max(0.0, (V * (1.0 - face.cosv) + face.cosv) * Sd());
}

// ---- Lund -----------------------------------------------------------------------------------

double LundModel::DiffuseRatio(double cosi) {
  // Below cosi -0.2 the ratio stays at 0.45 instead of following the quadratic.
  return cosi < -0.2 ? 0.45 : 0.55 + 0.437 * cosi + 0.313 * cosi * cosi;
}

double LundModel::BeamEfficacy() { return kBeamEfficacy; }

double LundModel::SkyEfficacy(const OutsideFace& face, double cosi) {
  const double N = Octas(*this);
  const double R = DiffuseRatio(cosi);
  const double cb = face.cosv;
  // The clear and overcast parts are weighted linearly by N/8, and the overcast sky uses a fixed
  // ratio of 0.5.
  return (8.0 - N) / 8.0 * kClearEfficacy * (R * (1.0 - cb) + cb) +
         N / 8.0 * kOvercastEfficacy * (0.5 * (1.0 - cb) + cb);
}

double LundModel::GroundIlluminance(const OutsideFace& face, double rho) {
  return GroundLux(*this, sun, face, rho, 1.9);
}

double LundModel::TiltedDiffuse(const OutsideFace& face, double cosi) {
  const double N = Octas(*this);
  // Overcast (N=8) gives V=0.5; clear (N=0) gives the full ratio.
  const double V = (8.0 - N) * (DiffuseRatio(cosi) - 0.5) / 8.0 + 0.5;
  return (V * (1.0 - face.cosv) + face.cosv) * Sd();
}

// ---- Muneer ---------------------------------------------------------------------------------

double MuneerModel::DiffuseRatio(double) { return 0; }
double MuneerModel::BeamEfficacy() { return AltitudeEfficacy(sun); }

double MuneerModel::SkyEfficacy(const OutsideFace&, double) {
  const double N = Octas(*this);
  return (8.0 - N) / 8.0 * kClearEfficacy + N / 8.0 * kOvercastEfficacy;
}

double MuneerModel::GroundIlluminance(const OutsideFace& face, double rho) {
  return GroundLux(*this, sun, face, rho, 1.0);
}

double MuneerModel::TiltedDiffuse(const OutsideFace& face, double cosi) {
  const double sinh = sun ? sun->Sinh() : 0.0;
  double b;
  // A face away from the sun uses 5.73. A face with direct sun and the sun up uses -0.62. Any
  // other case uses 1.68.
  if (cosi <= 0)
    b = 5.73;
  else if (face.direct > 0 && sinh > 0)  // the beam term needs the sun above the horizon
    b = -0.62;
  else
    b = 1.68;
  const double beta = face.slope;
  const double c2 = std::cos(beta / 2.0);
  const double s2 = std::sin(beta / 2.0);
  const double T = c2 * c2 + 2.0 * b / (kPi * (3.0 + 2.0 * b)) *
                                 (face.sinv - beta * face.cosv - kPi * s2 * s2);
  // Positive b leaves only the sky term T. Negative b is reached only when sinh > 0, so the
  // division below has a positive divisor. It mixes the beam-facing part and T by F, the share of
  // beam irradiance in the extraterrestrial value.
  if (b >= 0) return T * Sd();
  const int day = sun ? sun->Date() : 0;
  const double i0 = 1353.0 * (1.0 + 0.033 * std::cos(0.017203 * day));
  const double F = Si() / i0;
  return (F * cosi / sinh + (1.0 - F) * T) * Sd();
}

// ---- Perez ----------------------------------------------------------------------------------

double PerezModel::DiffuseRatio(double) { return 0; }
double PerezModel::BeamEfficacy() { return AltitudeEfficacy(sun); }

double PerezModel::SkyEfficacy(const OutsideFace&, double) {
  const double N = Octas(*this);
  return (8.0 - N) / 8.0 * kClearEfficacy + N / 8.0 * kOvercastEfficacy;
}

double PerezModel::GroundIlluminance(const OutsideFace& face, double rho) {
  return GroundLux(*this, sun, face, rho, 1.0);
}

double PerezModel::TiltedDiffuse(const OutsideFace& face, double cosi) {
  const double dh = Sd();
  // Below the horizon the sky has no beam and no circumsolar part, only its diffuse light.
  const bool sunUp = SunAltitude(sun) > 0;
  // The beam is taken only with the sun above the horizon.
  const double in = sunUp ? Si() : 0.0;
  // The zenith angle is held to 0..pi/2, so a sun below the horizon is taken as at the horizon.
  const double z = std::clamp(kHalfPi - SunAltitude(sun), 0.0, kHalfPi);
  const double zd = z * 180.0 / kPi;
  const double m = 1.0 / (std::cos(z) + 0.15 / std::pow(93.885 - zd, 1.253));
  const int day = sun ? sun->Date() : 0;
  const double i0 = 1367.0 * (1.0 + 0.03344 * std::cos((360.0 * day / 365.25 - 0.048869) * kPi / 180.0));
  const double z3 = 5.535e-6 * zd * zd * zd;
  // Clearness. With no diffuse light it is set to 1000, which lands in bin 7.
  const double eps = dh > 0 ? ((dh + in) / dh + z3) / (1.0 + z3) : 1000.0;
  // The first bin whose upper limit is at least eps: eps=1.1 gives bin 1.
  int bin = 7;
  if (eps >= 0)
    for (int i = 0; i < 7; ++i)
      if (eps <= kPerezBounds[i]) {
        bin = i;
        break;
      }
  const double delta = z > 0 ? dh * m / i0 : 0.0;
  const double* f = kPerez[bin];
  // Circumsolar brightening is kept at zero or above and is zero with the sun down. Horizon
  // brightening F2 may be negative.
  const double F1 = sunUp ? std::max(0.0, f[0] + f[1] * delta + f[2] * z) : 0.0;
  const double F2 = f[3] + f[4] * delta + f[5] * z;
  const double cos85 = std::cos(85.0 * kPi / 180.0);
  // The 85-degree floor on cos z keeps a low sun from swelling the circumsolar term. At zenith 89
  // degrees, 0.087 is used instead of 0.017.
  return std::max(0.0, (std::max(0.0, cosi) * F1 / std::max(cos85, std::cos(z)) +
                        (1.0 + face.cosv) * (1.0 - F1) / 2.0 + F2 * face.sinv) *
                           dh);
}

// ---- Selection ------------------------------------------------------------------------------

SunradModel* CreateSolarModel(int index, Site* site, Sun* sun) {
  // Index 0 and every index outside 1-3 give the Petersen model.
  switch (index) {
    case 1: return new MuneerModel(site, sun);
    case 2: return new LundModel(site, sun);
    case 3: return new PerezModel(site, sun);
    default: return new PetersenModel(site, sun);
  }
}

const char* SolarModelName(int index) {
  // Indexed the same way as CreateSolarModel. An index outside 0-3 gives nullptr.
  static const char* const kNames[4] = {"Petersen", "Munier", "Lund", "Perez"};
  return index >= 0 && index < 4 ? kNames[index] : nullptr;
}

void SetSolarModel(SunradModel* model) { g_active = model; }
SunradModel* SolarModel() { return g_active; }
