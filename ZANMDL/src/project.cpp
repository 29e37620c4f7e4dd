// Project records and the project-level queries of the model.
#include "zanmdl/editor_hooks.h"
#include "zanmdl/entities.h"
#include "zanmdl/pack_calc.h"

namespace {

// Bits of the project's option word.
enum OptionBit {
  // Bit positions in ZanProject::options; the getters and Options both use them, so moving one
  // changes how every stored option word reads.
  kOptimized = 0,
  kOmbrix = 1,
  kMoist = 2,
  kLwSky = 3,
  kLw = 4,
  kLatht = 5,
  // The solar model fills positions 6 to 8, so the next flag starts at 9; a model of 5 is stored
  // as 5 << 6 = 320.
  kSolarModel = 6,  // three bits, 6-8
  kGlx = 9,
  kNatvent = 10,
  kColdBridge = 11,
  kAutoFs = 12,
  kMzm = 13,
  kRegts = 14,
};

// Layer values below this count as unset in GetMoistInit and are replaced by the defaults beneath.
constexpr double kMinLayerValue = 1e-5;
constexpr double kDefaultFirstLay = 25;
constexpr double kDefaultExpansion = 1.5;
constexpr double kDefaultRh = 80;
constexpr double kDefaultT = 20;

// A new list of every instance of one exact type; freed with FreeList.
STEPaggr* AllOf(STEPmodel* model, int type) { return model->GetSTEPaggr(type, 1); }

}  // namespace

// ---- ZanProject ----

namespace {
// Always 0 or 1: word 4 (binary 100) with bit 2 gives 1.
int Bit(int word, int bit) { return (word >> bit) & 1; }
}  // namespace

int ZanProject::OptOptimized() const { return Bit(options, kOptimized); }
int ZanProject::OptOmbrix() const { return Bit(options, kOmbrix); }
int ZanProject::OptMoist() const { return Bit(options, kMoist); }
int ZanProject::OptLWSky() const { return Bit(options, kLwSky); }
int ZanProject::OptLw() const { return Bit(options, kLw); }
int ZanProject::OptLatht() const { return Bit(options, kLatht); }
// Reads the three-bit field: options 320 gives (320 >> 6) & 7 = 5.
int ZanProject::OptSolarModel() const { return (options >> kSolarModel) & 7; }
int ZanProject::OptGlx() const { return Bit(options, kGlx); }
int ZanProject::OptNatvent() const { return Bit(options, kNatvent); }
int ZanProject::OptColdBridge() const { return Bit(options, kColdBridge); }
int ZanProject::OptAutoFs() const { return Bit(options, kAutoFs); }
int ZanProject::OptMzm() const { return Bit(options, kMzm); }
int ZanProject::OptRegts() const { return Bit(options, kRegts); }

// Rebuilds the whole word, so every flag not passed as nonzero is cleared; the parameter order
// differs from the bit order.
void ZanProject::Options(int optimized, int ombrix, int moist, int lwSky, int lw, int latht, int glx, int natvent,
                         int coldBridge, int mzm, int regts, int solarModel, int autoFs) {
  // Any nonzero argument sets the bit, so 2 or -1 count as on.
  auto flag = [](int on, int bit) { return on ? 1 << bit : 0; };
  // The model number is masked so that a bad value cannot reach the flags above it.
  options = flag(optimized, kOptimized) | flag(ombrix, kOmbrix) | flag(moist, kMoist) | flag(lwSky, kLwSky) |
            flag(lw, kLw) | flag(latht, kLatht) | ((solarModel & 7) << kSolarModel) | flag(glx, kGlx) |
            flag(natvent, kNatvent) | flag(coldBridge, kColdBridge) | flag(autoFs, kAutoFs) | flag(mzm, kMzm) |
            flag(regts, kRegts);
}

// ---- DesignParm ----

bool DesignParm::Defined() const { return ti != 0 || tu != 0 || tg != 0 || n > 0; }

// ---- MoistInit ----

