// The commands of the plan view: centre lines and nodes on the drawing, and faces, windows,
// doors, spaces and building elements on the model.
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <strings.h>

#include "app.h"
#include "cadora/filter.h"
#include "document.h"
#include "frames.h"
#include "plan_dialogs.h"
#include "platform/messages.h"
#include "view.h"
#include "vexoui/questions.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace cadora {

namespace {

// Shows text with only an OK button; the icon is an error unless the caller gives another, as
// RemoveSelected does with a warning.
void Refuse(QWidget* owner, const char* text, unsigned icon = plat::MB_ICONERROR) {
  vui::MessageBox(owner, QString::fromLatin1(text), {}, plat::MB_OK | icon);
}

// True only when the user answers Yes; any other answer counts as No.
bool Confirm(QWidget* owner, const char* question) {
  return vui::MessageBox(owner, QString::fromLatin1(question), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

// The same question, owned by whatever window is active, in the form of a plain function that
// AddWinDoor can call.
bool AskYesNo(const char* question) { return Confirm(QApplication::activeWindow(), question); }

// A small set of lines: new entries at the front, a present line is not added twice.
class LineSet {
 public:
  // The linear search keeps the set free of duplicates. push_front makes Lines() list the newest
  // line first, so its front is the last line added.
  void Add(PlanLine* l) {
    if (std::find(lines_.begin(), lines_.end(), l) == lines_.end()) lines_.push_front(l);
  }
  const std::deque<PlanLine*>& Lines() const { return lines_; }
  size_t Count() const { return lines_.size(); }

 private:
  std::deque<PlanLine*> lines_;
};

// Rounds to the nearest whole thousandth, half away from zero: 0.3 gives 300 and 0.0005 gives 1.
int Thousandths(double v) { return static_cast<int>(std::lround(1000 * v)); }

// A line that goes leaves every view of its document first (current item, selection).
void Forget(DxfDoc& doc, const PlanLine* line) {
  // Every pane of every frame of the document drops the line.
  for (ChildFrame* f : doc.frames)
    for (int i = 0; i < f->paneCount(); ++i) f->view(i)->ForgetLine(line);
}

// Removes a line of the face list; a face takes its windows and doors and its place in spaces.
void RemoveModelLine(DxfDoc& doc, PlanLine* line) {
  PlanLineList& faces = doc.plan.faces;
  if (line->kind == kFace) {
    auto* face = static_cast<PlanFace*>(line);
    // Views forget each window and door of the face before RemoveWinDoorsOf takes them out of the
    // list, so none keeps pointing at a removed line.
    for (PlanLine* w : faces.Lines())
      if (w->kind == kWinDoor && static_cast<PlanWinDoor*>(w)->face == face) Forget(doc, w);
    faces.RemoveWinDoorsOf(face);
    doc.plan.spaces.RemoveFaceFromSpaces(face);
  }
  // The line itself leaves the views before the list removes it.
  Forget(doc, line);
  faces.RemoveLine(line);
}

}  // namespace

// ---- Band tests -------------------------------------------------------------------------

bool DxfView::InBand(const PlanPoint& p) const { return bandLogical_.contains(ToLogical(p.x, p.y)); }

// For a point at logical (10, 20), the box spans 1..21 across and 9..30 down, so the point tested
// is (11, 19), not the node's own point.
bool DxfView::NodeInBand(const FrameNode& n) const {
  if (!n.point) return false;
  // The centre of the node's box, as the hit tests see it.
  const QPoint at = ToLogical(n.point->x, n.point->y);
  const int left = at.x() - 9, right = at.x() + 11, top = at.y() - 11, bottom = at.y() + 10;
  return bandLogical_.contains(QPoint((left + right) / 2, (top + bottom) / 2));
}

// A line wholly inside the band meets none of the four segments and gives false, which is why
// callers also test both of its ends with InBand.
bool DxfView::CrossesBand(const PlanLine& l) const {
  if (!l.p0 || !l.p1) return false;
  const QRect& r = bandLogical_;
  PlanPoint c[4];
  const QPoint corners[4] = {{r.left(), r.top()}, {r.left(), r.bottom()}, {r.right(), r.top()}, {r.right(), r.bottom()}};
  // Corners in the order left-top, left-bottom, right-top, right-bottom, so the pairs (0,1) and
  // (2,3) are sides and (1,2) and (3,0) are diagonals.
  for (int i = 0; i < 4; ++i) ToPlan(corners[i], c[i].x, c[i].y);
  // The band's two sides and its two diagonals.
  for (int i = 0; i < 4; ++i) {
    double s, t;
    if (l.Intersect(c[i], c[(i + 1) % 4], &s, &t)) return true;
  }
  return false;
}

// ---- Centre lines and nodes ---------------------------------------------------------------

void DxfView::ClearSelected() {
  selection_.Clear();
  // Node selection lives on the frame; its other views are redrawn only when some node was
  // selected.
  if (frame_->ClearSelectedNodes()) frame_->UpdateAllViews();
  viewport()->update();
}

PlanLine* DxfView::MakeCenterLine(PlanLine* l1, PlanLine* l2) {
  // Without two lines given, the selection supplies them. A single selected line serves as both,
  // giving a centre line along itself named "C-0".
  if (!l1 || !l2) {
    const auto& e = selection_.Entries();
    if (e.empty() || e.size() > 2) {
      Refuse(this, "Select two lines");
      return nullptr;
    }
    // The line selected last is the second one.
    l2 = static_cast<PlanLine*>(const_cast<void*>(e.front().key));
    l1 = e.size() == 2 ? static_cast<PlanLine*>(const_cast<void*>(std::next(e.begin())->key)) : l2;
    statusBuffer_ = QStringLiteral("C-%1").arg(Thousandths(std::fabs(l1->SignedDistance(*l2->p0))));
  }
  // The normals (a, b) of parallel lines have a zero cross product; a tolerance of 0.001 allows
  // for rounding.
  if (std::fabs(l1->a * l2->b - l1->b * l2->a) > 0.001) {
    Refuse(this, "The lines are not parallel");
    return nullptr;
  }
  // The squared length of the first line divides the projections below, so a line of zero length
  // is refused.
  const double len2 = l1->length * l1->length;
  if (len2 <= 0) {
    Refuse(this, "The lines are too small");
    return nullptr;
  }
  const PlanPoint &p0 = *l1->p0, &q0 = *l2->p0, &q1 = *l2->p1;
  // c0 lies halfway between q0 and its foot on the first line, and c1 halfway between q1 and that
  // same foot, so c1 - c0 is half the second line. With (0,0)-(10,0) and (0,2)-(10,2): c0 = (0,1),
  // c1 = (5,1), direction (1,0), centre line y = 1.
  const double t = ((q0.x - p0.x) * l1->dx + (q0.y - p0.y) * l1->dy) / len2;
  const double c0x = (p0.x + t * l1->dx + q0.x) / 2, c0y = (p0.y + t * l1->dy + q0.y) / 2;
  const double t1 = ((c0x - p0.x) * l1->dx + (c0y - p0.y) * l1->dy) / len2;
  const double c1x = (p0.x + t1 * l1->dx + q1.x) / 2, c1y = (p0.y + t1 * l1->dy + q1.y) / 2;
  double vx = c1x - c0x, vy = c1y - c0y;
  const double v = std::hypot(vx, vy);
  // Since v is half the second line's length, a second line shorter than 0.002 gives no usable
  // direction.
  if (v < 0.001) {
    Refuse(this, "The lines are too small");
    return nullptr;
  }
  vx /= v;
  vy /= v;
  // Across the whole drawing in the line's main direction.
  const double* e = doc_->plan.extents;
  double x0, y0, x1, y1;
  // Stepping along the larger component keeps the division away from a near-zero one; in the
  // example x runs from e[0] to e[2] with y staying 1.
  if (std::fabs(vx) > std::fabs(vy)) {
    x0 = e[0];
    x1 = e[2];
    y0 = (x0 - c0x) * vy / vx + c0y;
    y1 = (x1 - c0x) * vy / vx + c0y;
  } else {
    y0 = e[1];
    y1 = e[3];
    x0 = (y0 - c0y) * vx / vy + c0x;
    x1 = (y1 - c0y) * vx / vy + c0x;
  }
  // The stored value is the distance between the two lines, 2 in the example.
  PlanLine* line = doc_->plan.drawing.AddCenterLine(x0, y0, x1, y1, std::fabs(l1->SignedDistance(*l2->p0)), kPenLightGreen);
  ClearSelected();
  return line;
}

PlanLine* DxfView::MakeCenterLineFromBand() {
  std::vector<PlanLine*> found;  // in the order they were collected
  for (PlanLine* l : doc_->plan.drawing.Lines())
    if (CrossesBand(*l) && std::find(found.begin(), found.end(), l) == found.end()) found.push_back(l);
  // Fewer than two crossing lines, or any two of them meeting each other, build no centre line,
  // and AddCenterLine then reports the failure.
  if (found.size() < 2) return nullptr;
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = i + 1; j < found.size(); ++j)
      if (found[i]->Intersect(*found[j]->p0, *found[j]->p1)) return nullptr;
  // Across the wall: by the distance of the first line's start from each line.
  const PlanPoint& start = *found.front()->p0;
  std::vector<std::pair<double, PlanLine*>> order;
  // Each line's offset is the signed distance of the first line's start from it. Once sorted, the
  // gaps go into the name: offsets 0, 0.1 and 0.3 give "C-100-200".
  for (PlanLine* l : found) order.emplace_back(l == found.front() ? 0.0 : l->SignedDistance(start), l);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  statusBuffer_ = QStringLiteral("C");
  for (size_t i = 1; i < order.size(); ++i)
    statusBuffer_ += QStringLiteral("-%1").arg(Thousandths(order[i].first - order[i - 1].first));
  // The centre lies between the two outermost lines. The name set here stays, since MakeCenterLine
  // writes it only when it reads the selection.
  return MakeCenterLine(order.front().second, order.back().second);
}

void DxfView::AddCenterLine() {
  // With a band the lines crossing it are used, otherwise the selection.
  PlanLine* line = bandValid_ ? MakeCenterLineFromBand() : MakeCenterLine();
  if (!line) {
    Refuse(this, "The center lines could not be constructed");
    return;
  }
  line->SetName(statusBuffer_.toLatin1().toStdString());
  viewport()->update();
}

void DxfView::RemoveCenterLines() {
  ClearSelected();
  current_ = nullptr;
  // Lines are collected first and removed after, so the drawing's list is not changed while it is
  // walked; centre lines that carry a node stay.
  std::vector<PlanLine*> doomed;
  for (PlanLine* l : doc_->plan.drawing.Lines())
    if (l->kind == kCenterLine && !doc_->LineHasNode(l)) doomed.push_back(l);
  for (PlanLine* l : doomed) {
    Forget(*doc_, l);
    doc_->plan.drawing.RemoveLine(l);
  }
  frame_->UpdateAllViews();
}

void DxfView::RemoveSelected() {
  if (bandValid_) {
    // The centre lines wholly inside the band.
    selection_.Clear();
    for (PlanLine* l : doc_->plan.drawing.Lines())
      if (l->kind == kCenterLine && InBand(*l->p0) && InBand(*l->p1)) selection_.Add(l);
  }
  int kept = 0, removed = 0;
  std::vector<PlanLine*> selected;
  // The selection is copied and cleared before anything goes, so it never holds a removed line;
  // lines other than centre lines are passed over without a word.
  for (const auto& e : selection_.Entries()) selected.push_back(static_cast<PlanLine*>(const_cast<void*>(e.key)));
  selection_.Clear();
  for (PlanLine* l : selected) {
    if (l->kind != kCenterLine) continue;
    if (doc_->LineHasNode(l)) {
      ++kept;
      continue;
    }
    Forget(*doc_, l);
    doc_->plan.drawing.RemoveLine(l);
    ++removed;
  }
  // One warning covers all the centre lines kept because a node stands on them.
  if (kept) Refuse(this, "Not all selected centerlines could be removed because they are used by a node", plat::MB_ICONWARNING);
  if (removed) {
    // The current line may be among those removed, so it is dropped.
    current_ = nullptr;
    frame_->UpdateAllViews();
  }
}

void DxfView::MakeNode() {
  PlanLine *base = nullptr, *second = nullptr;
  if (bandValid_) {
    LineSet set;
    bool baseIsCentre = false;
    // Collects every line lying inside the band or crossing it; the base is the first crossing
    // centre line in the drawing's order.
    for (PlanLine* l : doc_->plan.drawing.Lines()) {
      const bool crosses = CrossesBand(*l);
      if ((InBand(*l->p0) && InBand(*l->p1)) || crosses) set.Add(l);
      if (crosses && !base && l->kind == kCenterLine) {
        base = l;
        baseIsCentre = true;
      }
    }
    // One line or none makes no crossing; nothing is said.
    if (set.Count() <= 1) return;
    // Otherwise the base is the newest centre line of the set, then the newest line of any kind.
    if (!base)
      for (PlanLine* l : set.Lines())
        if (l->kind == kCenterLine) {
          base = l;
          baseIsCentre = true;
          break;
        }
    if (!base) base = set.Lines().front();
    // Lines of the band lie in two directions: the base's and a second one. In each direction
    // the node stands on a centre line when there is one; lines beside it (the faces of a wall)
    // are passed over. Without a centre line, the lines of a direction must lie on one line.
    auto apart = [](const PlanLine& a, const PlanLine& b) {
      // Two lines are apart unless both ends of b lie within 0.001 of a, that is, unless they lie
      // on one line.
      return std::fabs(a.SignedDistance(*b.p0)) > 0.001 || std::fabs(a.SignedDistance(*b.p1)) > 0.001;
    };
    std::vector<PlanLine*> across;
    const char* why = nullptr;
    for (PlanLine* l : set.Lines()) {
      if (l == base) continue;
      if (!l->NotParallel(*base)) {
        // A parallel line on the base's own line is ignored, and so is a non-centre line beside a
        // centre base, such as a wall face.
        if (!apart(*base, *l) || (baseIsCentre && l->kind != kCenterLine)) continue;
        why = baseIsCentre ? "Too complex: the band takes in two parallel centre lines apart from each other, so the "
                             "crossing is not one point."
                           : "Too complex: the band takes in two parallel lines apart from each other (the two sides "
                             "of a wall?), so the crossing is not one point.";
        break;
      }
      // Every line not parallel to the base must be parallel to the first such line.
      if (!across.empty() && across.front()->NotParallel(*l)) {
        why = "Too complex: the band takes in lines of more than two directions, so they do not meet in one point.";
        break;
      }
      across.push_back(l);
    }
    if (!why && !across.empty()) {
      // The second line is the first centre line across the base, or else the first line across
      // it.
      for (PlanLine* l : across)
        if (l->kind == kCenterLine) {
          second = l;
          break;
        }
      const bool secondIsCentre = second != nullptr;
      if (!second) second = across.front();
      for (PlanLine* l : across)
        if (l != second && (!secondIsCentre || l->kind == kCenterLine) && apart(*second, *l)) {
          why = secondIsCentre ? "Too complex: the band takes in two parallel centre lines apart from each other, so "
                                 "the crossing is not one point."
                               : "Too complex: the band takes in two parallel lines apart from each other (the two "
                                 "sides of a wall?), so the crossing is not one point.";
          break;
        }
    }
    if (why) {
      Refuse(this, (std::string(why) +
                    "\n\nDraw the band around one line of each direction only, best a centre line and a line "
                    "crossing it, or select the two lines with Ctrl+click, then make the node again.")
                       .c_str());
      return;
    }
  } else {
    const auto& e = selection_.Entries();
    if (e.size() != 2) {
      Refuse(this, "Select two lines");
      return;
    }
    // The selection's front is the line picked last, so it becomes the base.
    base = static_cast<PlanLine*>(const_cast<void*>(e.front().key));
    second = static_cast<PlanLine*>(const_cast<void*>(std::next(e.begin())->key));
  }
  // There is no second line when every line of the band runs the base's way; the command then does
  // nothing.
  if (!second) return;
  PlanPoint* p = CrossPoint(doc_->plan.points, *base, *second);
  // No point from CrossPoint, or a node already standing on it, makes no new node.
  if (!p || frame_->NodeOf(p)) return;
  frame_->SetCurrentNode(&frame_->AddNode(p, base, second), false);
  ClearSelected();
  viewport()->update();
  // A second pane opens when the frame has fewer than two.
  if (frame_->paneCount() < 2) frame_->Split();
}

void DxfView::MakeAllNodes() {
  std::vector<PlanLine*> centre;
  for (PlanLine* l : doc_->plan.drawing.Lines())
    if (l->kind == kCenterLine) centre.push_back(l);
  // Every pair of centre lines is tried once, so four centre lines give six pairs; a point that
  // already has a node is skipped.
  for (size_t i = 0; i < centre.size(); ++i)
    for (size_t j = i + 1; j < centre.size(); ++j) {
      PlanPoint* p = CrossPoint(doc_->plan.points, *centre[i], *centre[j]);
      if (p && !frame_->NodeOf(p)) frame_->AddNode(p, centre[i], centre[j]);
    }
  if (frame_->paneCount() < 2) frame_->Split();
  frame_->UpdateAllViews();
}

void DxfView::RemoveNode(FrameNode* node) {
  PlanPoint* point = node->point;
  // The node entry goes first. Then the faces ending at its point are removed one by one, the
  // search starting over after each removal until none is left.
  frame_->RemoveNodeEntry(node);
  // The faces ending here go, with their windows and doors and their place in the spaces.
  while (PlanLine* l = doc_->plan.faces.FindLineAt(point)) RemoveModelLine(*doc_, l);
}

void DxfView::RemoveNodes() {
  if (TheFilter().confirmDel && !Confirm(this, "Remove Selected Nodes")) return;
  std::vector<FrameNode*> doomed;
  // Nodes are collected before any is removed, so the walk over frame_->nodes ends before
  // RemoveNodeEntry runs.
  for (FrameNode& n : frame_->nodes)
    if (bandValid_ ? NodeInBand(n) : n.selected) doomed.push_back(&n);
  for (FrameNode* n : doomed) RemoveNode(n);
  if (!doomed.empty()) frame_->UpdateAllViews();
  // The current node is dropped even when nothing was removed.
  frame_->currentNode = nullptr;
}

// ---- Faces, windows and doors ---------------------------------------------------------------

void DxfView::MakeFaces() {
  PlanDocument& plan = doc_->plan;
  if (!bandValid_) {
    // Without a band, the first two selected nodes in the frame's order are used, and any further
    // ones are ignored.
    FrameNode *n1 = nullptr, *n2 = nullptr;
    for (FrameNode& n : frame_->nodes) {
      if (!n.selected) continue;
      if (!n1) n1 = &n;
      else if (!n2) n2 = &n;
    }
    if (!n1 || !n2) return;
    PlanLine* common = nullptr;
    // A line shared by both nodes gives the face its value; otherwise the value is 0.
    if (n1->line0 == n2->line0 || n1->line0 == n2->line1) common = n1->line0;
    else if (n1->line1 == n2->line0 || n1->line1 == n2->line1) common = n1->line1;
    if (plan.faces.AddFace(n1->point, n2->point, common ? common->value : 0, plan.spaces.normalPen)) viewport()->update();
    // The node selection is cleared whether or not a face was added.
    frame_->ClearSelectedNodes();
    return;
  }
  std::vector<FrameNode*> inBand;
  std::vector<PlanLine*> lines;
  // With a band: the nodes inside it and, without duplicates, every line they stand on.
  for (FrameNode& n : frame_->nodes) {
    if (!NodeInBand(n)) continue;
    inBand.push_back(&n);
    for (PlanLine* l : {n.line0, n.line1})
      if (l && std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(l);
  }
  bool made = false;
  for (PlanLine* line : lines) {
    std::vector<FrameNode*> on;
    for (FrameNode* n : inBand)
      if (n->line0 == line || n->line1 == line) on.push_back(n);
    // A line needs two band nodes on it to carry a face.
    if (on.size() < 2) continue;
    // Along the line: by the distance from the line that crosses it at the first node.
    const PlanLine* across = on.front()->line0 == line ? on.front()->line1 : on.front()->line0;
    std::vector<std::pair<double, FrameNode*>> order;
    // Nodes at distances 0, 3 and 5 from the crossing line give faces 0–3 and 3–5, each named
    // after the line.
    for (FrameNode* n : on) order.emplace_back(across->SignedDistance(*n->point), n);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < order.size(); ++i)
      if (PlanFace* f = plan.faces.AddFace(order[i - 1].second->point, order[i].second->point, line->value, plan.spaces.normalPen)) {
        f->SetCid(line->name.str());
        made = true;
      }
  }
  if (made) viewport()->update();
}

void DxfView::MakeWinDoor(int window) {
  FrameNode *a = nullptr, *b = nullptr;
  bool invalid = false;
  // Exactly two nodes, from the band or the selection; a third marks the choice invalid.
  for (FrameNode& n : frame_->nodes) {
    if (!(bandValid_ ? NodeInBand(n) : n.selected)) continue;
    if (!a) a = &n;
    else if (!b) b = &n;
    else invalid = true;
  }
  // The node selection is cleared before the checks, so a refused choice is lost too.
  frame_->ClearSelectedNodes();
  if (invalid || !b) {
    Refuse(this, "Select two nodes");
    return;
  }
  PlanFace* face = doc_->plan.faces.FindFaceThrough(*a->point, *b->point);
  if (!face) {
    Refuse(this, "The nodes does not belong to one face");
    return;
  }
  const FilterSettings& f = TheFilter();
  WinDoorDialog dialog(this);
  dialog.mode = window ? WinDoorDialog::kWindow : WinDoorDialog::kDoor;
  // Defaults come from the filter: windows take winHeight and winOffset, doors take doorHeight and
  // offset 0.
  dialog.height = window ? f.winHeight : f.doorHeight;
  dialog.offset = window ? f.winOffset : 0;
  if (RunModal(dialog) != QDialog::Accepted) return;
  // AddWinDoor gets AskYesNo to put its questions; the dialog's values go onto the new line only
  // when one was made.
  PlanWinDoor* w = doc_->plan.faces.AddWinDoor(a->point, b->point, kPenWindoor, window, &AskYesNo);
  if (!w) return;
  w->offset = dialog.offset;
  w->height = dialog.height;
  // An empty id leaves the line's name as AddWinDoor gave it.
  if (!dialog.id.empty()) w->SetName(dialog.id);
  w->face = face;
  viewport()->update();
}

void DxfView::EditCurrent() {
  if (!current_) return;
  WinDoorDialog dialog(this);
  dialog.id = current_->name;
  const FilterSettings& f = TheFilter();
  if (current_->kind == kFace) {
    auto* face = static_cast<PlanFace*>(current_);
    dialog.mode = WinDoorDialog::kFace;
    // A face shows the filter's height and floor, but only the id is taken back.
    dialog.height = f.height;
    dialog.offset = f.floor;
    if (face->element) dialog.element = face->element->Name().c_str();
    if (RunModal(dialog) == QDialog::Accepted) face->SetName(dialog.id);
  } else if (current_->kind == kWinDoor) {
    auto* w = static_cast<PlanWinDoor*>(current_);
    dialog.mode = w->window ? WinDoorDialog::kWindow : WinDoorDialog::kDoor;
    dialog.height = w->height;
    dialog.offset = w->offset;
    if (w->element) dialog.element = w->element->Name().c_str();
    if (RunModal(dialog) != QDialog::Accepted) return;
    w->height = dialog.height;
    w->offset = dialog.offset;
    // A window or door takes back height, offset and the id, even an empty id.
    w->SetName(dialog.id);
  } else {
    return;
  }
  viewport()->update();
}

// ---- Spaces ---------------------------------------------------------------------------------

void DxfView::SelectFacesInBand() {
  selection_.Clear();
  for (PlanLine* l : doc_->plan.faces.Lines()) {
    if (l->kind != kFace) continue;
    // A face is in the band when both of its ends carry nodes that lie in it; ends without nodes
    // leave it out.
    const FrameNode *a = frame_->NodeOf(l->p0), *b = frame_->NodeOf(l->p1);
    if (a && b && NodeInBand(*a) && NodeInBand(*b)) selection_.Add(l);
  }
}

void DxfView::AddSelectedFacesToSpace(PlanSpace& space) {
  bool added = false;
  for (const auto& e : selection_.Entries()) {
    auto* l = static_cast<PlanLine*>(const_cast<void*>(e.key));
    // Lines other than faces, and faces already in the space, are skipped.
    if (l->kind != kFace || space.faces.Find(l)) continue;
    space.faces.Add(l);
    added = true;
  }
  // The centre is recomputed even when nothing was added; the selection is cleared either way.
  PlanSpaceList::UpdateCentre(space);
  if (added) viewport()->update();
  selection_.Clear();
}

bool DxfView::HaveSelectedFaces() {
  // With a band, the selection is replaced by the faces in it before the count is checked.
  if (bandValid_) SelectFacesInBand();
  if (selection_.Count() > 0) return true;
  Refuse(this, "No faces are selected");
  return false;
}

void DxfView::MakeSpace() {
  if (!HaveSelectedFaces()) return;
  SpaceDialog dialog(this);
  // The space is created only once the dialog is accepted; the selected faces then join it.
  if (RunModal(dialog) != QDialog::Accepted) return;
  PlanSpace* space = doc_->plan.spaces.AddSpace(dialog.name, dialog.type);
  AddSelectedFacesToSpace(*space);
  doc_->setModified(true);
}

void DxfView::SpaceProperties() {
  PlanSpace* space = doc_->plan.spaces.Current();
  if (!space) return;
  SpaceDialog dialog(this);
  dialog.name = space->name;
  dialog.type = space->type;
  dialog.area = PlanSpaceList::Area(*space);
  // Volume is area times the filter's height: an area of 12 with a height of 2.5 shows 30. Only
  // name and type come back.
  dialog.volume = dialog.area * TheFilter().height;
  if (RunModal(dialog) == QDialog::Accepted) {
    space->name = dialog.name;
    space->type = dialog.type;
  }
  viewport()->update();
}

void DxfView::AddFaces() {
  PlanSpace* space = doc_->plan.spaces.Current();
  if (!space) return;
  if (!HaveSelectedFaces()) return;
  AddSelectedFacesToSpace(*space);
}

void DxfView::RmFaces() {
  PlanSpace* space = doc_->plan.spaces.Current();
  if (!space) return;
  if (!HaveSelectedFaces()) return;
  bool removed = false;
  // Remove is called first in each step, so every entry is tried even after one succeeded.
  for (const auto& e : selection_.Entries()) removed = space->faces.Remove(e.key) || removed;
  if (removed) {
    PlanSpaceList::UpdateCentre(*space);
    viewport()->update();
  }
  selection_.Clear();
}

void DxfView::RmSpace() {
  PlanSpace* space = doc_->plan.spaces.Current();
  if (!space) return;
  // Asks only while ConfirmDel is set in the filter.
  if (TheFilter().confirmDel && !Confirm(this, "Remove Current Space")) return;
  doc_->plan.spaces.RemoveSpace(space);
  viewport()->update();
}

void DxfView::RmFace() {
  if (bandValid_) SelectFacesInBand();
  if (TheFilter().confirmDel && !Confirm(this, "Remove Selected Faces")) return;
  std::vector<PlanLine*> selected;
  // The selection is copied and cleared before removal, as removing a face also takes its windows
  // and doors.
  for (const auto& e : selection_.Entries()) selected.push_back(static_cast<PlanLine*>(const_cast<void*>(e.key)));
  selection_.Clear();
  const auto& lines = doc_->plan.faces.Lines();
  for (PlanLine* l : selected)
    // A window or door of a face handled before is gone already.
    if (std::find(lines.begin(), lines.end(), l) != lines.end()) RemoveModelLine(*doc_, l);
  // Views are updated whenever something was selected, even if every entry was gone already.
  if (!selected.empty()) frame_->UpdateAllViews();
}

void DxfView::ShowSpaceTree() {
  SpaceTreeDialog dialog(doc_->plan.faces, doc_->plan.spaces, TheFilter().height, this);
  RunModal(dialog);
}

// ---- Building elements ----------------------------------------------------------------------

void DxfView::Stova() {
  CadoraApp* app = CadoraApp::instance();
  // Without an app object, the database gets an empty path.
  doc_->database.Setup(app ? app->databasePath.toLocal8Bit().toStdString() : std::string(), handle(), zandb::kShowNormal);
}

BuildingElement* DxfView::OwnElementFor(const BuildingElement& chosen) {
  CadoraApp* app = CadoraApp::instance();
  STEPmodel* model = app ? app->project() : nullptr;
  // With no project model there is no element, and the choice is ignored.
  if (!model) return nullptr;
  // One element per SfB code, kept by the program for every document.
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->IsKindOf(BuildingElement::kType) &&
        strcasecmp(static_cast<BuildingElement*>(h)->Sfb().c_str(), chosen.Sfb().c_str()) == 0)
      return static_cast<BuildingElement*>(h);
  // When none is found, a new completion or construction element, matching the chosen one's kind,
  // is created with the model and takes the chosen SfB code and name.
  BuildingElement* own = chosen.IsKindOf(CompletionElement::kType) ? static_cast<BuildingElement*>(new CompletionElement(model))
                                                                   : static_cast<BuildingElement*>(new ConstructionElement(model));
  own->Sfb(chosen.Sfb().c_str());
  own->Name(chosen.Name().c_str());
  return own;
}

