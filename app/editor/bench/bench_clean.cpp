// The silent geometry clean that runs after every added room, on a storey of 200 rooms:
// drawn one by one (every room with its own vertices, edges and faces, which the clean merges
// into shared walls) and as read from a project file (nothing to merge). Also the removal of
// unused objects that every save runs.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/editor_doc.h"
#include "fixtures.h"

namespace {

struct Storey {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  std::unique_ptr<EditorFrame> frame;
  std::unique_ptr<EditorDoc> doc;
  explicit Storey(bool shared) {
    fixtures::MakeRoomGrid(model.get(), 20, 10, shared);
    frame = std::make_unique<EditorFrame>(model.get());
    frame->InitBuildings();
    doc = std::make_unique<EditorDoc>(frame.get());
  }
};

void CleanGeometry200Rooms(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto storey = std::make_unique<Storey>(shared);
    state.ResumeTiming();
    storey->doc->CleanGeometry(false);
    state.PauseTiming();
    storey.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(CleanGeometry200Rooms)->Arg(0)->Arg(1)->ArgNames({"shared"})->Unit(benchmark::kMillisecond);

void RemoveUnusedObjects200Rooms(benchmark::State& state) {
  Storey storey(true);
  for (auto _ : state) storey.doc->RemoveUnusedObjects();
}
BENCHMARK(RemoveUnusedObjects200Rooms)->Unit(benchmark::kMillisecond);

}  // namespace
