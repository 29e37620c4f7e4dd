#pragma once
// The undo steps that the editing commands record. A command records exactly one step after
// its checks and before its first change. The shell's snapshot writer (set with SetWriter)
// stores the whole model with the step; without one only the description is kept, so headless
// callers and tests see which steps were recorded.
#include <functional>
#include <string>
#include <vector>

class STEPmodel;

class UndoStore {
 public:
  struct Step {
    std::string description;
    std::string snapshot;  // the model as written by the writer; empty without one
  };
  using Writer = std::function<bool(STEPmodel* model, std::string& snapshot)>;

  explicit UndoStore(int depth = 10) : depth_(depth) {}

  // Records one step; false when the writer fails. Nothing is recorded at depth 0.
  bool Push(STEPmodel* model, const char* description);

  void SetWriter(Writer writer) { writer_ = std::move(writer); }
  void SetDepth(int depth);
  int Depth() const { return depth_; }
  const std::vector<Step>& Steps() const { return steps_; }
  void Clear() { steps_.clear(); }

 private:
  int depth_;
  Writer writer_;
  std::vector<Step> steps_;  // oldest first, at most depth_
};
