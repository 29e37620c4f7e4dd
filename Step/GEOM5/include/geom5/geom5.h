// The whole geometry library.
#pragma once

#include "geom5/vector.h"
#include "geom5/viewport.h"
#include "geom5/polygon.h"
#include "geom5/region.h"
