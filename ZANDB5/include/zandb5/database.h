#pragma once
// The components database: one cursor per table on one connection, the queries of the
// window, the editor pages and the copy into a model, and the curve loaders and writers.
//
// Building elements and materials are keyed by their SfB texts ([sfb]); every other table
// refers to them by text ([part_of], [made_of]). Keys match and sort without regard to case,
// as the database always did. Every value reaches SQL as a bound parameter.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db.h"
#include "zandb5/api.h"

// Points of one curve, in order.
class ZANDB5_API PointList {
 public:
  void Append(double x, double y) { points_.emplace_back(x, y); }
  void Clear() { points_.clear(); }
  bool IsEmpty() const { return points_.empty(); }
  int Count() const { return static_cast<int>(points_.size()); }
  const std::vector<std::pair<double, double>>& Points() const { return points_; }

 private:
  std::vector<std::pair<double, double>> points_;
};

// Base of the twenty cursors.
class ZANDB5_API CZanRecordset : public plat::db::Recordset {
 public:
  using plat::db::Recordset::Recordset;
  // Runs the query with this filter, sort and parameter; false on failure or when closed.
  bool Query(std::string_view filter, std::string_view sort, std::string_view param);
};

// Cursors whose current row the window's lists address by index.
class ZANDB5_API CIndexedSet : public CZanRecordset {
 public:
  using CZanRecordset::CZanRecordset;
  // Moves by (index - current index) rows and remembers index; answers the signed distance.
  int MoveToIndex(int index);
  // As MoveToIndex, but -1 (current index -1) on an empty result; answers |distance|.
  int MoveToIndexChecked(int index);
  int m_nCurrent = -1;

 protected:
  // Runs a query and sets the current index to 0 (found) or -1; true when not empty.
  bool Select(std::string_view filter, std::string_view sort, std::string_view param);
};

// Aspect tables keyed by [made_of].
class ZANDB5_API CMadeOfSet : public CZanRecordset {
 public:
  using CZanRecordset::CZanRecordset;
  bool FindMadeOf(std::string_view sfb);
};

// Curve tables: [part_of], [order], then the two values of each point.
class ZANDB5_API CCurveSet : public CZanRecordset {
 public:
  using CZanRecordset::CZanRecordset;
  bool HasCurve(std::string_view sfb);
  bool LoadCurve(std::string_view sfb, PointList& points);
  bool DeleteCurve(std::string_view sfb);
  bool SaveCurve(std::string_view sfb, const PointList& points);
};

class ZANDB5_API CBuildElemSet : public CIndexedSet {
 public:
  enum { kSfb, kName, kUnit, kLifetime };
  CBuildElemSet();
  // Elements whose SfB text begins with the decimal digits of `group`, in SfB order.
  bool SelectGroup(int group);
  // Elements whose SfB text begins with `prefix` (the element page's group listing).
  bool SelectPrefix(std::string_view prefix);
  bool FindSfb(std::string_view sfb);
  std::string m_strConnect;  // the file this set's connection was made to
};

class ZANDB5_API CLayerSet : public CIndexedSet {
 public:
  enum { kPartOf, kMadeOf, kResistance, kThickness, kOrder };
  CLayerSet();
  bool SelectPartOf(std::string_view sfb);
};

class ZANDB5_API CMaterialSet : public CIndexedSet {
 public:
  enum { kSfb, kUnit, kDensity, kName };
  CMaterialSet();
  // By first letter: every material whose SfB begins with the key's first character; else
  // the material whose SfB is the key.
  bool Select(std::string_view key, bool byFirstLetter);
  // One above the largest number that follows `prefix` in the SfB texts; 0 when none.
  int NextFreeNumber(std::string_view prefix);
};

class ZANDB5_API CConstMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kCp, kLambda };
  CConstMaterialSet();
};

class ZANDB5_API CMaterialAmountSet : public CIndexedSet {
 public:
  enum { kPartOf, kMadeOf, kVolume, kUnit };
  CMaterialAmountSet();
  bool SelectPartOf(std::string_view sfb);
};

class ZANDB5_API CEnvMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kGrossEnergy, kCoal, kOil, kNaturalGas, kCo2, kSo2, kNox };
  CEnvMaterialSet();
};

class ZANDB5_API CGlazingMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kDiffuseTransm, kCntRValue, kLinThermResist, kA0, kA1, kA2, kA3 };
  CGlazingMaterialSet();
};

