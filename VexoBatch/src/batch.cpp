#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "koda/step.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/services.h"
#include "vexorun/model_run.h"
#include "zanmdl/entities.h"

namespace vexobatch {

namespace {

std::vector<BuildingElement*> ElementsWithSfb(STEPmodel* model, const std::string& sfb) {
  std::vector<BuildingElement*> out;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (auto* el = dynamic_cast<BuildingElement*>(h))
      if (sfb == el->Sfb().c_str()) out.push_back(el);
  return out;
}

}  // namespace

// While a batch runs, the engine's lines and notices come to the batch instead of going to no
// window: the first error of a variant (a notice, or a line about a model object) is its reason.
// Questions still go to the person.
class EngineListener {
 public:
  // `ask` is the host's message box (the hook it keeps installed), or empty to leave it alone.
  explicit EngineListener(plat::MessageBoxHook ask) : ask_(std::move(ask)) {
    window_ = plat::CreateWindowHandle([this](plat::WindowHandle, unsigned msg, plat::WParam w, plat::LParam l) {
      if (msg == ShowModelItemMessage()) Line(reinterpret_cast<const char*>(w), reinterpret_cast<STEPheader*>(l));
      return plat::LResult(0);
    });
    previousWindow_ = EngineMainWindow();
    SetEngineMainWindow(window_);
    if (!ask_) return;
    plat::SetMessageBoxHook([this](plat::WindowHandle owner, std::string_view text, std::string_view caption, unsigned type) {
      if (owner == window_ && (type & plat::MB_TYPEMASK) == plat::MB_OK) {
        Keep(std::string(text));
        return int(plat::IDOK);
      }
      return ask_(owner, text, caption, type);
    });
  }
  ~EngineListener() {
    if (ask_) plat::SetMessageBoxHook(ask_);
    SetEngineMainWindow(previousWindow_);
    plat::DestroyWindowHandle(window_);
  }
  EngineListener(const EngineListener&) = delete;
  EngineListener& operator=(const EngineListener&) = delete;

  void Clear() {
    first_.clear();
    lastLine_.clear();
    notes_.clear();
  }
  // The run's own notes ('@' lines: time steps taken, stabilising stopped), UTF-8.
  const std::vector<std::string>& Notes() const { return notes_; }
  // Why the run failed (UTF-8): its first error, else the last step it told of.
  std::string Reason() const {
    if (!first_.empty()) return plat::Cp1252ToUtf8(first_);
    if (!lastLine_.empty()) return "the simulation stopped after \"" + plat::Cp1252ToUtf8(lastLine_) + "\"";
    return "the simulation failed";
  }

 private:
  void Keep(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (first_.empty()) first_ = std::move(text);
  }
  // What the run decided on its own, where a person would have been asked: shown under the
  // variant's line (the rest of the log lines list the constructions' layers and the like).
  static bool IsNote(std::string_view line) {
    static constexpr std::string_view kLeads[] = {"Recommended time-steps", "Stabilizing is not completed"};
    for (std::string_view lead : kLeads)
      if (line.starts_with(lead)) return true;
    return false;
  }
  // Lines beginning with '@' or '#' are log lines (the notes above shown); a line without an
  // object tells of a step.
  void Line(const char* text, const STEPheader* item) {
    if (text && *text == '@' && IsNote(text + 1)) notes_.push_back(plat::Cp1252ToUtf8(text + 1));
    if (!text || !*text || *text == '@' || *text == '#') return;
    if (!item) {
      lastLine_ = text;
      return;
    }
    std::string line = text;
    if (line.back() != ':') line += ':';
    line.append(" ").append(item->EntityName());
    if (*item->Id()) line.append(" '").append(item->Id()).append("'");
    Keep(std::move(line));
  }

