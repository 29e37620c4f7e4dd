// Fuzz target: the components-database import. The input is SQL that changes rows of the
// standard database (any values, missing or extra rows); the example project is then completed
// from that database the way a run does, and its constructions are set up for a check run.
#include "fuzz_sql.h"
#include "koda/step.h"
#include "platform/text.h"
#include "qorn5/services.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = [] {
    Qorn5SetLogCallback(&fuzz::Quiet);
    return fuzz::MakeDatabase("base.zandb", {VEXO_SOURCE_DIR "/ZANDB5/data/schema.sql",
                                             VEXO_SOURCE_DIR "/ZANDB5/data/standard.sql"});
  }();
  static const std::string project = fuzz::ReadText(VEXO_SOURCE_DIR "/examples/office.zan");
  const std::filesystem::path db = fuzz::DatabaseWith("fuzz.zandb", base, fuzz::Bytes(data, size));
  const std::filesystem::path model = fuzz::WriteFile("office.zan", project);
  ZanTotalModel m(&fuzz::Quiet);
  CurrentModel(&m);
  m.Name(model.c_str());
  {
    plat::ClassicLocale english;
    m.Read(true);
  }
  ZanDB zdb;
  zandb::ImportDatabaseElements(&m, zdb, db.string(), 0, zandb::kHide);
  // What the engine reads of what the import filled in.
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (auto* c = dynamic_cast<Construction*>(h)) (void)c->UValue();
  CurrentModel(nullptr);
  return 0;
}
