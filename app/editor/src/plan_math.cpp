/*
 * Holds the plan editor's view arithmetic: a projection from model coordinates to window units and
 * back, scale and zoom rules, snapping, hit tests on drawn segments and screen polygons, and the
 * move transform for buildings. Matrices use the row-vector form: Row multiplies a point on the
 * left, and Multiply(a, b) composes so that a's step is applied before b's. Projection::Build must
 * run before ToModel, because it fills the inverse, the drawn axes and the origin that ToModel
 * reads. The last part lays out pages of a model list.
 */
#include "editor/plan_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geom5/geom5.h"

namespace plan {
namespace {
constexpr double kPi = 3.141592654;  // the model library's value, so angles agree with it
constexpr double kMargin = 50.0;      // window units left and above the drawing
constexpr double kMaxExtent = 32667.0;

void Identity(double m[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// The product goes through a temporary so entries of a are not overwritten while they are still
// being read.
void Multiply(double a[4][4], const double b[4][4]) {
  double r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = r[i][j];
}

// The fourth component carries the homogeneous weight, and translations sit in row 3 of m.
void Row(const double m[4][4], const double v[4], double out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
}
}  // namespace

const char* PaneName(int kind) {
  static const char* const names[] = {"XZ", "YZ", "XY", "XYZ"};
  // A kind outside the table gives an empty name instead of an index past its end.
  return kind >= 0 && kind < 4 ? names[kind] : "";
}

const char* MarkerName(int marker) {
  static const char* const names[] = {"Eye", "ViewPoint", "RefPoint"};
  return marker >= 0 && marker < 3 ? names[marker] : "";
}

double SnapCoordinate(double c, double snap) {
  // A snap below 1e-5 turns snapping off. Otherwise the value rounds to the nearest multiple, with
  // halves going up: with snap 100, 149 gives floor(199/100)*100 = 100 and 150 gives 200.
  if (snap < 1e-5) return c;
  return std::floor((c + snap / 2) / snap) * snap;
}

bool PlaceViewMarkers(ViewState& s) {
  if (s.ExtentsEmpty()) return false;
  // The eye goes to the low x,y corner at the top of the extents and the view point to the high
  // x,y corner at the bottom, so the XYZ pane looks diagonally down across the model.
  s.marker[kEye] = {s.min.x, s.min.y, s.max.z};
  s.marker[kViewPoint] = {s.max.x, s.max.y, s.min.z};
  return true;
}

bool AutoScale(ViewState& s) {
  if (s.ExtentsEmpty()) return false;
  const double dx = s.max.x - s.min.x, dy = s.max.y - s.min.y, dz = s.max.z - s.min.z;
  // Each term is 100 per unit of extent divided by 12 for x or 6 for y and z, and the result is
  // never below 100. Example: dx 30, dy 6, dz 3 gives max(100, 250, 100, 50) = 250.
  const double m = std::max({100.0, 100.0 * dx / 12.0, 100.0 * dy / 6.0, 100.0 * dz / 6.0});
  // The value rounds to a hundred with exact halves going down: 250 gives floor(299.9/100)*100 =
  // 200, and 251 gives 300. A result of 100 leaves the stored scale unchanged.
  const double scale = std::floor((m + 49.9) / 100.0) * 100.0;
  if (scale > 100.0) s.scale = scale;
  return PlaceViewMarkers(s);
}

double FitScale(double scale, double drawn, double room) {
  // The drawing is its model part (which shrinks as the scale grows) plus fixed margins.
  const double model = drawn - kDrawnMargins;
  // The scale is returned unchanged when the drawing already fits. It is also unchanged when the
  // model part or the room beyond the margins is not positive; the negated tests catch NaN as
  // well.
  if (!(model > 0) || !(room > kDrawnMargins) || drawn <= room) return scale;
  // The model part shrinks in inverse proportion to the scale, so the scale grows by the overflow
  // ratio and is rounded up to a hundred. The 1e-9 keeps exact multiples from moving to the next
  // hundred. Example with margins of 100: scale 100, drawn 1100, room 600 gives
  // ceil(100*1000/500/100)*100 = 200.
  return std::ceil(scale * model / (room - kDrawnMargins) / 100.0 - 1e-9) * 100.0;
}

// Zooming in divides the scale but never takes it below 1; zooming out multiplies it without
// limit.
double ZoomIn(double scale, double factor) { return std::max(1.0, scale / factor); }
double ZoomOut(double scale, double factor) { return scale * factor; }

double ZoomToRect(double scale, double clientW, double clientH, double rectW, double rectH) {
  // The smaller window-to-rectangle ratio is used so the rectangle fits on both axes, and fabs
  // makes a rectangle dragged left or up count the same. Example: client 800x600 and rect 200x300
  // give ratios 4 and 2, so the scale halves.
  const double rx = std::fabs(clientW / rectW), ry = std::fabs(clientH / rectH);
  return scale / std::min(rx, ry);
}

// Rebuilds the model-to-window matrix for one pane. For XYZ it first rotates so the eye direction
// becomes depth, then scales uniformly to window units. It then chooses the two drawn axes and
// sets the origin and drawing size from the mapped extents. Last, it stores the inverse for
// ToModel.
void Projection::Build(int kind, const ViewState& s) {
  kind_ = kind;
  Identity(m_);
  // dir_ stays zero for the flat panes and for an XYZ pane whose eye and view point coincide.
  dir_ = {};
  if (kind == kXYZ) {
    const Point& e = s.marker[kEye];
    const Point& v = s.marker[kViewPoint];
    double d[3] = {e.x - v.x, e.y - v.y, e.z - v.z};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // An eye and view point closer than 1e-4 give no direction, so no rotation is applied.
    if (len > 1e-4) {
      for (double& c : d) c /= len;
      dir_ = {d[0], d[1], d[2]};
      // A direction near vertical makes up x D almost zero. The rotation is skipped then, so u is
      // never divided by a vanishing length.
      if (std::fabs(d[2]) < 0.9999) {
        // u = up x D, v = D x u: window x along u, y along v, depth along D.
        double u[3] = {-d[1], d[0], 0.0};
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
        u[0] /= ul;
        u[1] /= ul;
        const double w[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
        double r[4][4];
        Identity(r);
        // The basis vectors fill the columns, so a row point times r yields its components along
        // u, w and D.
        for (int i = 0; i < 3; ++i) {
          r[i][0] = u[i];
          r[i][1] = w[i];
          r[i][2] = d[i];
        }
        Multiply(m_, r);
      }
    }
  }
  // Scaling follows any rotation, so every mapped axis is in model units times UnitsPerMetre.
  const double k = s.UnitsPerMetre();
  double sc[4][4];
  Identity(sc);
  sc[0][0] = sc[1][1] = sc[2][2] = k;
  Multiply(m_, sc);

  switch (kind) {
    // XZ draws mapped x and z, YZ draws mapped y and z, and XY and XYZ draw mapped x and y.
    case kXZ: a_ = 0; b_ = 2; break;
    case kYZ: a_ = 1; b_ = 2; break;
    default: a_ = 0; b_ = 1; break;
  }
  // Extents of the eight mapped corners of the model extents.
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  // Empty extents set every bound to zero, so the origin is just the margin and each size just
  // kDrawnMargins.
  if (!s.ExtentsEmpty()) {
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of i choose max or min on x, y and z, so the eight values of i visit each
      // corner once.
      const double p[4] = {(i & 1) ? s.min.x : s.max.x, (i & 2) ? s.min.y : s.max.y, (i & 4) ? s.min.z : s.max.z, 1.0};
      double q[4];
      Row(m_, p, q);
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], q[c]);
        hi[c] = std::max(hi[c], q[c]);
      }
    }
  } else {
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = 0;
  }
  // ToModel adds window X and Y to these two values, so they are the mapped coordinates at the
  // window origin: the low horizontal bound less the margin, and the high vertical bound plus it.
  oa_ = lo[a_] - kMargin;
  ob_ = hi[b_] + kMargin;
  auto extent = [](double l, double h) {
    double e = h - l;
    if (!(e > 0)) e = 0;
    // Each span is clamped to kMaxExtent before the int conversion, and a negative or NaN span
    // becomes zero.
    if (e > kMaxExtent) e = kMaxExtent;
    return static_cast<int>(e) + static_cast<int>(kDrawnMargins);
  };
  cx_ = extent(lo[a_], hi[a_]);
  cy_ = extent(lo[b_], hi[b_]);

