#pragma once
// Component interfaces of the simulation plug-ins and the record handed to a thermostat
// controller each step. Slot order is the contract with the plug-in modules.
#include <cstddef>
#include <cstdint>

#include "platform/com.h"
#include "qorn5/options.h"

class FloorHt;
class FloorHtCtrl;
class SimFace;
class SimBuilding;
class Qorn5Default;

// Record of a thermostat controller call, in the natural 64-bit layout of its fields (96
// bytes). The controller's state array is allocated by IHtCtrl::Init with std::malloc and
// freed by the engine with std::free.
struct HtCtrlContext {
  EngineClock clock;           // copied before every HeatOutput
  double setPoint = 0;         // degC
  double maxSurfTemp = 0;      // degC
  double zoneAirTemp = 0;      // degC of the step; set to heatToSetPoint at creation
  double nodeTemp = 0;         // degC of the heated node
  double surfaceTemp = 0;      // degC; 0 when the control has no surface
  double outdoorTemp = 0;      // degC
  double curvePower = 0;       // W, not below 0
  double heatToSetPoint = 0;   // W, not below 0
  const char* zoneName = nullptr;  // not owned
  double* state = nullptr;     // 10 doubles of the controller
};
static_assert(offsetof(HtCtrlContext, setPoint) == 16);
static_assert(offsetof(HtCtrlContext, heatToSetPoint) == 72);
static_assert(offsetof(HtCtrlContext, zoneName) == 80);
static_assert(offsetof(HtCtrlContext, state) == 88);
static_assert(sizeof(HtCtrlContext) == 96);

inline constexpr int kHtCtrlStateSize = 10;

// {E43DAB10-9FD8-11D6-BF9D-00104B7E4109}
inline constexpr plat::IID IID_IHtCtrl{
    0xE43DAB10, 0x9FD8, 0x11D6, {0xBF, 0x9D, 0x00, 0x10, 0x4B, 0x7E, 0x41, 0x09}};
// {AD5F04E5-8004-4E73-AD70-71A41AE41D47}
inline constexpr plat::IID IID_IFloorht{
    0xAD5F04E5, 0x8004, 0x4E73, {0xAD, 0x70, 0x71, 0xA4, 0x1A, 0xE4, 0x1D, 0x47}};
// {0F81EE90-7F9C-11D7-B63E-0000E28B0D8A}
inline constexpr plat::IID IID_INvent{
    0x0F81EE90, 0x7F9C, 0x11D7, {0xB6, 0x3E, 0x00, 0x00, 0xE2, 0x8B, 0x0D, 0x8A}};

// Thermostat controller of a floor-heating control.
struct IHtCtrl : plat::IUnknown {
  virtual plat::HRESULT GetName(plat::BSTR* name) = 0;
  virtual void ShowSettings() = 0;
  // Surface resistance in m2K/W; allocates the state array into the context.
  virtual double Init(HtCtrlContext* context) = 0;
  // Heat to deliver in this step, W.
  virtual double HeatOutput(HtCtrlContext* context) = 0;
  virtual void Finish() = 0;

 protected:
  ~IHtCtrl() = default;
};

// Water-based floor heating, one object per engine.
struct IFloorht : plat::IUnknown {
  virtual int32_t CheckBuild(void* mainWindow) = 0;
  virtual int32_t Init(FloorHt* floor, SimFace* face, double dt, double area, double initialTemp,
                       int* node, uint8_t moisture) = 0;
  virtual int32_t Step(FloorHtCtrl* control, SimFace* face, double outdoorTemp, int subStep) = 0;
  virtual int32_t Finish() = 0;

 protected:
  ~IFloorht() = default;
};

// Air-flow network of the building's openings, one object per engine.
struct INvent : plat::IUnknown {
  virtual int32_t CheckBuild() = 0;
  virtual int32_t SetDefaults(Qorn5Default* defaults) = 0;
  virtual int32_t Reserved(int32_t a, int32_t b) = 0;
  // 0 when the network can be solved.
  virtual int32_t Setup(SimBuilding* building, void* window) = 0;
  virtual int32_t UpdateInflowRegions() = 0;
  // 0 when the flows were solved and written.
  virtual int32_t Calculate() = 0;
  virtual int32_t Solve() = 0;
  virtual int32_t StoreZoneInflow() = 0;

 protected:
  ~INvent() = default;
};

// The process-wide plug-in objects (null when not loaded).
QORN5_API IFloorht*& FloorHeatPlugIn();
QORN5_API INvent*& NatVentPlugIn();
