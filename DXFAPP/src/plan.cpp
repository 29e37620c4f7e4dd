/*
 * Keeps a floor plan's points, lines and spaces. Points within `delta` of one another merge into
 * one, found through a hash of grid squares of side `delta` keyed also by a radial bucket, while
 * points off the grid wait in a plain list. Lines are found through an open-addressed table keyed
 * on their two end points' addresses, and AddLine adds its ends through the point table, taking
 * them back when no line results. Both indexes grow through RoomForOneMore before each insertion,
 * which keeps a null slot free so every probe ends. Spaces are maps of faces whose centre and area
 * are worked out from the faces' end points.
 */
#include "cadora/plan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace cadora {

// ---- points ------------------------------------------------------------------------------

int PlanPointTable::Bucket(double x, double y) {
  // The bucket is the distance from the origin in steps of 1/256, modulo 256: (3, 4) gives r =
  // 1280, and 1280 & 255 = 0. Only points of the same bucket ever merge.
  const double r = std::sqrt(x * x + y * y) * 256.0;
  // Far or undefined points share one bucket rather than overflowing the conversion.
  if (!(r < 2147483647.0)) return 255;
  return static_cast<int>(r) & 255;
}

namespace {

// Quotients at or beyond this size are refused by GridCell, so the conversion to long long and the
// ±1 neighbours in FindOrAdd stay in range.
constexpr double kGridLimit = 1e15;

// Gives the index of the square holding v for squares of side `cell`, e.g. v = -0.5 with cell 1
// gives floor(-0.5) = -1; false for NaN, infinities and values too far out.
bool GridCell(double v, double cell, long long& out) {
  const double q = std::floor(v / cell);
  if (!(std::fabs(q) < kGridLimit)) return false;
  out = static_cast<long long>(q);
  return true;
}

// Mixes the bucket and both square indices into one key with a multiply and xor for each part.
unsigned long long GridKey(int bucket, long long ix, long long iy) {
  unsigned long long h = static_cast<unsigned long long>(bucket);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<unsigned long long>(ix);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<unsigned long long>(iy);
  // Two squares sharing a key share a chain: the look-up measures every point it meets.
  return h;
}

// Scrambles the key and masks it to the table, so `slots` must be a power of two, as Remake and
// Reindex keep it.
size_t SlotOf(unsigned long long key, size_t slots) {
  return static_cast<size_t>((key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ull >> 7) & (slots - 1);
}

// A slot whose square lost its last point: the squares after it in the probe stay found.
PlanPoint* const kEmptied = reinterpret_cast<PlanPoint*>(alignof(PlanPoint));

// An index of pointers probed slot by slot, made again with at least `spread` slots for each
// entry it holds and one more (a power of two, 64 at least), without its emptied slots. Gives
// the number of entries it holds.
template <class T, class SlotFn>
size_t Remake(std::vector<T*>& table, T* emptied, size_t spread, SlotFn slot) {
  size_t held = 0;
  for (T* e : table) held += e && e != emptied;
  size_t size = 64;
  while (size < (held + 1) * spread) size *= 2;
  std::vector<T*> grown(size, nullptr);
  for (T* e : table) {
    if (!e || e == emptied) continue;
    // The fresh table holds no emptied markers, so each entry is placed again by linear probing
    // from its own slot.
    size_t i = slot(e, size);
    while (grown[i]) i = (i + 1) & (size - 1);
    grown[i] = e;
  }
  table.swap(grown);
  return held;
}

}  // namespace

// False when either coordinate is off the grid; such a point has no key and lives in unindexed_.
bool PlanPointTable::KeyOf(const PlanPoint& p, unsigned long long& key) const {
  long long ix, iy;
  if (!GridCell(p.x, cell_, ix) || !GridCell(p.y, cell_, iy)) return false;
  key = GridKey(Bucket(p.x, p.y), ix, iy);
  return true;
}

void PlanPointTable::Reindex() {
  // The cell side follows delta, floored at 1e-9 so GridCell never divides by zero or a negative
  // side.
  cell_ = delta > 1e-9 ? delta : 1e-9;
  std::vector<PlanPoint*> fresh(std::max<size_t>(64, squares_.size()), nullptr);
  std::vector<PlanPoint*> far;
  squares_.swap(fresh);
  squaresUsed_ = 0;
  // The old list of far points is dropped and rebuilt, since a new cell side can move points on or
  // off the grid.
  unindexed_.swap(far);
  unindexed_.reserve(far.size());
  for (PlanPoint& p : points_) {
    // Points are indexed again in table order, each pushed on its square's chain front, so every
    // chain runs newest first.
    RoomForOneMore();
    Index(&p);
  }
}

void PlanPointTable::RoomForOneMore() {
  // Grows only when one more square would fill more than half the slots; an empty index starts at
  // 64 slots.
  if (!squares_.empty() && (squaresUsed_ + 1) * 2 <= squares_.size()) return;
  // Made again from the squares that hold points: the emptied slots go.
  squaresUsed_ = Remake(squares_, kEmptied, 3, [this](const PlanPoint* head, size_t size) {
    unsigned long long key = 0;
    KeyOf(*head, key);
    return SlotOf(key, size);
  });
}

// Probes linearly from the key's slot; emptied slots are passed over and a null slot ends the
// search.
PlanPoint* PlanPointTable::NearHead(unsigned long long key) const {
  if (squares_.empty()) return nullptr;
  for (size_t i = SlotOf(key, squares_.size());; i = (i + 1) & (squares_.size() - 1)) {
    PlanPoint* head = squares_[i];
    if (!head) return nullptr;
    unsigned long long k = 0;
    if (head != kEmptied && KeyOf(*head, k) && k == key) return head;
  }
}

// After RoomForOneMore (a point too far for the squares needs room in unindexed_ instead).
void PlanPointTable::Index(PlanPoint* p) {
  // A point in a square already held joins the front of that square's chain; a new square takes
  // the first emptied slot met, else the null slot that ends the probe, and only the null slot
  // adds to squaresUsed_.
  unsigned long long key = 0;
  if (!KeyOf(*p, key)) {
    unindexed_.push_back(p);
    return;
  }
  PlanPoint** vacant = nullptr;
  for (size_t i = SlotOf(key, squares_.size());; i = (i + 1) & (squares_.size() - 1)) {
    PlanPoint*& head = squares_[i];
    unsigned long long k = 0;
    if (!head) {
      if (!vacant) {
        vacant = &head;
        ++squaresUsed_;
      }
      break;
    }
    if (head == kEmptied) {
      if (!vacant) vacant = &head;
    } else if (KeyOf(*head, k) && k == key) {
      p->nearNext = head;
      head = p;
      return;
    }
  }
  p->nearNext = nullptr;
  *vacant = p;
}

PlanPoint* PlanPointTable::FindOrAdd(double x, double y) {
  const int b = Bucket(x, y);
  // The grid is rebuilt lazily, on the first look-up after `delta` changed.
  if (cell_ != (delta > 1e-9 ? delta : 1e-9)) Reindex();
  // The walk of the bucket meets the newest point first: among the near ones, the highest
  // number answers.
  PlanPoint* found = nullptr;
  auto consider = [&](PlanPoint* p) {
    const double dx = p->x - x, dy = p->y - y;
    // A match must share the bucket and lie within delta; the number test makes the answer
    // independent of the order the chains give.
    if (Bucket(p->x, p->y) == b && std::sqrt(dx * dx + dy * dy) <= delta && (!found || p->number > found->number))
      found = p;
  };
  long long ix = 0, iy = 0;
  if (GridCell(x, cell_, ix) && GridCell(y, cell_, iy)) {
    // A square is at least delta wide, so the 3 by 3 squares around the query hold every point
    // within delta of it.
    for (long long i = ix - 1; i <= ix + 1; ++i)
      for (long long j = iy - 1; j <= iy + 1; ++j)
        for (PlanPoint* p = NearHead(GridKey(b, i, j)); p; p = p->nearNext) consider(p);
  }
  // Points too far out (or undefined) for the grid: only they are compared one by one, so a
  // few of them never slow the look-up of all the others.
  for (PlanPoint* p : unindexed_) consider(p);
  if (found) return found;
  // Every allocation before the point joins the table: memory running out leaves it as it was.
  RoomForOneMore();
  long long fx, fy;
  // A point off the grid will go to unindexed_, so its room there is reserved before the point is
  // stored.
  if (!GridCell(x, cell_, fx) || !GridCell(y, cell_, fy)) unindexed_.reserve(unindexed_.size() + 1);
  PlanPoint& p = points_.emplace_back();
  p.number = nextNumber_++;
  p.x = x;
  p.y = y;
  // The point also heads its bucket's list, so that list runs newest first too.
  p.next = buckets_[static_cast<size_t>(b)];
  buckets_[static_cast<size_t>(b)] = &p;
  Index(&p);
  if (doc_) doc_->SetModified();
  return &p;
}

void PlanPointTable::RemoveNewest(PlanPoint* p) {
  // Only the newest point can go, so numbers stay dense as nextNumber_ steps back; AddLine relies
  // on this by taking points back newest first.
  if (!p || points_.empty() || p != &points_.back()) return;
  PlanPoint*& first = buckets_[static_cast<size_t>(Bucket(p->x, p->y))];
  // Being the newest point, it can only stand at the head of its bucket's list.
  if (first == p) first = p->next;
  unsigned long long key = 0;
  if (KeyOf(*p, key)) {
    for (size_t i = SlotOf(key, squares_.size()); squares_[i]; i = (i + 1) & (squares_.size() - 1))
      if (squares_[i] == p) {
        // The newest point heads its square's chain, so it hands the slot to the next point of
        // that square, or marks it emptied so later probes run on past it.
        squares_[i] = p->nearNext ? p->nearNext : kEmptied;
        break;
      }
  } else if (!unindexed_.empty() && unindexed_.back() == p) {
    unindexed_.pop_back();
  }
  points_.pop_back();
  --nextNumber_;
}

void PlanPointTable::Extents(double& minX, double& minY, double& maxX, double& maxY) const {
  // With no points the minimums stay at DBL_MAX and the maximums at -DBL_MAX, so min > max marks
  // an empty table.
  minX = minY = DBL_MAX;
  maxX = maxY = -DBL_MAX;
  for (const PlanPoint& p : points_) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
}

void PlanPointTable::Clear() {
  buckets_.fill(nullptr);
  points_.clear();
  // Swapping with empty vectors frees the indexes' memory; the next FindOrAdd builds them again.
  std::vector<PlanPoint*>().swap(squares_);
  squaresUsed_ = 0;
  std::vector<PlanPoint*>().swap(unindexed_);
  nextNumber_ = 0;
}

// ---- lines -------------------------------------------------------------------------------

void PlanLine::UpdateEquation() {
  dx = p1->x - p0->x;
  dy = p1->y - p0->y;
  length = std::sqrt(dx * dx + dy * dy);
  // Below 1e-7 the normal has no direction, so a, b and c are all left zero.
  if (length < 1e-7) {
    a = b = c = 0;
    return;
  }
  // (a, b) is the unit normal and a·x + b·y + c is zero along the line: p0 = (0, 0), p1 = (2, 0)
  // give a = 0, b = -1, c = 0.
  a = dy / length;
  b = (p0->x - p1->x) / length;
  c = (p1->x * p0->y - p0->x * p1->y) / length;
}

bool PlanLine::NotParallel(const PlanLine& o) const {
  const double dx1 = p1->x - p0->x, dy1 = p1->y - p0->y;
  const double dx2 = o.p1->x - o.p0->x, dy2 = o.p1->y - o.p0->y;
  // Cross product of the two directions; the 0.001 limit is absolute, so it tightens as the lines
  // get shorter.
  return std::fabs(dx1 * dy2 - dx2 * dy1) > 0.001;
}

bool PlanLine::Intersect(const PlanPoint& P, const PlanPoint& Q, double* s, double* t) const {
  const PlanPoint& A = *p0;
  const PlanPoint& B = *p1;
  // Solves A + s(B - A) = P + t(Q - P) by Cramer's rule: A(0,0), B(2,0), P(1,-1), Q(1,1) give d =
  // -4, s = 0.5, t = 0.5.
  const double d = (B.x - A.x) * (P.y - Q.y) - (P.x - Q.x) * (B.y - A.y);
  if (std::fabs(d) < 0.001) return false;
  const double ss = ((P.x - A.x) * (P.y - Q.y) - (P.x - Q.x) * (P.y - A.y)) / d;
  const double tt = ((B.x - A.x) * (P.y - A.y) - (B.y - A.y) * (P.x - A.x)) / d;
  if (s) *s = ss;
  if (t) *t = tt;
  // With neither output asked for, true only means the lines are not parallel.
  if (!s && !t) return true;
  // s must lie strictly inside this line, while t may touch either end of P to Q.
  return ss > 0 && ss < 1 && tt >= 0 && tt <= 1;
}

namespace {

// Every name a line was given, once: a few layers, and the faces, windows and doors made.
const std::string* Interned(std::string_view text) {
  static std::mutex guard;
  // Elements of an unordered_set keep their addresses when it rehashes, so every pointer returned
  // stays valid for the process's life.
  static auto* names = new std::unordered_set<std::string>;  // never freed: lines point into it
  const std::lock_guard<std::mutex> hold(guard);
  return &*names->emplace(text).first;
}

}  // namespace

PlanName::PlanName() {
  // Every default name points at the one interned empty string.
  static const std::string* const none = Interned({});
  text_ = none;
}

PlanName& PlanName::operator=(std::string_view text) {
  // Interns only when the text differs, so equal names share one pointer.
  if (*text_ != text) text_ = Interned(text);
  return *this;
}

// Both setters cut the text to its first 31 characters.
void PlanLine::SetName(std::string_view text) { name = text.substr(0, 31); }
void PlanFace::SetCid(std::string_view text) { cid.assign(text.substr(0, 31)); }

PlanPoint* CrossPoint(PlanPointTable& table, const PlanLine& l1, const PlanLine& l2) {
  // Solves a1·x + b1·y + c1 = 0 and a2·x + b2·y + c2 = 0 by Cramer's rule; a degenerate line with
  // all-zero terms gives det 0 and no point.
  const double det = l1.a * l2.b - l2.a * l1.b;
  if (std::fabs(det) < 0.001) return nullptr;
  // The crossing is merged like any other point, so one near an existing point returns that point.
  return table.FindOrAdd((l1.b * l2.c - l2.b * l1.c) / det, (l1.c * l2.a - l2.c * l1.a) / det);
}

double DegToRad(double degrees) { return degrees * 3.141592654 / 180.0; }

double Distance(const PlanPoint& a, const PlanPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

void PlanLineList::Modified() {
  if (doc_) doc_->SetModified();
}

namespace {

// A slot of the lines' index whose line was taken out.
PlanLine* const kTakenBack = reinterpret_cast<PlanLine*>(alignof(PlanLine));

size_t EndsSlot(const PlanPoint* a, const PlanPoint* b, size_t slots) {
  // Ordering the two addresses first makes (a, b) and (b, a) share a slot, so a line is found
  // either way round.
  if (b < a) std::swap(a, b);
  const unsigned long long h = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^
                               (reinterpret_cast<uintptr_t>(b) + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 31)) & (slots - 1);
}

bool Joins(const PlanLine* l, const PlanPoint* a, const PlanPoint* b) {
  return (l->p0 == a && l->p1 == b) || (l->p0 == b && l->p1 == a);
}

}  // namespace

void PlanLineList::RoomForOneMore() {
  // Keeps byEnds_ at most half full, counting taken-back slots, so probes end at a null slot.
  if (!byEnds_.empty() && (byEndsUsed_ + 1) * 2 <= byEnds_.size()) return;
  // Rebuilt from the lines held: the slots taken back go.
  byEndsUsed_ = Remake(byEnds_, kTakenBack, 4,
                       [](const PlanLine* l, size_t size) { return EndsSlot(l->p0, l->p1, size); });
}

void PlanLineList::Index(PlanLine* l) {
  size_t i = EndsSlot(l->p0, l->p1, byEnds_.size());
  while (byEnds_[i] && byEnds_[i] != kTakenBack) i = (i + 1) & (byEnds_.size() - 1);
  // A taken-back slot is reused without adding to the count; only a null slot adds one.
  if (!byEnds_[i]) ++byEndsUsed_;
  byEnds_[i] = l;
}

void PlanLineList::Unindex(PlanLine* l) {
  if (byEnds_.empty()) return;
  // The slot follows from the current ends, so a line must leave the index before its ends change.
  for (size_t i = EndsSlot(l->p0, l->p1, byEnds_.size()); byEnds_[i]; i = (i + 1) & (byEnds_.size() - 1))
    if (byEnds_[i] == l) {
      byEnds_[i] = kTakenBack;
      return;
    }
}

PlanLine* PlanLineList::FindLine(const PlanPoint* a, const PlanPoint* b) const {
  if (byEnds_.empty()) return nullptr;
  PlanLine* found = nullptr;
  int n = 0;
  // Counts every line joining a and b along the probe; with one or none the answer is direct.
  for (size_t i = EndsSlot(a, b, byEnds_.size()); byEnds_[i]; i = (i + 1) & (byEnds_.size() - 1))
    if (byEnds_[i] != kTakenBack && Joins(byEnds_[i], a, b)) found = byEnds_[i], ++n;
  if (n <= 1) return found;
  // Several lines join the points: the first in list order answers.
  for (PlanLine* l : lines_)
    if (Joins(l, a, b)) return l;
  return nullptr;
}

PlanLine* PlanLineList::FindLineAt(const PlanPoint* p) const {
  // Linear scan: the first line in list order touching the point answers.
  for (PlanLine* l : lines_)
    if (l->p0 == p || l->p1 == p) return l;
  return nullptr;
}

PlanFace* PlanLineList::FindFaceThrough(const PlanPoint& a, const PlanPoint& b) const {
  for (PlanLine* l : lines_) {
    if (l->kind != kFace) continue;
    const double x0 = std::min(l->p0->x, l->p1->x), x1 = std::max(l->p0->x, l->p1->x);
    const double y0 = std::min(l->p0->y, l->p1->y), y1 = std::max(l->p0->y, l->p1->y);
    auto on = [&](const PlanPoint& p) {
      // A point counts as on the face when it lies within 0.001 of its line and inside its
      // bounding box, so both points may sit anywhere along the face.
      return std::fabs(l->SignedDistance(p)) <= 0.001 && p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    };
    if (on(a) && on(b)) return static_cast<PlanFace*>(l);
  }
  return nullptr;
}

PlanLine* PlanLineList::AddLine(double x0, double y0, double x1, double y1, std::string_view name, int pen) {
  // The count before lets takeBack remove only points this call created.
  const size_t pointsBefore = points_.Count();
  PlanPoint* a = nullptr;
  PlanPoint* b = nullptr;
  // The points this call added go again when no line joins them: neither a line shorter than
  // the tolerance nor memory running out midway leaves a point of its own behind.
  auto takeBack = [&] {
    // b goes first because RemoveNewest removes only the newest point; a reused point is never the
    // newest added here, so it stays.
    if (b && points_.Count() > pointsBefore) points_.RemoveNewest(b);
    if (a && points_.Count() > pointsBefore) points_.RemoveNewest(a);
  };
  try {
    a = points_.FindOrAdd(x0, y0);
    b = points_.FindOrAdd(x1, y1);
    // a == b when both ends merged into one point, e.g. (0, 0) and (0.005, 0) with delta 0.01.
    if (!a || !b || a == b) {
      takeBack();
      return nullptr;
    }
    // A line already joining the points is returned unchanged, keeping its name and pen.
    if (PlanLine* found = FindLine(a, b)) return found;
    RoomForOneMore();
    // The pointer owns the line until it is listed, so a throw before that frees it and then
    // takeBack runs.
    std::unique_ptr<PlanLine> l(new PlanLine);
    l->kind = kDrawingLine;
    l->pen = pen;
    l->p0 = a;
    l->p1 = b;
    l->UpdateEquation();
    l->SetName(name);
    // New drawing lines, windows and doors go to the front of the list; faces go to the back.
    lines_.push_front(l.get());
    l->number = counter_++;
    Index(l.get());
    Modified();
    return l.release();
  } catch (...) {
    takeBack();
    throw;
  }
}

PlanLine* PlanLineList::AddCenterLine(double x0, double y0, double x1, double y1, double thickness, int pen) {
  // An existing line between the same points is turned into a centre line with the new thickness.
  PlanLine* l = AddLine(x0, y0, x1, y1, "Center", pen);
  if (l) {
    l->value = thickness;
    l->kind = kCenterLine;
  }
  return l;
}

PlanFace* PlanLineList::AddFace(PlanPoint* a, PlanPoint* b, double thickness, int pen) {
  // Refused when any line of whatever kind already joins the points.
  if (!a || !b || a == b || FindLine(a, b)) return nullptr;
  RoomForOneMore();
  auto* f = new PlanFace;
  f->kind = kFace;
  f->value = thickness;
  f->pen = pen;
  f->p0 = a;
  f->p1 = b;
  f->UpdateEquation();
  char name[32];
  // The name carries the number the face takes next: counter_ 7 gives Face7 and number 7.
  std::snprintf(name, sizeof name, "Face%d", counter_);
  f->SetName(name);
  f->number = counter_++;
  lines_.push_back(f);
  Index(f);
  return f;
}

PlanWinDoor* PlanLineList::AddWinDoor(PlanPoint* a, PlanPoint* b, int pen, int window, YesNoAsker ask) {
  if (!a || !b || a == b) return nullptr;
  if (PlanLine* l = FindLine(a, b); l && l->kind == kWinDoor)
    if (!ask || !ask("Windoor exist already, add a new Windoor")) return nullptr;
  RoomForOneMore();
  auto* w = new PlanWinDoor;
  w->kind = kWinDoor;
  w->window = window;
  w->pen = pen;
  w->p0 = a;
  w->p1 = b;
  w->UpdateEquation();
  char name[40];
  std::snprintf(name, sizeof name, "%s%d", window ? "Window" : "Door", counter_);
  w->SetName(name);
  w->number = counter_++;
  lines_.push_front(w);
  Index(w);
  return w;
}

bool PlanLineList::ReplacePoint(PlanPoint* oldPoint, PlanPoint* newPoint) {
  // A line already joining the two points would shrink to a single point, so nothing changes.
  if (FindLine(oldPoint, newPoint)) return false;
  bool changed = false;
  for (PlanLine* l : lines_) {
    if (l->p0 != oldPoint && l->p1 != oldPoint) continue;
    // Each line leaves the index under its old ends and returns under its new ones.
    RoomForOneMore();
    Unindex(l);
    if (l->p0 == oldPoint) l->p0 = newPoint;
    if (l->p1 == oldPoint) l->p1 = newPoint;
    l->UpdateEquation();
    Index(l);
    changed = true;
  }
  return changed;
}

void PlanLineList::RemoveLine(PlanLine* line) {
  auto it = std::find(lines_.begin(), lines_.end(), line);
  if (it == lines_.end()) return;
  Unindex(line);
  lines_.erase(it);
  delete line;
  Modified();
  --counter_;
}

void PlanLineList::RemoveCenterLines() {
  // Gathered first, since RemoveLine erases from lines_ while the loop would still be walking it.
  std::vector<PlanLine*> doomed;
  for (PlanLine* l : lines_)
    if (l->kind == kCenterLine) doomed.push_back(l);
  for (PlanLine* l : doomed) RemoveLine(l);
}

void PlanLineList::RemoveWinDoorsOf(const PlanFace* face) {
  std::vector<PlanLine*> doomed;
  for (PlanLine* l : lines_)
    if (l->kind == kWinDoor && static_cast<PlanWinDoor*>(l)->face == face) doomed.push_back(l);
  for (PlanLine* l : doomed) RemoveLine(l);
}

void PlanLineList::Clear() {
  for (PlanLine* l : lines_) delete l;
  lines_.clear();
  std::vector<PlanLine*>().swap(byEnds_);
  byEndsUsed_ = 0;
  counter_ = 0;
}

// ---- object map --------------------------------------------------------------------------

ObjectMap::Entry& ObjectMap::Add(const void* key) {
  // One entry per key: an existing key gets its entry back unchanged.
  if (Entry* e = Find(key)) return *e;
  entries_.push_front({key, nullptr, 0});
  return entries_.front();
}

ObjectMap::Entry& ObjectMap::AddMapped(const void* key, void* value, double number) {
  for (Entry& e : entries_)
    if (e.key == key && std::fabs(e.number - number) <= 0.001) return e;
  entries_.push_front({key, value, number});
  return entries_.front();
}

ObjectMap::Entry& ObjectMap::AddSorted(const void* key, double number) {
  if (Entry* e = Find(key)) return *e;
  auto pos = entries_.begin();
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (!(it->number > number)) pos = std::next(it);
  return *entries_.insert(pos, {key, nullptr, number});
}

ObjectMap::Entry* ObjectMap::Find(const void* key) {
  for (Entry& e : entries_)
    if (e.key == key) return &e;
  return nullptr;
}

bool ObjectMap::Remove(const void* key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->key == key) {
      entries_.erase(it);
      return true;
    }
  return false;
}

