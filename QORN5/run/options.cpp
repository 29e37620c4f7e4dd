// Run options and the engine clock of the current run.
#include "qorn5/options.h"

namespace {
RunOptions g_options;
EngineClock g_clock;
}  // namespace

RunOptions& Options() { return g_options; }
// Assigning a fresh value-initialised object keeps g_options at the same address, so references
// returned earlier by Options() now read the defaults.
void ResetOptions() { g_options = RunOptions{}; }

EngineClock& Clock() { return g_clock; }
// Like ResetOptions, this keeps g_clock at the same address, so references returned earlier by
// Clock() see the reset clock.
void ResetClock() { g_clock = EngineClock{}; }

// The zero-based start hour is stored one higher, so hour0 = 0 gives hour 1. subStep restarts at 0
// for the new hour.
void ClockStartHour(int year, int month, int day, int hour0, int stepsPerHour) {
  g_clock.year = year;
  g_clock.month = static_cast<int16_t>(month);
  g_clock.day = static_cast<int16_t>(day);
  g_clock.hour = static_cast<int16_t>(hour0 + 1);
  g_clock.subStep = 0;
  g_clock.stepsPerHour = static_cast<int16_t>(stepsPerHour);
}

// Only subStep is advanced here; nothing in this file wraps it at stepsPerHour or moves the hour
// on.
void ClockNextStep() { ++g_clock.subStep; }
