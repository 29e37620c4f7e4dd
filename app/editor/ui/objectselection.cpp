/*
 * Keeps no selection of its own: current() and select() read and write the frame's current object,
 * and select() and announce() emit currentChanged with the caller as source.
 */
#include "objectselection.h"

#include "editor/editor_frame.h"

namespace vexo {

ObjectSelection::ObjectSelection(EditorFrame* frame, QObject* parent) : QObject(parent), frame_(frame) {}

STEPheader* ObjectSelection::current() const { return frame_ ? frame_->CurrentObject() : nullptr; }

void ObjectSelection::select(STEPheader* object, QObject* source) {
  if (frame_) frame_->SetCurrentObject(object);
  emit currentChanged(object, source);
}

void ObjectSelection::announce(QObject* source) { emit currentChanged(current(), source); }

}  // namespace vexo
