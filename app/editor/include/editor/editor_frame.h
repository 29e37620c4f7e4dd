#pragma once
// The topology operations of the main frame, without windows. The shell's frame derives from
// EditorFrame and keeps here what the editing commands share: the model, the building list, the
// current object, the selected vertices and edges, the snap distance and the undo store. The
// operations write no undo step, repaint nothing and, unless said, initialise no cell; the
// calling command records its step first and re-initialises and refreshes afterwards.
//
// New entities join the current model, which must be the frame's model while the frame edits
// it (the constructor and SetModel make it so). Messages go through plat::MessageBox.
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/object_list.h"
#include "editor/undo_store.h"
#include "platform/messages.h"
#include "zanmdl/entities.h"

class XPolygon2D;
class XRegion2D;

class EditorFrame {
 public:
  // Takes the model's buildings as they are (nothing is initialised).
  explicit EditorFrame(STEPmodel* model = nullptr);
  virtual ~EditorFrame() = default;
  EditorFrame(const EditorFrame&) = delete;
  EditorFrame& operator=(const EditorFrame&) = delete;

  // ---- Frame state and services --------------------------------------------------------
  STEPmodel* Model() const { return model_; }
  const std::vector<Building*>& Buildings() const { return buildings_; }
  void AppendBuilding(Building* building) { buildings_.push_back(building); }
  STEPheader* CurrentObject() const { return current_; }
  virtual void SetCurrentObject(STEPheader* object) { current_ = object; }
  std::vector<Vertex*>& SelectedVertices() { return selectedVertices_; }
  std::vector<Edge*>& SelectedEdges() { return selectedEdges_; }
  double Snap() const { return snap_; }
  void Snap(double snap) { snap_ = snap; }
  UndoStore& Undo() { return undo_; }
  plat::WindowHandle Window() const { return window_; }
  void Window(plat::WindowHandle w) { window_ = w; }
  // Buildings and rooms hidden in the views ("Hide View" of their property dialogs); a
  // run-time state that SetModel forgets.
  bool HiddenInViews(const STEPheader* object) const { return hidden_.count(object) != 0; }
  void HideInViews(const STEPheader* object, bool hide) {
    if (hide) hidden_.insert(object);
    else hidden_.erase(object);
  }

  // Takes the model again: the building list is re-read, the buildings initialised and the
  // current object cleared. The shell also re-imports the database and rebuilds its tree.
  virtual int SetModel(STEPmodel* model, bool rebuildTree);
  void InitBuildings();
  virtual void RefreshViews(bool /*rebuildTree*/, bool /*recomputeExtents*/) {}
  // The Options dialog has stored new program settings (editor/program_settings.h): the frame
  // takes them over, to act now or from the next start as each one does.
  virtual void OptionsChanged() {}
  // Shows the components database window minimised, when it is open.
  virtual void MinimizeDatabaseWindow() {}
  // Clears what zones, buildings, systems and controls hold of a room, its cell or a zone
  // before it is deleted.
  virtual void RemoveReferences(STEPheader* object);
  // An object was given another identifier (`was` its old one): what names it by that
  // identifier (the project's output lists) follows.
  virtual void ObjectRenamed(STEPheader* /*object*/, const std::string& /*was*/) {}

  // Error message (error icon) and Yes/No question (question icon).
  void Error(const std::string& text);
  bool Ask(const std::string& text);

  // ---- Topology operations -------------------------------------------------------------
  struct Point3 {
    double x, y, z;
  };