void DxfView::OnSelectedConstructionType(unsigned long kind, STEPheader* chosen) {
  // The chosen object stays the database window's: only its SfB code and name are taken.
  if (kind != 0 || !chosen || !chosen->IsKindOf(BuildingElement::kType)) {
    vui::Beep();
    return;
  }
  if (BuildingElement* own = OwnElementFor(*static_cast<BuildingElement*>(chosen))) ApplyBuildingElement(own);
}

void DxfView::ApplyBuildingElement(BuildingElement* element) {
  if (bandValid_) SelectFacesInBand();
  // Selected faces, windows and doors take the element; other selected lines are passed over.
  if (selection_.Count() > 0) {
    bool changed = false;
    for (const auto& e : selection_.Entries()) {
      auto* l = static_cast<PlanLine*>(const_cast<void*>(e.key));
      if (l->kind == kFace) static_cast<PlanFace*>(l)->element = element;
      else if (l->kind == kWinDoor) static_cast<PlanWinDoor*>(l)->element = element;
      else continue;
      changed = true;
    }
    selection_.Clear();
    if (changed) viewport()->update();
    setFocus();
    return;
  }
  PlanSpace* space = doc_->plan.spaces.Current();
  if (!space) {
    Refuse(this, "No Space selected");
    return;
  }
  BuildElementDialog dialog(this);
  dialog.element = element->Name().c_str();
  dialog.space = space->name;
  // The dialog starts at 2 for a place that already has an element and at 0 otherwise; only a
  // returned 1 sets the element there.
  dialog.floor = space->floorElement ? 2 : 0;
  dialog.ceiling = space->ceilingElement ? 2 : 0;
  if (RunModal(dialog) != QDialog::Accepted) return;
  if (dialog.floor == 1) space->floorElement = element;
  if (dialog.ceiling == 1) space->ceilingElement = element;
  viewport()->update();
}

