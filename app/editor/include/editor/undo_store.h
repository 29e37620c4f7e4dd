#pragma once
// The undo steps that the editing commands record. A command records exactly one step after
// its checks and before its first change.
//
// Bound to a project (Init), every step is a whole-model snapshot in a small ring of files
// "$<level>-<process>$<project file name>" beside the project (or in a private temporary
// folder), plus one redo snapshot; the files double as crash-recovery files and are deleted by
// Clear, by the next Init and by the destructor. The process number in the names keeps two
// running programs on the same project out of each other's rings. Unbound, only the
// descriptions are kept, so headless callers and tests see which steps were recorded.
#include <filesystem>
#include <string>
#include <vector>

class STEPmodel;

class UndoStore {
 public:
  struct Step {
    std::string description;
    std::string file;    // bound: the snapshot's file name (in Folder())
    bool valid = false;  // bound: the snapshot holds a step
  };

  explicit UndoStore(int depth = 10) : depth_(depth) {}
  ~UndoStore() { Clear(); }
  UndoStore(const UndoStore&) = delete;
  UndoStore& operator=(const UndoStore&) = delete;

  // Binds the store to a project: `levels` snapshots (0 disables the store). The snapshots go
  // beside the project unless it has no folder or `local` is set: then into PrivateFolder().
  // Deletes the files of the previous project. Returns the folder.
  std::filesystem::path Init(int levels, const std::string& projectPath, bool local);
  // Deletes every snapshot file and forgets the steps (bound or not).
  void Clear();

  // Records one step; false when the snapshot could not be written (nothing changes then).
  // A new step makes the last undone one unreachable, so redo is given up.
  bool Push(STEPmodel* model, const char* description);
  // Back one step: the current state becomes the redo snapshot and the newest snapshot is read
  // into the model (its name is kept). False when there was nothing to undo.
  bool Undo(STEPmodel* model);
  // Reads the redo snapshot back once. False when there was nothing to redo.
  bool Redo(STEPmodel* model);
  bool CanUndo() const;
  bool CanRedo() const { return bound_ && depth_ > 0 && redo_.valid; }
  const std::string& UndoDescription() const;  // the step Undo would go back over
  const std::string& RedoDescription() const { return redo_.description; }

  bool Bound() const { return bound_; }
  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path StepPath(int level) const;  // level == Depth(): the redo file
  int Current() const { return current_; }
  const Step& RedoStep() const { return redo_; }

  void SetDepth(int depth);  // unbound use only
  int Depth() const { return depth_; }
  // Unbound: oldest first. Bound: the ring by level.
  const std::vector<Step>& Steps() const { return steps_; }

  // The user's private folder for snapshots of this process (created with owner-only rights).
  static std::filesystem::path PrivateFolder();
  // The project a snapshot belongs to: the name without its "$level$" part; empty when the
  // name has no such part.
  static std::string ProjectOfSnapshot(const std::string& snapshotPath);

 private:
  int depth_;
  bool bound_ = false;
  std::filesystem::path folder_;
  std::vector<Step> steps_;
  Step redo_;
  int current_ = -1;
};
