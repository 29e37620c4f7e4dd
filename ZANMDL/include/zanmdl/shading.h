#pragma once
// Slat geometry of a shade: the profile angle of the sun on a window and the slat angle at
// which slats of a given width and spacing just cut off the direct sun. Angles in radians
// in, degrees out. Shading::Theta takes the sun's position from a Sun; this form takes it
// as angles, for callers that hold them already.
#include "zanmdl/api.h"

// Profile angle (never negative) and, in `beta`, the cut-off slat angle, as Shading::Theta.
ZANMDL_API double ShadingProfileAngle(double& beta, double slatWidth, double slatDist,
                                      double surfaceAzimuth, double sunAzimuth,
                                      double sunAltitude);
