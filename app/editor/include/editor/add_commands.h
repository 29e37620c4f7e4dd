#pragma once
// The plan view's commands that add to the model and take from it, without windows: adding a
// building or a room (a box, a cone, a copy of a room or of a storey) and adding faces and
// edges, splitting and deleting through the frame's selection. Each command checks its input,
// records exactly one undo step before its first change (a refused command records none and
// leaves the model as it was), changes the model through the frame's topology operations and
// refreshes. Messages go through plat::MessageBox; what the windows around do (the tree, the
// dialogs, the document) comes through the hooks.
#include <functional>
#include <memory>
#include <string>

#include "editor/editor_frame.h"
#include "editor/move_size.h"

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
  Building* AddBuilding(const BuildingSpec& wanted);

  enum class Shape { Box, Cone, CopyRoom, CopyStorey };
  // Against the frame's current face; the new room, or null (refused, failed or a storey copy).
  Room* AddRoom(Shape shape, double projection, const std::string& name);
  bool CanAddRoom() const;
  // Why Add Room cannot run now; empty when it can.
  std::string RoomRefusal() const;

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

  // ---- Windoors, openings and PV arrays ------------------------------------------------------
  enum WindoorKind { kWindoor = 0, kOpening = 1, kPvArray = 2 };
  struct WindoorLayout {
    std::string name;
    double width = 1.0, height = 1.0;
    double offset = 0.8;    // of the lower edge above the selected edge
    double distance = 0.2;  // from the selected vertex to the first item
    int xItems = 1;
    double xSpacing = 0.2;
    int yItems = 1;
    double ySpacing = 0.2;
  };
  static WindoorLayout& RememberedLayout();
  static double& RememberedDt();
  static double& RememberedDt0();

  // The current object is a construction (or a face of one) other than a windoor.
  bool CanAddWindoors() const;
  // Why Add Windoors, Opening or PV Array cannot run now; empty when it can.
  std::string WindoorRefusal() const;
  // What Add Windoors needs selected.
  static const char* const kWindoorHint;
  // A message box with the information icon.
  void Info(const std::string& text);
  // The wall, its face, the selected edge and vertex; false (after the information) otherwise.
  bool WallForWindoors(EnclosingElement*& wall, Face*& face, Vertex*& vertex, Edge*& edge);

  // One showing of the windoor dialog: items laid out along the selected edge of a wall, in
  // the wall's own frame seen along `view` (from the Eye to the ViewPoint). Every Apply makes
  // a batch; the first element of the showing records the undo step.
  class WindoorBatch {
   public:
    int Apply(const WindoorLayout& layout);  // the number of elements made by this Apply
    bool Mirror() const { return mirror_; }
    int Made() const { return made_; }
    EnclosingElement* Wall() const { return wall_; }
    const plan::ScreenPolygon& Outline() const { return outline_; }
    // Local (u, v) in metres to model coordinates.
    Vector ToModel(double u, double v) const;

   private:
    friend class EditCommands;
    WindoorBatch(EditCommands& owner, int kind, EnclosingElement* wall, Face* face, int vertices)
        : owner_(owner), kind_(kind), wall_(wall), face_(face), outline_(vertices) {}
    EditCommands& owner_;
    int kind_;
    EnclosingElement* wall_;
    Face* face_;
    plan::ScreenPolygon outline_;
    moving::LocalFrame local_{};
    bool mirror_ = false;
    bool undoPending_ = true;
    int made_ = 0;
  };
  std::unique_ptr<WindoorBatch> BeginWindoors(int kind, const Vector& view);
  // After the dialog closes: the selection is cleared and the views refreshed.
  void EndWindoors();
  // The refusals of Insert Windoor, before its dialog: false after the message.
  bool CheckInsertWindoor();
  // Fills the wall with one windoor (or opening) leaving a frame of dt; true when made.
  bool InsertWindoor(bool windoor, double dt, double dt0);

 private:
  void Modified();
  FaceSide* FreeSide(Face* face, FaceSide** other);
  Room* NewRoomIn(Building* building, Cell* cell, const std::string& name);

  EditorFrame& frame_;
  EditHooks hooks_;
};