  Matrix4d fwd, inv;
  for (int i = 0; i < 16; ++i) fwd[i] = m_[i / 4][i % 4];
  // A zero result from Inverse marks the matrix singular, and ToModel then refuses to map.
  singular_ = fwd.Inverse(inv) == 0.0;
  for (int i = 0; i < 16; ++i) inv_[i / 4][i % 4] = inv[i];
}

// Maps a window point back to model coordinates on the pane's two drawn axes and snaps each one.
// The other coordinate of p is kept, and false is returned only when Build found the matrix
// singular.
bool Projection::ToModel(double X, double Y, Point& p, double snap) const {
  if (singular_) return false;
  double v[4] = {p.x, p.y, p.z, 1.0};
  // Without the model depth at hand, the point's own coordinates stand for the others.
  v[a_] = X + oa_;
  v[b_] = Y + ob_;
  double r[4];
  Row(inv_, v, r);
  // The result is divided by the homogeneous weight only when it is neither near zero nor already
  // 1.
  if (std::fabs(r[3]) > 1e-12 && r[3] != 1.0)
    for (double& c : r) c /= r[3];
  p[a_] = SnapCoordinate(r[a_], snap);
  p[b_] = SnapCoordinate(r[b_], snap);
  return true;
}

// Reads segments as groups of four ints (x0,y0,x1,y1) and returns the index of the best one, or
// -1. A segment counts only if the point lies within its x span or its y span. The measure is the
// cross product: distance to the segment's line times the segment's length. Example: segment
// (0,0)-(10,0) and point (5,2) give |2*10 - 5*0| = 20. Leftover values short of four are ignored.
int PickSegment(const std::vector<int>& xy, int x, int y) {
  int best = -1;
  long long bestMeasure = 0;
  for (size_t i = 0; i + 3 < xy.size(); i += 4) {
    const long long X0 = xy[i], Y0 = xy[i + 1], X1 = xy[i + 2], Y1 = xy[i + 3];
    const bool inX = x >= std::min(X0, X1) && x <= std::max(X0, X1);
    const bool inY = y >= std::min(Y0, Y1) && y <= std::max(Y0, Y1);
    if (!inX && !inY) continue;
    const long long m = std::llabs((y - Y0) * (X1 - X0) - (x - X0) * (Y1 - Y0));
    if (best < 0 || m < bestMeasure) {
      best = static_cast<int>(i / 4);
      bestMeasure = m;
    }
  }
  return best;
}

