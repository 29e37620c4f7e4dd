// Copying records of the components database into a model: building elements with their
// layers or material amounts, and materials of every kind.
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/text.h"
#include "zandb5/database.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace zandb {
// The import under way hears of every value it refuses (null when none runs).
std::vector<std::string>* g_refusedValues = nullptr;
}  // namespace zandb

namespace {

// Thinnest layer of a construction, m (a run counts nothing thinner as a layer).
constexpr double kMinLayerThickness = 1e-5;
// Rows of the angle table that the model reads: [az] 0 to 90 degrees in 15 degree steps.
constexpr int kAngleRows = 7;
// The model's table holds one value it skips, then the 7 x 7 grid; rows from the database
// are stored as they come (seven values a row) and the rest stays 0.
constexpr int kAngleTableSize = 50;

// Materials of one exact entity type in a model, to reuse by SfB text. A material made
// during the build goes to the front, so later layers find it first.
class SearchList {
 public:
  SearchList(STEPmodel* model, int type) {
    if (!model) return;
    for (STEPheader* h = model->Inst(); h; h = h->NextHead())
      if (h->Type() == type) items_.push_back(static_cast<Material*>(h));
  }
  // Materials made during this build first, then the model's in model order.
  Material* Find(std::string_view sfb) const {
    for (Material* m : made_)
      if (plat::EqualNoCase(m->Sfb().c_str(), sfb)) return m;
    for (Material* m : items_)
      if (plat::EqualNoCase(m->Sfb().c_str(), sfb)) return m;
    return nullptr;
  }
  void Front(Material* m) { made_.push_back(m); }

