// Enclosing elements, finishes, windows, openings and their plain values.
#include <cmath>

#include "zanmdl/entities.h"

// Every extent and the gross area start at 0 until the geometry is computed.
void Construction::ConstructionInit() {
  Id(AutoId(kType, "Const"));
  of_moist_type = nullptr;
  trace = true;
  breadth = height = z_extent = z_min = z_max = gross_area = 0;
}

BuildingElement* Construction::OfMoistType() { return of_moist_type; }
void Construction::OfMoistType(BuildingElement* e) { of_moist_type = e; }
bool Construction::Trace() { return trace; }
void Construction::Trace(bool on) { trace = on; }

void Finish::FinishInit() { Id(AutoId(kType, "Finish")); }

void Hole::HoleInit() {
  Id(AutoId(kType, "Opening"));
  b = h = 0;
}

double Hole::B() { return b; }
double Hole::H() { return h; }
// A stored coefficient of 0 or less means the standard value is used; the other coefficients below
// work the same way.
double Hole::Cd() { return cd_coeff > 0 ? cd_coeff : std_cd; }
double Hole::Ka() { return ka_coeff > 0 ? ka_coeff : std_ka; }

void Windoor::WindoorInit() {
  Id(AutoId(kType, "WinDoor"));
  // A new windoor starts with a recess of 0.0001.
  offset = 0.0001;
  sdf1 = sdf2 = sdf3 = 0;
  glass_area = frame_area_used = panel_area_used = round_used = 0;
  frame_area_calc = panel_area_calc = round_calc = 0;
}

double Windoor::Sdf1() { return sdf1; }
double Windoor::Sdf2() { return sdf2; }
double Windoor::Sdf3() { return sdf3; }
void Windoor::Sdf1(double v) { sdf1 = v; }
void Windoor::Sdf2(double v) { sdf2 = v; }
void Windoor::Sdf3(double v) { sdf3 = v; }
double Windoor::GlassArea() { return glass_area; }
void Windoor::GlassArea(double v) { glass_area = v; }
double Windoor::Recess() { return offset; }
double Windoor::Cd() { return cd_coeff > 0 ? cd_coeff : std_cd; }
double Windoor::Ka() { return ka_coeff > 0 ? ka_coeff : std_ka; }
double Windoor::CntFraction() { return cnt_frac > 0 ? cnt_frac : std_cnt_frac; }
double Windoor::AFraction() { return a_frac > 0 ? a_frac : std_a_frac; }

void PvArray::PvArrayInit() { Id(AutoId(kType, "PV")); }

double SolarLightFactor::Daylight() { return daylight; }
void SolarLightFactor::Daylight(double v) { daylight = v; }

void PressureCoeff::Setup(double north, double east, double south, double west) {
  cp_north = north;
  cp_east = east;
  cp_south = south;
  cp_west = west;
}

// Blends the four main-direction coefficients for a wind angle in degrees.
double PressureCoeff::Cp(double angle) {
  // At 0 degrees c = 1 and s = 0, giving cp_north; 90 gives cp_east, 180 (c = -1) gives cp_south
  // and 270 (s = -1) gives cp_west.
  const double a = angle * 3.141592654 / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double ac = std::fabs(c);
  const double s2 = s * s;
  return 0.5 * ((cp_north - cp_south) * c * std::pow(ac, 0.25) + (cp_north + cp_south) * std::sqrt(ac) +
                (cp_east + cp_west) * s2 * s2 + (cp_east - cp_west) * s);
}

// The i-th finish, or null when i is negative, the element has no finish list, or the list is
// shorter.
Finish* EnclosingElement::HasFinish(int i) {
  if (i < 0 || !has_finish) return nullptr;
  STEPlist* n = has_finish->First();
  for (; n && i > 0; --i) n = n->next;
  return n ? static_cast<Finish*>(n->value.inst) : nullptr;
}

// The face's area is taken without its sign.
double EnclosingElement::GrossArea() { return represented_by ? std::fabs(represented_by->area) : 0.0; }

// Starts from the face's area as stored, then subtracts the gross area of each included segment,
// skipping null members; an element without a face gives 0.
double EnclosingElement::NetArea() {
  if (!represented_by) return 0.0;
  double a = represented_by->area;
  if (includes_segments)
    for (STEPlist* n = includes_segments->First(); n; n = n->next)
      if (n->value.inst) a -= static_cast<EnclosingElement*>(n->value.inst)->GrossArea();
  return a;
}
