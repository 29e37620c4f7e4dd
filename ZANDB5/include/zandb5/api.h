#pragma once
// Symbols of the components database library that other deliverables use.
#define ZANDB5_API __attribute__((visibility("default")))