// ---- spaces ------------------------------------------------------------------------------

std::vector<PlanFace*> PlanSpace::Faces() const {
  std::vector<PlanFace*> out;
  for (const ObjectMap::Entry& e : faces.Entries())
    out.push_back(static_cast<PlanFace*>(const_cast<void*>(e.key)));
  return out;
}

void PlanSpace::SetLabelRect(int left, int top, int right, int bottom) {
  label[0] = left;
  label[1] = top;
  label[2] = right;
  label[3] = bottom;
}

PlanSpace* PlanSpaceList::AddSpace(std::string_view name, int type) {
  auto* s = new PlanSpace;
  s->name.assign(name);
  s->type = type;
  spaces_.push_front(s);
  current_ = s;
  if (doc_) doc_->SetModified();
  return s;
}

void PlanSpaceList::SetCurrent(PlanSpace* space) {
  if (current_)
    for (PlanFace* f : current_->Faces()) f->pen = normalPen;
  current_ = space;
}

PlanSpace* PlanSpaceList::SpaceAt(int x, int y) const {
  for (PlanSpace* s : spaces_) {
    // A space with no faces is never found, whatever its rectangle.
    if (s->faces.Count() == 0) continue;
    // The label rectangle runs downwards in the view's coordinates: top above bottom.
    const int l = std::min(s->label[0], s->label[2]), r = std::max(s->label[0], s->label[2]);
    const int b = std::min(s->label[1], s->label[3]), t = std::max(s->label[1], s->label[3]);
    if (x >= l && x <= r && y >= b && y <= t) return s;
  }
  return nullptr;
}

