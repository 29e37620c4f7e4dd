#include "batch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "koda/step.h"
#include "platform/text.h"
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

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(plat::PathFromText(a), plat::PathFromText(b), ec);
}

}  // namespace

void Batch::Stop() {
  if (!running_) return;
  stop_ = true;
  run_.Engine().Stop();
}

bool Batch::SetSfb(const std::vector<BuildingElement*>& elements, const std::string& sfb) {
  for (BuildingElement* el : elements) el->Sfb(sfb.c_str());
  return run_.Reimport();
}

Outcome Batch::RunVariant(const Variant& v, Params* selected, const std::string& modelFile) {
  ZanTotalModel* model = run_.Model();
  model->Name(v.modelName.c_str());
  if (v.rotate)
    if (Building* b = run_.SimulatedBuilding()) b->Rotation(v.angle);
  if (!run_.Simulate()) return stop_ ? Outcome::kStopped : Outcome::kFailed;
  if (!selected) return Outcome::kNotWritten;
  // A results name that is the model file itself is never written.
  if (SameFile(v.resultPath, modelFile)) return Outcome::kFailed;
  // Written beside and renamed into place, so a reader never sees half a table.
  const std::filesystem::path target = plat::PathFromText(v.resultPath);
  std::filesystem::path temp = target;
  temp += ".part";
  vexorun::WriteStatus written;
  {
    std::ofstream out(temp, std::ios::out | std::ios::trunc);
    if (!out) return Outcome::kNotWritten;
    written = run_.WriteResults(out, selected, DecimalMark::Locale, v.text.c_str());
    out.close();
    if (!out) written = vexorun::WriteStatus::kFailed;
  }
  std::error_code ec;
  if (written != vexorun::WriteStatus::kWritten) {
    std::filesystem::remove(temp, ec);
    return written == vexorun::WriteStatus::kNoZones ? Outcome::kNotWritten : Outcome::kFailed;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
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
  std::string current = plan.startSfb;
  bool elementsOk = true;
  for (const Variant& v : plan.variants) {
    VariantReport r{v, Outcome::kSkipped};
    if (!stop_) {
      if (!v.sfb.empty() && v.sfb != current) {
        elementsOk = SetSfb(varied, v.sfb);
        current = v.sfb;
      }
      r.outcome = elementsOk ? RunVariant(v, selected, name) : Outcome::kFailed;
      if (stop_ && r.outcome != Outcome::kWritten) r.outcome = Outcome::kStopped;
    }
    reports.push_back(r);
    if (done) done(r);
  }
  running_ = false;
  stop_ = false;

  model->Name(name.c_str());
  if (current != plan.startSfb) SetSfb(varied, plan.startSfb);
  building->Rotation(rotation);
  return reports;
}

}  // namespace vexobatch
