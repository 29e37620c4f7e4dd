#pragma once
// Triangulation of plane polygons with holes by the system's GLU tessellator, loaded on first
// use. The tessellator's pieces (triangles, strips, fans) arrive as single triangles at
// WriteMesh, which the mesh writers of the exports define.
#include <deque>
#include <vector>

#include "geom5/vector.h"

namespace vexo {

// A point handed to the tessellator; its address is also the vertex's data.
struct TessPoint {
  double x, y, z, w;
};

class MeshTessellator {
 public:
  MeshTessellator();
  virtual ~MeshTessellator();
  MeshTessellator(const MeshTessellator&) = delete;
  MeshTessellator& operator=(const MeshTessellator&) = delete;

  // True when the system's tessellator could be loaded (once per process) and made.
  bool Ready() const { return tess_ != nullptr; }
  static bool Available();

  void BeginPolygon();
  void BeginContour();
  void Vertex(const Vector& p);  // a new point, kept until FreePoints
  void EndContour();
  void EndPolygon();  // the tessellator delivers the polygon's triangles here
  // Points handed to the tessellator since the last call; the triangle list too.
  void FreePoints();
  // Points the tessellator could not join into a polygon (crossing or open contours).
  int Errors() const { return errors_; }

  TessPoint* NewTessPoint(double x, double y, double z);

 protected:
  // One finished piece of the polygon (three points, in the tessellator's order); the list is
  // emptied after the call.
  virtual void WriteMesh(const std::vector<TessPoint*>& points) = 0;

 private:
  friend struct TessCallbacks;
  void OnBegin(unsigned type);
  void OnVertex(TessPoint* p);
  void OnEnd();
  void Flush();

  void* tess_ = nullptr;
  std::deque<TessPoint> points_;  // stable addresses for the tessellator
  std::vector<TessPoint*> list_;
  unsigned type_ = 0;
  int count_ = 0;
  TessPoint* centre_ = nullptr;
  TessPoint* beforeLast_ = nullptr;
  TessPoint* last_ = nullptr;
  int errors_ = 0;
};

}  // namespace vexo
