#pragma once
// Reporting of the floor-heating exchange. A plug-in that asks for the heat flow of a side
// other than 0 or 1 gets the lowest finite double back; the engine registers its message
// log here so that such a call is also reported instead of spoiling a balance silently.
#include "zanmdl/api.h"

class STEPheader;

// Receives the message text and the model object concerned.
using FloorHtLogFn = void (*)(const char* text, STEPheader* item);

// Sets the log (null: no report). Returns the previous one.
ZANMDL_API FloorHtLogFn SetFloorHtLog(FloorHtLogFn log);
