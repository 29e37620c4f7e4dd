#pragma once
// A polygon of integer points with a fixed capacity and its bounding box: window units in the
// views, centimetres in a wall's own plane in the windoor commands. Contains is strict and
// answers false until every point has been added.
#include <climits>
#include <vector>

class ScreenPolygon {
 public:
  struct Point {
    int x, y;
  };

  explicit ScreenPolygon(int capacity) : points_(capacity > 0 ? capacity : 0) {}

  bool AddPoint(int x, int y) {
    if (count_ >= static_cast<int>(points_.size())) return false;
    points_[count_++] = {x, y};
    if (x < minX_) minX_ = x;
    if (x > maxX_) maxX_ = x;
    if (y < minY_) minY_ = y;
    if (y > maxY_) maxY_ = y;
    return true;
  }

  // 1 when c lies to the left of a -> b, else -1 (collinear gives -1).
  static int Orientation(Point a, Point b, Point c) {
    return static_cast<long long>(c.y - a.y) * (b.x - a.x) > static_cast<long long>(b.y - a.y) * (c.x - a.x) ? 1 : -1;
  }
  static bool SegmentsCross(Point p, Point q, Point r, Point s) {
    return Orientation(p, q, r) * Orientation(p, q, s) <= 0 && Orientation(r, s, p) * Orientation(r, s, q) <= 0;
  }

  bool Contains(Point pt) const {
    if (count_ == 0 || count_ != static_cast<int>(points_.size())) return false;
    if (!(minX_ < pt.x && pt.x < maxX_ && minY_ < pt.y && pt.y < maxY_)) return false;
    const Point far{maxX_ + 50, pt.y};
    int crossings = 0;
    for (int i = 0; i < count_; ++i)
      crossings += SegmentsCross(points_[i], points_[(i + 1) % count_], pt, far) ? 1 : 0;
    return crossings % 2 == 1;
  }

  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(points_.size()); }

 private:
  std::vector<Point> points_;
  int count_ = 0;
  int minX_ = INT_MAX, maxX_ = -INT_MAX, minY_ = INT_MAX, maxY_ = -INT_MAX;
};
