#include "editor/undo_store.h"

bool UndoStore::Push(STEPmodel* model, const char* description) {
  if (depth_ <= 0) return true;
  Step step;
  step.description = description ? description : "";
  if (writer_ && !writer_(model, step.snapshot)) return false;
  if (static_cast<int>(steps_.size()) >= depth_) steps_.erase(steps_.begin());
  steps_.push_back(std::move(step));
  return true;
}

void UndoStore::SetDepth(int depth) {
  depth_ = depth;
  if (depth_ < 0) depth_ = 0;
  while (static_cast<int>(steps_.size()) > depth_) steps_.erase(steps_.begin());
}
