// The plan view's commands that open a dialog: Options, and Move (a wall, a windoor or
// opening, or a building).
#include <QApplication>

#include <algorithm>
#include <cstdio>

#include "editor/editor_doc.h"
#include "editor/move_size.h"
#include "editor/program_settings.h"
#include "planmovedlg.h"
#include "planview.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

// Model ids and names are path text, so they are converted to UTF-8 before becoming a QString.
QString Text(const std::string& model) { return QString::fromStdString(plat::Utf8FromPathText(model)); }

void Inform(QWidget* owner, const QString& text) { vui::MessageBox(owner, text, {}, plat::MB_OK | plat::MB_ICONINFORMATION); }

// Null is not an element; OnMove relies on a true result to treat the object as an
// EnclosingElement with static_cast.
bool IsElement(STEPheader* h) {
  if (!h) return false;
  const int t = h->Type();
  return t == EnclosingElement::kType || t == Construction::kType || t == Wall::kType || t == Floor::kType ||
         t == Ceiling::kType || t == Windoor::kType || t == Hole::kType || t == PvArray::kType;
}

// "<space>(<cell>)" for the cell a side faces, else "Outdoors".
QString SideText(FaceSide* side) {
  // A missing side or one facing no cell reads "Outdoors"; a cell that represents no space gives
  // only the parenthesised cell id, with nothing before it.
  Cell* cell = side ? side->faces_cell : nullptr;
  if (!cell) return QStringLiteral("Outdoors");
  Space* space = cell->Represents();
  return Text(space ? space->Id() : "") + "(" + Text(cell->Id()) + ")";
}

}  // namespace

// ---- Options ------------------------------------------------------------------------------

void PlanViews::OnViewOptions() {
  // Fills the dialog from the views' state (markers, extents, grid and step sizes) and from the
  // stored program settings.
  QWidget* owner = activePane();
  ViewOptions v;
  v.eye = state_.marker[plan::kEye];
  v.viewPoint = state_.marker[plan::kViewPoint];
  v.min = state_.min;
  v.max = state_.max;
  v.grid = state_.grid;
  v.scale = state_.scale;
  v.snap = state_.snap;
  v.rotate = state_.rotateStep;
  v.zoom = state_.zoomFactor;
  v.undoLevels = ReadSetting(Setting::UndoLevels);
  v.localUndo = ReadSetting(Setting::LocalUndo) != 0;
  v.recentFiles = ReadSetting(Setting::RecentFiles);
  v.openRecent = ReadSetting(Setting::OpenRecentFile) != 0;
  v.splash = ReadSetting(Setting::ShowSplash) != 0;
  v.hideRooms = ReadSetting(Setting::HideRooms) != 0;
  v.hideInnerShells = ReadSetting(Setting::HideInnerShell) != 0;
  v.autoCheckUpdate = ReadSetting(Setting::AutoCheckUpdate) != 0;
  v.floatingToolbar = ReadSetting(Setting::FloatToolbar) != 0;
  v.autoFaceside = ReadSetting(Setting::AutoFaceside) != 0;
  v.autoUpdate = ReadSetting(Setting::AutoUpdateView) != 0;
  v.stepErrors = ReadSetting(Setting::Error) != 0;
  v.englishHelp = ReadSetting(Setting::F1EnglishHelp) != 0;
  // Kept so that, after the dialog, only values the user actually changed trigger writes and
  // restart notices.
  const ViewOptions before = v;

  CViewOptionsDlg dlg(owner, v);
  // Cancel leaves both the views' state and the stored settings untouched.
  if (dlg.exec() != QDialog::Accepted) return;
  const ViewOptions& n = dlg.values;
  state_.grid = n.grid;
  state_.scale = n.scale;
  // A scale or grid changed here is the user's option as well as the views' now; one left as
  // the dialog showed it (a project's own) leaves the option alone.
  if (n.grid != before.grid) WriteThousandths(Setting::Grid, n.grid);
  if (n.scale != before.scale) WriteThousandths(Setting::Scale, n.scale);
  state_.snap = n.snap;
  if (frame_) frame_->Snap(n.snap);
  state_.rotateStep = n.rotate;
  state_.zoomFactor = n.zoom;
  // These settings are written back on every accept, changed or not.
  WriteSetting(Setting::AutoUpdateView, n.autoUpdate);
  WriteSetting(Setting::RecentFiles, n.recentFiles);
  if (n.recentFiles != before.recentFiles)
    Inform(owner, QStringLiteral("Change of 'Recent Files' will take effect next time the program is started"));
  WriteSetting(Setting::FloatToolbar, n.floatingToolbar);
  WriteSetting(Setting::Error, n.stepErrors);
  WriteSetting(Setting::AutoFaceside, n.autoFaceside);
  WriteSetting(Setting::OpenRecentFile, n.openRecent);
  WriteSetting(Setting::ShowSplash, n.splash);
  WriteSetting(Setting::HideRooms, n.hideRooms);
  WriteSetting(Setting::HideInnerShell, n.hideInnerShells);
  WriteSetting(Setting::AutoCheckUpdate, n.autoCheckUpdate);
  // Undo levels and local undo are written together, and only when either of them changed, so the
  // restart notice shows at most once.
  if (n.undoLevels != before.undoLevels || n.localUndo != before.localUndo) {
    WriteSetting(Setting::UndoLevels, n.undoLevels);
    WriteSetting(Setting::LocalUndo, n.localUndo);
    Inform(owner, QStringLiteral("Change of undo will take effect next time the program is started"));
  }
  // The inner-shell flag is applied on every accept, while room hiding is re-applied only when it
  // changed.
  drawInnerShell_ = !n.hideInnerShells;
  if (n.hideRooms != before.hideRooms) applyHideRooms(n.hideRooms);
  if (n.englishHelp != before.englishHelp) {
    WriteSetting(Setting::F1EnglishHelp, n.englishHelp);
    Inform(owner, QStringLiteral("Change of language for F1-help will take effect next time the program is started"));
  }
  // The frame keeps the program's settings it writes again when it closes.
  if (frame_) frame_->OptionsChanged();
  // Markers and extents are applied last, then the views are redrawn with refresh(false).
  state_.marker[plan::kViewPoint] = n.viewPoint;
  state_.marker[plan::kEye] = n.eye;
  state_.min = n.min;
  state_.max = n.max;
  refresh(false);
}

