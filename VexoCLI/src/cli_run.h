#pragma once
// One run of the command-line runner: the model, the database, the engine and the result
// objects, and the steps that load, complete, check, simulate and write.
#include <memory>
#include <string>

#include "cli.h"
#include "qorn5/hourtable.h"
#include "qorn5/parmlist.h"
#include "qorn5/qorn5.h"
#include "zandb5/zandb.h"

class ZanTotalModel;
class ZanProject;
class Params;
class STEPaggr;

namespace vexocli {

class CliRun {
 public:
  explicit CliRun(CliOptions& options);
  ~CliRun();
  CliRun(const CliRun&) = delete;
  CliRun& operator=(const CliRun&) = delete;

  // Each answers an exit code (0 on success) and has written its error line.
  int LoadAndPrepare();
  int Simulate();
  int WriteResults();
  int Resave();

  // The steps under them, for the order the runner keeps.
  int LoadModel();
  bool PrepareModel();
  bool SetupEngine(ZanProject* project);
  bool SelectParams();

  ZanTotalModel* Model() const { return model_.get(); }
  qorn5& Engine() { return *engine_; }

 private:
  CliOptions& options_;
  std::unique_ptr<ZanTotalModel> model_;
  STEPaggr* buildings_ = nullptr;
  ZanDB db_;
  std::unique_ptr<qorn5> engine_;
  ParameterList list_;
  HourTable table_;
  ParmList parms_;
  std::string database_;
  Params* selected_ = nullptr;
  bool complete_ = false;
  std::string modelPath_;  // the model file as the file system names it
};

}  // namespace vexocli