 private:
  std::vector<Material*> items_;
  std::vector<Material*> made_;
};

// A value no building material has (infinite, NaN or far outside its physical range) would
// reach every zone of a run: the record is told and not copied.
struct Quantity {
  const char* name;
  double value, low, high;
  bool aboveLow = false;  // the low end itself is refused too (a conductivity of 0 conducts nothing)
  std::string stored = {};  // what the file holds instead of a number (NULL, a text); empty for a number
};

// What a field holds when it is no number, for the message that refuses it; empty for a number.
// `set` is null when the material has no row in the field's table.
std::string NotNumber(const plat::db::Recordset* set, int col) {
  if (!set) return "missing";
  return set->IsNumber(col) ? std::string() : set->Stored(col);
}

void Refuse(const std::string& text) {
  if (zandb::g_refusedValues) zandb::g_refusedValues->push_back(text);
  plat::MessageBox(0, text, "Error", plat::MB_OK | plat::MB_ICONWARNING);
}

bool Plausible(const std::string& sfb, std::initializer_list<Quantity> quantities) {
  for (const Quantity& q : quantities) {
    if (q.stored.empty() && std::isfinite(q.value) && (q.aboveLow ? q.value > q.low : q.value >= q.low) &&
        q.value <= q.high)
      continue;
    const std::string value = q.stored.empty() ? plat::Format("%g", q.value) : q.stored;
    Refuse(plat::Format("Database value out of range: %s of '%s' is %s (%s%g to %g)", q.name, sfb.c_str(), value.c_str(),
                        q.aboveLow ? "above " : "", q.low, q.high));
    return false;
  }
  return true;
}

// A whole number of a row (a layer's place, a flag) that is missing, a text, a fraction or beyond
// an int is refused like a value out of range: `row` names the row within its table.
bool WholeNumber(const plat::db::Recordset& set, int col, const char* field, const std::string& row, int& out) {
  if (set.GetWhole(col, out)) return true;
  Refuse(plat::Format("Database value out of range: [%s] of [%s] row %s is %s (a whole number of %d to %d)", field,
                      set.Table(), row.c_str(), set.Stored(col).c_str(), INT_MIN, INT_MAX));
  return false;
}

// A row of [layer]: the material of an element.
std::string LayerRow(BuildingElement* el, const std::string& madeOf) {
  return "'" + madeOf + "' of '" + el->Sfb().c_str() + "'";
}

// The solar transmittance a run takes from a glazing: a0 at normal incidence, in percent when
// above 10 (the run divides all four coefficients by 100 then); with a1 to a3 not all 0 the
// curve a0 + a1 t + a2 t^2 + a3 t^3 over the angle of incidence t in degrees, else a0 times the
// standard angle factor (itself 0 to 1). Both must be transmittances over 0 to 90 degrees. A
// curve fitted in the editor through typed points may stray a little past 0 or 1 (the run
// clips it): kCurveSlack of that passes.
constexpr double kCurveSlack = 0.05;
bool PlausibleCurve(const std::string& sfb, GlazingMaterial* m) {
  double a[4] = {};
  int k = 0;
  for (STEPlist* l = m->A() ? m->A()->first : nullptr; l && k < 4; l = l->next) a[k++] = l->value.real;
  const double a0 = a[0];
  if (a0 > 10)
    for (double& c : a) c /= 100;
  if (!(a[0] >= 0 && a[0] <= 1)) {
    Refuse(plat::Format("Database value out of range: a0 of '%s' is %g (0 to 1, or above 10 to 100 in percent)",
                        sfb.c_str(), a0));
    return false;
  }
  if (std::fabs(a[1]) <= 1e-5 && std::fabs(a[2]) <= 1e-5 && std::fabs(a[3]) <= 1e-5) return true;
  for (int t = 0; t <= 90; ++t) {
    const double v = a[0] + t * (a[1] + t * (a[2] + t * a[3]));
    if (v >= -kCurveSlack && v <= 1 + kCurveSlack) continue;
    Refuse(plat::Format("Database value out of range: angle curve a0 to a3 of '%s' gives %g at %d degrees "
                        "(0 to 1 over 0 to 90 degrees)",
                        sfb.c_str(), v, t));
    return false;
  }
  return true;
}

// Density in kg/m3, heat capacity in J/(kg K), conductivity in W/(m K).
// Fractions of light and energy between 0 and 1; U-values in W/(m2 K), a pane's or frame's
// above 0 (nothing passes no heat at all).
// `values` stands on the glazing's [glazing_material] row (null: none).
bool PlausibleGlazing(const std::string& sfb, GlazingMaterial* m, const plat::db::Recordset* values) {
  if (!Plausible(sfb, {{"density", m->Density(), 0, 30000},
                       {"diffuse_transm", m->DiffuseTransm(), 0, 1},
                       {"cnt_r_value", m->CntRValue(), 0, 100, true, NotNumber(values, CGlazingMaterialSet::kCntRValue)},
                       {"lin_therm_resist", m->LightTransm(), 0, 1},
                       {"tau", m->DirTrans(), 0, 1},
                       {"refl", m->TotRefl(), 0, 1},
                       {"absorp", m->TotAbsorp(), 0, 1},
                       {"refl2", m->Refl2(), 0, 1},
                       {"absorp2", m->Absorp2(), 0, 1}}))
    return false;
  for (STEPlist* l = m->A() ? m->A()->first : nullptr; l; l = l->next)
    if (!Plausible(sfb, {{"angle coefficient", l->value.real, -100, 100}})) return false;
  if (!PlausibleCurve(sfb, m)) return false;
  // Rows of the angle table: the azimuth difference in degrees, then six fractions.
  if (m->refl_table)
    for (int i = 0; i < kAngleTableSize; ++i) {
      const bool azimuth = i % kAngleRows == 0;
      if (!Plausible(sfb, {{azimuth ? "angle table azimuth" : "angle table value", m->refl_table[i], 0, azimuth ? 90.0 : 1.0}}))
        return false;
    }
  return true;
}

// A layer's material conducts heat: its conductivity is above 0. A density or heat capacity of
// 0 makes a massless layer (insulation whose mass does not matter): its resistance counts and it
// stores no heat. Negative values and fields that hold no number are refused. `material` and
// `thermal` stand on the material's [material] and [construction_material] rows (null: none).
bool PlausibleThermal(const std::string& sfb, const ConstructionMaterial* m, const plat::db::Recordset& material,
                      const plat::db::Recordset* thermal) {
  return Plausible(sfb, {{"density", m->Density(), 0, 30000, false, NotNumber(&material, CMaterialSet::kDensity)},
                         {"cp", m->Cp(), 0, 100000, false, NotNumber(thermal, CConstMaterialSet::kCp)},
                         {"lambda", m->Lambda(), 0, 1000, true, NotNumber(thermal, CConstMaterialSet::kLambda)}});
}

class Builder {
 public:
  Builder(CZanDBDlg* dlg, CZanDB& db) : dlg_(dlg), db_(db) {}

