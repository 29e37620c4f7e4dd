// Heat pump: Carnot coefficients at rating and at the hour's operating temperatures, the
// unit's efficiency relative to Carnot, and the resulting coefficient and heat output.
#include <algorithm>
#include <cmath>

#include "zanmdl/entities.h"

namespace {
// Divisors with a magnitude at or below this count as zero throughout the file.
constexpr double kTiny = 1e-5;
// Added to Celsius temperatures to give Kelvin in the Carnot numerator.
constexpr double kKelvin = 273.15;

// For example, Guarded(5, 0.000001) answers 0 rather than 5e6, and Guarded(6, 2) answers 3.
double Guarded(double a, double b) { return std::fabs(b) > kTiny ? a / b : 0.0; }

// Carnot coefficient between a condenser and an evaporator temperature (Celsius).
double Carnot(double tk, double to) { return Guarded(tk + kKelvin, tk - to); }

// Source selects which corrected cold-side temperature of a unit is read, and Sink selects the
// warm-side one.
enum class Source { Tub, Ret, Out };
enum class Sink { Room, In, Ht, Dhw };

// Reads the corrected evaporator temperature for the source. The trailing 0 is reached only by a
// value outside the three listed ones.
double Evaporator(const HpCmp& c, Source s) {
  switch (s) {
    case Source::Tub: return c.TGTubCor();
    case Source::Ret: return c.TCRetCor();
    case Source::Out: return c.TuCor();
  }
  return 0.0;
}

// The hot-water sink uses the class-wide HpCmp::dhwTemp rather than an hourly value of the unit.
double Condenser(const HpCmp& c, Sink k) {
  switch (k) {
    case Sink::Room: return c.TRCondCor();
    case Sink::In: return c.TICondCor();
    case Sink::Ht: return c.TFHtTubCor();
    case Sink::Dhw: return HpCmp::dhwTemp;
  }
  return 0.0;
}

// The hot-water sink is served by the dhw unit and every other sink by the heating unit. Either
// pointer may be null, which makes the callers answer 0.
const HpCmp* UnitFor(const HeatPump& hp, Sink k) { return k == Sink::Dhw ? hp.dhw : hp.heating; }

// Example: a condenser at 35 and an evaporator at 0 give (35 + 273.15) / 35 = 8.80. A missing
// unit, or equal temperatures, answer 0.
double CarnotAt(const HeatPump& hp, Source s, Sink k) {
  const HpCmp* c = UnitFor(hp, k);
  return c ? Carnot(Condenser(*c, k), Evaporator(*c, s)) : 0.0;
}

// Hot water is rated without lift; the heating sinks with the rating lift.
double CopAt(const HeatPump& hp, Source s, Sink k) {
  const HpCmp* c = UnitFor(hp, k);
  // Multiplies the hour's Carnot coefficient by the unit's ratio of rated coefficient to rating
  // Carnot, NyEx. Passing true for hot water drops the warm-side lift from that rating.
  return c ? CarnotAt(hp, s, k) * c->NyEx(k == Sink::Dhw) : 0.0;
}

// Maps the unit's cold-side kind to a Source. Any other kind returns false, which makes CopHt or
// CopDhw answer 0.
bool SourceOf(const HpCmp& c, Source& s) {
  switch (c.has_type_cold) {
    case HpGround: s = Source::Tub; return true;
    case HpOutlet: s = Source::Ret; return true;
    case HpOutdoor: s = Source::Out; return true;
  }
  return false;
}

// Maps the warm-side kind to a Sink. No kind maps to hot water, which only the dhw unit serves.
bool SinkOf(const HpCmp& c, Sink& k) {
  switch (c.has_type_warm) {
    case HpRoom: k = Sink::Room; return true;
    case HpInlet: k = Sink::In; return true;
    case HpHeat: k = Sink::Ht; return true;
  }
  return false;
}
}  // namespace

// ---- HeatPump ---------------------------------------------------------------------------
SysType HeatPump::OfType() { return SysType(14); }

void HeatPump::HeatPumpInit() {
  // Clears the hourly temperatures that every linked HpCmp reads through its owner pointer.
  tu = tg = tr = ti_dim = tu_dim = 0;
}

