// The assessment as the Start button runs it: the file checks, the header of the log, the nine
// stages with their result lines, the HTML log and the main results.
#include <ctime>

#include "lca.h"
#include "koda/step.h"
#include "platform/version.h"

namespace lca {

// Puts the database next to the host program, and the output, style sheet and log next to the
// project file, all named after the project. Host "/opt/app/host" and project "/home/u/house.prj"
// give "/opt/app/EcorbData_DK.mdb" and "/home/u/house.xml", with ".xls" and ".htm" for the other
// two files.
RunPaths PathsFor(const std::string& hostProgram, const std::string& projectFile) {
  RunPaths p;
  PathParts host, project;
  // Unreadable paths leave the fixed parts alone, which the run's checks refuse.
  SplitPath(hostProgram, host);
  // A path without a folder gives an empty prefix, which puts the derived file directly in the
  // root, and CheckPath refuses that.
  auto folder = [](const PathParts& parts) { return parts.folder.empty() ? std::string() : "/" + parts.folder; };
  p.database = folder(host) + "/EcorbData_DK.mdb";
  SplitPath(projectFile, project);
  const std::string base = folder(project) + "/" + project.name;
  p.output = base + ".xml";
  p.styleSheet = base + ".xls";
  p.log = base + ".htm";
  // The host and this component are built together: both carry the product's version.
  p.hostVersion = p.componentVersion = std::to_string(plat::kVersionMajor) + ", " + std::to_string(plat::kVersionMinor) +
                                       ", " + std::to_string(plat::kVersionPatch) + ", " +
                                       std::to_string(plat::kVersionBuild);
  return p;
}

namespace {
// Log texts for one stage: its start line and its result lines for success, for failure with
// status not 0, and for failure with status 0.
struct Stage {
  const char* start;
  const char* success;
  const char* fatal;
  const char* partial;
};
// Indexed by stage number in RunAssessment. Stages 6 and 8 have only a start text because they
// write their own result lines and never go through the result lambda.
const Stage kStages[] = {
    {"Making inventory lists for the building.", "Inventory lists completed succesfully.",
     "Fatal errors ocurred while making inventory lists.", "Minor errors ocurred while making inventory lists."},
    {"Initializing the process table.", "Process table successfully initialized.",
     "Fatal errors ocurred while initializing the process table. Aborting.",
     "Minor errors ocurred while initializing the process table."},
    {"Converting SfB indices to ECORB indices.", "SfB indices successfully converted.",
     "Fatal errors ocurred while converting indices. Aborting.", "Minor errors ocurred while converting indices."},
    {"Populating process table with data from the ECORB database.", "Process table successfully populated.",
     "Fatal errors ocurred while populating the process table. Aborting.",
     "Minor errors ocurred while populating the process table."},
    {"Searching for cycles in process table.", "No cycles found.",
     "Fatal errors ocurred while searching for cycles. Aborting.", "The dependencies among the processes contain cycles."},
    {"Performing Life Cycle Inventory (LCI) analysis.", "LCI completed successfully.",
     "Fatal errors ocurred while performing LCI. Aborting.", "Minor errors ocurred while performing LCI."},
    {"Populating process table with remaining data.", nullptr, nullptr, nullptr},
    {"Performing Life Cycle Assessment (LCA).", "LCA calculation completed successfully.",
     "Fatal errors ocurred while performing LCA calculation. Aborting.",
     "Minor errors ocurred while performing LCA calculation."},
    {"Exporting LCI and LCA calculations to output file.", nullptr, nullptr, nullptr},
};
}  // namespace

// Clears the host's display, logs the header and checks the four paths. It then runs the stages in
// order while status is not -1, and ends with the HTML log and the main results.
void RunAssessment(STEPmodel* model, const RunPaths& paths, RunHost& host) {
  host.ResultRow(0, "", "", "");
  host.ShowLeftOut("");
  host.ClearProgress();
  LcaLog log(&host);
  log.Add("General information", 1, 3);
  const std::string unknown = "(Unable to resolve product version number)";
  log.Add("Vexo version", 2, 3);
  log.Add(paths.hostVersion.empty() ? unknown : paths.hostVersion, 3, 3);
  log.Add("ECORB version", 2, 3);
  log.Add(paths.componentVersion.empty() ? unknown : paths.componentVersion, 3, 3);
  // A path failure returns before the HTML log is written, so its line reaches the user only
  // through the host. The database must already exist, while the other three files need only be
  // creatable.
  if (!CheckPath(paths.database, true)) {
    log.Add("Progress", 1, 1);
    log.Add("Unable to read from ECORB database \"" + paths.database + "\". Aborting.", 2, 5);
    return;
  }
  if (!CheckPath(paths.output, false)) {
    log.Add("Progress", 1, 1);
    log.Add("Unable to write to the output file \"" + paths.output + "\". Aborting.", 2, 5);
    return;
  }
  if (!CheckPath(paths.styleSheet, false)) {
    log.Add("Progress", 1, 1);
    log.Add("Unable to write to the style sheet \"" + paths.styleSheet + "\". Aborting.", 2, 5);
    return;
  }
  if (!CheckPath(paths.log, false)) {
    // This failure, unlike the three before it, adds no Progress heading.
    log.Add("Unable to write to the log file \"" + paths.log + "\". Aborting.", 2, 4);
    return;
  }
  // status starts at 1. A step that sets it to -1 stops the loop after the current stage.
  int status = 1;
  char when[128] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time or its formatting fails, the time is logged as an empty text in both lines
  // below.
  if (!localtime_r(&now, &local) || !std::strftime(when, sizeof when, "%H:%M:%S on %B %d, %Y", &local)) when[0] = 0;
  log.Add("Vexo model name", 2, 3);
  // A missing model or model name is logged as an empty value.
  log.Add(model && model->Name() ? model->Name() : "", 3, 3);
  log.Add("ECORB database", 2, 3);
  log.Add(paths.database, 3, 3);
  log.Add("Output file", 2, 3);
  log.Add(paths.output, 3, 3);
  log.Add("Style sheet", 2, 3);
  log.Add(paths.styleSheet, 3, 3);
  log.Add("LCA calculation initiated at", 2, 3);
  log.Add(when, 3, 3);
  log.Add("Progress", 1, 1);
  log.Add(std::string("LCA calculation initiated at ") + when + ".", 2, 4);

  LcaCalculation calc(&host);
  // On failure, status picks the text: any value other than 0, including the untouched 1, gives
  // the fatal line, and 0 gives the minor one.
  auto result = [&](int stage, bool ok) {
    const Stage& s = kStages[stage];
    log.Add(ok ? s.success : (status != 0 ? s.fatal : s.partial), 3, 5);
  };
  for (int stage = 0; stage < 9 && status != -1; ++stage) {
    log.Add(kStages[stage].start, 2, 5);
    switch (stage) {
      case 0: result(0, calc.MakeInventory(model, log, status)); break;
      case 1: result(1, calc.InitProcessTable(paths.output, paths.styleSheet, paths.database, log, status)); break;
      case 2: result(2, calc.ResolveSfbIndices(log, status)); break;
      case 3: result(3, calc.PopulateProcessTable(log, status)); break;
      case 4: {
        // The visit marks are cleared before each traversal of the process table.
        calc.ResetVisits();
        // An empty process table counts as free of cycles without a search. Otherwise the search
        // starts from the first process.
        const bool none = calc.processes.empty() || calc.FindCycles(&calc.processes.front(), log, status);
        result(4, none);
        // Setting stage to 9 ends the loop after the increment.
        if (!none) stage = 9;  // the inventory analysis cannot follow a cycle
        break;
      }
      case 5: {
        calc.ResetVisits();
        // A missing main process counts as a failed analysis.
        LcaProcess* main = calc.MainProcess(log, status);
        result(5, main && calc.ExpandInventory(main, log, status));
        break;
      }
      case 6: {
        // The three naming steps report with stage 3's texts, the first two only on failure. After
        // each of the first two, a check stops the stage at status -1.
        const Stage& s4 = kStages[3];
        auto failed = [&]() { log.Add(status != 0 ? s4.fatal : s4.partial, 3, 5); };
        if (!calc.NameRawMaterials(log, status)) failed();
        if (status == -1) break;
        if (!calc.NameEnergySources(log, status)) failed();
        if (status == -1) break;
        result(3, calc.NameEmissions(log, status));
        break;
      }
      case 7: result(7, calc.AssessImpact(log, status)); break;
      case 8: {
        const bool sheet = calc.WriteStyleSheet(log, status);
        log.Add(std::string(sheet ? "Created style sheet \""
                                  : (status != 0 ? "Fatal errors ocurred while creating style sheet \""
                                                 : "Minor errors ocurred while creating style sheet \"")) +
                    paths.styleSheet + "\".",
                3, 5);
        // The same log serves as the source of the report's header lines and as the sink for its
        // errors.
        const bool report = calc.WriteXmlReport(log, log, status);
        log.Add(std::string(report ? "LCA calculations written to \""
                                   : (status != 0 ? "Fatal errors ocurred while writing LCA calculations to \""
                                                  : "Minor errors ocurred while writing LCA calculations to \"")) +
                    paths.output + "\".",
                3, 5);
        break;
      }
    }
  }
  // Totals that miss materials say so where the minor errors alone would be overlooked.
  if (!calc.leftOut.empty()) log.Add(calc.LeftOutText() + ".", 2, 5);
  // This line is added before WriteHtml, so it appears in the written log itself.
  log.Add("Log written to \"" + paths.log + "\".", 2, 4);
  log.WriteHtml(paths.log);
  calc.ShowMainResults();
}

}  // namespace lca
