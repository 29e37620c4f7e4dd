#pragma once
// Base of every engine object, the air node every object can answer with, and the engine's
// singly linked object lists.
#include <memory>
#include <string>

#include "qorn5/api.h"
#include "qorn5/tx.h"

class STEPheader;

// Air node of a zone or boundary object. With kappa below 0.999 the air temperature grows
// linearly with height from the inlet temperature at the floor to air.T() under the ceiling.
struct QORN5_API Kappa {
  double kappa = 1.0;       // stratification; 1 fully mixed
  TX air;                   // under the ceiling (also the return air)
  double Tin = 20.0;        // inlet temperature at floor level
  double Top = 20.0;        // operative temperature
  double TopBefore = 20.0;  // operative temperature before the control processes of the step
  double topSensitivity = 0;  // dTop per W of solar gain in this step
  double Tmrt = 20.0;       // mean radiant temperature
  double sensorHeight = 1.0;  // relative height of the occupied-zone temperature

  Kappa() = default;
  explicit Kappa(const TX& state) : air(state), Tin(state.T()), Top(state.T()), TopBefore(state.T()), Tmrt(state.T()) {}
  // Air temperature at relative height f (0 floor, 1 ceiling).
  double At(double f) const {
    return kappa >= 0.999 ? air.T() : Tin + ((1.0 - kappa) * f + kappa) * (air.T() - Tin);
  }
  // Occupied-zone air temperature.
  double Ti() const { return At(sensorHeight); }
};

// The layer that sets a construction's largest step: its name, its thickness and sub-layer
// thickness (m) and that sub-layer's time constant (s).
struct QORN5_API StepLimit {
  std::string layer;
  double thickness = 0;
  double dx = 0;
  double tau = 0;
};

// Type codes of engine objects (the model entity type they stand for).
enum SimTypeCode : int {
  kSimOtherBuilding = 9,
  kSimGround = 11,
  kSimVirtualZone = 12,
  kSimZone = 14,
  kSimHole = 22,
  kSimWindoor = 23,
  kSimFaceSide = 32,
  kSimFace = 33,
  kSimSystem = 62,
};

class QORN5_API SimObject {
 public:
  SimObject() = default;
  explicit SimObject(int typeCode, STEPheader* item = nullptr) : type(typeCode), item(item) {}
  virtual ~SimObject();
  SimObject(const SimObject&) = delete;
  SimObject& operator=(const SimObject&) = delete;

  // Air node of the object; none for objects without air.
  virtual Kappa* Air() { return nullptr; }
  int Type() const { return type; }

  SimObject* next = nullptr;  // next object in the building's owner list
  int type = 0;
  STEPheader* item = nullptr;  // model item the object was made from
};

// Node of an engine list: an object and up to two model keys.
struct SimNode {
  SimNode* next = nullptr;
  SimObject* obj = nullptr;
  STEPheader* item = nullptr;
  STEPheader* item2 = nullptr;
};

// Singly linked list of nodes, new nodes in front. The destructor frees the nodes, never
// the objects they point to.
class QORN5_API SimList {
 public:
  SimList();
  ~SimList();
  SimList(const SimList&) = delete;
  SimList& operator=(const SimList&) = delete;

  SimNode* First() const { return first; }
  int Count() const;
  SimNode* Add(SimObject* obj, STEPheader* item = nullptr, STEPheader* item2 = nullptr);
  SimNode* Append(SimObject* obj, STEPheader* item = nullptr, STEPheader* item2 = nullptr);
  void RemoveAll();
  // Removes (and frees) the first node of the object; false when none.
  bool Remove(SimObject* obj);
  SimNode* Find(SimObject* obj) const;
  // Node whose first or second model key is the item.
  SimNode* FindKey(STEPheader* item) const;
  // Ascending type code of the objects; equal codes keep their order.
  void SortByType();
  void Reverse();

  SimNode* first = nullptr;

 private:
  // Long lists answer FindKey from an index of their keys, built at the first search and kept
  // up to date by Add and Append (set-up searches the lists of every face and room).
  struct KeyIndex;
  mutable std::unique_ptr<KeyIndex> keys_;
};

// Walks a list: for (auto* n : Nodes(list)).
struct SimNodeRange {
  struct It {
    SimNode* n;
    SimNode* operator*() const { return n; }
    It& operator++() { n = n->next; return *this; }
    bool operator!=(const It& o) const { return n != o.n; }
  };
  SimNode* first;
  It begin() const { return {first}; }
  It end() const { return {nullptr}; }
};
inline SimNodeRange Nodes(const SimList& list) { return {list.first}; }
