#pragma once
// Solar radiation models: the engine's weather reader that also splits the hour's radiation
// into what reaches a tilted outer surface, and computes the sky temperature.
#include "qorn5/simobject.h"
#include "qorn5/simface.h"
#include "zanmdl/weather.h"

class Site;
class Sun;

class QORN5_API SunradModel : public Weather {
 public:
  SunradModel(Site* site, Sun* sun);
  ~SunradModel() override;

  // Clear-sky ratio of the diffuse irradiance on a vertical surface to the horizontal one.
  virtual double DiffuseRatio(double cosIncidence);
  virtual double BeamEfficacy();  // lm/W
  virtual double SkyEfficacy(const OutsideFace& face, double cosIncidence);  // lm/W
  virtual double GroundIlluminance(const OutsideFace& face, double rho);     // lux
  virtual double TiltedDiffuse(const OutsideFace& face, double cosIncidence);  // W/m2
  // Sky temperature of the hour, kelvin.
  double SkyTemp();

  Kappa* Outdoor() { return &outdoor; }
  double SkyTemperature() const { return skyTemp; }
  Sun* GetSun() const { return sun; }

  Sun* sun = nullptr;  // not owned
  Kappa outdoor;
  double skyTemp = 273.15;
};

class QORN5_API PetersenModel : public SunradModel {
 public:
  using SunradModel::SunradModel;
  double DiffuseRatio(double cosIncidence) override;
  double BeamEfficacy() override;
  double SkyEfficacy(const OutsideFace& face, double cosIncidence) override;
  double GroundIlluminance(const OutsideFace& face, double rho) override;
  double TiltedDiffuse(const OutsideFace& face, double cosIncidence) override;
};

class QORN5_API MuneerModel : public SunradModel {
 public:
  using SunradModel::SunradModel;
  double DiffuseRatio(double cosIncidence) override;
  double BeamEfficacy() override;
  double SkyEfficacy(const OutsideFace& face, double cosIncidence) override;
  double GroundIlluminance(const OutsideFace& face, double rho) override;
  double TiltedDiffuse(const OutsideFace& face, double cosIncidence) override;
};

class QORN5_API LundModel : public SunradModel {
 public:
  using SunradModel::SunradModel;
  double DiffuseRatio(double cosIncidence) override;
  double BeamEfficacy() override;
  double SkyEfficacy(const OutsideFace& face, double cosIncidence) override;
  double GroundIlluminance(const OutsideFace& face, double rho) override;
  double TiltedDiffuse(const OutsideFace& face, double cosIncidence) override;
};

class QORN5_API PerezModel : public SunradModel {
 public:
  using SunradModel::SunradModel;
  double DiffuseRatio(double cosIncidence) override;
  double BeamEfficacy() override;
  double SkyEfficacy(const OutsideFace& face, double cosIncidence) override;
  double GroundIlluminance(const OutsideFace& face, double rho) override;
  double TiltedDiffuse(const OutsideFace& face, double cosIncidence) override;
};

// Model by the run's index: 1 Muneer, 2 Lund, 3 Perez, any other Petersen.
QORN5_API SunradModel* CreateSolarModel(int index, Site* site, Sun* sun);
// Names by index: "Petersen", "Munier", "Lund", "Perez"; null outside 0-3.
QORN5_API const char* SolarModelName(int index);

// The run's active solar model (process-wide; set by the building set-up).
QORN5_API void SetSolarModel(SunradModel* model);
QORN5_API SunradModel* SolarModel();
