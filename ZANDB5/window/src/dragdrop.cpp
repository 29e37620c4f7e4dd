// Dragging components out of the database window, and the lists that reorder their own rows.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "vexoui/dragdrop.h"
#include "zandb5ui/window.h"

namespace zandb {

namespace {
// The object of a drop from this program, or null.
STEPheader* DroppedObject(const QMimeData* data) {
  // ReadObjectMime's result carries the object as an integer, which is turned back into a pointer
  // here, so it is only meaningful inside the process that started the drag (see dragData).
  const auto dragged = vui::ReadObjectMime(data);
  return dragged ? reinterpret_cast<STEPheader*>(dragged->object) : nullptr;
}

// Shared setup for the flat lists: one row selectable at a time, no expand indicators, focus drawn
// across the whole row, and uniform row heights so the view need not measure each row.
void ReportList(QTreeWidget* list) {
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setRootIsDecorated(false);
  list->setAllColumnsShowFocus(true);
  list->setUniformRowHeights(true);
}
}  // namespace

CDragListCtrl::CDragListCtrl(QWidget* parent) : QTreeWidget(parent) {
  ReportList(this);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
}

// Builds the payload for one row. It returns null when dragging is switched off, when no
// takeObject is set, or when takeObject yields no object for the row. The pointer travels as an
// integer with the object's Type() beside it.
QMimeData* CDragListCtrl::dragData(int row) {
  if (!dragEnabled || !takeObject) return nullptr;
  STEPheader* object = takeObject(row);
  if (!object) return nullptr;
  return vui::MakeObjectMime({reinterpret_cast<qintptr>(object), object->Type()});
}

// The current item is the one dragged, and its top-level index is what takeObject receives. exec
// blocks until the drop ends and offers copying only, so the source list keeps its row.
void CDragListCtrl::startDrag(Qt::DropActions) {
  QTreeWidgetItem* item = currentItem();
  if (!item) return;
  QMimeData* data = dragData(indexOfTopLevelItem(item));
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setHotSpot(QPoint(8, 8));
  drag->exec(Qt::CopyAction);
}

// A drag is welcome only when it carries an object and its origin matches dropOnSelf. With
// dropOnSelf true, only drags from this list are taken; with it false, only drags from elsewhere.
void CDragListCtrl::dragEnterEvent(QDragEnterEvent* event) {
  const bool self = event->source() == this;
  if (DroppedObject(event->mimeData()) && self == dropOnSelf) event->acceptProposedAction();
  else event->ignore();
}

// The same test runs on every move, so the cursor keeps giving the answer dragEnterEvent gave.
void CDragListCtrl::dragMoveEvent(QDragMoveEvent* event) {
  const bool self = event->source() == this;
  if (DroppedObject(event->mimeData()) && self == dropOnSelf) event->acceptProposedAction();
  else event->ignore();
}

void CDragListCtrl::dropEvent(QDropEvent* event) {
  STEPheader* object = DroppedObject(event->mimeData());
  if (!object || (event->source() == this) != dropOnSelf) {
    event->ignore();
    return;
  }
  // A drop below the last row gives row -1.
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  const int row = item ? indexOfTopLevelItem(item) : -1;
  event->acceptProposedAction();
  // The receiver handles the drop after the drop event, as a posted message arrives.
  QTimer::singleShot(0, this, [this, row, object] { OnDropItem(row, object); });
}

// Does nothing and returns 0.
long CDragListCtrl::OnDropItem(int, STEPheader*) { return 0; }

CDropTreeCtrl::CDropTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void CDropTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
  // Entering accepts any object; whether a drop is possible is decided per position in
  // dragMoveEvent.
  if (DroppedObject(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void CDropTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
  // Only a position over an item accepts, so the cursor shows refusal between and below the items.
  if (DroppedObject(event->mimeData()) && itemAt(event->position().toPoint())) event->acceptProposedAction();
  else event->ignore();
}

void CDropTreeCtrl::dropEvent(QDropEvent* event) {
  STEPheader* object = DroppedObject(event->mimeData());
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // A drop beside every item hands nothing over.
  if (!object || !item) {
    event->ignore();
    return;
  }
  // The target is kept as the current item, since OnDropItem is passed 0 and not a row.
  setCurrentItem(item);
  event->acceptProposedAction();
  QTimer::singleShot(0, this, [this, object] { OnDropItem(0, object); });
}

long CDropTreeCtrl::OnDropItem(long, STEPheader*) { return 0; }

// ---- Reordering ----------------------------------------------------------------------------
int ReorderIndex(int source, int target, int count) {
  // With count 5, a target of 5 or -1 gives -1. Source 1 dropped on target 3 gives 2, and source 3
  // dropped on target 1 gives 1.
  if (target < 0 || target >= count) return -1;
  if (target == source) return source;
  // Inserted in front of the target row; a row moving down lands one above it.
  return target < source ? target : target - 1;
}

// InternalMove and MoveAction limit drags to this list; dropEvent and MoveRow do the actual move.
CDragLocalListCtrl::CDragLocalListCtrl(QWidget* parent) : QTreeWidget(parent) {
  ReportList(this);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
}

// Source out of range returns -1 and changes nothing. A target outside the rows, or equal to
// source, only reselects the source row and returns -1 or source, with no orderChanged. Otherwise
// the row is taken out and reinserted at final. With source 2 and target 3, final is 2: nothing
// moves, yet orderChanged(2) is still emitted.
int CDragLocalListCtrl::MoveRow(int source, int target) {
  const int count = topLevelItemCount();
  const int final = ReorderIndex(source, target, count);
  if (source < 0 || source >= count) return -1;
  if (final < 0 || target == source) {
    setCurrentItem(topLevelItem(source));
    return final;
  }
  if (final != source) {
    QTreeWidgetItem* item = takeTopLevelItem(source);
    insertTopLevelItem(final, item);
  }
  setCurrentItem(topLevelItem(final));
  emit orderChanged(final);
  return final;
}

void CDragLocalListCtrl::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  // With single selection, the dragged row is the current one.
  const int source = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
  event->setDropAction(Qt::IgnoreAction);  // the rows are moved here, not by the view
  event->accept();
  // A drop below all rows passes -1, which leaves the order as it was.
  MoveRow(source, target ? indexOfTopLevelItem(target) : -1);
}

}  // namespace zandb