// The x,y extents are widened by half a grid step and rounded outward to grid multiples. Example:
// grid 1000 with min.x 200 gives floor(-300/1000)*1000 = -1000, and max.x 4600 gives
// ceil(5100/1000)*1000 = 6000.
GridRange GridRange3D(const ViewState& s) {
  const double g = s.grid;
  return {std::floor((s.min.x - g / 2) / g) * g, std::ceil((s.max.x + g / 2) / g) * g,
          std::floor((s.min.y - g / 2) / g) * g, std::ceil((s.max.y + g / 2) / g) * g};
}

// The needle ends 42 units from the centre, and the added 90 degrees makes rotation 0 point along
// +y. The int casts truncate toward zero.
void CompassNeedle(double rotation, int cx, int cy, int& ex, int& ey) {
  const double t = (rotation + 90.0) * kPi / 180.0;
  ex = cx + static_cast<int>(std::cos(t) * 42.0);
  ey = cy + static_cast<int>(std::sin(t) * 42.0);
}

// The capacity is fixed here, and a negative capacity gives none.
ScreenPolygon::ScreenPolygon(int capacity) : points_(capacity > 0 ? capacity : 0, P{0, 0}) {}

bool ScreenPolygon::AddPoint(int x, int y) {
  // A full polygon refuses more points. The bounds are kept as points arrive, so Contains can
  // reject quickly.
  if (count_ >= Capacity()) return false;
  points_[count_++] = {x, y};
  minX_ = std::min(minX_, x);
  maxX_ = std::max(maxX_, x);
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
  return true;
}

int ScreenPolygon::Orientation(P a, P b, P c) {
  const long long l = static_cast<long long>(c.y - a.y) * (b.x - a.x);
  const long long r = static_cast<long long>(b.y - a.y) * (c.x - a.x);
  // Collinear points report -1, the same as one turning direction, so a point on the line counts
  // as lying on that side.
  return l > r ? 1 : -1;
}

bool ScreenPolygon::SegmentsCross(P p, P q, P r, P s) {
  // Two segments cross when each one straddles the other's line, meaning neither orientation
  // product is positive.
  return Orientation(p, q, r) * Orientation(p, q, s) <= 0 && Orientation(r, s, p) * Orientation(r, s, q) <= 0;
}

