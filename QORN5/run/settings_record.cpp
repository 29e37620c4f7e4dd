// Engine settings in the host's profile.
#include <string>

#include "platform/settings.h"
#include "platform/text.h"
#include "qorn5/qorn5.h"

namespace {

struct ProfileName {
  std::string maker = "Kelvara";
  std::string application = "ZanView";
};
// A function-local static, so the names exist before any caller uses them. HostProfile reads them
// anew on each call, so Qorn5SetProfile affects every later Get and Save.
ProfileName& Names() {
  static ProfileName names;
  return names;
}
plat::Profile HostProfile() { return plat::Profile(Names().maker, Names().application); }

constexpr const char* kEngine = "Qorn5Default";
constexpr const char* kNatVent = "NaturalVentilation";

// One row per value, in the order of the profile: section, key and the field.
struct DoubleRow {
  const char* section;
  const char* key;
  // A member pointer lets one loop read or write each field through the table.
  double Qorn5Default::*field;
};
struct IntRow {
  const char* section;
  const char* key;
  int Qorn5Default::*field;
};

// Values are read and written double values first, then whole numbers, each in table order.
constexpr DoubleRow kDoubles[] = {
    {kEngine, "Temp", &Qorn5Default::DefTemp},
    {kEngine, "Moist", &Qorn5Default::DefMoist},
    {kNatVent, "MaxRoofSlope", &Qorn5Default::MaxRoofSlope},
    {kNatVent, "MinInletVelocity", &Qorn5Default::MinInletVelocity},
    {kNatVent, "MinOpenFrac", &Qorn5Default::MinOpeningFrac},
    {kNatVent, "MinRoofDist", &Qorn5Default::MinRoofDist},
    {kNatVent, "Ksa", &Qorn5Default::Ksa},
    {kNatVent, "AirAngle", &Qorn5Default::Angle},
    {kNatVent, "MaxDif", &Qorn5Default::MaxDif},
    {kNatVent, "TempDif", &Qorn5Default::TempDif},
};
// Whole numbers are read with GetProfileInt and written with WriteProfileInt, so they are never
// stored as text.
constexpr IntRow kInts[] = {
    {kEngine, "MaxIter", &Qorn5Default::MaxIter},
    {kNatVent, "OpenFraction", &Qorn5Default::OpenFrac},
    {kNatVent, "Alamdari", &Qorn5Default::Alamdari},
    {kNatVent, "Fisher", &Qorn5Default::Fisher},
    {kNatVent, "MaxSolveIter", &Qorn5Default::MaxSolveIter},
    {kNatVent, "AdditionalReg", &Qorn5Default::AdditionalReg},
    {kNatVent, "MaxVbIter", &Qorn5Default::MaxVbIter},
};

}  // namespace

// Changes where later Get and Save calls read and write; values already loaded stay as they are.
void Qorn5SetProfile(const std::string& maker, const std::string& application) {
  Names().maker = maker;
  Names().application = application;
}

std::string Qorn5ProfileApplication() { return Names().application; }

// Sets the factory values; Get builds one of these to obtain its defaults.
Qorn5Default::Qorn5Default() {
  GetDefQorn5();
  GetDefNv();
}

void Qorn5Default::GetDefQorn5() {
  DefTemp = 20;
  DefMoist = 0.5;
  MaxIter = 16;
}

void Qorn5Default::GetDefNv() {
  MaxRoofSlope = 5;
  MinInletVelocity = 0.05;
  MinOpeningFrac = 0.75;
  OpenFrac = 10;
  MinRoofDist = 0.2;
  Ksa = 1.5;
  Angle = 33;
  Alamdari = 0;
  Fisher = 0;
  MaxDif = 0.01;
  MaxSolveIter = 32;
  AdditionalReg = 2;
  TempDif = 0.5;
  MaxVbIter = 8;
}

// Each missing key takes the factory value, not the value this object holds now.
void Qorn5Default::Get() {
  // The defaults are always the factory values, whatever the record holds now.
  const Qorn5Default factory;
  const plat::Profile profile = HostProfile();
  for (const DoubleRow& row : kDoubles) {
    // Doubles are stored as text in "%lg" form, with six significant digits, so 0.05 is written as
    // "0.05".
    std::string def = plat::Format("%lg", factory.*row.field);
    std::string text = profile.GetProfileString(row.section, row.key, def);
    // Text that is no number reads as 0.
    this->*row.field = plat::ParseDouble(text.c_str());
  }
  // The int defaults come from the factory object in the same way as the doubles.
  for (const IntRow& row : kInts)
    this->*row.field = static_cast<int>(profile.GetProfileInt(row.section, row.key, factory.*row.field));
}

// Writes the same sections and keys in the same table order, so Get reads back what Save wrote, to
// the precision of "%lg".
void Qorn5Default::Save() const {
  const plat::Profile profile = HostProfile();
  for (const DoubleRow& row : kDoubles)
    profile.WriteProfileString(row.section, row.key, plat::Format("%lg", this->*row.field));
  for (const IntRow& row : kInts) profile.WriteProfileInt(row.section, row.key, this->*row.field);
}