// ---- Move ---------------------------------------------------------------------------------

void PlanViews::MoveBuilding(Building* building) {
  if (!frame_ || !building) return;
  const std::vector<Vertex*>& selected = frame_->SelectedVertices();
  // Only the first selected vertex serves as the reference point.
  Vertex* vx = selected.empty() ? nullptr : selected.front();
  plan::Point v{0, 0, 0};
  // A vertex without geometry still counts as selected (rotation stays enabled), but the reference
  // stays at the origin.
  if (vx && vx->has_geometry) v = {vx->X(), vx->Y(), vx->Z()};
  // The proposed move is the vertex negated: with a vertex at (2, 3, 0) the dialog offers (-2, -3,
  // 0), which brings that vertex to the origin.
  CBuildMoveDlg dlg(activePane(), Text(building->Id()), vx != nullptr, vx ? plan::Point{-v.x, -v.y, -v.z} : plan::Point{});
  if (dlg.exec() != QDialog::Accepted) return;
  moving::BuildingMove m;
  m.distance = dlg.distance;
  m.scale = dlg.scale;
  m.rotation = dlg.rotation;
  // A failed move skips the redraw and the modified callback.
  if (!moving::MoveBuilding(*frame_, building, v, m)) return;
  refresh(true);
  if (modified) modified();
}

