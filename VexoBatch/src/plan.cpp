/*
 * Turns a batch request into a numbered list of variants, each with its own model and result file
 * names derived from the project's path. PlanVariants makes one pass per marked alternative, or a
 * single pass when no element is varied. When rotation is on, each pass gives one variant per
 * angle from RotationAngles. Numbering runs on across passes.
 */
#include "plan.h"

#include <cmath>
#include <cstdio>

#include "platform/text.h"

namespace vexobatch {

namespace {
// A batch beyond this many angles is a typing slip (a step of 1e-9), not a study.
constexpr long kMaxAngles = 100000;

// "%lg" in the user's locale, as the rest of the dialog's texts.
std::string AngleText(double angle) { return plat::UserNumber(plat::Format("%g", angle)); }
}  // namespace

std::string SfbOf(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

std::vector<double> RotationAngles(double first, double step, double last) {
  std::vector<double> angles;
  // The negated test also rejects a NaN step, so a step of 0, below 0 or NaN, or any infinite or
  // NaN bound, gives no angles.
  if (!(step > 0) || !std::isfinite(first) || !std::isfinite(step) || !std::isfinite(last)) return angles;
  // The tolerance keeps a last angle lost to rounding: 0 to 0.3 in steps of 0.1 computes 3*0.1 =
  // 0.30000000000000004, within 1e-10 of 0.3, so four angles result.
  const double tolerance = step * 1e-9;
  for (long i = 0; i < kMaxAngles; ++i) {
    const double a = first + static_cast<double>(i) * step;
    if (a > last + tolerance) break;
    angles.push_back(a);
  }
  return angles;
}

BatchPlan PlanVariants(const BatchRequest& request) {
  BatchPlan plan;
  const plat::PathParts parts = plat::SplitPath(request.modelName);
  const bool varied = !request.element.empty() && !request.marked.empty();
  if (varied) plan.startSfb = SfbOf(request.element);
  const std::vector<double> angles = RotationAngles(request.first, request.step, request.last);

  int counter = 0;
  auto add = [&](const std::string& entry, const std::string& text, bool rotate, double angle) {
    Variant v;
    v.number = counter;
    // Counter 1 for "/p/office.zan" gives "/p/office_01.zan" and "/p/office_01.txt", and the
    // counter is shared so names never repeat between passes.
    const std::string stem = parts.folder + plat::Format("%s_%02d", parts.name.c_str(), counter);
    v.modelName = stem + parts.extension;
    v.resultPath = stem + ".txt";
    v.text = text;
    v.sfb = entry.empty() ? std::string() : SfbOf(entry);
    v.rotate = rotate;
    v.angle = angle;
    plan.variants.push_back(std::move(v));
    ++counter;
  };

  const std::size_t passes = varied ? request.marked.size() : 1;
  for (std::size_t p = 0; p < passes; ++p) {
    const std::string entry = varied ? request.marked[p] : std::string();
    if (!request.rotation) {
      // With nothing varied and no rotation this is one variant with an empty title.
      add(entry, entry, false, 0);
      continue;
    }
    for (double a : angles) {
      const std::string rot = "Rotation=" + AngleText(a) + " deg";
      add(entry, entry.empty() ? rot : entry + ", " + rot, true, a);
    }
  }
  return plan;
}

}  // namespace vexobatch
