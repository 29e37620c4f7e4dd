// The Calculate command: the room lookup, one point or a grid of points on a plane, the
// daylight factor of each point and the estimate of the remaining time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lumet/daylight.h"
#include "vec.h"

namespace lumet {

namespace {
// Output longer than the 64-character buffer is cut off.
std::string Format(const char* fmt, double v) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, v);
  return text;
}
// A steady clock, so a change of the wall clock does not upset the time estimate.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void DaylightCalc::Say(const std::string& text, DaylightHost::Icon icon) {
  if (host) host->Message(text, icon);
}

void DaylightCalc::ClearTexts() {
  texts.sky.clear();
  texts.reflected.clear();
  texts.skyInternal.clear();
  texts.reflectedInternal.clear();
  texts.df.clear();
}

// Returns -1 when a grid point lies outside the test cell or an external contribution fails, 0
// otherwise; every sum is stored both as a number and as text.
int DaylightCalc::CalculatePoint(bool clearTexts) {
  if (multiplePoints && !InsideTestCell(point)) return -1;
  if (clearTexts) ClearTexts();
  Vector N = normal;
  // A zero normal becomes straight up before it is normalised.
  if (N.x == 0 && N.y == 0 && N.z == 0) N.z = 1;
  N = Unit(N);
  auto step = [&](const char* status) {
    texts.status = status;
    // Each stage adds 3 to progress, capped at 9.
    progress = std::min(progress + 3, 9);
    if (host) host->Show();
  };
  step("External contributions...");
  double skySum = 0, reflSum = 0;
  for (auto& b : bounds)
    for (auto& w : b->windows)
      if (!External(*b, *w, point, N, skySum, reflSum, true)) return -1;
  skyDirect = skySum;
  reflectedDirect = reflSum;
  texts.sky = Format("%lg", skySum);
  texts.reflected = Format("%lg", reflSum);
  step("Internal contributions...");
  double si = 0, ri = 0;
  Internal(point, N, si, ri);
  skyInternal = si;
  reflectedInternal = ri;
  texts.skyInternal = Format("%lg", si);
  texts.reflectedInternal = Format("%lg", ri);
  texts.status = "Done";
  progress = std::min(progress + 3, 9);
  // Without an outdoor illuminance there is no factor to show.
  if (sky.horizontal > 0) {
    // Example: sums of 150, 50, 20 and 30 with a horizontal illuminance of 10000 give a factor of
    // 2.5.
    df = (reflSum + skySum + si + ri) / sky.horizontal * 100;
    texts.df = Format("%7.2f", df);
  } else {
    df = 0;
    texts.df.clear();
  }
  if (host) host->Show();
  return 0;
}

// Order: look up the room, ask about a concave one, build geometry, then one point or the grid. A
// busy call, a refused question or a failed build returns before running is set.
RunResult DaylightCalc::Calculate() {
  if (running) return RunResult::kBusy;
  Room* previous = room;
  LookupRoom();
  // Told only when the room changes, including to none.
  if (room != previous && host) host->RoomFound(room);
  if (!room) {
    Say(multiplePoints ? "Origo of the calculation plane must be situated\nwithin the inner bounds of one of the "
                         "rooms in the building!\nor the room has concave shape."
                       : "The reference point is not situated within the inner bounds of\nany of the rooms in the "
                         "building\n(or the room has concave shape and cannot yet be handled in Lumet)!",
        DaylightHost::kInformation);
    ClearTexts();
    if (host) host->Show();
    return RunResult::kNoRoom;
  }
  if (roomCell && !roomCell->Convex()) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "The current room '%s' is concave,\nand the results will not be correct.\n\nDo you want to "
                  "continue?",
                  room->Id());
    if (!host || !host->Ask(text)) return RunResult::kDeclined;
  }
  patchesDirty = true;
  transferReady = false;
  if (!BuildGeometry()) {
    Say("One or more windoors is not square", DaylightHost::kExclamation);
    return RunResult::kNotSquare;
  }
  progress = 0;
  running = true;
  RunResult result = RunResult::kDone;
  if (multiplePoints) {
    stop = false;
    // Every run starts from default records, size1 times size2 of them.
    grid.assign(static_cast<size_t>(size1) * static_cast<size_t>(size2), GridRecord());
    const Vector saved = point;
    points_ = timed_ = 0;
    elapsed_ = 0;
    lastTick_ = NowMs();
    // Stop leaves the indices at the point reached, where a new run goes on.
    for (; index2 < size2; ++index2) {
      for (index1 = 0; index1 < size1; ++index1) {
        point = origin + step1 * index1 + step2 * index2;
        progress = 0;
        GridRecord& g = At(index1, index2);
        if (CalculatePoint(false) == 0) {
          // The record holds what the window shows.
          g.sky = std::strtod(texts.sky.c_str(), nullptr);
          g.reflected = std::strtod(texts.reflected.c_str(), nullptr);
          // A negative internal sum is stored as 0.
          g.internal = std::max(0.0, std::strtod(texts.skyInternal.c_str(), nullptr) +
                                         std::strtod(texts.reflectedInternal.c_str(), nullptr));
          g.unused = 0;
          g.df = std::strtod(texts.df.c_str(), nullptr);
        } else {
          // A point that failed keeps a default record.
          g = GridRecord();
        }
        if (host) host->Pump();
        // On stop the loop ends before the point's refinement is dropped and before the estimate
        // is updated.
        if (stop) break;
        DropPointRefinement();
        RemainingTime(false);
      }
      if (stop) break;
    }
    texts.remaining.clear();
    point = saved;
    // Cleared after every grid run, so the next Calculate is a single point unless SetupPlane is
    // called again.
    multiplePoints = false;
    if (stop) result = RunResult::kStopped;
  } else {
    CalculatePoint(true);
    transferReady = true;
  }
  patchesDirty = false;
  running = false;
  if (host) host->Show();
  return result;
}

