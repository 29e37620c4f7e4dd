// Fuzz target: the life-cycle tables. The input is SQL that changes rows of the standard
// life-cycle database; a whole assessment of the example project then reads every table of it.
#include "fuzz_sql.h"
#include "koda/step.h"
#include "lca.h"
#include "platform/text.h"
#include "qorn5/services.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace {

struct Host : lca::RunHost {
  void ProgressLine(const std::string&) override {}
  void ClearProgress() override {}
  void ResultRow(int, const std::string&, const std::string&, const std::string&) override {}
  void Message(const std::string&) override {}
  void ShowLeftOut(const std::string&) override {}
};

// The example project completed from the standard components database, once.
ZanTotalModel& Project() {
  static ZanTotalModel* m = [] {
    Qorn5SetLogCallback(&fuzz::Quiet);
    const std::string components = fuzz::MakeDatabase(
        "components.zandb", {VEXO_SOURCE_DIR "/ZANDB5/data/schema.sql", VEXO_SOURCE_DIR "/ZANDB5/data/standard.sql"});
    (void)components;
    auto* model = new ZanTotalModel(&fuzz::Quiet);
    CurrentModel(model);
    const std::filesystem::path file =
        fuzz::WriteFile("office.zan", fuzz::ReadText(VEXO_SOURCE_DIR "/examples/office.zan"));
    model->Name(file.c_str());
    {
      plat::ClassicLocale english;
      model->Read(true);
    }
    ZanDB db;
    zandb::ImportDatabaseElements(model, db, (fuzz::Scratch() / "components.zandb").string(), 0, zandb::kHide);
    return model;
  }();
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = fuzz::MakeDatabase(
      "base.mdb", {VEXO_SOURCE_DIR "/VexoEcorb/data/schema.sql", VEXO_SOURCE_DIR "/VexoEcorb/data/standard.sql"});
  ZanTotalModel& model = Project();
  CurrentModel(&model);
  lca::RunPaths paths = lca::PathsFor("/nowhere/Vexo", (fuzz::Scratch() / "office.zan").string());
  paths.database = fuzz::DatabaseWith("fuzz.mdb", base, fuzz::Bytes(data, size)).string();
  Host host;
  lca::RunAssessment(&model, paths, host);
  return 0;
}
