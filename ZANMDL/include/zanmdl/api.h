#pragma once
// Symbols of the building model library that other deliverables use.
#define ZANMDL_API __attribute__((visibility("default")))
