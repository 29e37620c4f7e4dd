#pragma once
// One run of the command-line runner: the model, the database, the engine and the result
// objects, and the steps that load, complete, check, simulate and write.
#include <memory>
#include <string>

#include "cli.h"
#include "vexorun/model_run.h"

class ZanTotalModel;
class ZanProject;
class Params;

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
  // Outputs against inputs, writability, the engine files' lock; then the held log is written.
  int CheckOutputs();
  bool PrepareModel();
  bool SetupEngine(ZanProject* project);
  bool SelectParams();

  ZanTotalModel* Model() const { return run_.Model(); }
  qorn5& Engine() { return run_.Engine(); }

 private:
  void ReadMessages(const vexorun::LoadResult& loaded);

  CliOptions& options_;
  vexorun::ModelRun run_;
  Params* selected_ = nullptr;
  bool complete_ = false;
  std::string modelPath_;  // the model file as the file system names it
};

}  // namespace vexocli
