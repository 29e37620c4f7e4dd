/*
 * Keeps undo snapshots of a STEP model as files in one folder, used as a ring. Push writes the
 * model to the next slot and makes it current. Undo saves the present model to a separate redo
 * file, reads the current slot back, then steps back to the newest slot that is still valid. Init
 * must run first: it names each file after its level, the process id and the project file, and it
 * picks the folder. An unbound store only keeps descriptions and never allows undo.
 */
#include "editor/undo_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "koda/step.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Example: level 2 of house.xml in process 4711 gives "$2-4711$house.xml".
std::string StepName(int level, const std::string& file) {
  return "$" + std::to_string(level) + "-" + std::to_string(::getpid()) + "$" + file;
}

bool WriteSnapshot(STEPmodel* model, const fs::path& path) {
  const std::string name = model->Name();  // the writer may take the file's name
  plat::ClassicLocale english;
  const bool ok = model->Write(path.c_str()) >= 0;
  model->Name(name.c_str());
  return ok;
}

void ReadSnapshot(STEPmodel* model, const fs::path& path) {
  const std::string name = model->Name();
  plat::ClassicLocale english;
  model->Delete();
  model->Name(path.c_str());
  model->Read(true, path.c_str());
  model->Name(name.c_str());
}

}  // namespace

fs::path UndoStore::PrivateFolder() {
  std::error_code ec;
  fs::path base;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && fs::is_directory(run, ec))
    base = fs::path(run) / "vexo-undo";
  else
    base = fs::temp_directory_path(ec) / ("vexo-undo-" + std::to_string(::getuid()));
  // Owner-only: snapshots hold whole projects, and a shared folder must not let anyone plant one.
  ::mkdir(base.c_str(), 0700);
  struct stat st{};
  // An empty path is returned unless the folder is a real directory owned by this user. lstat does
  // not follow links. With an empty folder, Push refuses to write.
  if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  ::chmod(base.c_str(), 0700);
  return base;
}

// Example: "/p/$2-4711$house.xml" gives "/p/house.xml". A path with fewer than two '$' gives an
// empty string.
std::string UndoStore::ProjectOfSnapshot(const std::string& snapshotPath) {
  const auto last = snapshotPath.rfind('$');
  if (last == std::string::npos || last == 0) return {};
  const auto first = snapshotPath.rfind('$', last - 1);
  if (first == std::string::npos) return {};
  return snapshotPath.substr(0, first) + snapshotPath.substr(last + 1);
}

fs::path UndoStore::Init(int levels, const std::string& projectPath, bool local) {
  // The previous binding's files are removed under their old names before the new ones are set.
  Clear();
  depth_ = levels < 0 ? 0 : levels;
  bound_ = true;
  const fs::path project(projectPath);
  const std::string file = project.filename().string();
  steps_.resize(depth_);
  for (int i = 0; i < depth_; ++i) steps_[i] = Step{"", StepName(i, file), false};
  redo_ = Step{"", StepName(depth_, file), false};
  current_ = -1;
  folder_ = (local || !project.has_parent_path()) ? PrivateFolder() : project.parent_path();
  return folder_;
}

void UndoStore::Clear() {
  if (bound_) {
    std::error_code ec;
    // Errors go into ec, so a missing file does not stop the clearing.
    for (const Step& s : steps_) fs::remove(folder_ / s.file, ec);
    if (!redo_.file.empty()) fs::remove(folder_ / redo_.file, ec);
  }
  steps_.clear();
  redo_ = Step{};
  current_ = -1;
}

fs::path UndoStore::StepPath(int level) const {
  if (!bound_ || level < 0 || level > depth_) return {};
  return folder_ / (level == depth_ ? redo_.file : steps_[level].file);
}

bool UndoStore::Push(STEPmodel* model, const char* description) {
  if (depth_ <= 0) return true;
  if (!bound_) {
    if (static_cast<int>(steps_.size()) >= depth_) steps_.erase(steps_.begin());
    steps_.push_back(Step{description ? description : "", "", true});
    return true;
  }
  if (folder_.empty()) return false;
  // Ring order: with depth 3, current_ runs -1, 0, 1, 2, then 0, which overwrites the oldest
  // snapshot.
  const int next = (current_ + 1) % depth_;
  if (!WriteSnapshot(model, folder_ / steps_[next].file)) return false;
  current_ = next;
  steps_[next].description = description ? description : "";
  steps_[next].valid = true;
  // A new snapshot makes the saved redo state stale.
  redo_.valid = false;
  return true;
}

bool UndoStore::CanUndo() const {
  return bound_ && depth_ > 0 && current_ >= 0 && steps_[current_].valid;
}

const std::string& UndoStore::UndoDescription() const {
  static const std::string none;
  return CanUndo() ? steps_[current_].description : none;
}

bool UndoStore::Undo(STEPmodel* model) {
  if (!CanUndo()) return false;
  Step& step = steps_[current_];
  step.valid = false;
  redo_.valid = WriteSnapshot(model, folder_ / redo_.file);
  redo_.description = step.description;
  ReadSnapshot(model, folder_ / step.file);
  const int from = current_;
  current_ = -1;
  // Looks back for the newest valid slot. Example: from=0 with depth 3 tries slot 2 first, then
  // slot 1.
  for (int k = 1; k < depth_; ++k) {
    const int i = ((from - k) % depth_ + depth_) % depth_;
    if (steps_[i].valid) {
      current_ = i;
      break;
    }
  }
  return true;
}

bool UndoStore::Redo(STEPmodel* model) {
  if (!CanRedo()) return false;
  ReadSnapshot(model, folder_ / redo_.file);
  redo_.valid = false;
  return true;
}

void UndoStore::SetDepth(int depth) {
  depth_ = depth < 0 ? 0 : depth;
  if (!bound_)
    while (static_cast<int>(steps_.size()) > depth_) steps_.erase(steps_.begin());
}