  plat::MessageBoxHook ask_;
  plat::WindowHandle window_ = 0, previousWindow_ = 0;
  std::string first_, lastLine_;
  std::vector<std::string> notes_;
};

void Batch::Stop() {
  if (!running_) return;
  stop_ = true;
  run_.Engine().Stop();
}

bool Batch::SetSfb(const std::vector<BuildingElement*>& elements, const std::string& sfb) {
  for (BuildingElement* el : elements) el->Sfb(sfb.c_str());
  return run_.Reimport();
}

Outcome Batch::RunVariant(const Variant& v, Params* selected, std::string& reason) {
  ZanTotalModel* model = run_.Model();
  model->Name(v.modelName.c_str());
  if (v.rotate)
    if (Building* b = run_.SimulatedBuilding()) b->Rotation(v.angle);
  const std::filesystem::path target = plat::PathFromText(v.resultPath);
  // Every file of the variant is checked before its run: a results name that is an input, a
  // folder in its place or a folder that cannot be written stops the variant at once.
  std::vector<vexorun::RunFile> outputs;
  if (selected) outputs = {{"results file", target}};
  if (!run_.CheckOutputs(outputs)) {
    reason = plat::Cp1252ToUtf8(run_.Problem());
    return Outcome::kFailed;
  }
  if (listener_) listener_->Clear();
  run_.SelectOutputs(selected);
  if (!run_.Simulate()) {
    if (stop_) return Outcome::kStopped;
    reason = !run_.Problem().empty() ? plat::Cp1252ToUtf8(run_.Problem())
             : listener_            ? listener_->Reason()
                                    : std::string("the simulation failed");
    return Outcome::kFailed;
  }
  if (!selected) return Outcome::kNotWritten;
  // Written beside and renamed into place (through a link, to the file it leads to), so a
  // reader never sees half a table.
  plat::ReplacingFile file;
  if (!file.Open(target)) {
    reason = "results file " + plat::Cp1252ToUtf8(plat::TextFromPath(target)) + " cannot be created: " + std::strerror(errno);
    return Outcome::kFailed;
  }
  vexorun::WriteStatus written;
  {
    plat::FileStreamBuf buffer(file.File());
    std::ostream out(&buffer);
    written = run_.WriteResults(out, selected, DecimalMark::Locale, v.text.c_str());
    if (!out) written = vexorun::WriteStatus::kFailed;
  }
  if (written != vexorun::WriteStatus::kWritten) {
    file.Abandon();
    if (written == vexorun::WriteStatus::kNoZones) return Outcome::kNotWritten;
    reason = "results file " + plat::Cp1252ToUtf8(plat::TextFromPath(target)) + " could not be written whole";
    return Outcome::kFailed;
  }
  errno = 0;
  if (!file.Commit()) {
    reason = "results file " + plat::Cp1252ToUtf8(plat::TextFromPath(target)) + " cannot be written: " +
             std::strerror(errno ? errno : EIO);
    return Outcome::kFailed;
  }
  return Outcome::kWritten;
}

std::vector<VariantReport> Batch::Run(const BatchRequest& request, Params* selected,
                                      const std::function<void(const VariantReport&)>& done) {
  std::vector<VariantReport> reports;
  ZanTotalModel* model = run_.Model();
  Building* building = run_.SimulatedBuilding();
  if (!model || !building) return reports;

  BatchRequest req = request;
  const std::string name = model->Name();
  req.modelName = name;
  const BatchPlan plan = PlanVariants(req);
  const double rotation = building->Rotation();
  // The varied elements are the ones that carry the starting number now; only they change,
  // so an alternative whose number another element already uses leaves that element alone.
  const std::vector<BuildingElement*> varied =
      plan.startSfb.empty() ? std::vector<BuildingElement*>() : ElementsWithSfb(model, plan.startSfb);

  stop_ = false;
  running_ = true;
  EngineListener listener(ask_);
  listener_ = &listener;
  std::string current = plan.startSfb;
  bool elementsOk = true;
  for (const Variant& v : plan.variants) {
    VariantReport r{v, Outcome::kSkipped, {}, {}};
    if (!stop_) {
      if (!v.sfb.empty() && v.sfb != current) {
        elementsOk = SetSfb(varied, v.sfb);
        current = v.sfb;
      }
      if (elementsOk) {
        r.outcome = RunVariant(v, selected, r.reason);
        r.notes = listener.Notes();
      } else {
        r.outcome = Outcome::kFailed;
        r.reason = "the database import of element " + plat::Cp1252ToUtf8(v.sfb) + " failed";
      }
      if (stop_ && r.outcome != Outcome::kWritten) r.outcome = Outcome::kStopped;
      // A variant that has ended holds none of its files: another run of it may start now.
      run_.EndRun();
    }
    reports.push_back(r);
    if (done) done(r);
  }
  listener_ = nullptr;
  running_ = false;
  stop_ = false;

  model->Name(name.c_str());
  if (current != plan.startSfb) SetSfb(varied, plan.startSfb);
  building->Rotation(rotation);
  return reports;
}

}  // namespace vexobatch
