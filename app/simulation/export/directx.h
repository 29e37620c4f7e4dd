#pragma once
// The DirectX text mesh file of a project's rooms: every room surface, window reveal and window
// pane triangulated, each triangle a mesh of its own with its normal, plane texture
// coordinates and a material from the surface's finish.
//
// The sun view's export writes the same walk through its own mesh writer: derive from
// DirectXWriter and override WriteMesh; the face writers and the state below are shared.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "exportgeometry.h"
#include "tessellator.h"

class Construction;
class FinishMaterial;
class ZanTotalModel;

namespace vexo {

class DirectXWriter : public MeshTessellator {
 public:
  explicit DirectXWriter(std::FILE* out) : out_(out) {}

  // The header, then the rooms of every building; the numbers in the classic locale. False
  // when the system's tessellator is missing (nothing written).
  bool WriteDirectXModel(STEPmodel* model);
  void WriteHeader();
  void WriteDirectXGeometry(STEPmodel* model);  // the room walk

  // One surface polygon with its openings cut out (`openingVertices` > 0), facing along the
  // side's normal times `direction`.
  void TessellateSurface(Face* face, STEPaggr* openings, Finish* finish, Material* layer, int openingVertices,
                         FaceSide* side, int direction);
  void TessellateOpenings(Face* surface, STEPaggr* openings, FaceSide* side, int direction);
  // The quadrilaterals between a wall face's two surfaces around each opening.
  void TessellateReveals(Face* wall, STEPaggr* openings, Finish* finish);
  // The panes of the windows of a wall, set back by their recess.
  void TessellateWindows(Face* wall, Construction* element, FaceSide* side, int direction);

  void SetFaceNormal(const Vector& a, const Vector& b, const Vector& c);
  void SetColourMaterial(FinishMaterial* m) { colour_ = m; }
  void SetTextureMaterial(Material* m) { texture_ = m; }
  void SetNormal(const Vector& n) { normal_ = n; }

  const Vector& Normal() const { return normal_; }
  FinishMaterial* ColourMaterial() const { return colour_; }
  Material* TextureMaterial() const { return texture_; }
  int Meshes() const { return meshCounter_; }
  std::FILE* File() const { return out_; }
  // Applied to every point handed to the tessellator; the identity in plan mode.
  Matrix4d geometry;

 protected:
  void WriteMesh(const std::vector<TessPoint*>& points) override;  // front and back face
  int NextMesh() { return ++meshCounter_; }
  // The colour of the current finish material, or (0.2, 0.5, 0.8) without one.
  Vector Colour() const;
  // A point through the geometry matrix, handed to the tessellator.
  void Point(const Vector& p);

 private:
  void Contour(const std::vector<Vector>& corners, bool forward);

  std::FILE* out_;
  Vector normal_{0, 0, 1};
  FinishMaterial* colour_ = nullptr;
  Material* texture_ = nullptr;
  int meshCounter_ = 0;
};

// The two plane coordinates of a point on a plane with normal `normal`.
void PlaneCoordinates(const Vector& normal, const Vector& p, double& u, double& v);
// A model text for a comment line or a file name: line ends and other control characters,
// quotes and path separators become '_'.
std::string SafeText(const std::string& text);

}  // namespace vexo
