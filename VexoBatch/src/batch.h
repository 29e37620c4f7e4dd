#pragma once
// One batch on a loaded, complete model: the planned variants run one after another, each
// writing its hourly values beside the model; afterwards the model is as it was.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plan.h"
#include "platform/messages.h"

class BuildingElement;
class Params;

namespace vexorun {
class ModelRun;
}

namespace vexobatch {

class EngineListener;

enum class Outcome { kWritten, kNotWritten, kFailed, kStopped, kSkipped };

struct VariantReport {
  Variant variant;
  Outcome outcome = Outcome::kSkipped;
  std::string reason;  // what went wrong and with which file (UTF-8), when known
  std::vector<std::string> notes;  // what the run did on its own and says so (UTF-8)
};

class Batch {
 public:
  explicit Batch(vexorun::ModelRun& run) : run_(run) {}

  // Runs every variant of `request`; `done` hears of each variant as it ends. The model's
  // name, the varied elements' SfB numbers and the building's rotation are restored after.
  std::vector<VariantReport> Run(const BatchRequest& request, Params* selected,
                                 const std::function<void(const VariantReport&)>& done = {});
  // The host's message box, installed as the platform's hook: while a batch runs the engine's
  // notices go to the variant's report instead, its questions still to `ask`.
  void AskWith(plat::MessageBoxHook ask) { ask_ = std::move(ask); }
  // Stops the run under way and every variant after it.
  void Stop();
  bool Running() const { return running_; }

 private:
  Outcome RunVariant(const Variant& v, Params* selected, std::string& reason);
  bool SetSfb(const std::vector<BuildingElement*>& elements, const std::string& sfb);

  vexorun::ModelRun& run_;
  plat::MessageBoxHook ask_;
  EngineListener* listener_ = nullptr;  // while a batch runs
  bool stop_ = false;
  bool running_ = false;
};

}  // namespace vexobatch
