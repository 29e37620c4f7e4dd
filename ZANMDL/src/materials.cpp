// Building elements and materials: element sums, layer roles, material curves set-up, the
// glazing reflectance table and the ownership of phase-change data.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zanmdl/curves.h"
#include "zanmdl/entities.h"

namespace {

// Layer ids equal to this string count as unclassified in CheckSfb.
constexpr const char* kNoType = "(NoType)";

// An element without identifier is named after its classification code and name.
void FillElementId(BuildingElement* e) {
  // An existing id is kept. The built "sfb - name" text is cut to 63 characters by snprintf.
  if (e->Id()[0]) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s - %s", e->sfb.c_str(), e->name.c_str());
  e->Id(buf);
}

}  // namespace

// ---- BuildingElement ----

BuildingElement::Usage BuildingElement::GetAspect() const { return static_cast<Usage>(usage); }
void BuildingElement::SetAspect(Usage value) { usage = value; }
int BuildingElement::CalcResistAndThick() { return 0; }

// Thickness sums every layer. Resistance only counts layers whose material has lambda and
// thickness above 0: for example, 0.2 / 0.04 = 5 plus the layer's own resistance. The count of
// those layers is returned, or 0 when a layer has negative thickness or has no material while its
// id is not "(NoType)".
int ConstructionElement::CalcResistAndThick() {
  thickness = 0;
  resistance = 0;
  FillElementId(this);
  if (!composed_of) return 0;
  int count = 0;
  bool valid = true;
  for (STEPlist* node = composed_of->First(); node; node = node->next) {
    auto* layer = dynamic_cast<Layer*>(node->value.inst);
    if (!layer) continue;
    thickness += layer->thickness;
    auto* material = dynamic_cast<ConstructionMaterial*>(layer->made_of);
    if (material && material->lambda > 0 && layer->thickness > 0) {
      resistance += layer->resistance + layer->thickness / material->lambda;
      ++count;
    } else if (layer->thickness < 0) {
      valid = false;
    } else if (!layer->made_of && layer->CheckSfb()) {
      valid = false;
    }
  }
  return valid ? count : 0;
}

// Resistance is set to 1 and every layer is counted. A later glazing layer overwrites an earlier
// one. The first frame layer with a positive u fills frame_u, and any later frame layer overwrites
// the panel values.
int CompletionElement::CalcResistAndThick() {
  resistance = 1;
  thickness = 0;
  FillElementId(this);
  glazing_u = glazing_edge = frame_u = frame_width = panel_u = panel_share = 0;
  if (!composed_of) return 0;
  int count = 0;
  for (STEPlist* node = composed_of->First(); node; node = node->next) {
    auto* layer = dynamic_cast<Layer*>(node->value.inst);
    if (!layer) continue;
    ++count;
    LayeredMaterial* m = layer->made_of;
    if (!m) continue;
    if (m->Type() == GlazingMaterial::kType) {
      glazing_u = static_cast<GlazingMaterial*>(m)->cnt_r_value;
      glazing_edge = layer->thickness;
    } else if (m->Type() == FrameMaterial::kType) {
      double u = static_cast<FrameMaterial*>(m)->u_value;
      if (frame_u > 0) {
        panel_u = u;
        panel_share = layer->thickness;
      } else {
        frame_u = u;
        frame_width = layer->thickness;
      }
    }
  }
  return count;
}

// ---- Material ----

double Material::Rho() const { return density; }
bool Material::VentAirGap() const { return sfb.c_str()[0] == 'v' || sfb.c_str()[0] == 'V'; }

// ---- Layer ----

double Layer::Area() const { return resistance; }
double Layer::LinTrCoeff() const { return thickness; }
// True for any id other than "(NoType)".
bool Layer::CheckSfb() const { return std::strcmp(Id(), kNoType) != 0; }

// ---- ConstructionMaterial ----

void ConstructionMaterial::ConstructionMaterialDestruct() {
  // The phase-change data belongs to this material. Its own destructor clears every other
  // reference to it, so a PCM named twice, or deleted before its owner, is freed once.
  PcmMaterial* pcm = has_pcm;
  // Cleared before the delete, so the PCM destructor's model walk finds no link left here.
  has_pcm = nullptr;
  delete pcm;
}

// ---- GlazingMaterial ----

bool GlazingMaterial::ExProp() const { return ex_prop; }
void GlazingMaterial::SetEx() { ex_prop = true; }
void GlazingMaterial::GlazingMaterialDestruct() {
  // Nulled after freeing, so a second call deletes nothing.
  delete[] refl_table;
  refl_table = nullptr;
}

