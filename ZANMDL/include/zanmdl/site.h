#pragma once
#include "zanmdl/api.h"

// Outdoor CO2 concentration in use for the whole model (ppm): the value last given to
// Site::Co2, or Site::std_co2 when that value is not above 0 (also before any site is set).
ZANMDL_API extern double global_co2;