bool ScreenPolygon::Contains(P pt) const {
  // Only a polygon filled to its capacity can contain anything.
  if (count_ == 0 || count_ != Capacity()) return false;
  // The comparisons are strict, so a point on the bounding box edge is outside.
  if (!(minX_ < pt.x && pt.x < maxX_ && minY_ < pt.y && pt.y < maxY_)) return false;
  // A horizontal ray runs to a point past the right bound, and crossings are counted over every
  // edge, including the closing edge from the last point to the first. An odd count means inside.
  const P far{maxX_ + 50, pt.y};
  int crossings = 0;
  for (int i = 0; i < count_; ++i)
    if (SegmentsCross(points_[i], points_[(i + 1) % count_], pt, far)) ++crossings;
  return crossings % 2 == 1;
}

// The matrix's row 3 translates the point, and the weight is not divided out.
void Transform::Apply(double& x, double& y, double& z) const {
  const double v[4] = {x, y, z, 1.0};
  double r[4];
  Row(m, v, r);
  x = r[0];
  y = r[1];
  z = r[2];
}

// Composes, in order: move v to the origin, scale per axis, rotate about z, move back to v, then
// shift by distance, so scaling and rotation pivot on v. The angle a = -rotation turns x,y
// counterclockwise by a, which is clockwise by rotation degrees.
Transform BuildingMoveTransform(const Point& v, const Point& scale, double rotation, const Point& distance) {
  Transform t;
  Identity(t.m);
  double step[4][4];
  auto translate = [&](double dx, double dy, double dz) {
    Identity(step);
    step[3][0] = dx;
    step[3][1] = dy;
    step[3][2] = dz;
    Multiply(t.m, step);
  };
  translate(-v.x, -v.y, -v.z);
  Identity(step);
  step[0][0] = scale.x;
  step[1][1] = scale.y;
  step[2][2] = scale.z;
  Multiply(t.m, step);
  const double a = -rotation * kPi / 180.0;
  Identity(step);
  step[0][0] = step[1][1] = std::cos(a);
  step[0][1] = std::sin(a);
  step[1][0] = -std::sin(a);
  Multiply(t.m, step);
  translate(v.x, v.y, v.z);
  translate(distance.x, distance.y, distance.z);
  return t;
}

// Any change within 1e-5 of identity on each component counts as no move.
bool IsIdentityMove(const Point& scale, double rotation, const Point& distance) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(distance[i]) > 1e-5 || std::fabs(scale[i] - 1.0) > 1e-5) return false;
  return std::fabs(rotation) <= 1e-5;
}

}  // namespace plan

namespace plan {

// Works in a rectangle whose y grows upward, so top is above bottom. It insets 200 on the left and
// 100 on the other sides and reserves a header band two lines tall. The three columns start 50
// past the text start, a third across and two thirds across.
ListPage ModelListPage(int left, int top, int right, int bottom, int fontHeight, int leading, int charWidth) {
  ListPage p{};
  p.lineHeight = fontHeight + leading;
  p.left = left + 200;
  p.top = top - 100;
  p.right = right - 100;
  p.bottom = bottom + 100;
  p.headerLine = p.top - 2 * p.lineHeight;
  p.textLeft = p.left + charWidth;
  p.textRight = p.right - charWidth;
  p.column[0] = p.textLeft + 50;
  p.column[1] = p.textLeft + (p.textRight - p.textLeft) / 3;
  p.column[2] = p.textLeft + 2 * (p.textRight - p.textLeft) / 3;
  p.headerY = p.top - p.lineHeight / 2;
  p.firstRow = p.top - 2 * p.lineHeight - p.lineHeight / 2;
  // Rows fit between the first row and the bottom, and a zero line height gives no rows. Example:
  // top 2000, bottom 0, line height 100 gives firstRow 1900-200-50 = 1650 and (1650-100)/100 = 15
  // rows.
  p.rowsPerPage = p.lineHeight > 0 ? (p.firstRow - p.bottom) / p.lineHeight : 0;
  return p;
}

int ModelListPages(int rows, int rowsPerPage) {
  // There is always at least one page; otherwise the count rounds up, so 31 rows at 15 per page
  // gives 3.
  if (rows <= 0 || rowsPerPage <= 0) return 1;
  return (rows + rowsPerPage - 1) / rowsPerPage;
}

}  // namespace plan