// ---- Enabling and running -------------------------------------------------------------------

bool DxfView::UpdateCommand(int id, bool& enabled) {
  // Returns true, with enabled set, for the commands of this view and false for any other id.
  const bool band = bandValid_, selected = selection_.Count() > 0;
  const bool nodeSelected = frame_->SelectedNodeCount() > 0;
  PlanDocument& plan = doc_->plan;
  switch (id) {
    case kCmdClearSelected: enabled = selected || nodeSelected; return true;
    case kCmdAddCenterLine:
    case kCmdMakeNode:
    case kCmdRemoveSelected:
    case kCmdRmFace:
    // Commands that work on a band or a selection.
    case kCmdMakeSpace: enabled = selected || band; return true;
    case kCmdRemoveNode: enabled = nodeSelected || band; return true;
    case kCmdRemoveCenterLines:
    case kCmdMakeAllNodes: enabled = true; return true;
    // Without a band, exactly two selected nodes are required.
    case kCmdMakeFace: enabled = frame_->SelectedNodeCount() == 2 || band; return true;
    case kCmdMakeWindow:
    case kCmdMakeDoor: enabled = plan.faces.Count() > 0 && (nodeSelected || band); return true;
    case kCmdModelProperties: enabled = !plan.spaces.Spaces().empty(); return true;
    case kCmdSpaceProperties:
    case kCmdAddFaces:
    case kCmdRmFaces:
    case kCmdRmSpace: enabled = plan.spaces.Current() != nullptr; return true;
    case kCmdEditCurrent: enabled = mode_ == kModelView && current_; return true;
    case kCmdStova:
      enabled = mode_ == kModelView;
      // The database window applies only while a model view is active.
      doc_->database.EnableApply(enabled);
      return true;
    default: return false;
  }
}

