// Fuzz target: a whole project in either file form with the real schemas, taken the road of a
// run: load, prepare the buildings, build the engine's objects (a check-only run), save in both
// forms and read both back.
#include "fuzz_support.h"
#include "koda/step.h"
#include "koda/stepaggr.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"
#include "zanmdl/entities.h"

namespace {

void Load(ZanTotalModel& m, const std::filesystem::path& path, bool xml) {
  m.Name(path.c_str());
  if (xml)
    m.ReadXml();
  else
    m.Read(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = fuzz::Scratch();
  static const bool once = [] {
    Qorn5SetLogCallback(&fuzz::Quiet);
    Qorn5SetProfile("Kelvara", "VexoFuzz");
    return true;
  }();
  (void)once;
  const std::string_view in = fuzz::Bytes(data, size);
  const size_t start = in.find_first_not_of(" \t\r\n");
  const bool xml = start != std::string_view::npos && in[start] == '<';
  const std::filesystem::path path = fuzz::WriteFile(xml ? "model.vexoxml" : "model.zan", in);
  {
    ZanTotalModel m(&fuzz::Quiet);
    CurrentModel(&m);
    Load(m, path, xml);
    if (STEPaggr* buildings = m.GetSTEPaggr(Building::kType, 1)) {
      for (STEPlist* n = buildings->First(); n; n = n->next)
        if (auto* b = static_cast<Building*>(n->value.inst)) b->Initialize();
      buildings->Clear();
      delete buildings;
    }
    {
      qorn5 engine;
      engine.model = &m;
      engine.checkOnly = true;
      engine.firstDay = 10;
      engine.lastDay = 11;
      engine.Simulation();
    }
    m.Write((dir / "again.zan").c_str(), "fuzz");
    m.WriteXml((dir / "again.vexoxml").c_str(), "fuzz");
    CurrentModel(nullptr);
  }
  for (bool xmlAgain : {false, true}) {
    ZanTotalModel back(&fuzz::Quiet);
    CurrentModel(&back);
    Load(back, dir / (xmlAgain ? "again.vexoxml" : "again.zan"), xmlAgain);
    CurrentModel(nullptr);
  }
  return 0;
}
