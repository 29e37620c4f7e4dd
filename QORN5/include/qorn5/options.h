#pragma once
// Run options and the engine clock: process-wide values that the simulation entry sets from
// the run's settings before the building set-up; the physics only reads them.
#include <cstdint>

#include "qorn5/api.h"

struct QORN5_API RunOptions {
  // Constructions.
  bool moisture = false;       // moisture transport in constructions
  bool latentHeat = false;     // latent heat of that moisture
  bool longwaveSky = false;    // long-wave exchange of outer surfaces with the sky
  bool coldBridge = false;     // thermal bridges, also the face area factor
  bool glazing = false;        // detailed glazing surface balance
  double layerThick = 0.05;    // largest node thickness, m
  double initialTemp = 20.0;   // initial temperature of the run, degC
  double initialMoist = 0.5;   // initial relative humidity of constructions (fraction)
  // Per building (copied into the building as well).
  bool longwave = false;       // long-wave distribution between the surfaces of a zone
  bool sundist = false;        // sun patches through windows
  // Air solve.
  bool update = false;         // refresh the convection coefficients at committed solves
  bool optimized = true;       // one provisional solve instead of the save-and-restore pass
  bool natVentPlugIn = false;  // the natural-ventilation plug-in drives the air solve
  // Kept for the project; not read by the physics.
  bool mzm2 = false;
  bool newWeatherFile = false;
  // Natural-ventilation settings copied when the plug-in is loaded.
  int openFraction = 8;
  int additionalReg = 2;
  double tempDif = 0.5;  // K
};

// The options of the current run.
QORN5_API RunOptions& Options();
// Back to the values before any run (tests call it between cases).
QORN5_API void ResetOptions();

// Engine clock: 16 bytes, copied into every controller context each step.
struct EngineClock {
  int32_t year = 0;
  int16_t day = 0;          // of the month, 1-based
  int16_t month = 0;        // 1-based
  int16_t hour = 0;         // 1..24
  int16_t subStep = 0;      // within the hour
  int16_t stepsPerHour = 0;
  int16_t spare = 0;
};
static_assert(sizeof(EngineClock) == 16, "the clock record is 16 bytes");

QORN5_API EngineClock& Clock();
QORN5_API void ResetClock();
// Set at the start of an hour: the hour (0-23) is kept as hour + 1, the sub-step goes to 0.
QORN5_API void ClockStartHour(int year, int month, int day, int hour0, int stepsPerHour);
// Counts one sub-step within the hour.
QORN5_API void ClockNextStep();
