// The silent geometry clean that runs after every added room, on a storey of 200 and 1 000
// rooms with their inner shells built as the editor builds them: drawn one by one (every room
// with its own vertices, edges and faces, which the clean merges into shared walls) and as
// read from a project file (nothing to merge). Clean Geometry as the command runs it on the
// example office of 100 and 1 000 rooms. Also the removal of unused objects that every save
// runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "editor/editor_doc.h"
#include "fixtures.h"
#include "platform/messages.h"
#include "platform/text.h"
#ifdef VEXO_MAKEEXAMPLE
#include "zandb5/import.h"
#endif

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

#ifdef VEXO_MAKEEXAMPLE
namespace {

// The example office as makeexample writes it (`makeexample <file> <rooms per storey> "" 2
// <copies>`), opened as the editor opens a project: read, completed from the standard database
// (every element with its layers, so every room gets its inner shell), its buildings set up.
struct Example {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  std::unique_ptr<EditorFrame> frame;
  std::unique_ptr<EditorDoc> doc;
  static std::string Written(int perStorey, int copies) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              plat::Format("vexo-clean-bench-%d-%d-%d.zan", perStorey, copies, static_cast<int>(::getpid())))
                                 .string();
    const std::string command = plat::Format("'%s' '%s' %d '' 2 %d", VEXO_MAKEEXAMPLE, path.c_str(), perStorey, copies);
    if (std::system(command.c_str()) != 0) return {};
    return path;
  }
  explicit Example(const std::string& path) {
    model->Read(true, path.c_str());
    ZanDB db;
    zandb::ImportDatabaseElements(model.get(), db, VEXO_STANDARD_DATABASE, 0, zandb::kHide);
    db.Close();
    frame = std::make_unique<EditorFrame>(model.get());
    frame->InitBuildings();
    frame->Snap(0.1);
    doc = std::make_unique<EditorDoc>(frame.get());
  }
};

// Clean Geometry as the command runs it (its question answered OK, its undo step written) at a
// snap of 0.1 m, on 100 and 1 000 rooms.
void CleanGeometryExample(benchmark::State& state) {
  const std::string path = Example::Written(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (path.empty()) {
    state.SkipWithError("makeexample failed");
    return;
  }
  plat::SetMessageBoxHook([](plat::WindowHandle, std::string_view, std::string_view, unsigned) { return plat::IDOK; });
  for (auto _ : state) {
    state.PauseTiming();
    auto example = std::make_unique<Example>(path);
    state.counters["shells"] = Shells(example->model.get());
    state.ResumeTiming();
    example->doc->OnCleanGeometry();
    state.PauseTiming();
    example.reset();
    state.ResumeTiming();
  }
  plat::SetMessageBoxHook({});
  std::filesystem::remove(path);
}
BENCHMARK(CleanGeometryExample)
    ->Args({50, 1})
    ->Args({50, 10})
    ->ArgNames({"per_storey", "copies"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
#endif