  Building* FindBuildingOf(STEPheader* object);
  Vertex* FindOrNewVertex(double x, double y, double z, bool search);
  Edge* FindOrNewEdge(Vertex* a, Vertex* b);
  // The point list ends at the entry that is the first point itself (the same address).
  Face* NewFace(int kind, Cell* cell, std::initializer_list<const Point3*> points);
  Face* NewFaceFromPoints(int kind, Cell* cell, const Point3* points, int count);
  Face* CopyFace(Cell* cell, int kind, Face* face, const Point3& offset);
  static bool IsOutdoorSide(FaceSide* side);
  Face* SplitEdgeAt(Edge* edge, Vertex* vertex);
  Face* SplitFace(Face* face, Vertex* from, Vertex* to, STEPaggr* collect);
  bool AddFace(Cell* cell, double a, double b, double c, double d);
  bool CutFaceByPlane(Face* face, const double plane[4], STEPaggr* collect);
  Edge* MergeEdge(Edge* kept, Edge* other);
  Vertex* MergeVertex(Vertex* kept, Vertex* other);
  STEPheader* MergeWithDuplicate(STEPheader* edgeOrVertex);
  bool DeleteFace(Face* face, bool force);
  void DeleteFaceAndEmptyCells(Face* face);
  void DeleteEdge(Edge* edge);
  void DeleteCell(Cell* cell);
  Space* DeleteRoom(Space* space);
  void DeleteBuilding(Building* building);
  EnclosingElement* FindParentElement(STEPaggr* elements, Face* face);
  STEPheader* RemoveFace(Face* face, bool refuseOutdoor);
  // Why RemoveFace(face, true) would leave the face as it is, before anything is recorded or
  // asked; empty when it may go.
  std::string FaceDeleteRefusal(Face* face);
  void DeleteEnclElem(EnclosingElement* element, bool unlink);
  void UpdateAfterVertexMove(Vertex* vertex, bool moveInserted);
  bool IsInsertedFace(Face* face);
  bool DeleteVertex(Vertex* vertex, bool ask);
  // Deletes an element with its finishes (a windoor with its overhang, fins and systems) and
  // takes it out of the element that holds it; its face stays.
  void DeleteElementAlone(EnclosingElement* element);

  // ---- Coplanar faces ------------------------------------------------------------------
  bool SplitCoplanarFaces(Face* face);
  bool SplitCoplanarAround(Face* face);
  void ReplaceCoveredEdges();

 protected:
  STEPmodel* model_ = nullptr;
  std::vector<Building*> buildings_;
  STEPheader* current_ = nullptr;
  std::vector<Vertex*> selectedVertices_;
  std::vector<Edge*> selectedEdges_;
  double snap_ = 0.1;
  UndoStore undo_;
  plat::WindowHandle window_ = 0;
  std::unordered_set<const STEPheader*> hidden_;

 protected:
  // Drops a deleted entity from the selection and the current object.
  void Forget(STEPheader* gone);
  // Removes a side from its cell's boundary and deletes it; finishes that covered it cover
  // nothing afterwards.
  void DeleteSide(FaceSide* side);

 private:
  void ReadBuildings();
  EnclosingElement* NewElement(int kind, Face* face);
  void NewSides(Face* face, EnclosingElement* element, Cell* cell);
  void DeleteElementFinishesAndParts(EnclosingElement* element);
  void ReleaseElement(EnclosingElement* element, Face* face, bool unlink);
  void DeleteSystem(System* system);
  void MergeCells(Cell* c0, Cell* c1, ObjectList& separating);
};

// The element kind of an entity type number: 22 opening, 23 windoor, 25 PV array, else a
// plain construction.
EnclosingElement* NewEnclosingElement(int kind);

// 0 empty, 1 one edge, 2 every edge collinear with the first, 3 otherwise. Lengths and
// directions are recomputed on the way.
int ClassifyEdgeChain(ObjectList& edges);
int CollectSeparatingFaces(Cell* cell, Cell* other, ObjectList& faces);
bool EdgeUsedElsewhere(Edge* edge, Face* face, STEPaggr* faces);
// The walk from one vertex of a face's boundary to another: each entry an edge and, in a, the
// vertex it leads to.
bool CollectEdgePath(Face* face, Vertex* from, Vertex* to, ObjectList& path);
bool VertexUsedElsewhere(Vertex* vertex, Edge* edge, STEPaggr* edges);

// ---- Coplanar helpers ------------------------------------------------------------------
void CollectCoplanarFaces(const Vector& normal, Edge* skip, Face* face, STEPaggr* faces, ObjectList& group);
XRegion2D* SubtractRegion(XRegion2D* region, XPolygon2D* polygon);
void SetFaceOutline(Face* face, XPolygon2D* polygon, STEPaggr* edges, STEPaggr* vertices, const Matrix4d& m2,
                    double depth);
bool FaceMatchesPolygon(Face* face, XPolygon2D* polygon, const Matrix4d& m2, double depth);
Face* NewFaceWithSides();
