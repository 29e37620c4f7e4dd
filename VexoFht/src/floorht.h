#pragma once
// Floors of the floor-heating plug-in: their set-up and time step on the engine's faces, and
// the supply control of the water.
#include <cstdint>
#include <map>
#include <unordered_map>

#include "floor_model.h"

class Construction;
class FhtData;
class FloorHt;
class FloorHtCtrl;
class SimFace;

namespace fht {

inline constexpr double kWaterCp = 4187.0;  // J/(kg K)

// Process-wide: lives as long as the module, shared by every object of the class.
struct PlugInState {
  std::unordered_map<const Construction*, FhtFloorModel> floors;
  std::map<int, double> outdoor;  // outdoor temperature by the engine's step counter
  double dt = kUnsetDouble;
  double outdoorTemp = kUnsetDouble;
  double outdoorMean = kUnsetDouble;
};
PlugInState& State();

struct Supply {
  double flow = 0;  // kg/s
  double temp = 0;  // degC
};

// Supply water temperature from the outdoor temperature on the data's curve.
double OutdoorCurve(const FhtData& d, double outdoorTemp);
// Supply of the step from the cooling and heating data (either may be missing), the step's
// outdoor temperature, its running mean and the heat to the circuit of the previous step.
Supply ControlSupply(FhtData* cool, FhtData* heat, double outdoorTemp, double outdoorMean, double previousHeat);

// IFloorht::Init and IFloorht::Step.
int32_t InitFloor(FloorHt* floor, SimFace* face, double dt, double area, double initialTemp, const int* nodesAbove);
int32_t StepFloor(FloorHtCtrl* control, SimFace* face, double outdoorTemp, int counter);

}  // namespace fht
