// Copying records of the components database into a model: building elements with their
// layers or material amounts, and materials of every kind.
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/text.h"
#include "zandb5/database.h"
#include "zandb5/ranges.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace zandb {
std::string RangeText(const Range& r) {
  if (r.text) return r.text;
  return plat::Format("%s%g to %g%s", r.aboveLow ? "above " : "", r.low, r.high, r.unit);
}

// The import under way hears of every value it refuses (null when none runs).
std::vector<std::string>* g_refusedValues = nullptr;
}  // namespace zandb

namespace {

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

void Refuse(const std::string& text) {
  if (zandb::g_refusedValues) zandb::g_refusedValues->push_back(text);
  plat::MessageBox(0, text, "Error", plat::MB_OK | plat::MB_ICONWARNING);
}

using zandb::Range;
using zandb::RangeText;
using zandb::kLayerThickness;
using zandb::kLayerResistance;
using zandb::kPercent;
// What real products span (zandb/ranges.h); a value outside (or no number: NULL, a text, no row
// at all) would reach every zone of a run, so the record is told and not copied.
constexpr Range kFraction{0, 1};
constexpr Range kDensity{0, 30000, false, " kg/m3"};  // 0: a layer whose mass does not count
constexpr Range kHeatCapacity{0, 100000, false, " J/(kg K)"};
constexpr Range kConductivity{0.002, 500, false, " W/(m K)"};
constexpr Range kPaneU{0.2, 7, false, " W/(m2 K)"};
constexpr Range kFrameU{0.2, 8, false, " W/(m2 K)"};
constexpr Range kAngleCoefficient{-100, 100};
constexpr const char* kA0Text = "0 to 1, or above 10 to 100 in percent";
constexpr Range kA0{0, 100, false, "", kA0Text};
constexpr Range kLifetime{0, 500, true, " years"};  // the standard elements hold 30 to 100
constexpr Range kAnyNumber{-1e30, 1e30, false, "", "a number"};


// One message form for every table: "[field] of [table] row <row> is <value> (<range>)".
std::string FieldMessage(const plat::db::Recordset& set, const char* field, const std::string& row,
                         const std::string& value, const std::string& range) {
  return plat::Format("Database value out of range: [%s] of [%s] row %s is %s (%s)", field, set.Table(), row.c_str(),
                      value.c_str(), range.c_str());
}

// Reads the number fields of the rows that make one material or layer. The first field that
// is no number or out of its range is told; afterwards ok() is false and nothing more is told.
class Checked {
 public:
  // `found`: the table has the row (else every field of it is missing).
  double Get(const plat::db::Recordset& set, bool found, int col, const std::string& row, const Range& r) {
    if (!ok_) return 0;
    std::string value = "missing";
    if (found) {
      if (!set.IsNumber(col)) {
        value = set.Stored(col);
      } else {
        const double v = set.GetDouble(col);
        if (r.Holds(v)) return v;
        value = plat::Format("%g", v);
      }
    }
    Fail(FieldMessage(set, set.ColumnName(col), row, value, RangeText(r)));
    return 0;
  }
  // A value the row's fields make together.
  void Fail(const std::string& text) {
    if (!ok_) return;
    Refuse(text);
    ok_ = false;
  }
  // A failure told already.
  void Stop() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
};

std::string Quoted(const std::string& sfb) { return "'" + sfb + "'"; }

// A whole number of a row (a layer's place, a flag) that is missing, a text, a fraction or beyond
// an int is refused like a value out of range: `row` names the row within its table.
bool WholeNumber(const plat::db::Recordset& set, int col, const char* field, const std::string& row, int& out) {
  if (set.GetWhole(col, out)) return true;
  Refuse(FieldMessage(set, field, row, set.Stored(col), plat::Format("a whole number of %d to %d", INT_MIN, INT_MAX)));
  return false;
}

// A row of [layer]: the material of an element.
std::string LayerRow(BuildingElement* el, const std::string& madeOf) {
  return "'" + madeOf + "' of '" + el->Sfb().c_str() + "'";
}

// The solar transmittance a run takes from a glazing: a0 at normal incidence, in percent when
// above 10 (the run divides all four coefficients by 100 then); with a1 to a3 not all 0 the
// curve a0 + a1 t + a2 t^2 + a3 t^3 over the angle of incidence t in degrees, else a0 times the
// standard angle factor (itself 0 to 1); a0 to a3 all 0 is no curve (the run's own). Both must
// be transmittances over 0 to 90 degrees. A curve fitted in the editor through typed points may
// stray a little past 0 or 1 (the run clips it): kCurveSlack of that passes.
constexpr double kCurveSlack = 0.05;
void CheckCurve(Checked& c, const plat::db::Recordset& set, const std::string& row, const double (&given)[4]) {
  if (!c.ok()) return;
  double a[4] = {given[0], given[1], given[2], given[3]};
  if (a[0] > 10)
    for (double& v : a) v /= 100;
  if (!(a[0] >= 0 && a[0] <= 1)) {
    c.Fail(FieldMessage(set, "a0", row, plat::Format("%g", given[0]), kA0Text));
    return;
  }
  if (std::fabs(a[1]) <= 1e-5 && std::fabs(a[2]) <= 1e-5 && std::fabs(a[3]) <= 1e-5) return;
  for (int t = 0; t <= 90; ++t) {
    const double v = a[0] + t * (a[1] + t * (a[2] + t * a[3]));
    if (v >= -kCurveSlack && v <= 1 + kCurveSlack) continue;
    c.Fail(plat::Format("Database value out of range: [a0] to [a3] of [%s] row %s give %g at %d degrees "
                        "(0 to 1 over 0 to 90 degrees)",
                        set.Table(), row.c_str(), v, t));
    return;
  }
}

// Density, heat capacity and conductivity of a layer's material from its [material] and
// [construction_material] rows (`thermal`: that row was found). A density or heat capacity of
// 0 makes a massless layer (insulation whose mass does not matter): its resistance counts and
// it stores no heat.
void ReadThermal(Checked& c, ConstructionMaterial* m, const std::string& sfb, const plat::db::Recordset& material,
                 const plat::db::Recordset& table, bool thermal) {
  m->Density(c.Get(material, true, CMaterialSet::kDensity, Quoted(sfb), kDensity));
  m->Cp(c.Get(table, thermal, CConstMaterialSet::kCp, Quoted(sfb), kHeatCapacity));
  m->Lambda(c.Get(table, thermal, CConstMaterialSet::kLambda, Quoted(sfb), kConductivity));
}

// The [glazing_material] row (found or not) and the [glazing_material_ex] row when there is one.
void ReadGlazing(Checked& c, GlazingMaterial* m, const std::string& sfb, const plat::db::Recordset& material,
                 const CGlazingMaterialSet& g, bool found, CGlazingMatExSet& ex) {
  const std::string row = Quoted(sfb);
  m->Density(c.Get(material, true, CMaterialSet::kDensity, row, kDensity));
  m->DiffuseTransm(c.Get(g, found, CGlazingMaterialSet::kDiffuseTransm, row, kFraction));
  m->CntRValue(c.Get(g, found, CGlazingMaterialSet::kCntRValue, row, kPaneU));
  m->LightTransm(c.Get(g, found, CGlazingMaterialSet::kLinThermResist, row, kFraction));
  double a[4] = {};
  for (int i = 0; i < 4; ++i)
    a[i] = c.Get(g, found, CGlazingMaterialSet::kA0 + i, row, i == 0 ? kA0 : kAngleCoefficient);
  CheckCurve(c, g, row, a);
  for (double v : a) m->A()->Append(v);
  if (ex.IsOpen() && ex.FindMadeOf(sfb)) {
    m->SetEx();
    m->DirTrans(c.Get(ex, true, CGlazingMatExSet::kTau, row, kFraction));
    m->TotRefl(c.Get(ex, true, CGlazingMatExSet::kRefl, row, kFraction));
    m->TotAbsorp(c.Get(ex, true, CGlazingMatExSet::kAbsorp, row, kFraction));
    m->Refl2(c.Get(ex, true, CGlazingMatExSet::kRefl2, row, kFraction));
    m->Absorp2(c.Get(ex, true, CGlazingMatExSet::kAbsorp2, row, kFraction));
  }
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
  PcmMaterial* NewPcm(const std::string& sfb, Checked& c);
  STEPheader* MaterialAspect(Material* m, int aspect);
  void CheckCurve(Checked& c, CCurveSet& set, const std::string& sfb);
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
  // The years a life-cycle assessment spreads the element's materials over: a lifetime of no
  // years, or below, would turn its amounts infinite or negative. A refused one is kept as the
  // database holds it (0 when it is no number), so the assessment names it where it leaves the
  // element out.
  Checked c;
  const std::string row = "'" + std::string(el->Sfb().c_str()) + "' (" + el->Name().c_str() + ")";
  double lifetime = c.Get(set, true, CBuildElemSet::kLifetime, row, kLifetime);
  if (!c.ok() && set.IsNumber(CBuildElemSet::kLifetime) && std::isfinite(set.GetDouble(CBuildElemSet::kLifetime)))
    lifetime = set.GetDouble(CBuildElemSet::kLifetime);
  el->Lifetime(lifetime);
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
      // A layer of absurd size or place shows the element as incomplete, like one without material.
      int order = 0;
      Checked c;
      if (!WholeNumber(layers, CLayerSet::kOrder, "order", LayerRow(el, madeOf), order)) c.Stop();
      layer->Thickness(c.Get(layers, true, CLayerSet::kThickness, LayerRow(el, madeOf), kLayerThickness));
      layer->Resistance(c.Get(layers, true, CLayerSet::kResistance, LayerRow(el, madeOf), kLayerResistance));
      if (!c.ok()) layer->MadeOf(nullptr);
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
      Checked c;
      amount->Volume(c.Get(amounts, true, CMaterialAmountSet::kVolume, LayerRow(el, madeOf), zandb::kAmountVolume));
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
    bool frameSeen = false;  // the first frame layer is the frame, a later one a panel
    for (layers.MoveFirst(); !layers.IsEOF(); layers.MoveNext()) {
      madeOf = layers.GetText(CLayerSet::kMadeOf);
      auto* layer = new Layer();
      layer->PartOf(el);
      layer->Id(madeOf.c_str());
      LayeredMaterial* mat;
      const bool glazing = !madeOf.empty() && (madeOf[0] == 'a' || madeOf[0] == 'A');
      const Range& size = zandb::WindoorLayerThickness(madeOf, frameSeen);
      if (glazing) {
        if (!glazings) glazings = std::make_unique<SearchList>(el->Model(), GlazingMaterial::kType);
        mat = static_cast<LayeredMaterial*>(glazings->Find(madeOf));
        if (!mat && (mat = NewGlazing(madeOf, true))) glazings->Front(mat);
      } else {
        if (!frames) frames = std::make_unique<SearchList>(el->Model(), FrameMaterial::kType);
        mat = static_cast<LayeredMaterial*>(frames->Find(madeOf));
        if (!mat && (mat = NewFrame(madeOf))) frames->Front(mat);
      }
      layer->MadeOf(mat);
      // A window's or door's layer: [resistance] its share of the element in percent,
      // [thickness] a glazing's edge coefficient, a frame's width or a panel's percentage.
      int order = 0;
      Checked c;
      if (!WholeNumber(layers, CLayerSet::kOrder, "order", LayerRow(el, madeOf), order)) c.Stop();
      layer->Thickness(c.Get(layers, true, CLayerSet::kThickness, LayerRow(el, madeOf), size));
      layer->Resistance(c.Get(layers, true, CLayerSet::kResistance, LayerRow(el, madeOf), zandb::kWindoorLayerShare));
      if (!c.ok()) layer->MadeOf(nullptr);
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

// The points of a curve are numbers, told like every other field before any point is made.
void Builder::CheckCurve(Checked& c, CCurveSet& set, const std::string& sfb) {
  points_.Clear();
  if (c.ok() && set.IsOpen() && set.LoadCurve(sfb, points_))
    for (set.MoveFirst(); !set.IsEOF() && c.ok(); set.MoveNext())
      for (int col = 2; col <= 3; ++col)
        c.Get(set, true, col, plat::Format("'%s' [order] %s", sfb.c_str(), set.Stored(1).c_str()), kAnyNumber);
  points_.Clear();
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
  Checked c;
  ReadThermal(c, m, sfb, db_.m_MaterialSet, db_.m_ConstMaterialSet, thermal);
  if (!c.ok()) {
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
  Checked c;
  ReadThermal(c, m, sfb, db_.m_MaterialSet, db_.m_ConstMaterialSet, thermal);
  const std::string row = Quoted(sfb);
  const Range any{-1e6, 1e6}, content{0, 1e5};
  m->DtFreez(c.Get(moist, true, CMoistMaterialSet::kDtFreez, row, {-1e3, 1e3}));
  m->Lambda0(c.Get(moist, true, CMoistMaterialSet::kLambda, row, {0, 1000}));
  m->LambdaUw(c.Get(moist, true, CMoistMaterialSet::kLambdaUw, row, any));
  m->LambdaUi(c.Get(moist, true, CMoistMaterialSet::kLambdaUi, row, any));
  m->TcLambda(c.Get(moist, true, CMoistMaterialSet::kTcLambda, row, any));
  m->Ucr(c.Get(moist, true, CMoistMaterialSet::kUcr, row, content));
  m->UCap(c.Get(moist, true, CMoistMaterialSet::kUcap, row, content));
  m->UVac(c.Get(moist, true, CMoistMaterialSet::kUvac, row, content));
  CheckCurve(c, db_.m_SorptionSet, sfb);
  CheckCurve(c, db_.m_DesorptionSet, sfb);
  CheckCurve(c, db_.m_DeltaRhSet, sfb);
  CheckCurve(c, db_.m_DeltaXSet, sfb);
  if (c.ok()) m->HasPcm(NewPcm(sfb, c));
  if (!c.ok()) {
    delete m;
    return nullptr;
  }
  LoadCurve(db_.m_SorptionSet, sfb, m->SorptionCurve());
  LoadCurve(db_.m_DesorptionSet, sfb, m->DesorptionCurve());
  LoadCurve(db_.m_DeltaRhSet, sfb, m->DeltaRhCurve());
  LoadCurve(db_.m_DeltaXSet, sfb, m->DeltaXCurve());
  return m;
}

GlazingMaterial* Builder::NewGlazing(const std::string& sfb, bool angleTable) {
  // As for thermal layers: a glazing without its value table or row would count with U = 0.
  if (!db_.m_GlazingMaterialSet.IsOpen() || !MaterialRecord(sfb)) return nullptr;
  auto* m = new GlazingMaterial();
  CopyHead(m);
  m->Sfb(sfb.c_str());
  CGlazingMaterialSet& g = db_.m_GlazingMaterialSet;
  Checked c;
  ReadGlazing(c, m, sfb, db_.m_MaterialSet, g, g.FindMadeOf(sfb), db_.m_GlazingMatExSet);
  CGlazingMaterialStSet& st = db_.m_GlazingMaterialStSet;
  if (c.ok() && angleTable && st.CountRows(sfb) > 0) {
    // Always the full table the model reads; rows beyond the seventh are not read. Rows: the
    // azimuth difference in degrees, then six fractions.
    auto* table = new double[kAngleTableSize]();
    st.LoadTable(sfb, table, kAngleRows);
    int r = 0;
    for (st.MoveFirst(); !st.IsEOF() && r < kAngleRows && c.ok(); st.MoveNext(), ++r)
      for (int k = 0; k < 7; ++k) {
        const std::string row = plat::Format("'%s' [az] %s", sfb.c_str(), st.Stored(CGlazingMaterialStSet::kAz).c_str());
        c.Get(st, true, CGlazingMaterialStSet::kAz + k, row, k == 0 ? Range{0, 90, false, " degrees"} : kFraction);
      }
    delete[] m->refl_table;
    m->refl_table = table;
  }
  if (!c.ok()) {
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
  Checked c;
  m->Density(c.Get(db_.m_MaterialSet, true, CMaterialSet::kDensity, Quoted(sfb), kDensity));
  m->UValue(c.Get(db_.m_FrameMaterialSet, db_.m_FrameMaterialSet.FindMadeOf(sfb), CFrameMaterialSet::kUValue,
                  Quoted(sfb), kFrameU));
  if (!c.ok()) {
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
    // No number (NULL, a text) is a damaged value here as anywhere; a product's figures may be
    // negative (carbon a wood takes up), so only their size is bounded.
    Checked c;
    const std::string row = "'" + sfb + "'";
    constexpr Range kFigure{-1e9, 1e9};
    m->GrossEnergy(c.Get(e, true, CEnvMaterialSet::kGrossEnergy, row, kFigure));
    m->Coal(c.Get(e, true, CEnvMaterialSet::kCoal, row, kFigure));
    m->Oil(c.Get(e, true, CEnvMaterialSet::kOil, row, kFigure));
    m->NaturalGas(c.Get(e, true, CEnvMaterialSet::kNaturalGas, row, kFigure));
    m->Co2(c.Get(e, true, CEnvMaterialSet::kCo2, row, kFigure));
    m->So2(c.Get(e, true, CEnvMaterialSet::kSo2, row, kFigure));
    m->Nox(c.Get(e, true, CEnvMaterialSet::kNox, row, kFigure));
  }
  return m;
}

// Null when the material has no conductivity curve, or when a point is no number (c tells).
PcmMaterial* Builder::NewPcm(const std::string& sfb, Checked& c) {
  if (!db_.m_PcmLambdaSet.IsOpen()) return nullptr;
  points_.Clear();
  if (!db_.m_PcmLambdaSet.LoadCurve(sfb, points_)) return nullptr;
  points_.Clear();
  if (dlg_) dlg_->m_bStale = true;
  for (CCurveSet* set : {static_cast<CCurveSet*>(&db_.m_PcmLambdaSet), static_cast<CCurveSet*>(&db_.m_PcmSolidSet),
                         static_cast<CCurveSet*>(&db_.m_PcmMeltSet)})
    CheckCurve(c, *set, sfb);
  if (!c.ok()) return nullptr;
  auto* p = new PcmMaterial();
  LoadCurve(db_.m_PcmLambdaSet, sfb, p->LambdaCurve());
  LoadCurve(db_.m_PcmSolidSet, sfb, p->SolidCurve());
  LoadCurve(db_.m_PcmMeltSet, sfb, p->MeltCurve());
  return p;
}

STEPheader* Builder::MaterialAspect(Material* given, int aspect) {
  const std::string sfb = given->Sfb().c_str();
  if (aspect == 7) {
    Checked c;
    return NewPcm(sfb, c);
  }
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
      Checked c;
      ReadThermal(c, m, sfb, db_.m_MaterialSet, *table, true);
      if (c.ok()) m->HasPcm(NewPcm(sfb, c));
      if (!c.ok()) {
        delete m;
        return nullptr;
      }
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
      Checked c;
      ReadGlazing(c, m, sfb, db_.m_MaterialSet, *static_cast<CGlazingMaterialSet*>(table), true, db_.m_GlazingMatExSet);
      if (!c.ok()) {
        delete m;
        return nullptr;
      }
      return m;
    }
    case 4: {
      auto* m = new FrameMaterial();
      CopyHead(m);
      Checked c;
      m->Density(c.Get(db_.m_MaterialSet, true, CMaterialSet::kDensity, Quoted(sfb), kDensity));
      m->UValue(c.Get(*table, true, CFrameMaterialSet::kUValue, Quoted(sfb), kFrameU));
      if (!c.ok()) {
        delete m;
        return nullptr;
      }
      return m;
    }
    case 5: {
      // Fractions of the surface between 0 and 1, its resistance in m2 K/W.
      Checked c;
      double v[9];
      const int cols[9] = {CFinishMaterialSet::kEmissivity, CFinishMaterialSet::kSolarAbsorptance,
                           CFinishMaterialSet::kReflectance, CFinishMaterialSet::kSurfaceResist,
                           CFinishMaterialSet::kSpecularity,  CFinishMaterialSet::kRoughness,
                           CFinishMaterialSet::kRed,          CFinishMaterialSet::kGreen,
                           CFinishMaterialSet::kBlue};
      for (int k = 0; k < 9; ++k)
        v[k] = c.Get(*table, true, cols[k], Quoted(sfb), k == 3 ? kLayerResistance : kFraction);
      if (!c.ok()) return nullptr;
      auto* m = static_cast<FinishMaterial*>(given);
      m->Emissivity(v[0]);
      m->SolarAbsorptance(v[1]);
      m->Reflectance(v[2]);
      m->SurfaceResist(v[3]);
      m->Specularity(v[4]);
      m->Roughness(v[5]);
      m->Red(v[6]);
      m->Green(v[7]);
      m->Blue(v[8]);
      CopyHead(m);
      return m;
    }
    case 6: {
      auto* m = new PvMaterial();
      CopyHead(m);
      Checked c;
      m->Efficiency(c.Get(*table, true, CPvMaterialSet::kEfficiency, Quoted(sfb), kPercent));
      m->ShadEff(c.Get(*table, true, CPvMaterialSet::kShadEff, Quoted(sfb), kPercent));
      int prop = 0;
      if (!c.ok() || !WholeNumber(*table, CPvMaterialSet::kProp, "prop", Quoted(sfb), prop)) {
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
