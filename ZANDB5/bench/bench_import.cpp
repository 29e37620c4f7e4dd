// Importing a 200-element model from the standard database, as every open, simulation and
// batch variant does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zandb5/import.h"
#include "zanmdl/entities.h"

namespace {

// SfB texts cycled over the 200 elements: with 28 entries, element i takes entry i % 28, so i = 30
// gets "21.10.03".
const char* const kElements[] = {"21.10.01", "21.10.02", "21.10.03", "21.20.01", "21.30.01", "21.30.02", "21.40.01",
                                 "22.10.01", "22.20.01", "22.30.01", "22.40.01", "23.10.01", "23.20.01", "23.30.01",
                                 "23.40.01", "27.10.01", "27.20.01", "27.30.01", "27.40.01", "31.10.01", "31.10.02",
                                 "31.10.03", "31.10.04", "31.10.05", "31.20.01", "31.20.02", "32.10.01", "37.10.01"};

// 200 elements, each used by a construction, with finishes and a PV array.
void BuildModel(ZanTotalModel& m) {
  CurrentModel(&m);
  new Building(&m);
  const int n = sizeof kElements / sizeof kElements[0];
  for (int i = 0; i < 200; ++i) {
    const char* sfb = kElements[i % n];
    // Texts beginning with '3' make a completion element and all others a construction element, so
    // 9 of the 28 entries give completion elements.
    BuildingElement* e = sfb[0] == '3' ? static_cast<BuildingElement*>(new CompletionElement(&m))
                                       : static_cast<BuildingElement*>(new ConstructionElement(&m));
    e->Sfb(sfb);
    auto* c = new Wall(&m);
    c->OfType(e);
    auto* f = new Finish(&m);
    auto* fm = new FinishMaterial(&m);
    fm->Sfb("303");
    f->MadeOf(fm);
    c->HasFinish()->Append(f);
  }
  auto* pv = new PvArray(&m);
  auto* pm = new PvMaterial(&m);
  pm->Sfb("901");
  pv->MadeOf(pm);
}

// Times repeated imports into one model through one ZanDB whose database is already open.
void BM_Import200Elements(benchmark::State& state) {
  ZanTotalModel model;
  BuildModel(model);
  ZanDB db;
  std::string path = ZANDB5_STANDARD_DATABASE;
  // The first import opens the database window; later ones run on the open file.
  zandb::ImportDatabaseElements(&model, db, path, 0, zandb::kHide);
  for (auto _ : state) {
    const bool ok = zandb::ImportDatabaseElements(&model, db, path, 0, zandb::kHide);
    benchmark::DoNotOptimize(ok);
  }
  // Items count elements, so the rate reads as elements imported per second.
  state.SetItemsProcessed(state.iterations() * 200);
  // Cleared so the model, a local about to be destroyed, is no longer current.
  CurrentModel(nullptr);
}
BENCHMARK(BM_Import200Elements)->Unit(benchmark::kMillisecond);

// Builds a fresh ZanDB in each iteration, so every timing includes opening the database as well as
// the import.
void BM_OpenAndImport200Elements(benchmark::State& state) {
  ZanTotalModel model;
  BuildModel(model);
  std::string path = ZANDB5_STANDARD_DATABASE;
  for (auto _ : state) {
    ZanDB db;
    benchmark::DoNotOptimize(zandb::ImportDatabaseElements(&model, db, path, 0, zandb::kHide));
  }
  CurrentModel(nullptr);
}
BENCHMARK(BM_OpenAndImport200Elements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