class ZANDB5_API CGlazingMatExSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kTau, kRefl, kAbsorp, kSource, kAbsorp2, kRefl2 };
  CGlazingMatExSet();
};

class ZANDB5_API CFinishMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kEmissivity, kSolarAbsorptance, kReflectance, kSurfaceResist, kRoughness, kSpecularity,
         kRed, kGreen, kBlue };
  CFinishMaterialSet();
};

class ZANDB5_API CFrameMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kUValue };
  CFrameMaterialSet();
};

class ZANDB5_API CPvMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kEfficiency, kDesc, kProp, kShadEff };
  CPvMaterialSet();
};

class ZANDB5_API CMoistMaterialSet : public CMadeOfSet {
 public:
  enum { kMadeOf, kDtFreez, kLambda, kLambdaUw, kLambdaUi, kTcLambda, kUcr, kUcap, kUvac };
  CMoistMaterialSet();
};

class ZANDB5_API CSorptionSet : public CCurveSet {
 public:
  CSorptionSet();
};
class ZANDB5_API CDesorptionSet : public CCurveSet {
 public:
  CDesorptionSet();
};
class ZANDB5_API CDeltaRhSet : public CCurveSet {
 public:
  CDeltaRhSet();
};
class ZANDB5_API CDeltaXSet : public CCurveSet {
 public:
  CDeltaXSet();
};
class ZANDB5_API CPcmSolidSet : public CCurveSet {
 public:
  CPcmSolidSet();
};
class ZANDB5_API CPcmMeltSet : public CCurveSet {
 public:
  CPcmMeltSet();
};
class ZANDB5_API CPcmLambdaSet : public CCurveSet {
 public:
  CPcmLambdaSet();
};

class ZANDB5_API CGlazingMaterialStSet : public CZanRecordset {
 public:
  enum { kMadeOf, kAz, kH0, kH15, kH30, kH45, kH60, kH75 };
  CGlazingMaterialStSet();
  int CountRows(std::string_view sfb);
  // Seven values a row ([az], [h0] ... [h75]) into `table`, at most `maxRows` rows.
  bool LoadTable(std::string_view sfb, double* table, int maxRows);
};

class ZANDB5_API CZanDB {
 public:
  CZanDB();
  ~CZanDB();
  CZanDB(const CZanDB&) = delete;
  CZanDB& operator=(const CZanDB&) = delete;

  // Opens the database file and its tables; 1 on success, 0 on failure. Messages go to the
  // message box (caption "Error").
  int Open(const std::string& path);
  // -1 when the opening ran to its end, else the number (1..9) of the set that failed.
  // A missing required table (sets 1..8) is returned as an error through `error`, with its
  // set number in `errorSet`; the sets from that one on stay closed.
  int OpenAllTables(std::string* error, int* errorSet);
  void Close();
  bool IsOpen() const { return m_BuildElemSet.IsOpen(); }
  // True when the element set cannot be updated or the file cannot be written.
  bool ReadOnly() const;
  // True when a required table (sets 1..8) could not be opened.
  bool Degraded() const { return degraded_; }
  plat::db::Database& Connection() { return db_; }

  CBuildElemSet m_BuildElemSet;
  CLayerSet m_LayerSet;
  CMaterialSet m_MaterialSet;
  CConstMaterialSet m_ConstMaterialSet;
  CMaterialAmountSet m_MaterialAmountSet;
  CEnvMaterialSet m_EnvMaterialSet;
  CGlazingMaterialSet m_GlazingMaterialSet;
  CGlazingMatExSet m_GlazingMatExSet;
  CFinishMaterialSet m_FinishMaterialSet;
  CFrameMaterialSet m_FrameMaterialSet;
  CPvMaterialSet m_PvMaterialSet;
  CMoistMaterialSet m_MoistMaterialSet;
  CSorptionSet m_SorptionSet;
  CDesorptionSet m_DesorptionSet;
  CDeltaRhSet m_DeltaRhSet;
  CDeltaXSet m_DeltaXSet;
  CPcmSolidSet m_PcmSolidSet;
  CPcmMeltSet m_PcmMeltSet;
  CPcmLambdaSet m_PcmLambdaSet;
  CGlazingMaterialStSet m_GlazingMaterialStSet;
  std::string m_strDatabase;  // the path of the open file (what ZanDB::FileName answers)

 private:
  plat::db::Database db_;
  bool degraded_ = false;
};