bool DxfView::RunCommand(int id) {
  // Returns false for ids not handled here; window and door share MakeWinDoor, with 1 and 0.
  switch (id) {
    case kCmdClearSelected: ClearSelected(); return true;
    case kCmdAddCenterLine: AddCenterLine(); return true;
    case kCmdRemoveCenterLines: RemoveCenterLines(); return true;
    case kCmdMakeNode: MakeNode(); return true;
    case kCmdMakeAllNodes: MakeAllNodes(); return true;
    case kCmdRemoveNode: RemoveNodes(); return true;
    case kCmdRemoveSelected: RemoveSelected(); return true;
    case kCmdMakeFace: MakeFaces(); return true;
    case kCmdRmFace: RmFace(); return true;
    case kCmdMakeSpace: MakeSpace(); return true;
    case kCmdSpaceProperties: SpaceProperties(); return true;
    case kCmdRmFaces: RmFaces(); return true;
    case kCmdAddFaces: AddFaces(); return true;
    case kCmdRmSpace: RmSpace(); return true;
    case kCmdModelProperties: ShowSpaceTree(); return true;
    case kCmdMakeWindow: MakeWinDoor(1); return true;
    case kCmdMakeDoor: MakeWinDoor(0); return true;
    case kCmdEditCurrent: EditCurrent(); return true;
    case kCmdStova: Stova(); return true;
    default: return false;
  }
}

}  // namespace cadora
