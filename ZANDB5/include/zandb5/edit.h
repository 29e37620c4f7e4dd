#pragma once
// Editing the components database: the values of one element or material and of each of its
// property rows, and the edits that write them back.
//
// An edit of the window's editor sheet is one database transaction: a refused or failed edit
// leaves the file as it was. The window keeps its values here, outside the widgets, so that a
// page that was never shown still stores what was loaded.
#include <functional>
#include <string>
#include <vector>

#include "zandb5/api.h"
#include "zandb5/database.h"

namespace zandb {

struct MaterialRow {  // [material]
  std::string sfb, unit = "m3", name = "Name";
  double density = 0;
  void Load(const CMaterialSet& s);
  void Store(CMaterialSet& s) const;
  bool operator==(const MaterialRow&) const = default;
};
struct ConstRow {  // [construction_material]
  double cp = 0, lambda = 0;
  void Load(const CConstMaterialSet& s);
  void Store(CConstMaterialSet& s) const;
  bool IsEmpty() const { return cp == 0 && lambda == 0; }
  bool operator==(const ConstRow&) const = default;
};
struct EnvRow {  // [environment_material]
  double grossEnergy = 0, coal = 0, oil = 0, naturalGas = 0, co2 = 0, so2 = 0, nox = 0;
  void Load(const CEnvMaterialSet& s);
  void Store(CEnvMaterialSet& s) const;
  bool IsEmpty() const;
  bool operator==(const EnvRow&) const = default;
};
struct FinishRow {  // [finish_material]; [surface_resist] is always stored 0
  double emissivity = 0, solarAbsorptance = 0, reflectance = 0, roughness = 0, specularity = 0;
  double red = 0, green = 0, blue = 0;
  void Load(const CFinishMaterialSet& s);
  void Store(CFinishMaterialSet& s) const;
  bool IsEmpty() const;
  bool operator==(const FinishRow&) const = default;
};
struct GlazingRow {  // [glazing_material]; light = [lin_therm_resist]
  double diffuse = 0, centreU = 0, light = 0, a[4] = {0, 0, 0, 0};
  void Load(const CGlazingMaterialSet& s);
  void Store(CGlazingMaterialSet& s) const;
  bool IsEmpty() const;
  bool UserDefinedCurve() const { return a[1] != 0 || a[2] != 0 || a[3] != 0; }
  // Solar transmittance at `theta` degrees of incidence.
  double Transmittance(double theta) const;
  bool operator==(const GlazingRow&) const = default;
};
struct GlazingExRow {  // [glazing_material_ex]
  double tau = 0, refl = 0, absorp = 0, refl2 = 0, absorp2 = 0;
  std::string source;
  void Load(const CGlazingMatExSet& s);
  void Store(CGlazingMatExSet& s) const;
  bool IsEmpty() const;
  bool operator==(const GlazingExRow&) const = default;
};
struct FrameRow {  // [frame_material]
  double uValue = 0;
  void Load(const CFrameMaterialSet& s);
  void Store(CFrameMaterialSet& s) const;
  bool IsEmpty() const { return uValue == 0; }
  bool operator==(const FrameRow&) const = default;
};
struct PvRow {  // [pv_material]
  double efficiency = 0, shadEff = 0;
  int prop = 0;
  std::string desc;
  void Load(const CPvMaterialSet& s);
  void Store(CPvMaterialSet& s) const;
  bool IsEmpty() const { return efficiency == 0 && shadEff == 0 && prop == 0 && desc.empty(); }
  bool operator==(const PvRow&) const = default;
};
struct MoistRow {  // [moist_material]
  double dtfreez = 0, lambda = 0, lambdauw = 0, lambdaui = 0, tclambda = 0, ucr = 0, ucap = 0, uvac = 0;
  void Load(const CMoistMaterialSet& s);
  void Store(CMoistMaterialSet& s) const;
  bool IsEmpty() const;
  bool operator==(const MoistRow&) const = default;
};
struct ElementRow {  // [building_element]
  std::string sfb, name = "NewName", unit = "m2";
  double lifetime = 1.0;
  void Load(const CBuildElemSet& s);
  void Store(CBuildElemSet& s) const;
  bool operator==(const ElementRow&) const = default;
};

// One property row of a material as the sheet holds it: shown = its page is in the sheet,
// exists = the material had the row when the sheet was opened.
template <class Row>
struct Aspect {
  bool shown = false;
  bool exists = false;
  Row row;
  bool operator==(const Aspect&) const = default;
};

// The aspects in the order they are written.
enum AspectIndex { kThermal, kEnvironment, kGlazing, kGlazingEx, kFinish, kFrame, kPv, kMoisture, kPcm, kAspects };

struct MaterialEdit {
  MaterialRow material;
  Aspect<ConstRow> thermal;
  Aspect<EnvRow> environment;
  Aspect<GlazingRow> glazing;
  Aspect<GlazingExRow> glazingEx;
  Aspect<FinishRow> finish;
  Aspect<FrameRow> frame;
  Aspect<PvRow> pv;
  Aspect<MoistRow> moisture;
  bool pcm = false;  // the material has a conductivity curve
  bool operator==(const MaterialEdit&) const = default;
  // Loads every aspect row the material has (found by its SfB text) and marks them existing.
  void LoadAspects(CZanDB& db, bool withEnvironment);
};

// A layer or a material amount of an element as the editor holds it; `loaded` is its place
// among the rows the editor read (-1: added in the editor).
struct LayerRow {
  std::string madeOf;
  double resistance = 0, thickness = 0;
  int order = 0;
  int loaded = -1;
  bool SameValues(const LayerRow& o) const {
    return madeOf == o.madeOf && resistance == o.resistance && thickness == o.thickness && order == o.order;
  }
};
struct AmountRow {
  std::string madeOf, unit = "m2";
  double volume = 0;
  int loaded = -1;
  bool SameValues(const AmountRow& o) const { return madeOf == o.madeOf && unit == o.unit && volume == o.volume; }
};
// The layers ([order] first) and material amounts (by material) of one element.
struct ElementRows {
  std::vector<LayerRow> layers;
  std::vector<AmountRow> amounts;
  // Reads them by the element's SfB text, each row's `loaded` its place.
  ZANDB5_API bool Load(CZanDB& db, const std::string& sfb, std::string* error = nullptr);
};

// Which aspect pages the editor shows for a material: by the first character of its SfB text,
// without regard to case: "a" glazing, "b"/"c" frame, "0"-"8" finish, "9" PV, "e"-"v" thermal,
// moisture and PCM; anything else none.
enum class EditKind { Glazing, Frame, Finish, Pv, Construction, None };
ZANDB5_API EditKind EditKindOf(std::string_view sfb);

// ---- The edits (each one transaction; false and `error` when it was rolled back) ----------
// A new material (copy: from `source`, with its four moisture curves when a moisture row is
// written). Refused without writing when the SfB text is empty or already used.
ZANDB5_API bool WriteNewMaterial(CZanDB& db, const MaterialEdit& edit, bool copy, const std::string& source,
                                 std::string* error);
// An edited material and its shown aspects: rows kept, changed, added or deleted as the pages
// say. Only what differs from `loaded` (what the editor read) is written, rows found by their
// SfB text; when another program changed such a row since, nothing is written, `error` says
// so with what the file holds now and `conflict` is set (the other program's change stays).
ZANDB5_API bool WriteEditedMaterial(CZanDB& db, const MaterialEdit& loaded, const MaterialEdit& edit,
                                    std::string* error, bool* conflict = nullptr);
// After such a refusal: what the editor read becomes what the file holds now, so that the next
// write stores the editor's values over the other change.
ZANDB5_API bool RereadMaterial(CZanDB& db, MaterialEdit& loaded);
ZANDB5_API bool WriteNewElement(CZanDB& db, const ElementRow& element, std::string* error);
// An edited element with its layers and material amounts, written as the material above:
// only what differs from what was loaded, and nothing when another program changed it since.
// A layer or amount that the edit adds or changes must hold what the runs take (zandb5/ranges.h):
// else nothing is written and `error` names it.
ZANDB5_API bool WriteEditedElement(CZanDB& db, const ElementRow& loaded, const ElementRow& element,
                                   const ElementRows& loadedRows, const ElementRows& rows, std::string* error,
                                   bool* conflict = nullptr);
// The refusal of such rows ("" when they may be written); `layer`: the place of the refused
// layer, -1 for an amount.
ZANDB5_API std::string ElementRowsRefusal(const std::string& sfb, const ElementRows& loadedRows,
                                          const ElementRows& rows, int* layer = nullptr);
// After a refusal for another program's change: what the editor read becomes what the file
// holds now; rows the other program changed are the editor's own from then on (its rows replace
// them on the next write).
ZANDB5_API bool RereadElement(CZanDB& db, ElementRow& loaded, ElementRows& loadedRows, ElementRows& rows);
// A copy of element `source` under `target`, with its layers and material amounts when asked.
ZANDB5_API bool CopyElement(CZanDB& db, const std::string& source, const std::string& target, bool layers,
                            bool amounts, std::string* error);
// An element with its layers and material amounts.
ZANDB5_API bool DeleteElement(CZanDB& db, const std::string& sfb, std::string* error);
// A material with every row of every property and curve table keyed by its SfB text. Layers
// and amounts that use it stay (they show the material as missing).
ZANDB5_API bool DeleteMaterial(CZanDB& db, const std::string& sfb, std::string* error);
// Replaces a curve (one write, as the curve dialogs do).
ZANDB5_API bool ReplaceCurve(CCurveSet& set, const std::string& sfb, const PointList& points, std::string* error);

// Called after every row an edit writes (tests stop the process there).
ZANDB5_API void SetEditStepHook(std::function<void()> hook);

// ---- Small rules of the window and its pages ---------------------------------------------
// "%1.*lf" with as many decimals as the six-decimal text has before its trailing zeros, written
// with `decimalPoint` as its decimal sign whatever the C library's locale.
ZANDB5_API std::string FormatNumber(double value, char decimalPoint = '.');
// Least-squares polynomial of degree m through n points (weights optional): m + 1 power
// coefficients into `out`; 0 when m is above 31 (out unchanged), else 1.
ZANDB5_API int FitPolynomial(int n, int m, const double* x, const double* y, double* out,
                             const double* weights = nullptr);
// A colour channel of a fraction: fraction x 255, truncated, low 8 bits.
ZANDB5_API int ColourChannel(double fraction);

}  // namespace zandb
