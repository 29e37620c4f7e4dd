#pragma once
// One drawing being worked on: its plan, extents, zoom history and the open and save commands.
#include <QObject>
#include <QString>

#include <array>

#include "cadora/plan.h"
#include "zandb5/zandb.h"

class QWidget;

namespace cadora {

class ChildFrame;

struct ZoomState {
  int x = 0, y = 0;  // scroll position, logical units
  double scale = 1;
};

// The last eight zooms; the oldest drops out.
class ZoomStack {
 public:
  void Push(ZoomState s);
  // Steps back one zoom: false when there is nothing left to undo.
  bool Undo(ZoomState& s);
  bool CanUndo() const { return top_ > 0; }
  int Top() const { return top_; }

 private:
  std::array<ZoomState, 8> entries_{};
  int top_ = -1;
};

class DxfDoc : public QObject {
  Q_OBJECT
 public:
  explicit DxfDoc(QObject* parent = nullptr);
  ~DxfDoc() override;

  // Opens a drawing, or an archive when the path holds ".arc"; false when it cannot be opened.
  bool Open(const QString& path, QWidget* owner);
  // Why the last open failed, one line a fault ("" when it did not say).
  const QString& openError() const { return openError_; }
  // The Save As command; false when nothing was written (cancel, refusal).
  bool SaveDocumentAs(QWidget* owner);
  // Writes the project to `path`; false when the write fails.
  bool WriteProject(const QString& path);
  // The "Select Database..." command.
  void SelectDatabase(QWidget* owner);
  bool CanSave() const { return plan.points.Count() > 0; }
  void DeleteContents();
  void UpdateExtents();

  bool isModified() const { return plan.modified; }
  void setModified(bool m) { plan.modified = m; emit changed(); }
  const QString& path() const { return path_; }
  // The drawing's unit as the import took it ("metres ($INSUNITS 6)"); empty for an archive.
  const QString& unit() const { return unit_; }
  QString title() const;

  PlanDocument plan;
  ZoomStack zoom;
  int scrollWidth = 0, scrollHeight = 0;  // of the drawing view, logical units
  std::vector<PlanNode> nodes;            // archived with the plan
  std::vector<ChildFrame*> frames;        // the document's windows, the first one first
  ZanDB database;                         // the components database window
  // True when a node of any window stands on the line.
  bool LineHasNode(const PlanLine* line) const;
  // The nodes of the first window into `nodes` (before an archive is written), and back into a
  // first window (after an archive was read).
  void CollectNodes();
  void HandOutNodes(ChildFrame* first);

 signals:
  void changed();
  void status(const QString& text);

 private:
  QString path_;
  QString openError_;
  QString unit_;
};

}  // namespace cadora
