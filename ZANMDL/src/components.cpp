// Zone and window components: their kinds, run-time resets and the small inline sums the
// engine reads every step.
#include <cmath>

#include "zanmdl/entities.h"

// ---- Kinds ------------------------------------------------------------------------------
SysType Equipment::OfType() { return SysType(0); }
SysType PeopleLoad::OfType() { return SysType(1); }
SysType Lighting::OfType() { return SysType(2); }
SysType Mixing::OfType() { return SysType(3); }
SysType Heating::OfType() { return SysType(4); }
SysType Cooling::OfType() { return SysType(5); }
SysType Venting::OfType() { return SysType(6); }
SysType Infiltration::OfType() { return SysType(7); }
SysType Ventilation::OfType() { return SysType(8); }
SysType MoistureLoad::OfType() { return SysType(9); }
SysType Shutter::OfType() { return SysType(10); }
SysType WindowReg::OfType() { return SysType(12); }

// ---- Run-time resets --------------------------------------------------------------------
void Heating::HeatingInit() {
  run_value[0] = 0;
  run_value[1] = 0;
}

void Cooling::CoolingInit() {
  run_value[0] = 0;
  run_value[1] = 0;
}

void Venting::VentingInit() { sensor_zone = nullptr; }

void Ventilation::VentilationInit() {
  run_flag = 0;
  for (double& v : run_value) v = 0;
  for (int& s : run_state) s = 0;
}

void MoistureLoad::MoistureLoadInit() {
  water_face = nullptr;
  node_no = 0;
}

// ---- Occupants --------------------------------------------------------------------------
// Read through the reference at call time, so an edited People entry reaches every load.
double PeopleLoad::PersonHeat() const {
  return people_type ? people_type->person_heat * number_of_people : 0.0;
}
double PeopleLoad::PersonMoist() const {
  return people_type ? people_type->person_moist * number_of_people : 0.0;
}
double PeopleLoad::PersonCO2() const {
  return people_type ? people_type->person_co2 * number_of_people : 0.0;
}
double PeopleLoad::PersonLatHeat() const {
  return people_type ? people_type->person_lat_heat * number_of_people : 0.0;
}

// Files written before the CO2 value existed carry 0 there: derive it from the heat.
void People::NormalizeLegacyFields() {
  if (person_co2 <= 0 && person_heat > 0) person_co2 = 204.0 * person_heat;
}

void People::AfterRead() { NormalizeLegacyFields(); }

// ---- Venting ----------------------------------------------------------------------------
SimZone* Venting::SensorZone() const { return sensor_zone; }
void Venting::SetSensor(SimZone* zone) { sensor_zone = zone; }

// Stack-effect air changes per hour of a volume through the opening pair.
double VentingGeometry::HasB(double n, double volume) const {
  if (volume <= 0 || dh <= 0 || in_a_eff <= 0 || out_a_eff <= 0 || epsilon <= 0) return 0.0;
  const double areas = 1.0 / (in_a_eff * in_a_eff) + 1.0 / (out_a_eff * out_a_eff);
  return std::pow(0.067274 * dh / areas, n) / (volume / 3600.0) * epsilon;
}

// ---- Moisture load ----------------------------------------------------------------------
const char* MoistureLoad::ModelName() const {
  switch (evap_model) {
    case 1: return "Shah";
    case 2: return "Smith";
    default: return "Undefined";
  }
}

void MoistureLoad::SetWater(SimFace* face, int node) {
  water_face = face;
  node_no = node;
}
SimFace* MoistureLoad::TheWater() const { return water_face; }
int MoistureLoad::No() const { return node_no; }
