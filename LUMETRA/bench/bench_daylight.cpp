// Timed runs of the daylight calculation: the grid of a 5 x 8 m room with two windows, and a
// grid over every room of the example project.
// Usage: Lumet_bench [example.zan] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "lumet/daylight.h"
#include "platform/text.h"

namespace {

// Wall time since `since` in seconds, taken on the steady clock so that clock adjustments cannot
// shift the timings.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Builds the opening as a Windoor whose face comes from the corner list and gives that face two
// sides, each with nullptr as its second argument. It then appends the Windoor to the host wall's
// includes_segments.
Windoor* Window(fixtures::TopologyBuilder& b, EnclosingElement* host, const std::vector<fixtures::Point>& corners) {
  auto* w = new Windoor(b.model);
  Face* f = b.Polygon(corners);
  b.AddSide(f, nullptr);
  b.AddSide(f, nullptr);
  w->represented_by = f;
  host->includes_segments->Append(w);
  return w;
}

// Runs the grid of a 0.5 m spacing over the room's floor plan at 0.85 m; the points.
int GridOverRoom(lumet::DaylightCalc& calc, Cell* cell) {
  Vector lo, hi;
  lumet::CellBox(cell, lo, hi);
  // The plane lies at the middle of the plan, 0.85 m above the lowest corner of the cell's box,
  // and faces up.
  const Vector centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + 0.85);
  calc.normal = Vector(0, 0, 1);
  // The half sizes are the box's half widths less 0.25 m. For the 5 x 8 m room they come to 2.25
  // and 3.75 m, with 0.5 m spacings.
  calc.SetupPlane(centre, (hi.x - lo.x) / 2 - 0.25, (hi.y - lo.y) / 2 - 0.25, 0.5, 0.5);
  calc.point = centre;
  calc.Calculate();
  // The point count is the grid size that SetupPlane set up.
  return calc.size1 * calc.size2;
}

// Each run builds its model afresh. Only GridOverRoom is timed, and the fastest run is the one
// reported.
void SideLitRoom(int runs) {
  double best = 1e300;
  int points = 0;
  for (int r = 0; r < runs; ++r) {
    ZanTotalModel model;
    fixtures::Project p;
    p.building = new Building(&model);
    p.building->current = 1;
    fixtures::TopologyBuilder b(&model);
    // A 5 x 8 m outline from height 0 to 3 m. Both windows go on the first wall element, on the y
    // = 0 side; each is 1.5 m wide and runs from 0.9 to 2.4 m high.
    fixtures::RoomParts room = fixtures::AddPrismRoom(b, p, {{0, 0}, {5, 0}, {5, 8}, {0, 8}}, 0, 3);
    Window(b, room.wall_elements[0], {{0.5, 0, 0.9}, {2, 0, 0.9}, {2, 0, 2.4}, {0.5, 0, 2.4}});
    Window(b, room.wall_elements[0], {{3, 0, 0.9}, {4.5, 0, 0.9}, {4.5, 0, 2.4}, {3, 0, 2.4}});
    // Initialized only after both windows hang on the wall.
    room.cell->Initialize();
    lumet::DaylightCalc calc(&model);
    calc.sky.model = lumet::kCieOvercastSky;
    calc.sky.horizontal = 10000;
    calc.sky.zenith = 9 * 10000 / 21.991148578;
    const auto t0 = std::chrono::steady_clock::now();
    points = GridOverRoom(calc, room.cell);
    best = std::min(best, Seconds(t0));
  }
  std::printf("5 x 8 m room, two windows, 0.5 m grid (%d points): best %.3f s of %d\n", points, best, runs);
}

// When the file cannot be read it prints a message and returns, so the example gets no timing
// line.
void Example(const char* path, int runs) {
  double best = 1e300;
  int rooms = 0, points = 0;
  for (int r = 0; r < runs; ++r) {
    ZanTotalModel model;
    model.Name(path);
    {
      // The inner block limits the ClassicLocale object to the reading of the file.
      plat::ClassicLocale english;
      if (model.Read(true) < 0) {
        std::printf("cannot read %s\n", path);
        return;
      }
    }
    // The building list is owned here and freed with DeleteSTEPlist and delete at the end of each
    // run.
    STEPaggr* buildings = model.GetSTEPaggr(Building::kType, 1);
    for (STEPlist* n = buildings->first; n; n = n->next) static_cast<Building*>(n->value.inst)->Initialize();
    lumet::DaylightCalc calc(&model);
    calc.sky.model = lumet::kCieOvercastSky;
    calc.sky.horizontal = 10000;
    calc.sky.zenith = 9 * 10000 / 21.991148578;
    rooms = points = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // Only composed_of members of Room type count; null entries and other kinds are skipped. Both
    // counters hold the totals of the last run.
    for (STEPlist* n = buildings->first; n; n = n->next)
      for (STEPlist* m = static_cast<Building*>(n->value.inst)->composed_of->first; m; m = m->next)
        if (m->value.inst && m->value.inst->Type() == Room::kType) {
          ++rooms;
          points += GridOverRoom(calc, static_cast<Room*>(m->value.inst)->represented_by_cell);
        }
    best = std::min(best, Seconds(t0));
    DeleteSTEPlist(&buildings->first);
    delete buildings;
  }
  std::printf("example, %d rooms, 0.5 m grids (%d points): best %.3f s of %d\n", rooms, points, best, runs);
}

}  // namespace

int main(int argc, char** argv) {
  const char* example = argc > 1 ? argv[1] : LUMET_EXAMPLE;
  // Runs default to 3; a zero, negative or non-numeric count becomes 1.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  SideLitRoom(runs);
  Example(example, runs);
  return 0;
}