// Centre of the faces' bounding box, not of their area, and faceCount is refreshed: faces over x
// 0..4 and y 0..2 give (2, 1).
int PlanSpaceList::UpdateCentre(PlanSpace& s) {
  std::vector<PlanFace*> faces = s.Faces();
  s.faceCount = static_cast<int>(faces.size());
  if (faces.empty()) return 0;
  double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
  for (PlanFace* f : faces)
    for (const PlanPoint* p : {f->p0, f->p1}) {
      x0 = std::min(x0, p->x);
      y0 = std::min(y0, p->y);
      x1 = std::max(x1, p->x);
      y1 = std::max(y1, p->y);
    }
  s.centreX = (x0 + x1) / 2;
  s.centreY = (y0 + y1) / 2;
  return s.faceCount;
}

double PlanSpaceList::Area(const PlanSpace& s) {
  std::vector<PlanFace*> faces = s.Faces();
  if (faces.empty()) return 0;
  int n = static_cast<int>(faces.size());
  const PlanFace* used = faces.front();
  // The walk starts at the first face's p1 and ends when it reaches that face's p0 again.
  const PlanPoint* start = used->p0;
  const PlanPoint* current = used->p1;
  std::vector<const PlanPoint*> ring{current};
  while (current != start) {
    // More steps than faces means the faces never close, so the area is 0.
    if (--n < 0) return 0;
    const PlanFace* next = nullptr;
    for (const PlanFace* f : faces)
      if (f != used && (f->p0 == current || f->p1 == current)) {
        next = f;
        break;
      }
    if (!next) return 0;
    current = next->p0 == current ? next->p1 : next->p0;
    ring.push_back(current);
    used = next;
  }
  // Measured from the ring's first corner: at grid coordinates the products of whole
  // coordinates would swallow the area's last digits.
  const double ox = ring.front()->x, oy = ring.front()->y;
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const PlanPoint* p = ring[i];
    const PlanPoint* q = ring[(i + 1) % ring.size()];
    // Shoelace sum: the square (0,0), (2,0), (2,2), (0,2) sums to 8, and half of its absolute
    // value is the area 4.
    sum += (p->x - ox) * (q->y - oy) - (p->y - oy) * (q->x - ox);
  }
  return std::fabs(sum) / 2;
}

