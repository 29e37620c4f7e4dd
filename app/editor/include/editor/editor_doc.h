#pragma once
// The project document's clean-up of the model, without windows: the geometry clean (after a
// room was added, a building merged or a wall moved, and as a command), the room clean, the
// model clean command and the removal of unused objects that every save and copy runs. The
// shell's document derives from EditorDoc; the frame it works with is GetFrame().
#include "editor/editor_frame.h"

// The progress control of the status bar; the shell implements it, tests may count.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int pos) = 0;
  virtual void StepIt() = 0;
};

class EditorDoc {
 public:
  explicit EditorDoc(EditorFrame* frame) : frame_(frame) {}
  virtual ~EditorDoc() = default;

  EditorFrame* GetFrame() const { return frame_; }
  STEPmodel* Model() const { return frame_ ? frame_->Model() : nullptr; }
  // Where the clean-ups show their progress (none: no progress shown).
  void SetProgress(Progress* progress) { progress_ = progress; }

  // ---- Geometry --------------------------------------------------------------------------
  void CleanGeometry(bool interactive);
  void OnCleanGeometry() { CleanGeometry(true); }  // command 32929
  bool CanCleanGeometry() const { return Model() != nullptr; }
  void OnCleanCurrentRoom();                         // command 32959
  bool CanCleanCurrentRoom() const;
  void CloseCellShells();

  // ---- Model -----------------------------------------------------------------------------
  void OnCleanModel();  // command 32878
  bool CanCleanModel() const { return Model() != nullptr; }
  // Runs on every save and copy; records no undo step.
  void RemoveUnusedObjects();
  void DeleteFacesOutsideRooms();
  void MergeCoincidentVertices();
  void RemoveDuplicateCellSides();
  void RemoveUnusedTopology();
  void CloseCellHoles(STEPaggr* faces);
  void RelinkOtherSides();
  void RemoveDuplicateElementLinks();
  void RemoveUnusedDatabaseObjects();
  void RemoveUnusedLocations();

 protected:
  // The tree is refilled after the room clean; the shell overrides this.
  virtual void FillTree() {}

 private:
  EditorFrame* frame_;
  Progress* progress_ = nullptr;
};

// ---- Geometry clean stages (free functions on the model) ------------------------------------
// `everyEdge`: each vertex is tried against every edge, not only those near it (the same result,
// slower; a check of the search).
int MergeVertices(STEPmodel* model, double tolerance, Progress* progress, bool everyEdge = false);
int MergeDuplicateEdges(STEPmodel* model, Progress* progress);
int RepairFaces(STEPmodel* model, EditorFrame* frame, Progress* progress);
void KeepFaceRings(STEPaggr* faces);
// `faces` is replaced by a fresh model list when faces were deleted.
int RelinkFacesToCells(STEPmodel* model, EditorFrame* frame, STEPaggr*& faces, STEPaggr* sides);
bool CellClosesOnFace(Cell* cell, Face* face);
bool SameEdgeSet(Face* a, Face* b);