// Carnot coefficients for each combination of the three sources with the four sinks, taken at the
// hour's temperatures.
double HeatPump::COPcTubRoom() const { return CarnotAt(*this, Source::Tub, Sink::Room); }
double HeatPump::COPcTubIn() const { return CarnotAt(*this, Source::Tub, Sink::In); }
double HeatPump::COPcTubHt() const { return CarnotAt(*this, Source::Tub, Sink::Ht); }
double HeatPump::COPcTubDhw() const { return CarnotAt(*this, Source::Tub, Sink::Dhw); }
double HeatPump::COPcRetRoom() const { return CarnotAt(*this, Source::Ret, Sink::Room); }
double HeatPump::COPcRetIn() const { return CarnotAt(*this, Source::Ret, Sink::In); }
double HeatPump::COPcRetHt() const { return CarnotAt(*this, Source::Ret, Sink::Ht); }
double HeatPump::COPcRetDhw() const { return CarnotAt(*this, Source::Ret, Sink::Dhw); }
double HeatPump::COPcOutRoom() const { return CarnotAt(*this, Source::Out, Sink::Room); }
double HeatPump::COPcOutIn() const { return CarnotAt(*this, Source::Out, Sink::In); }
double HeatPump::COPcOutHt() const { return CarnotAt(*this, Source::Out, Sink::Ht); }
double HeatPump::COPcOutDhw() const { return CarnotAt(*this, Source::Out, Sink::Dhw); }

// The same grid with the unit's efficiency ratio applied.
double HeatPump::CopTubRoom() const { return CopAt(*this, Source::Tub, Sink::Room); }
double HeatPump::CopTubIn() const { return CopAt(*this, Source::Tub, Sink::In); }
double HeatPump::CopTubHt() const { return CopAt(*this, Source::Tub, Sink::Ht); }
double HeatPump::CopTubDhw() const { return CopAt(*this, Source::Tub, Sink::Dhw); }
double HeatPump::CopRetRoom() const { return CopAt(*this, Source::Ret, Sink::Room); }
double HeatPump::CopRetIn() const { return CopAt(*this, Source::Ret, Sink::In); }
double HeatPump::CopRetHt() const { return CopAt(*this, Source::Ret, Sink::Ht); }
double HeatPump::CopRetDhw() const { return CopAt(*this, Source::Ret, Sink::Dhw); }
double HeatPump::CopOutRoom() const { return CopAt(*this, Source::Out, Sink::Room); }
double HeatPump::CopOutIn() const { return CopAt(*this, Source::Out, Sink::In); }
double HeatPump::CopOutHt() const { return CopAt(*this, Source::Out, Sink::Ht); }
double HeatPump::CopOutDhw() const { return CopAt(*this, Source::Out, Sink::Dhw); }

double HeatPump::CopHt() const {
  Source s;
  Sink k;
  // Uses the source and sink that the heating unit itself is configured for, instead of a fixed
  // pair.
  if (!heating || !SourceOf(*heating, s) || !SinkOf(*heating, k)) return 0.0;
  return CopAt(*this, s, k);
}

// The hot-water unit's sink kind plays no part: its sink is always hot water.
double HeatPump::CopDhw() const {
  Source s;
  if (!dhw || !SourceOf(*dhw, s)) return 0.0;
  return CopAt(*this, s, Sink::Dhw);
}

double HeatPump::VpEffHt() const {
  if (!heating) return 0.0;
  const double cor = heating->CopCor();
  // CopCor reduces to nom_cop when nom_cop and nom_eff / nom_cop both exceed 1e-5. For example,
  // with nom_cop 4 and nom_eff 0.5 this gives CopHt × 0.5 / 4.
  return std::fabs(cor) > kTiny ? CopHt() * heating->nom_eff / cor : 0.0;
}

double HeatPump::VpEffDhw() const {
  if (!dhw) return 0.0;
  const double cor = dhw->CopCor();
  return std::fabs(cor) > kTiny ? CopDhw() * dhw->nom_eff / cor : 0.0;
}

// ---- HpCmp: rating ----------------------------------------------------------------------
void HpCmp::HpCmpInit() { owner = nullptr; }

// Ground sources use the slope 0.2 and all others 0.3. For example, a ground source with temp_cold
// 10 gives a lift of 7, so TC is 3.
double HpCmp::DTC() const { return (has_type_cold == HpGround ? 0.2 : 0.3) * temp_cold + 5; }
double HpCmp::TC() const { return temp_cold - DTC(); }
// These three use fixed slopes whatever the unit's cold-side kind is, unlike DTC.
double HpCmp::TCTub() const { return 0.2 * temp_cold + 5; }
double HpCmp::TCOut() const { return 0.3 * temp_cold + 5; }
double HpCmp::TCReturn() const { return 0.3 * temp_cold + 5; }

