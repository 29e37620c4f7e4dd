// Registry of the editor sheets that the window half offers to the model.
#include "zanmdl/editor_hooks.h"

#include <utility>

namespace zanmdl {
namespace {

EditorHooks& Hooks() {
  static EditorHooks hooks;
  return hooks;
}

}  // namespace

void SetEditorHooks(EditorHooks hooks) { Hooks() = std::move(hooks); }
const EditorHooks& GetEditorHooks() { return Hooks(); }

int RunProfSheet(const ProfSheetCall& call) {
  const auto& fn = Hooks().profSheet;
  return fn ? fn(call) : kSheetCancelled;
}

int RunTimeSheet(const TimeSheetCall& call) {
  const auto& fn = Hooks().timeSheet;
  return fn ? fn(call) : kSheetCancelled;
}

int RunSystemSheet(const SystemSheetCall& call) {
  const auto& fn = Hooks().systemSheet;
  return fn ? fn(call) : kSheetCancelled;
}

}  // namespace zanmdl
