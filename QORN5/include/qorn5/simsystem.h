#pragma once
// One system of a zone or a window in the run: the model system, its kind and what the
// schedule of the current hour makes active.
#include "qorn5/simobject.h"

class System;
class Component;
class Control;
struct IHtCtrl;
struct HtCtrlContext;

class QORN5_API SimSystem : public SimObject {
 public:
  SimSystem(System* system, int kind);
  // Finishes and releases a controller still held, frees its context and state array.
  ~SimSystem() override;

  // Releases the controller plug-in (end of run).
  void ReleasePlugIn();

  System* system = nullptr;
  int kind = -1;  // SysType, -1 none
  // Set every hour from the schedule.
  Component* component = nullptr;
  Control* control = nullptr;
  int tariff = 0;  // 0-7, the power meter
  bool active = false;
  // Thermostat controller of a floor-heating control, and its context (both owned).
  IHtCtrl* htCtrl = nullptr;
  HtCtrlContext* context = nullptr;
  double ctrlResistance = 0;  // the controller's surface resistance
  // What a heating gave in its first run of the zone's pass: a second run of the pass (after
  // venting) gives no more than its power in all.
  double passPower = 0;
  // Written by the lighting control.
  double lightConvShare = 0;
  double lightExhaustShare = 0;
};
