#pragma once
// The variants of a batch: which element SfB number and which rotation each run uses, and the
// names of the model and of the result file it runs under. Nothing here touches a model.
#include <string>
#include <vector>

namespace vexobatch {

struct BatchRequest {
  std::string modelName;            // the model's file name, folder included
  std::string element;              // the varied element's entry, empty for none
  std::vector<std::string> marked;  // the marked alternatives ("SfB name"), in list order
  bool rotation = false;
  double first = 0, step = 0, last = 0;  // degrees
};

struct Variant {
  int number = 0;
  std::string modelName;   // folder + file + "_NN" + extension
  std::string resultPath;  // folder + file + "_NN.txt"
  std::string text;        // the result file's title
  std::string sfb;         // the element's SfB number in this run, empty when not varied
  bool rotate = false;
  double angle = 0;
};

struct BatchPlan {
  std::string startSfb;  // the varied element's own number, empty when none is varied
  std::vector<Variant> variants;
};

// The SfB number of a list entry: its text up to the first space.
std::string SfbOf(const std::string& entry);
// first, first + step, ... up to last (counted, not summed, so the last angle is not lost to
// rounding); nothing for a step not above 0.
std::vector<double> RotationAngles(double first, double step, double last);
BatchPlan PlanVariants(const BatchRequest& request);

}  // namespace vexobatch