// Estimate = mean time of the timed points times points left. Example: 12000 ms over 4 timed
// points, with 3 points done before this one out of 100, gives 3 s times 96 = 288 s, shown as 4
// min 48 sec.
void DaylightCalc::RemainingTime(bool) {
  const int64_t now = NowMs();
  const int64_t passed = now - lastTick_;
  lastTick_ = now;
  elapsed_ += passed;
  const int before = points_++;
  // Intervals of 0 ms count as points done but not as timed points.
  if (passed <= 0) return;
  ++timed_;
  const int left = static_cast<int>(static_cast<double>(elapsed_) / timed_ / 1000.0 *
                                    (static_cast<double>(size1) * size2 - before - 1));
  char text[96];
  if (left < 60)
    std::snprintf(text, sizeof text, "Remaining %d sec", left);
  else if (left >= 3600)
    std::snprintf(text, sizeof text, "Remaining %d hour %d min %d sec", left / 3600, left % 3600 / 60, left % 60);
  else
    std::snprintf(text, sizeof text, "Remaining %d min %d sec", left / 60, left % 60);
  texts.remaining = text;
}

// Basis: a=(1,0,0) and b=n x a, or b=(0,1,0) and a=b x n when n is close to the x axis; (u, v, 0)
// is mapped through the inverse of the matrix made from a, b and n, and a singular matrix gives a
// zero vector.
Vector DaylightCalc::PlaneVector(double u, double v) const {
  Vector n = normal;
  Vector a(1, 0, 0);
  Vector b = Cross(n, a);
  if (Len(b) < 1e-5) {
    b = Vector(0, 1, 0);
    a = Cross(b, n);
  }
  Matrix4d m;
  m.m[0] = a.x, m.m[4] = a.y, m.m[8] = a.z;
  m.m[1] = b.x, m.m[5] = b.y, m.m[9] = b.z;
  m.m[2] = n.x, m.m[6] = n.y, m.m[10] = n.z;
  Matrix4d inv;
  if (m.Inverse(inv) == 0) return Vector();
  Vector4d out;
  inv.Mult(Vector4d(u, v, 0), out);
  return Vector(out.x, out.y, out.z);
}

bool DaylightCalc::SetupPlane(const Vector& centre, double distance1, double distance2, double spacing1,
                              double spacing2) {
  // Spacings outside the dialog's range would give no grid or an endless one.
  if (!(spacing1 >= 0.01 && spacing1 <= 100 && spacing2 >= 0.01 && spacing2 <= 100 && distance1 >= 0 &&
        distance2 >= 0 && distance1 <= 1e4 && distance2 <= 1e4)) {
    Say("Too few grid points defined", DaylightHost::kExclamation);
    return false;
  }
  PlaneSettings& ps = Plane();
  grid.clear();
  ps.meshx0 = distance1;
  ps.meshy0 = distance2;
  ps.meshdist1 = spacing1;
  ps.meshdist2 = spacing2;
  // The distances are half extents: the grid spans twice each distance.
  const Vector E1 = PlaneVector(2 * ps.meshx0, 0), E2 = PlaneVector(0, 2 * ps.meshy0);
  size1 = static_cast<int>(Len(E1) / ps.meshdist1) + 1;
  // Example: if E1 is 4 long and spacing1 is 0.5, size1 = 4/0.5 + 1 = 9.
  size2 = static_cast<int>(Len(E2) / ps.meshdist2) + 1;
  step1 = Unit(E1) * ps.meshdist1;
  step2 = Unit(E2) * ps.meshdist2;
  index1 = index2 = 0;
  // The origin is moved back by half the grid's extent so that the grid is centred on `centre`.
  origin = centre - PlaneVector((size1 - 1) * 0.5 * ps.meshdist1, (size2 - 1) * 0.5 * ps.meshdist2);
  multiplePoints = true;
  // The grid is fully set up, multiplePoints included, even when this check reports too few
  // points.
  if (size1 < 3 || size2 < 3) {
    Say("Too few grid points defined", DaylightHost::kExclamation);
    return false;
  }
  return true;
}

}  // namespace lumet
