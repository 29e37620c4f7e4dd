#pragma once
// The arithmetic of the plan panes, without windows: the projection of each pane, scale, zoom,
// snap, picking of projected edges, the grid and compass positions and the integer polygon
// used for containment tests. Window units are 0.1 mm with y up; a pane's top-left corner is
// (0, 0), so y is negative below it.
#include <cstdint>
#include <vector>

namespace plan {

// Pane kinds: 0 front elevation, 1 side elevation, 2 plan, 3 the 3D view.
enum PaneKind : int { kXZ = 0, kYZ = 1, kXY = 2, kXYZ = 3 };
const char* PaneName(int kind);  // "XZ", "YZ", "XY", "XYZ"

struct Point {
  double x = 0, y = 0, z = 0;
  double& operator[](int i) { return i <= 0 ? x : (i == 1 ? y : z); }
  double operator[](int i) const { return i <= 0 ? x : (i == 1 ? y : z); }
};

enum Marker : int { kEye = 0, kViewPoint = 1, kRefPoint = 2 };
const char* MarkerName(int marker);  // "Eye", "ViewPoint", "RefPoint"

// What the panes share: scale, grid, snap, the model extents and the three markers.
struct ViewState {
  double scale = 100.0;  // the panes show 1:scale
  double grid = 1.0;     // m
  double snap = 0.1;     // m
  double zoomFactor = 1.3;
  double rotateStep = 5.0;  // degrees per viewpoint step
  Point min{0, 0, 0}, max{-1, -1, -1};  // model extents (m); empty while min > max on an axis
  Point marker[3];
  Point cursor;  // the model position of the last left click

  bool ExtentsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  double UnitsPerMetre() const { return 10000.0 / scale; }
};

// The nearest multiple of snap, halves upward; unchanged below a snap of 1e-5 m.
double SnapCoordinate(double c, double snap);
// Puts Eye and ViewPoint at opposite corners of the model extents, so that the 3D pane looks
// across the model. False (nothing changed) when the extents are empty.
bool PlaceViewMarkers(ViewState& s);
// Fits the model extents at 120 mm wide and 60 mm deep and high, and places the markers.
// False (nothing changed) when the extents are empty.
bool AutoScale(ViewState& s);
// Window units a pane's drawing takes beyond the model itself (its margins).
inline constexpr double kDrawnMargins = 100.0;
// The scale, in whole hundreds, at which a drawing that takes `drawn` window units at `scale`
// (margins included) fits into `room` window units; `scale` when it fits already.
double FitScale(double scale, double drawn, double room);
double ZoomIn(double scale, double factor);   // not below 1
double ZoomOut(double scale, double factor);
// Scale after zooming a client area of (clientW x clientH) logical units onto a rectangle.
double ZoomToRect(double scale, double clientW, double clientH, double rectW, double rectH);

// The projection of one pane: model point -> window point.
class Projection {
 public:
  // Rebuilds the matrix, the origin and the scroll size from the shared state.
  void Build(int kind, const ViewState& s);
  int Kind() const { return kind_; }
  int AxisA() const { return a_; }
  int AxisB() const { return b_; }
  int Width() const { return cx_; }   // scroll size, window units
  int Height() const { return cy_; }
  bool Singular() const { return singular_; }

  // The window point of a model point (truncated to integers).
  void Map(double x, double y, double z, int& X, int& Y) const {
    const double u = x * m_[0][a_] + y * m_[1][a_] + z * m_[2][a_] + m_[3][a_];
    const double v = x * m_[0][b_] + y * m_[1][b_] + z * m_[2][b_] + m_[3][b_];
    X = static_cast<int>(u - oa_);
    Y = static_cast<int>(v - ob_);
  }
  // The model position under a window point: only the pane's two axes of p change, each
  // snapped; false (p unchanged) while the matrix is singular.
  bool ToModel(double X, double Y, Point& p, double snap) const;
  // The unit view direction of the 3D pane (Eye - ViewPoint); zero for the others.
  const Point& Direction() const { return dir_; }

 private:
  int kind_ = 0, a_ = 0, b_ = 2;
  double m_[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  double inv_[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  double oa_ = 0, ob_ = 0;
  int cx_ = 100, cy_ = 100;
  bool singular_ = true;
  Point dir_;
};

// The index of the projected segment nearest a window point among those whose x or y range
// holds it (bounds included); -1 when none. `xy` holds X0, Y0, X1, Y1 per segment. The
// measure is the integer cross product, so there is no distance limit; ties keep the first.
int PickSegment(const std::vector<int>& xy, int x, int y);

// Grid of the 3D pane: the model x and y range of the lines, one grid step beyond the extents.
struct GridRange {
  double x0, x1, y0, y1;
};
GridRange GridRange3D(const ViewState& s);
// The first grid line of a 2D pane at or right of 0: the origin's window coordinate modulo the
// cell size, with the sign of the coordinate.
inline int GridStart(int origin, int cell) { return cell ? origin % cell : 0; }

// The compass needle's end from its centre, for a building rotation in degrees.
void CompassNeedle(double rotation, int cx, int cy, int& ex, int& ey);

// A polygon of integer points with a fixed capacity and its bounding box.
class ScreenPolygon {
 public:
  struct P {
    int x, y;
  };
  explicit ScreenPolygon(int capacity);
  bool AddPoint(int x, int y);  // false when full
  // Strict: false until complete, on or outside the bounding box, else the parity of the
  // edges crossing the ray to the right.
  bool Contains(P pt) const;
  static int Orientation(P a, P b, P c);
  static bool SegmentsCross(P p, P q, P r, P s);
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(points_.size()); }
  int MinX() const { return minX_; }
  int MaxX() const { return maxX_; }
  int MinY() const { return minY_; }
  int MaxY() const { return maxY_; }

 private:
  std::vector<P> points_;
  int count_ = 0;
  int minX_ = 2147483647, maxX_ = -2147483647, minY_ = 2147483647, maxY_ = -2147483647;
};

// Row-vector 4 x 4 transform of the building move: -V, scale, rotation about z by -rotation
// degrees, +V, +distance.
struct Transform {
  double m[4][4];
  void Apply(double& x, double& y, double& z) const;
};
Transform BuildingMoveTransform(const Point& v, const Point& scale, double rotation, const Point& distance);
// Nothing to do: every distance within 1e-5 of 0, scales of 1 and rotation of 0.
bool IsIdentityMove(const Point& scale, double rotation, const Point& distance);

}  // namespace plan

namespace plan {

// The page layout of the model-list printout, in 0.1 mm with y up, from the page's drawing
// rectangle (left, top, right, bottom) and the printer font's metrics (height, external
// leading, average character width) in the same units.
struct ListPage {
  int left, top, right, bottom;  // the page frame: 20 mm margin left, 10 mm elsewhere
  int lineHeight;
  int headerLine;                // y of the line under the header
  int textLeft, textRight;       // the frame less one average character each side
  int column[3];
  int headerY;                   // y of the header texts
  int firstRow;                  // y of the first row
  int rowsPerPage;
};
ListPage ModelListPage(int left, int top, int right, int bottom, int fontHeight, int leading, int charWidth);
// Pages for a number of rows; an empty list still prints its header page.
int ModelListPages(int rows, int rowsPerPage);

}  // namespace plan
