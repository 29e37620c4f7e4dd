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

  // After a run that failed once its model was read: a results file left from an earlier run
  // is emptied, so that no table passes for this run's. Never a file the run reads, its log or
  // its engine files, and never a stream or a write-protected file.
  void EmptyResults();

  ZanTotalModel* Model() const { return run_.Model(); }
  qorn5& Engine() { return run_.Engine(); }

 private:
  void ReadMessages(const vexorun::LoadResult& loaded);

  CliOptions& options_;
  vexorun::ModelRun run_;
  Params* selected_ = nullptr;
  bool complete_ = false;
  bool loaded_ = false;
  std::string modelPath_;  // the model file as the file system names it
};

}  // namespace vexocli
