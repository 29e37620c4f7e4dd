#pragma once
// Completing the finishes of a model: every side of an element's face gets a finish, so that
// its surface resistance follows the side's position and what it faces (a ground's soil, a
// floor, a ceiling) and a project gives one figure whichever program completed it.
#include <array>

#include "zanmdl/api.h"

class EnclosingElement;
class Face;
class Finish;
class STEPmodel;

namespace zanmdl {

// The finishes of one element on `face`: a finish is made for each side of the face that has
// none yet (up to two), the element's finishes (and those of its windoors) are oriented to the
// face sides when `orient` is set, and the U-value is computed again when finishes were made.
// `wallFinishes` is given for a windoor: its finish on no cell at position 1 or 2 takes the
// zone the wall's finish at the same position faces. True when a finish was made.
ZANMDL_API bool CompleteFinishes(EnclosingElement* element, Face* face, bool orient,
                                 Finish* const* wallFinishes = nullptr);

// The same for every element of every building's rooms and for the windoors and other
// segments in them, in the model's current order; finishes are made in `model`. The number
// of elements (windoors included) that got a finish.
ZANMDL_API int CompleteModelFinishes(STEPmodel* model, bool orient);

}  // namespace zanmdl