  STEPheader* Dispatch(STEPheader* object, int aspect);

 private:
  // Elements
  BuildingElement* StartElement(BuildingElement* el, BuildingElement::Usage usage);
  void FinishElement(BuildingElement* el, STEPaggr* list);
  STEPheader* ThermalLayers(BuildingElement* el, bool moisture);
  STEPheader* Amounts(BuildingElement* el);
  STEPheader* CompletionLayers(BuildingElement* el);

  // Materials
  bool MaterialRecord(std::string_view sfb) { return db_.m_MaterialSet.Select(sfb, false); }
  void CopyHead(Material* m);
  ConstructionMaterial* NewConstructionLayerMaterial(const std::string& sfb);
  MoistureMaterial* NewMoisture(const std::string& sfb);
  GlazingMaterial* NewGlazing(const std::string& sfb, bool angleTable);
  FrameMaterial* NewFrame(const std::string& sfb);
  EnvironmentMaterial* NewEnvironment(const std::string& sfb);
  PcmMaterial* NewPcm(const std::string& sfb);
  STEPheader* MaterialAspect(Material* m, int aspect);
  void LoadCurve(CCurveSet& set, const std::string& sfb, STEPaggr* curve);

  CZanDBDlg* dlg_;
  CZanDB& db_;
  PointList points_;
};

STEPheader* Builder::Dispatch(STEPheader* object, int aspect) {
  if (!object) return nullptr;
  if (object->Type() == CompletionElement::kType) {
    if (aspect != 0 && aspect != 1) return nullptr;
    return CompletionLayers(static_cast<BuildingElement*>(object));
  }
  if (auto* el = dynamic_cast<BuildingElement*>(object)) {
    switch (aspect) {
      case 0:
        return ThermalLayers(el, false);
      case 1:
        return ThermalLayers(el, true);
      case 2:
        return Amounts(el);
      default:
        return nullptr;
    }
  }
  if (auto* m = dynamic_cast<Material*>(object)) return MaterialAspect(m, aspect);
  return nullptr;
}

// ---- Elements -------------------------------------------------------------------------
BuildingElement* Builder::StartElement(BuildingElement* el, BuildingElement::Usage usage) {
  CBuildElemSet& set = db_.m_BuildElemSet;
  if (!set.FindSfb(el->Sfb().c_str())) return nullptr;
  el->Name(set.GetText(CBuildElemSet::kName).c_str());
  el->Sfb(set.GetText(CBuildElemSet::kSfb).c_str());
  el->Unit(set.GetText(CBuildElemSet::kUnit).c_str());
  el->Lifetime(set.GetDouble(CBuildElemSet::kLifetime));
  el->SetAspect(usage);
  return el;
}

// The old list goes (its nodes only: what it held stays in the model for the caller).
void Builder::FinishElement(BuildingElement* el, STEPaggr* list) {
  if (STEPaggr* old = el->ComposedOf()) {
    DeleteSTEPlist(&old->first);
    delete old;
  }
  el->ComposedOf(list);
  if (dlg_) dlg_->m_bStale = true;
}

STEPheader* Builder::ThermalLayers(BuildingElement* el, bool moisture) {
  if (!StartElement(el, moisture ? BuildingElement::MoistureLayers : BuildingElement::ThermalLayers))
    return nullptr;
  SearchList search(el->Model(), moisture ? int{MoistureMaterial::kType} : int{ConstructionMaterial::kType});
  auto* list = new STEPaggr;
  CLayerSet& layers = db_.m_LayerSet;
  if (layers.SelectPartOf(el->Sfb().c_str())) {
    std::string madeOf;
    for (layers.MoveFirst(); !layers.IsEOF(); layers.MoveNext()) {
      madeOf = layers.GetText(CLayerSet::kMadeOf);
      auto* layer = new Layer();
      layer->PartOf(el);
      layer->Id(madeOf.c_str());
      auto* mat = static_cast<LayeredMaterial*>(search.Find(madeOf));
      if (!mat) {
        mat = moisture ? static_cast<LayeredMaterial*>(NewMoisture(madeOf))
                       : static_cast<LayeredMaterial*>(NewConstructionLayerMaterial(madeOf));
        if (mat) search.Front(mat);
      }
      layer->MadeOf(mat);
      layer->Thickness(layers.GetDouble(CLayerSet::kThickness));
      layer->Resistance(layers.GetDouble(CLayerSet::kResistance));
      int order = 0;
      // A layer of absurd size or place shows the element as incomplete, like one without material.
      // A run takes a layer thinner than kMinLayerThickness for none.
      if (!Plausible(el->Sfb().c_str(), {{"layer thickness", layer->Thickness(), kMinLayerThickness, 10},
                                         {"layer resistance", layer->Resistance(), 0, 100}}) ||
          !WholeNumber(layers, CLayerSet::kOrder, "order", LayerRow(el, madeOf), order))
        layer->MadeOf(nullptr);
      layer->Order(order);
      list->Append(layer);
    }
    layers.m_nCurrent = layers.RowCount();
  }
  FinishElement(el, list);
  return el;
}

STEPheader* Builder::Amounts(BuildingElement* el) {
  if (!StartElement(el, BuildingElement::MaterialAmounts)) return nullptr;
  SearchList search(el->Model(), EnvironmentMaterial::kType);
  auto* list = new STEPaggr;
  CMaterialAmountSet& amounts = db_.m_MaterialAmountSet;
  if (amounts.SelectPartOf(el->Sfb().c_str())) {
    std::string madeOf;
    for (amounts.MoveFirst(); !amounts.IsEOF(); amounts.MoveNext()) {
      madeOf = amounts.GetText(CMaterialAmountSet::kMadeOf);
      auto* amount = new MaterialAmount();
      amount->PartOf(el);
      auto* mat = static_cast<EnvironmentMaterial*>(search.Find(madeOf));
      if (!mat && (mat = NewEnvironment(madeOf))) search.Front(mat);
      amount->MadeOf(mat);
      amount->Volume(amounts.GetDouble(CMaterialAmountSet::kVolume));
      amount->Unit(amounts.GetText(CMaterialAmountSet::kUnit).c_str());
      list->Append(amount);
    }
    amounts.m_nCurrent = amounts.RowCount();
  }
  FinishElement(el, list);
  return el;
}

STEPheader* Builder::CompletionLayers(BuildingElement* el) {
  if (!StartElement(el, BuildingElement::ThermalLayers)) return nullptr;
  std::unique_ptr<SearchList> glazings;  // fetched on first need
  std::unique_ptr<SearchList> frames;
  auto* list = new STEPaggr;
  CLayerSet& layers = db_.m_LayerSet;
  if (layers.SelectPartOf(el->Sfb().c_str())) {
    std::string madeOf;
    for (layers.MoveFirst(); !layers.IsEOF(); layers.MoveNext()) {
      madeOf = layers.GetText(CLayerSet::kMadeOf);
      auto* layer = new Layer();
      layer->PartOf(el);
      layer->Id(madeOf.c_str());
      LayeredMaterial* mat;
      if (!madeOf.empty() && (madeOf[0] == 'a' || madeOf[0] == 'A')) {
        if (!glazings) glazings = std::make_unique<SearchList>(el->Model(), GlazingMaterial::kType);
        mat = static_cast<LayeredMaterial*>(glazings->Find(madeOf));
        if (!mat && (mat = NewGlazing(madeOf, true))) glazings->Front(mat);
      } else {
        if (!frames) frames = std::make_unique<SearchList>(el->Model(), FrameMaterial::kType);
        mat = static_cast<LayeredMaterial*>(frames->Find(madeOf));
        if (!mat && (mat = NewFrame(madeOf))) frames->Front(mat);
      }
      layer->MadeOf(mat);
      layer->Thickness(layers.GetDouble(CLayerSet::kThickness));
      layer->Resistance(layers.GetDouble(CLayerSet::kResistance));
      int order = 0;
      if (!WholeNumber(layers, CLayerSet::kOrder, "order", LayerRow(el, madeOf), order)) layer->MadeOf(nullptr);
      layer->Order(order);
      list->Append(layer);
    }
    layers.m_nCurrent = layers.RowCount();
  }
  FinishElement(el, list);
  return el;
}

// ---- Materials ------------------------------------------------------------------------
// Head of every material from the current [material] row.
void Builder::CopyHead(Material* m) {
  const CMaterialSet& set = db_.m_MaterialSet;
  m->Sfb(set.GetText(CMaterialSet::kSfb).c_str());
  m->Name(set.GetText(CMaterialSet::kName).c_str());
  m->Unit(set.GetText(CMaterialSet::kUnit).c_str());
  m->Density(set.GetDouble(CMaterialSet::kDensity));
}

void Builder::LoadCurve(CCurveSet& set, const std::string& sfb, STEPaggr* curve) {
  points_.Clear();
  if (set.LoadCurve(sfb, points_)) {
    for (const auto& [x, y] : points_.Points()) {
      auto* p = new CurvePoint();
      p->X(x);
      p->Y(y);
      curve->Append(p);
    }
  }
  points_.Clear();
}

// A material for a thermal layer. Without its [construction_material] table the layer
// would count with no conductivity at all, so the material is left out and the element
// shows as incomplete instead of with a wrong resistance.
ConstructionMaterial* Builder::NewConstructionLayerMaterial(const std::string& sfb) {
  if (!db_.m_ConstMaterialSet.IsOpen() || !MaterialRecord(sfb)) return nullptr;
  auto* m = new ConstructionMaterial();
  CopyHead(m);
  m->Sfb(sfb.c_str());
  const bool thermal = db_.m_ConstMaterialSet.FindMadeOf(sfb);
  if (thermal) {
    m->Cp(db_.m_ConstMaterialSet.GetDouble(CConstMaterialSet::kCp));
    m->Lambda(db_.m_ConstMaterialSet.GetDouble(CConstMaterialSet::kLambda));
  }
  if (!PlausibleThermal(sfb, m, db_.m_MaterialSet, thermal ? &db_.m_ConstMaterialSet : nullptr)) {
    delete m;
    return nullptr;
  }
  return m;
}

MoistureMaterial* Builder::NewMoisture(const std::string& sfb) {
  CMoistMaterialSet& moist = db_.m_MoistMaterialSet;
  if (!moist.FindMadeOf(sfb)) return nullptr;
  if (dlg_) dlg_->m_bStale = true;
  if (!MaterialRecord(sfb)) return nullptr;
  auto* m = new MoistureMaterial();
  CopyHead(m);
  const bool thermal = db_.m_ConstMaterialSet.FindMadeOf(sfb);
  if (thermal) {
    m->Cp(db_.m_ConstMaterialSet.GetDouble(CConstMaterialSet::kCp));
    m->Lambda(db_.m_ConstMaterialSet.GetDouble(CConstMaterialSet::kLambda));
  }
  m->HasPcm(NewPcm(sfb));
  m->DtFreez(moist.GetDouble(CMoistMaterialSet::kDtFreez));
  m->Lambda0(moist.GetDouble(CMoistMaterialSet::kLambda));
  m->LambdaUw(moist.GetDouble(CMoistMaterialSet::kLambdaUw));
  m->LambdaUi(moist.GetDouble(CMoistMaterialSet::kLambdaUi));
  m->TcLambda(moist.GetDouble(CMoistMaterialSet::kTcLambda));
  m->Ucr(moist.GetDouble(CMoistMaterialSet::kUcr));
  m->UCap(moist.GetDouble(CMoistMaterialSet::kUcap));
  m->UVac(moist.GetDouble(CMoistMaterialSet::kUvac));
  LoadCurve(db_.m_SorptionSet, sfb, m->SorptionCurve());
  LoadCurve(db_.m_DesorptionSet, sfb, m->DesorptionCurve());
  LoadCurve(db_.m_DeltaRhSet, sfb, m->DeltaRhCurve());
  LoadCurve(db_.m_DeltaXSet, sfb, m->DeltaXCurve());
  if (!PlausibleThermal(sfb, m, db_.m_MaterialSet, thermal ? &db_.m_ConstMaterialSet : nullptr) ||
      !Plausible(sfb, {{"lambda0", m->Lambda0(), 0, 1000}, {"lambda_uw", m->LambdaUw(), -1e6, 1e6},
                       {"lambda_ui", m->LambdaUi(), -1e6, 1e6}, {"tc_lambda", m->TcLambda(), -1e6, 1e6},
                       {"dt_freez", m->DtFreez(), -1e3, 1e3}, {"ucr", m->Ucr(), 0, 1e5},
                       {"ucap", m->UCap(), 0, 1e5}, {"uvac", m->UVac(), 0, 1e5}})) {
    delete m;
    return nullptr;
  }
  return m;
}

GlazingMaterial* Builder::NewGlazing(const std::string& sfb, bool angleTable) {
  // As for thermal layers: a glazing without its value table or row would count with U = 0.
  if (!db_.m_GlazingMaterialSet.IsOpen() || !MaterialRecord(sfb)) return nullptr;
  auto* m = new GlazingMaterial();
  CopyHead(m);
  m->Sfb(sfb.c_str());
  CGlazingMaterialSet& g = db_.m_GlazingMaterialSet;
  if (!g.FindMadeOf(sfb)) {
    PlausibleGlazing(sfb, m, nullptr);
    delete m;
    return nullptr;
  }
  m->DiffuseTransm(g.GetDouble(CGlazingMaterialSet::kDiffuseTransm));
  m->CntRValue(g.GetDouble(CGlazingMaterialSet::kCntRValue));
  m->LightTransm(g.GetDouble(CGlazingMaterialSet::kLinThermResist));
  for (int i = CGlazingMaterialSet::kA0; i <= CGlazingMaterialSet::kA3; ++i) m->A()->Append(g.GetDouble(i));
  CGlazingMatExSet& ex = db_.m_GlazingMatExSet;
  if (ex.FindMadeOf(sfb)) {
    m->SetEx();
    m->DirTrans(ex.GetDouble(CGlazingMatExSet::kTau));
    m->TotRefl(ex.GetDouble(CGlazingMatExSet::kRefl));
    m->TotAbsorp(ex.GetDouble(CGlazingMatExSet::kAbsorp));
    m->Refl2(ex.GetDouble(CGlazingMatExSet::kRefl2));
    m->Absorp2(ex.GetDouble(CGlazingMatExSet::kAbsorp2));
  }
  if (angleTable && db_.m_GlazingMaterialStSet.CountRows(sfb) > 0) {
    // Always the full table the model reads; rows beyond the seventh are not read.
    auto* table = new double[kAngleTableSize]();
    db_.m_GlazingMaterialStSet.LoadTable(sfb, table, kAngleRows);
    delete[] m->refl_table;
    m->refl_table = table;
  }
  if (!PlausibleGlazing(sfb, m, &g)) {
    delete m;
    return nullptr;
  }
  return m;
}

FrameMaterial* Builder::NewFrame(const std::string& sfb) {
  if (!db_.m_FrameMaterialSet.IsOpen() || !MaterialRecord(sfb)) return nullptr;
  auto* m = new FrameMaterial();
  CopyHead(m);
  m->Sfb(sfb.c_str());
  const bool row = db_.m_FrameMaterialSet.FindMadeOf(sfb);
  if (row) m->UValue(db_.m_FrameMaterialSet.GetDouble(CFrameMaterialSet::kUValue));
  if (!Plausible(sfb, {{"density", m->Density(), 0, 30000},
                       {"u_value", m->UValue(), 0, 100, true,
                        NotNumber(row ? &db_.m_FrameMaterialSet : nullptr, CFrameMaterialSet::kUValue)}})) {
    delete m;
    return nullptr;
  }
  return m;
}

EnvironmentMaterial* Builder::NewEnvironment(const std::string& sfb) {
  if (!MaterialRecord(sfb)) return nullptr;
  auto* m = new EnvironmentMaterial();
  CopyHead(m);
  m->Sfb(sfb.c_str());
  CEnvMaterialSet& e = db_.m_EnvMaterialSet;
  if (e.FindMadeOf(sfb)) {
    m->GrossEnergy(e.GetDouble(CEnvMaterialSet::kGrossEnergy));
    m->Coal(e.GetDouble(CEnvMaterialSet::kCoal));
    m->Oil(e.GetDouble(CEnvMaterialSet::kOil));
    m->NaturalGas(e.GetDouble(CEnvMaterialSet::kNaturalGas));
    m->Co2(e.GetDouble(CEnvMaterialSet::kCo2));
    m->So2(e.GetDouble(CEnvMaterialSet::kSo2));
    m->Nox(e.GetDouble(CEnvMaterialSet::kNox));
  }
  return m;
}

PcmMaterial* Builder::NewPcm(const std::string& sfb) {
  if (!db_.m_PcmLambdaSet.IsOpen()) return nullptr;
  points_.Clear();
  if (!db_.m_PcmLambdaSet.LoadCurve(sfb, points_)) return nullptr;
  points_.Clear();
  if (dlg_) dlg_->m_bStale = true;
  auto* p = new PcmMaterial();
  LoadCurve(db_.m_PcmLambdaSet, sfb, p->LambdaCurve());
  LoadCurve(db_.m_PcmSolidSet, sfb, p->SolidCurve());
  LoadCurve(db_.m_PcmMeltSet, sfb, p->MeltCurve());
  return p;
}

STEPheader* Builder::MaterialAspect(Material* given, int aspect) {
  const std::string sfb = given->Sfb().c_str();
  if (aspect == 7) return NewPcm(sfb);
  if (aspect == 1) return NewMoisture(sfb);
  CMadeOfSet* table;
  switch (aspect) {
    case 0:
      table = &db_.m_ConstMaterialSet;
      break;
    case 2:
      table = &db_.m_EnvMaterialSet;
      break;
    case 3:
      table = &db_.m_GlazingMaterialSet;
      break;
    case 4:
      table = &db_.m_FrameMaterialSet;
      break;
    case 5:
      table = &db_.m_FinishMaterialSet;
      break;
    case 6:
      table = &db_.m_PvMaterialSet;
      break;
    default:
      return nullptr;
  }
  if (!table->FindMadeOf(sfb)) return nullptr;
  if (dlg_) dlg_->m_bStale = true;
  if (aspect == 5 && given->Type() != FinishMaterial::kType) return nullptr;
  if (!MaterialRecord(sfb)) return nullptr;
  switch (aspect) {
    case 0: {
      auto* m = new ConstructionMaterial();
      CopyHead(m);
      m->Cp(table->GetDouble(CConstMaterialSet::kCp));
      m->Lambda(table->GetDouble(CConstMaterialSet::kLambda));
      if (!PlausibleThermal(sfb, m, db_.m_MaterialSet, table)) {
        delete m;
        return nullptr;
      }
      m->HasPcm(NewPcm(sfb));
      return m;
    }
    case 2: {
      auto* m = new EnvironmentMaterial();
      CopyHead(m);
      m->GrossEnergy(table->GetDouble(CEnvMaterialSet::kGrossEnergy));
      m->Coal(table->GetDouble(CEnvMaterialSet::kCoal));
      m->Oil(table->GetDouble(CEnvMaterialSet::kOil));
      m->NaturalGas(table->GetDouble(CEnvMaterialSet::kNaturalGas));
      m->Co2(table->GetDouble(CEnvMaterialSet::kCo2));
      m->So2(table->GetDouble(CEnvMaterialSet::kSo2));
      m->Nox(table->GetDouble(CEnvMaterialSet::kNox));
      return m;
    }
    case 3: {
      auto* m = new GlazingMaterial();
      CopyHead(m);
      m->DiffuseTransm(table->GetDouble(CGlazingMaterialSet::kDiffuseTransm));
      m->CntRValue(table->GetDouble(CGlazingMaterialSet::kCntRValue));
      m->LightTransm(table->GetDouble(CGlazingMaterialSet::kLinThermResist));
      for (int i = CGlazingMaterialSet::kA0; i <= CGlazingMaterialSet::kA3; ++i) m->A()->Append(table->GetDouble(i));
      CGlazingMatExSet& ex = db_.m_GlazingMatExSet;
      if (ex.FindMadeOf(sfb)) {
        m->SetEx();
        m->DirTrans(ex.GetDouble(CGlazingMatExSet::kTau));
        m->TotRefl(ex.GetDouble(CGlazingMatExSet::kRefl));
        m->TotAbsorp(ex.GetDouble(CGlazingMatExSet::kAbsorp));
        m->Refl2(ex.GetDouble(CGlazingMatExSet::kRefl2));
        m->Absorp2(ex.GetDouble(CGlazingMatExSet::kAbsorp2));
      }
      if (!PlausibleGlazing(sfb, m, table)) {
        delete m;
        return nullptr;
      }
      return m;
    }
    case 4: {
      auto* m = new FrameMaterial();
      CopyHead(m);
      m->UValue(table->GetDouble(CFrameMaterialSet::kUValue));
      if (!Plausible(sfb, {{"density", m->Density(), 0, 30000},
                           {"u_value", m->UValue(), 0, 100, true, NotNumber(table, CFrameMaterialSet::kUValue)}})) {
        delete m;
        return nullptr;
      }
      return m;
    }
    case 5: {
      // Fractions of the surface between 0 and 1, its resistance in m2 K/W.
      if (!Plausible(sfb, {{"emissivity", table->GetDouble(CFinishMaterialSet::kEmissivity), 0, 1},
                           {"solar_absorptance", table->GetDouble(CFinishMaterialSet::kSolarAbsorptance), 0, 1},
                           {"reflectance", table->GetDouble(CFinishMaterialSet::kReflectance), 0, 1},
                           {"surface_resist", table->GetDouble(CFinishMaterialSet::kSurfaceResist), 0, 100}}))
        return nullptr;
      auto* m = static_cast<FinishMaterial*>(given);
      m->Emissivity(table->GetDouble(CFinishMaterialSet::kEmissivity));
      m->SolarAbsorptance(table->GetDouble(CFinishMaterialSet::kSolarAbsorptance));
      m->Reflectance(table->GetDouble(CFinishMaterialSet::kReflectance));
      m->SurfaceResist(table->GetDouble(CFinishMaterialSet::kSurfaceResist));
      m->Specularity(table->GetDouble(CFinishMaterialSet::kSpecularity));
      m->Roughness(table->GetDouble(CFinishMaterialSet::kRoughness));
      m->Red(table->GetDouble(CFinishMaterialSet::kRed));
      m->Green(table->GetDouble(CFinishMaterialSet::kGreen));
      m->Blue(table->GetDouble(CFinishMaterialSet::kBlue));
      CopyHead(m);
      return m;
    }
    case 6: {
      auto* m = new PvMaterial();
      CopyHead(m);
      m->Efficiency(table->GetDouble(CPvMaterialSet::kEfficiency));
      m->ShadEff(table->GetDouble(CPvMaterialSet::kShadEff));
      int prop = 0;
      if (!WholeNumber(*table, CPvMaterialSet::kProp, "prop", "'" + sfb + "'", prop)) {
        delete m;
        return nullptr;
      }
      m->Prop(prop);
      m->Desc(table->GetText(CPvMaterialSet::kDesc).c_str());
      return m;
    }
    default:
      return nullptr;
  }
}

}  // namespace

STEPheader* ZanDB::Get(STEPheader* object, aspect a) {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  if (!db || !object) return nullptr;
  return Builder(m_pDlg, *db).Dispatch(object, static_cast<int>(a));
}
