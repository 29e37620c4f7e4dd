/*
 * Writes the sun view's DirectX file. WriteSunExport writes the header and the project's rooms
 * through the base writer, then, given a model, passes each room face side's sunlit region, its
 * outer side's shadow and the sunlit parts of its non-PV openings through WriteSunRegion as
 * contours. The base writer hands each resulting polygon to WriteMesh, which writes it as a mesh.
 * The sunLayer_ flag is set only while the results are written, and makes those meshes grey and
 * names their material "sun".
 */
#include "sun_export.h"

#include <algorithm>
#include <cmath>

#include "exportgeometry.h"
#include "ombrix_model.h"
#include "platform/text.h"
#include "zanmdl/entities.h"

using Ombrix::XFaceSide;
using Ombrix::XHole;
using Ombrix::XRoom;

bool SunDirectXWriter::WriteSunExport(STEPmodel* project, const OmbrixModel* sun) {
  if (!Ready()) return false;
  FreePoints();
  SetColourMaterial(nullptr);
  // Keeps '.' as the decimal mark in the file whatever the program's numeric locale is.
  plat::ClassicLocale classic;
  WriteHeader();
  sunLayer_ = false;
  WriteDirectXGeometry(project);
  if (sun) {
    // The sun layer: grey, whatever finish the last room surface had.
    sunLayer_ = true;
    SetColourMaterial(nullptr);
    for (const XRoom* R : sun->Rooms())
      for (const XFaceSide* S : R->faceSides) {
        WriteSunRegion(S, S->sunlit.get());
        WriteSunRegion(S->outside.get(), S->shadow.get());
        for (const XHole* H : S->holes)
          if (!H->IsPv()) WriteSunRegion(S, &H->sunlit);
      }
    sunLayer_ = false;
  }
  FreePoints();
  return true;
}

void SunDirectXWriter::WriteSunRegion(const XFaceSide* T, const XRegion2D* region) {
  if (!T || !region) return;
  const Vector n = T->normal;
  SetNormal(n);
  for (const XPolygon2D* p = region->First(); p; p = p->Next()) {
    // Polygons of two vertices or fewer have no area and are skipped.
    if (p->Vectors() <= 2) continue;
    BeginPolygon();
    BeginContour();
    for (const XVector2D* v = p->First(); v; v = v->Next()) {
      const Vector q = T->frame.Model(v->X0(), v->Y0());
      // Shifts each point 1 mm along the face side's normal so it does not lie in the plane of the
      // room meshes.
      Point(Vector(q.x + 0.001 * n.x, q.y + 0.001 * n.y, q.z + 0.001 * n.z));
    }
    EndContour();
    EndPolygon();
  }
}

void SunDirectXWriter::WriteMesh(const std::vector<vexo::TessPoint*>& points) {
  const int n = static_cast<int>(points.size());
  if (n <= 2) return;
  std::vector<Vector> p;
  for (const vexo::TessPoint* t : points) p.emplace_back(t->x, t->y, t->z);
  const Vector normal = Normal();
  // This is the winding's normal, taken from the edges to the first vertex's neighbours; reversing
  // the order when it opposes the face normal turns the mesh to face along it.
  const Vector m = vexo::Unit(vexo::CrossOf(vexo::Unit(vexo::Minus(p[n - 1], p[0])), vexo::Unit(vexo::Minus(p[1], p[0]))));
  if (normal.Dot(m) < 0) std::reverse(p.begin(), p.end());
  std::FILE* f = File();
  std::fprintf(f, "Mesh MeshN%d {\n%d;\n", NextMesh(), n);
  // Writes model x, z, y in that order; the last vertex ends with ';', the others with ','.
  for (int i = 0; i < n; ++i) std::fprintf(f, "%lg;%lg;%lg;%c\n", p[i].x, p[i].z, p[i].y, i + 1 < n ? ',' : ';');
  std::fprintf(f, "\n1;\n%d;", n);
  for (int i = 0; i < n; ++i) std::fprintf(f, "%d%c", i, i + 1 < n ? ',' : ';');
  // The face's plane axes as a comment, then its one normal for all its vertices.
  Vector u = vexo::CrossOf(normal, Vector(0, 0, 1));
  // A vertical normal gives a near-zero cross product with z, so the x axis is taken instead.
  if (std::sqrt(u.Dot(u)) < 1e-5)
    u = Vector(1, 0, 0);
  else
    u = vexo::Unit(u);
  const Vector v = vexo::Unit(vexo::CrossOf(u, normal));
  std::fprintf(f, ";\n\nMeshNormals {\n1;\n// %lg %lg %lg %lg %lg %lg\n", u.x, u.z, u.y, v.x, v.z, v.y);
  std::fprintf(f, "%lg;%lg;%lg;;\n1;\n%d;", normal.x, normal.z, normal.y, n);
  for (int i = 0; i + 1 < n; ++i) std::fputs("0,", f);
  std::fputs("0;;\n}", f);
  std::fputs("\n\nMeshMaterialList {\n1;\n1;\n0;;\nMaterial {\n", f);
  Material* layer = TextureMaterial();
  const std::string name = layer ? vexo::SafeText(sunLayer_ ? "sun" : layer->Name().c_str()) : std::string("x");
  std::fprintf(f, "// %s\n", name.c_str());
  const Vector c = sunLayer_ ? Vector(0.5, 0.5, 0.5) : Colour();
  // Writes the face colour with alpha 1, power 8, the same specular colour and an emissive colour
  // of 5 % of it.
  std::fprintf(f, "%lg;%lg;%lg;1.0;;\n8.0;\n%lg;%lg;%lg;;\n%lg;%lg;%lg;;\n", c.x, c.y, c.z, c.x, c.y, c.z, 0.05 * c.x,
               0.05 * c.y, 0.05 * c.z);
  std::fputs("}\n}\n}\n\n", f);
}
