#pragma once
// Extent of a model's points and the projection that fits a building into a plan view or
// preview. Plain values: not entities, never written to files; copies are member-wise.
#include "geom5/geom5.h"
#include "zanmdl/api.h"

class Vector3d;

class ZANMDL_API BBox {
 public:
  BBox();
  // Grows the box to hold p (x, y and z each; w untouched). Nothing for a null p.
  void Check(Vector3d* p);

  Vector4d min;  // starts at a tenth of the largest double, w 1
  Vector4d max;  // starts at minus that, w 1
};

class ZANMDL_API Viewport {
 public:
  Viewport();
  // mapped = v x projection, brought to w = 1.
  void Map(Vector4d& v);
  void Map(Vector3d* p);  // as (x, y, z, 1); nothing for a null p
  // Maps, then grows the extent with all four components of the mapped point.
  void Check(Vector4d& v);
  void Check(Vector3d* p);

  Matrix4d projection;  // identity
  // Kept for the views, which set and read them; the model only copies them.
  Matrix4d inverse;     // identity
  Vector4d plane;       // (0, 0, 0, 1)
  Vector4d origin;      // (0, 0, 0, 1)
  int cx = 0;
  int cy = 0;
  int axisX = 0;
  int axisY = 1;
  int invalid = 1;
  Vector4d mapped;      // last mapped point, (0, 0, 0, 1)
  Vector4d extentMin;   // a tenth of the largest double three times, then 1
  Vector4d extentMax;   // minus that three times, then 1
};
