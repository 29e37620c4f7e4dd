#pragma once
// Symbols of the engine library that runners, the main program and the plug-ins use.
#define QORN5_API __attribute__((visibility("default")))
