// Controls: run-time links the engine sets at run start and the inlet temperature limit of
// the variable-volume controls.
#include <cmath>

#include "zanmdl/entities.h"

void HeatingCtrl::HeatingCtrlInit() { sensor_zone = nullptr; }
SimZone* HeatingCtrl::SensorZone() const { return sensor_zone; }
void HeatingCtrl::SetSensor(SimZone* zone) { sensor_zone = zone; }

// The one control whose reset touches a stored value.
void MixingCtrl::MixingCtrlInit() { factor = 1; }

void ZoneTempCtrl::ZoneTempCtrlInit() { sim_inlet_zone = nullptr; }
void* ZoneTempCtrl::GetInletZone() const { return sim_inlet_zone; }
void ZoneTempCtrl::SetInletZone(void* zone) { sim_inlet_zone = zone; }

void TempCtrl::TempCtrlInit() { sim_inlet_zone = nullptr; }
void* TempCtrl::GetInletZone() const { return sim_inlet_zone; }
void TempCtrl::SetInletZone(void* zone) { sim_inlet_zone = zone; }

// Records written before the limit existed read 0: a (nearly) zero limit means the default.
double VavCtrl::MaxInletTemp() const {
  return std::fabs(max_inlet_air_temp) < 0.001 ? maxInletTemp : max_inlet_air_temp;
}
double Vav2Ctrl::MaxInletTemp() const {
  return std::fabs(max_inlet_air_temp) < 0.001 ? maxInletTemp : max_inlet_air_temp;
}

void NightCoolCtrl::NightCoolCtrlInit() { sensor_temp = nullptr; }
void NightCoolCtrl::SetSensor(double* temp) { sensor_temp = temp; }
double* NightCoolCtrl::GetSensor() const { return sensor_temp; }
// Without a watched temperature (not yet set up) there is nothing to read.
double NightCoolCtrl::GetSensorTemp() const { return sensor_temp ? *sensor_temp : 0.0; }