// Passing true means no lift. Room and inlet sinks lift by 0.4 × temp_warm + 10, and any other
// sink by the fixed TWHeat.
double HpCmp::DTW(bool n) const {
  if (n) return 0.0;
  if (has_type_warm == HpRoom || has_type_warm == HpInlet) return 0.4 * temp_warm + 10;
  return TWHeat;
}
double HpCmp::TW(bool n) const { return temp_warm + DTW(n); }
double HpCmp::TWIn() const { return 0.4 * temp_warm + 10; }
double HpCmp::TWRoom() const { return 0.4 * temp_warm + 10; }
// Example: a room sink with temp_warm 20 has TW 38, and a ground source with temp_cold 10 has TC
// 3, so COPc is 311.15 / 35 = 8.89.
double HpCmp::COPc(bool n) const { return Carnot(TW(n), TC()); }

// Answers 0 unless nom_cop exceeds 1e-5. CopCor divides by this again, so a zero here also makes
// CopCor, NyEx and the VpEff values 0.
double HpCmp::EffUsed() const { return nom_cop > kTiny ? nom_eff / nom_cop : 0.0; }
double HpCmp::EffUsedEx() const { return EffUsed(); }
double HpCmp::CopCor() const {
  const double used = EffUsed();
  return used > kTiny ? nom_eff / used : 0.0;
}
// Ratio of the rated coefficient to the rating Carnot. For example, CopCor 4 over COPc 8.89 gives
// 0.45. A near-zero COPc answers 0.
double HpCmp::NyEx(bool n) const { return Guarded(CopCor(), COPc(n)); }
double HpCmp::Equip() const { return 0.0; }
double HpCmp::NyVgv() const { return 0.0; }
double HpCmp::TDhwCor() const { return dhwTemp; }

// ---- HpCmp: operating, through the owner (0 before the engine links the unit) -----------
double HpCmp::Tu() const { return owner ? owner->tu : 0.0; }
double HpCmp::TGTub() const { return owner ? owner->tg : 0.0; }
double HpCmp::TRCond() const { return owner ? owner->tr : 0.0; }
double HpCmp::DimTi() const { return owner ? owner->ti_dim : 0.0; }
double HpCmp::DimTu() const { return owner ? owner->tu_dim : 0.0; }

// Hourly lifts using the same slopes as at rating, applied to the owner's operating temperatures.
double HpCmp::DTCTub() const { return 0.2 * TGTub() + 5; }
double HpCmp::DTCRet() const { return 0.3 * TRCond() + 5; }
double HpCmp::DTWIn() const { return 0.4 * Tu() + 10; }
double HpCmp::DTWRoom() const { return 0.4 * Tu() + 10; }
double HpCmp::TGTubCor() const { return TGTub() - DTCTub(); }
double HpCmp::TCRet() const { return TRCond(); }
double HpCmp::TCRetCor() const { return TRCond() - DTCRet(); }
// For example, Tu 0 gives 0 − 5 = −5 as the corrected outdoor evaporator temperature.
double HpCmp::TuCor() const { return Tu() - (0.3 * Tu() + 5); }
// The lift comes from DTWRoom, which is computed from the outdoor temperature Tu and not from
// TRCond.
double HpCmp::TRCondCor() const { return TRCond() + DTWRoom(); }

// Zone side equal to the design outdoor temperature would divide by zero; a non-finite
// value would spread into the hourly sums, so it answers 0 like the other divisions.
double HpCmp::TCompVi() const {
  // Example: tr 20, DimTi 22 and DimTu −10 give (22 − 20) / 30 = 0.067. When tr is at or above
  // DimTi, the numerator and the result are 0.
  const double tr = TRCond();
  return Guarded(std::max(tr, DimTi()) - tr, tr - DimTu());
}
// Continuing that example with Tu 0: 0.067 × 20 + 20 = 21.33.
double HpCmp::TICond() const { return TCompVi() * (TRCond() - Tu()) + TRCond(); }
double HpCmp::TICondCor() const { return TICond() + DTWIn(); }
// The floor-heating sink is the zone temperature plus the unit's fixed dTWHt.
double HpCmp::TFHtTubCor() const { return TRCond() + dTWHt; }
