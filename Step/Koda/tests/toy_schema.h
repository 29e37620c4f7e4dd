#pragma once
// A small schema with every attribute kind, so the library is tried on its own.
#include <string>
#include <vector>

#include "koda/koda.h"

enum ToyType { TOY_POINT = 1, TOY_SHAPE = 2, TOY_BOX = 3, TOY_NOTE = 4, TOY_GROUP = 5, TOY_LABEL = 6 };

extern const char* const kToyKinds[3];  // ".ROUND.", ".SQUARE.", ".STAR."

class ToyPoint : public STEPheader {
 public:
  explicit ToyPoint(STEPmodel* m = nullptr) : STEPheader(m) { Type(TOY_POINT); }
  double x = 0, y = 0, z = 0;
};

class ToyShape : public STEPheader {
 public:
  explicit ToyShape(STEPmodel* m = nullptr);
  ~ToyShape() override;
  STEPstring name;
  int count = 0;
  bool visible = false;
  int kind = 0;
  STEPaggr* points;    // of ToyPoint, nulls allowed
  STEPaggr* weights;   // reals
  STEPtextAggr* tags;  // texts
  ToyPoint* anchor = nullptr;
};

class ToyBox : public ToyShape {
 public:
  explicit ToyBox(STEPmodel* m = nullptr) : ToyShape(m) { Type(TOY_BOX); }
  double depth = 0;
};

class ToyNote : public STEPheader {
 public:
  explicit ToyNote(STEPmodel* m = nullptr);
  ~ToyNote() override;
  int state = -1;  // logical
  STEPselect value;
  STEPaggr* levels;  // enumeration indexes
  double scale = 1.0;  // read with a default
};

// A set of shapes (subtypes accepted), no nulls.
class ToyGroup : public STEPheader {
 public:
  explicit ToyGroup(STEPmodel* m = nullptr);
  ~ToyGroup() override;
  STEPaggr* members;
};

class ToyModel : public STEPmodel {
 public:
  explicit ToyModel(StepMessageFn message = nullptr);
};

extern APPobject0 toySchema;

// Message capture for tests: every message of the toy schema's runs lands here.
std::vector<std::string>& ToyMessages();
void ToyCollect(const char* text);

// A fixed clock for byte-for-byte comparisons.
void ToyClock(std::tm* t);

// Builds a model with every kind of value, forward references included.
void BuildToyModel(STEPmodel* m);
// A canonical dump of a model (references as positions in model order).
std::string DumpModel(STEPmodel* m);
