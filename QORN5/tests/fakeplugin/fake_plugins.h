#pragma once
// The test plug-in module: a floor-heating model and a thermostat controller whose answers
// the test sets, and which count the calls they get. The test opens the module itself and
// finds the shared record with FakePlugInsState.
#include "qorn5/plugins.h"

struct FakePlugInState {
  int32_t checkBuildAnswer = 1;    // 0: "built the other way"
  double ctrlResistance = 0.15;    // Init's answer, m2K/W
  int checkBuildCalls = 0;
  int floorInitCalls = 0;
  int ctrlInitCalls = 0;
  int liveObjects = 0;
  const char* initZoneName = nullptr;  // zone name the controller's Init saw
  double initSetPoint = 0;
};

using FakePlugInStateFn = FakePlugInState* (*)();
inline constexpr const char* kFakePlugInStateSymbol = "FakePlugInsState";

inline constexpr plat::CLSID CLSID_FakeFloorht{
    0x5B1D7C20, 0x3E41, 0x4F6A, {0x9C, 0x11, 0x2A, 0x70, 0x4D, 0xE3, 0x18, 0x01}};
inline constexpr plat::CLSID CLSID_FakeHtCtrl{
    0x5B1D7C21, 0x3E41, 0x4F6A, {0x9C, 0x11, 0x2A, 0x70, 0x4D, 0xE3, 0x18, 0x02}};
inline constexpr const char* kFakeFloorhtProgId = "Qorn5Test.Floorht";
inline constexpr const char* kFakeHtCtrlProgId = "Qorn5Test.HtCtrl";
