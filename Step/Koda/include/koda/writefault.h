#pragma once
// Telling a writer's faults apart.

// Whether a writer's message tells a fault of the file system (the file could not be created or
// written: errno says why) rather than one of the model (a text the file form cannot hold).
bool STEPfileFault(const char* message);