ConstList* MoistInit::FindConst(Construction* construction, bool create) {
  // Linear search by construction pointer; the first match wins, so any later duplicate is never
  // returned.
  if (has_const_list) {
    for (STEPlist* node = has_const_list->First(); node; node = node->next) {
      auto* entry = static_cast<ConstList*>(node->value.inst);
      if (entry && entry->belong_to == construction) return entry;
    }
  }
  // On a miss without create, null is returned and the list is left as it was.
  if (!create) return nullptr;
  if (!has_const_list) has_const_list = new STEPaggr;
  // The entry belongs with this record, whatever model happens to be current.
  auto* entry = new ConstList(Model());
  entry->belong_to = construction;
  // New entries go to the front, so the next lookup for the same construction finds it first.
  has_const_list->Prepend(entry);
  return entry;
}

// ---- Zan2Model ----

Building* Zan2Model::CurBuilding() {
  // A building flagged current is returned at once; otherwise the first building is returned only
  // if it is the only one.
  Building* first = nullptr;
  int count = 0;
  for (STEPheader* h = Inst(); h; h = h->NextHead()) {
    if (h->Type() != Building::kType) continue;
    auto* b = static_cast<Building*>(h);
    if (b->current) return b;
    if (!first) first = b;
    ++count;
  }
  // No building or several without a current one gives null.
  return count == 1 ? first : nullptr;
}

Defaults* Zan2Model::GetDefaults() { return static_cast<Defaults*>(FindFirst(Defaults::kType)); }

// A found record is repaired: a first-layer or expansion value below 1e-5, zero or negative
// included, is reset to 25 or 1.5; humidity and temperature are left as read.
MoistInit* Zan2Model::GetMoistInit() {
  if (auto* m = static_cast<MoistInit*>(FindFirst(MoistInit::kType))) {
    if (m->default_first_lay < kMinLayerValue) m->default_first_lay = kDefaultFirstLay;
    if (m->default_expansion < kMinLayerValue) m->default_expansion = kDefaultExpansion;
    return m;
  }
  // The record is this project's, whatever model happens to be current.
  auto* m = new MoistInit(this);
  // A new record gets all four defaults and mc off.
  m->default_rh = kDefaultRh;
  m->default_t = kDefaultT;
  m->default_first_lay = kDefaultFirstLay;
  m->default_expansion = kDefaultExpansion;
  m->mc = false;
  return m;
}

// True only with the pack calculation installed and at least one central heating, central cooling,
// or ventilation with central heating or cooling; each pass stops at its first hit.
bool Zan2Model::IsPackCalcActive() {
  if (!pCalc.IsInstalled()) return false;
  for (STEPheader* h = Inst(); h; h = h->NextHead())
    if (h->Type() == Heating::kType && static_cast<Heating*>(h)->central) return true;
  for (STEPheader* h = Inst(); h; h = h->NextHead())
    if (h->Type() == Cooling::kType && static_cast<Cooling*>(h)->central) return true;
  for (STEPheader* h = Inst(); h; h = h->NextHead()) {
    if (h->Type() != Ventilation::kType) continue;
    auto* v = static_cast<Ventilation*>(h);
    if (v->central_cool || v->central_heat) return true;
  }
  return false;
}

void Zan2Model::ClearPackCalc() {
  // Nothing happens when no pack calculation is installed.
  if (pCalc.IsInstalled()) pCalc.Exit();
}

void Zan2Model::ProfDialog(DayProfile* profile) {
  zanmdl::ProfSheetCall call;
  call.profile = profile;
  // The list of every day profile is built for this sheet only and freed after it returns.
  call.profiles = AllOf(this, DayProfile::kType);
  zanmdl::RunProfSheet(call);
  FreeList(call.profiles);
}

void Zan2Model::TimeDialog(TimeDefinition* def) {
  zanmdl::TimeSheetCall call;
  call.definition = def;
  // Built and freed around the sheet call, as for day profiles.
  call.definitions = AllOf(this, TimeDefinition::kType);
  zanmdl::RunTimeSheet(call);
  FreeList(call.definitions);
}