void PlanSpaceList::RemoveFaceFromSpaces(const PlanFace* face) {
  for (PlanSpace* s : spaces_) {
    if (s->faces.Count() == 0 || !s->faces.Remove(face)) continue;
    --s->faceCount;
    // A space left with no faces keeps its last centre.
    if (s->faces.Count() > 0) UpdateCentre(*s);
  }
}

void PlanSpaceList::RemoveSpace(PlanSpace* space) {
  auto it = std::find(spaces_.begin(), spaces_.end(), space);
  if (it == spaces_.end()) return;
  auto next = spaces_.erase(it);
  // The current space moves to the one after the removed one, or to the first when it was last.
  if (current_ == space) current_ = next != spaces_.end() ? *next : (spaces_.empty() ? nullptr : spaces_.front());
  delete space;
}

bool PlanSpaceList::AllSpacesClosed() const {
  for (const PlanSpace* s : spaces_)
    if (Area(*s) < 0.001) return false;
  return true;
}

void PlanSpaceList::Clear() {
  for (PlanSpace* s : spaces_) delete s;
  spaces_.clear();
  current_ = nullptr;
}

void PlanDocument::Clear() {
  // Spaces go first and points last.
  spaces.Clear();
  faces.Clear();
  drawing.Clear();
  points.Clear();
}

}  // namespace cadora
