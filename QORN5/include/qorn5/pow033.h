#pragma once
// x^0.33 of the natural-convection coefficients, within a few units in the last place of
// std::pow(x, 0.33) and at a fraction of its cost (the zone step takes one per side).
#include "qorn5/api.h"

QORN5_API double Pow033(double x);
