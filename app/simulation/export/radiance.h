#pragma once
// The Radiance scene of a project's rooms (".rad": sky, materials, room surfaces with their
// openings, reveals, window panes and a ground disc) and the options file of Radiance's `rad`
// driver beside it (".rif": a parallel view from the 3D pane's eye point).
//
// Names from the model become Radiance identifiers of letters, digits and "_.-" only: Radiance
// runs a scene line that begins with "!" as a command, so no model text may start a line.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "exportgeometry.h"

class Construction;
class FinishMaterial;
class ZanTotalModel;

namespace vexo {

// What the plan view gives the export: the 3D pane's eye and view point and the model's extents.
struct RadianceView {
  Vector eye{20, -20, 10};
  Vector viewPoint{0, 0, 0};
  Vector low{0, 0, 0}, high{0, 0, 0};  // the model's extents
};

// A model text as a Radiance identifier; "_" for an empty text.
std::string RadianceName(const std::string& text);

class RadianceWriter {
 public:
  RadianceWriter(std::FILE* scene, STEPmodel* model) : f_(scene), model_(model) {}

  // Items 1 to 6 of the scene: head, sky, sky function, materials, room geometry.
  void WriteRadianceScene(const Matrix4d& geometry);
  void WriteRadianceSky();
  void WriteRadiancePolygon(Face* face, STEPaggr* openings, const std::string& material, int extra, FaceSide* side,
                            int direction);
  void WriteRadianceOpenings(Face* surface, STEPaggr* openings, FaceSide* side, int direction);
  void WriteRadianceReveals(Face* wall, STEPaggr* openings, const std::string& material);
  void WriteRadianceWindows(Face* wall, STEPaggr* openings, FaceSide* side, const char* suffix, int direction);
  std::string RadianceMaterialName(Finish* finish) const;

 private:
  void Point(const Vector& p, const char* end = "\n");

  std::FILE* f_;
  STEPmodel* model_;
  Matrix4d geometry_;
  std::map<FinishMaterial*, Finish*> materials_;
};

// The whole export: the scene file at `scene` and its options file beside it, each written
// whole and renamed into place. False (nothing written) when the scene cannot be written; a
// failed options file is not reported, as the scene is complete without it.
bool ExportRadiance(const std::filesystem::path& scene, STEPmodel* model, const RadianceView& view);
// The options file's path: the scene's up to its last "." (after the first character), ".rif".
std::filesystem::path RadianceOptionsPath(const std::filesystem::path& scene);

}  // namespace vexo
