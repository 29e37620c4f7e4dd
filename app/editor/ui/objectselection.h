#pragma once
// The editor's one current object, shared by the model tree and the plan and 3D views.
//
// Every window that lets a person pick an object calls select() with itself as the source;
// the frame's current object changes and every other window hears currentChanged() and shows
// the object its own way (the tree selects its item, the views highlight it). A window never
// reacts to a change it made itself, so a pick does not come back to it.
#include <QObject>

class EditorFrame;
class STEPheader;

namespace vexo {

class ObjectSelection : public QObject {
  Q_OBJECT
 public:
  explicit ObjectSelection(EditorFrame* frame, QObject* parent = nullptr);

  EditorFrame* frame() const { return frame_; }
  STEPheader* current() const;
  // Makes `object` (null: none) the frame's current object and tells the other windows.
  void select(STEPheader* object, QObject* source);
  // Tells every window that the current object was set elsewhere (a command, a model re-read).
  void announce(QObject* source = nullptr);

 signals:
  void currentChanged(STEPheader* object, QObject* source);

 private:
  EditorFrame* frame_;
};

}  // namespace vexo