// Answers 0 outside a in [0, 90] and |b| below 90, NaN included. Otherwise it interpolates
// bilinearly in 15-degree cells of a grid with seven values per row.
double GlazingMaterial::GetRefl(double a, double b) const {
  b = std::fabs(b);
  if (!refl_table || !(a >= 0) || a > 90 || !(b < 90)) return 0;
  const double* grid = refl_table + 1;  // the leading value is not ours to read
  int r = static_cast<int>(std::floor(a / 15));
  int c = static_cast<int>(std::floor(b / 15));
  if (r > 6) r = 6;
  if (c > 5) c = 5;
  // Columns beyond 5 read as 0, so between b 75 and 90 the value fades towards 0.
  auto t = [grid](int row, int col) { return col > 5 ? 0.0 : grid[row * 7 + col]; };
  double fb = (b - 15 * c) / 15;
  double f = t(r, c) + (t(r, c + 1) - t(r, c)) * fb;
  // For a from 75 to below 90 the second row is 0, so the value fades towards 0. At exactly 90,
  // row 6 is returned with no weight on the second row.
  double g = r <= 4 ? t(r + 1, c) + (t(r + 1, c + 1) - t(r + 1, c)) * fb : 0.0;
  return f + (g - f) * (a - 15 * r) / 15;
}

// ---- MoistureMaterial ----

MoistCurve* MoistureMaterial::Sorption() const { return sorption; }
MoistCurve* MoistureMaterial::Desorption() const { return desorption; }
MoistCurve* MoistureMaterial::DeltaRh() const { return delta_rh; }
MoistCurve* MoistureMaterial::DeltaX() const { return delta_x; }

void MoistureMaterial::Setup() {
  // A curve that already exists is left alone, so Setup can run more than once. Only the two
  // sorption curves are built with the origin flag set.
  auto build = [](MoistCurve*& curve, STEPaggr* points, bool origin) {
    if (curve) return;
    curve = new MoistCurve;
    curve->Add(points, origin);
  };
  build(sorption, sorption_curve, true);
  build(desorption, desorption_curve, true);
  build(delta_rh, delta_rh_curve, false);
  build(delta_x, delta_x_curve, false);
}

// du is the sorption rise between 0.4 and 0.6, and q is delta_rh at 0.5 divided by density × du.
// Missing curves, non-positive density, du at or below 1e-5, or q at or below 0 answer 0.
double MoistureMaterial::PenetrationDepth() const {
  if (!sorption || !delta_rh || !(density > 0)) return 0;
  double du = sorption->Fx(0.6) - sorption->Fx(0.4);
  if (!(du > 1e-5)) return 0;
  double q = delta_rh->Fx(0.5) / (density * du);
  return q > 0 ? 3590 * std::sqrt(q) : 0;
}

void MoistureMaterial::MoistureMaterialDestruct() {
  delete sorption;
  delete desorption;
  delete delta_rh;
  delete delta_x;
  // Nulled so a repeated destruct or Setup sees no dangling curves.
  sorption = desorption = delta_rh = delta_x = nullptr;
}

// ---- PcmMaterial ----

PcmCurve* PcmMaterial::Solid() const { return solid; }
PcmCurve* PcmMaterial::Melt() const { return melt; }
PcmCurve* PcmMaterial::Lambda() const { return lambda; }

void PcmMaterial::Setup() {
  auto build = [](PcmCurve*& curve, STEPaggr* points) {
    if (curve) return;
    curve = new PcmCurve;
    curve->Add(points);
  };
  // As in MoistureMaterial::Setup, existing curves are kept.
  build(lambda, lambda_curve);
  build(solid, solid_curve);
  build(melt, melt_curve);
}

void PcmMaterial::PcmMaterialDestruct() {
  delete solid;
  delete melt;
  delete lambda;
  solid = melt = lambda = nullptr;
  // No construction material of the model may keep pointing here.
  if (STEPmodel* m = Model()) {
    for (STEPheader* h = m->Inst(); h; h = h->NextHead()) {
      // By type number: the owner may be in the middle of its own destruction.
      int t = h->Type();
      // Only the two material type numbers that can hold has_pcm are inspected; every other
      // instance is skipped.
      if (t != ConstructionMaterial::kType && t != MoistureMaterial::kType) continue;
      auto* owner = static_cast<ConstructionMaterial*>(h);
      if (owner->has_pcm == this) owner->has_pcm = nullptr;
    }
  }
}