// Chooses the operation from the frame's current object: a building goes to MoveBuilding, a
// windoor or opening face is moved and sized, any other face is moved along its normal.
void PlanViews::OnMove() {
  if (!frame_ || !frame_->Model()) return;
  QWidget* owner = activePane();
  STEPheader* cur = frame_->CurrentObject();
  Face* face = nullptr;
  EnclosingElement* element = nullptr;
  // A selected face maps to the element it represents, which can be null; an element maps back to
  // its face.
  if (cur && cur->Type() == Face::kType) {
    face = static_cast<Face*>(cur);
    element = face->RepresentsEnclElem();
  } else if (IsElement(cur)) {
    element = static_cast<EnclosingElement*>(cur);
    face = element->represented_by;
  } else if (cur && cur->Type() == Building::kType) {
    MoveBuilding(static_cast<Building*>(cur));
    return;
  }
  // Reached with no current object, an unhandled type, or an element without a face.
  if (!face) {
    Inform(owner, QStringLiteral(
                      "Select the Wall to be moved in the direction of its Normal.\nSelect Vertices of the Wall NOT to be "
                      "moved.\nOr select a Windoor/Opening to be moved and/or sized.\nOr select a Building to be moved.\nOr "
                      "select a Building to be moved, scaled and/or rotated relative to a selected Vertex."));
    return;
  }
  STEPmodel* model = frame_->Model();
  // The undo label names the element when there is one, otherwise the face.
  const std::string id = element ? element->Id() : face->Id();

  if (frame_->IsInsertedFace(face)) {
    // Windoor or opening: one selected edge of its face and one vertex of that edge.
    const auto& edges = frame_->SelectedEdges();
    const auto& vertices = frame_->SelectedVertices();
    Edge* edge = edges.size() == 1 ? edges.front() : nullptr;
    Vertex* vertex = vertices.size() == 1 ? vertices.front() : nullptr;
    // Valid only with exactly one selected edge and one selected vertex, the vertex lying on that
    // edge.
    bool ok = edge && vertex && edge->VxBelongsTo(vertex);
    if (ok) {
      ok = false;
      // The edge must also appear in the face's own edge list; the loop stops at the first match.
      for (STEPlist* n = face->has_edge ? face->has_edge->first : nullptr; n && !ok; n = n->next) ok = n->value.inst == edge;
    }
    moving::LocalFrame lf;
    const plan::Point& e = state_.marker[plan::kEye];
    const plan::Point& vp = state_.marker[plan::kViewPoint];
    // The view direction, from the eye marker to the viewpoint marker, is handed to WindoorFrame,
    // which can still refuse and lead to the same instruction.
    if (!ok || !moving::WindoorFrame(vertex, edge, face, {vp.x - e.x, vp.y - e.y, vp.z - e.z}, lf)) {
      Inform(owner, QStringLiteral("Select an Edge of the selected Windoor/Opening and\nselect one Vertex of the selected Edge.\n"));
      return;
    }
    CWindoorMoveDlg dlg(owner, Text(id));
    if (dlg.exec() != QDialog::Accepted) return;
    // The undo snapshot is taken only after the dialog is accepted and before the face changes.
    frame_->Undo().Push(model, ("Move/Size " + id).c_str());
    // A reversed local frame flips the sign of width and distance; height and offset keep the sign
    // the user typed.
    const double sign = lf.reversed ? -1.0 : 1.0;
    moving::MoveSizeFace(face, lf, sign * dlg.width, sign * dlg.dist, dlg.height, dlg.offset);
    // With Move all, every other segment of the holding construction is shifted by the same
    // distance and offset but gets no width or height change; the selected element is skipped
    // because it was already moved.
    if (dlg.moveAll && element)
      if (Construction* holder = moving::FindHoldingConstruction(model, element))
        for (STEPlist* n = holder->includes_segments ? holder->includes_segments->first : nullptr; n; n = n->next) {
          auto* other = static_cast<EnclosingElement*>(n->value.inst);
          if (other && other != element && other->represented_by)
            moving::MoveSizeFace(other->represented_by, lf, 0, sign * dlg.dist, 0, dlg.offset);
        }
  } else {
    // The dialog starts from the previous wall distance and labels each direction with the space
    // and cell on that side.
    CFaceMoveDlg dlg(owner, lastWallDistance_, SideText(face->Side(0)), SideText(face->Side(1)));
    // Zero or a NaN distance fails the positive test and abandons the move.
    if (dlg.exec() != QDialog::Accepted || !(dlg.distance > 0)) return;
    EditorDoc doc(frame_);
    // Coincident vertices are merged before the undo snapshot, so undo restores the merged model.
    doc.MergeCoincidentVertices();
    frame_->Undo().Push(model, ("Move " + id).c_str());
    // Remembered only once a positive distance is accepted.
    lastWallDistance_ = dlg.distance;
    int index = dlg.dir1 ? 0 : 1;
    double distance = dlg.distance;
    FaceSide* side = face->Side(index);
    Cell* cell = side ? side->faces_cell : nullptr;
    // If the chosen side has no normal or faces no cell, the other side's normal is used with the
    // distance negated, and no cell is passed for keeping rooms.
    if (!side || !side->has_normal || !cell) {
      distance = -distance;
      side = face->Side(1 - index);
      cell = nullptr;
    }
    Vector offset;
    // With no normal on either side the offset stays as the Vector constructor left it.
    if (side && side->has_normal) offset = Vector(side->has_normal->x, side->has_normal->y, side->has_normal->z);
    offset *= distance;
    ObjectList elements;
    if (element) elements.Add(element);
    bool holes = true;
    if (dlg.moveAll) {
      moving::MoveCoplanarFaces(*frame_, elements, face, offset);
      // Only in Move all mode is the user asked whether windoors and openings follow; the other
      // modes always move them.
      holes = vui::MessageBox(owner, QStringLiteral("Move Windoor(s) and Opening(s)"), QStringLiteral("Move"),
                              plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    } else if (dlg.keepRooms) {
      // Cell is null here when the fallback above switched sides.
      moving::MoveWallInCell(*frame_, elements, cell, face, offset);
    } else {
      moving::MoveFaceVertices(*frame_, elements, face, offset);
      doc.CloseCellShells();
    }
    // Only entries of Construction type move their holes, and each is then checked for inserted
    // elements left outside it.
    for (ObjectList::Entry* en = holes ? elements.First() : nullptr; en; en = en->next) {
      if (en->key->Type() != Construction::kType) continue;
      auto* el = static_cast<EnclosingElement*>(en->key);
      el->MoveHoles();
      if (!moving::InsertedElementsInside(el))
        Inform(owner, QStringLiteral("At least one Windor or Opening is outside of '%1'").arg(Text(el->Id())));
    }
  }
  // Selection is cleared and the model is set on the frame again before the redraw and the
  // modified callback.
  OnClearSelection();
  frame_->SetModel(model, true);
  refresh(true);
  if (modified) modified();
}

}  // namespace vexo
