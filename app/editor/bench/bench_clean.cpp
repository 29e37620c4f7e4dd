// The silent geometry clean that runs after every added room, on a storey of 200 and 1 000
// rooms with their inner shells built as the editor builds them: drawn one by one (every room
// with its own vertices, edges and faces, which the clean merges into shared walls) and as
// read from a project file (nothing to merge). Also the removal of unused objects that every
// save runs.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/editor_doc.h"
#include "fixtures.h"

namespace {

struct Storey {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  std::unique_ptr<EditorFrame> frame;
  std::unique_ptr<EditorDoc> doc;
  explicit Storey(bool shared, int rooms = 200) {
    fixtures::MakeRoomGrid(model.get(), rooms / 10, 10, shared);
    // Every construction of a kind with a thickness, as the database gives them: the set-up
    // below then builds each room's inner shell, as the editor does.
    auto* element = new ConstructionElement(model.get());
    element->thickness = 0.3;
    for (STEPheader* h = model->Inst(); h; h = h->NextHead())
      if (h->IsKindOf(Construction::kType)) static_cast<Construction*>(h)->OfType(element);
    frame = std::make_unique<EditorFrame>(model.get());
    frame->InitBuildings();
    doc = std::make_unique<EditorDoc>(frame.get());
  }
};

// Rooms that have an inner shell, as the editor's building set-up leaves them.
int Shells(STEPmodel* m) {
  int n = 0;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    n += h->Type() == Room::kType && static_cast<Room*>(h)->has_inner_shell != nullptr;
  return n;
}

void CleanGeometryRooms(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const int rooms = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto storey = std::make_unique<Storey>(shared, rooms);
    state.counters["shells"] = Shells(storey->model.get());
    state.ResumeTiming();
    storey->doc->CleanGeometry(false);
    state.PauseTiming();
    storey.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(CleanGeometryRooms)
    ->Args({0, 200})
    ->Args({1, 200})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->ArgNames({"shared", "rooms"})
    ->Unit(benchmark::kMillisecond);

void RemoveUnusedObjects200Rooms(benchmark::State& state) {
  Storey storey(true);
  for (auto _ : state) storey.doc->RemoveUnusedObjects();
}
BENCHMARK(RemoveUnusedObjects200Rooms)->Unit(benchmark::kMillisecond);

}  // namespace
