#pragma once
// The plan view's commands that add to the model and take from it, without windows: adding a
// building or a room (a box, a cone, a copy of a room or of a storey) and adding faces and
// edges, splitting and deleting through the frame's selection. Each command checks its input,
// records exactly one undo step before its first change (a refused command records none and
// leaves the model as it was), changes the model through the frame's topology operations and
// refreshes. Messages go through plat::MessageBox; what the windows around do (the tree, the
// dialogs, the document) comes through the hooks.
#include <functional>
#include <string>

#include "editor/editor_frame.h"

struct EditHooks {
  std::function<void()> setModified;             // the document is marked modified
  std::function<void(STEPheader*)> showInTree;   // the object's tree item is selected
  std::function<void()> cleanGeometry;           // the document's silent geometry clean
  std::function<void()> removeUnusedObjects;     // the document's removal of unused objects
  std::function<void()> treeDelete;              // the tree's Delete, its confirmation off
  std::function<STEPheader*()> objectAboveInTree;  // the object of the item above the selected one
  std::function<bool(double&)> askSplitLength;   // the split-edge dialog; false when cancelled
  std::function<void()> updateView;              // the view's Update command
};

class EditCommands {
 public:
  explicit EditCommands(EditorFrame& frame, EditHooks hooks = {}) : frame_(frame), hooks_(std::move(hooks)) {}

  // ---- Buildings and rooms -----------------------------------------------------------------
  struct BuildingSpec {
    std::string building, room;       // names; empty keeps the automatic identifiers
    double x = 0, y = 0, z = 0;       // origin of the room box (m)
    double rotation = 0;              // degrees about the vertical axis, x turning towards y
    double dx = 4.0, dy = 5.0, height = 2.8;
  };
  Building* AddBuilding(const BuildingSpec& spec);

  enum class Shape { Box, Cone, CopyRoom, CopyStorey };
  // Against the frame's current face; the new room, or null (refused, failed or a storey copy).
  Room* AddRoom(Shape shape, double projection, const std::string& name);
  bool CanAddRoom() const;

  bool ExtrudeBox(Cell* cell, Face* face, const Vector& r, double t);
  bool ExtrudeCone(Cell* cell, Face* face, const Vector& r, double t);
  bool CopyRoomAcross(Cell* cell, Face* face, const Vector& r, bool ask);
  bool CopyStorey(Face* face);

  // ---- Faces, edges, splitting and deleting --------------------------------------------------
  void OnAddFace();
  void OnAddEdge();
  void OnSplitFace();
  void OnSplitEdge();
  void OnDelete();
  void DeleteSelectedEdges();
  bool CanAddFace() const { return !frame_.Buildings().empty(); }
  bool CanSplitFace() const;
  bool CanSplitEdge() const;
  bool CanDelete() const { return frame_.CurrentObject() || !frame_.SelectedEdges().empty(); }

  // The split-edge dialog's length, remembered for the program's run.
  static double& SplitLength();

 private:
  void Modified();
  void Info(const std::string& text);
  FaceSide* FreeSide(Face* face, FaceSide** other);
  Room* NewRoomIn(Building* building, Cell* cell, const std::string& name);

  EditorFrame& frame_;
  EditHooks hooks_;
};
