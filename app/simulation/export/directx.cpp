/*
 * Writes the rooms of a model as a DirectX text mesh file. WriteDirectXModel resets the writer's
 * state, writes the header and walks the room surfaces under the classic locale. Each surface,
 * reveal and window pane sets normal_, colour_ and texture_ and then feeds its contours to the
 * tessellator. The tessellator calls WriteMesh for each resulting polygon, which reads that state
 * to write one mesh with a front and a back face. Points pass through the geometry matrix on their
 * way to the tessellator.
 */
#include "directx.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {


std::vector<Vector> CornersOf(Face* face) {
  std::vector<Vector> out;
  for (int i = 0, n = Corners(face); i < n; ++i) out.push_back(Corner(face, i));
  return out;
}

}  // namespace

std::string SafeText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '\\' || c == '/') c = '_';
  }
  return out;
}

// Builds two axes in the plane and projects p onto them. For a steep normal, a1 = f × z is
// horizontal. For a normal near vertical, an axis is crossed with f instead. For example, normal
// (1, 0, 0) gives a1 = (0, -1, 0) and a2 = (0, 0, -1), so point (0, 2, 3) gets u = -2 and v = -3.
void PlaneCoordinates(const Vector& normal, const Vector& p, double& u, double& v) {
  const Vector f = Unit(normal), z(0, 0, 1);
  Vector a1, a2;
  if (std::fabs(f.Dot(z)) < 0.999) {
    a1 = CrossOf(f, z);
    a2 = CrossOf(CrossOf(z, f), f);
  } else {
    Vector r(1, 0, 0);
    if (std::fabs(f.Dot(r)) > 0.707) r = Vector(0, 1, 0);
    a2 = CrossOf(f, r);
    a1 = CrossOf(f, a2);
  }
  u = p.Dot(Unit(a1));
  v = p.Dot(Unit(a2));
}

bool DirectXWriter::WriteDirectXModel(STEPmodel* model) {
  if (!Ready()) return false;
  // Per-model state is reset so that mesh numbers restart at 1 and no material carries over from
  // an earlier model.
  meshCounter_ = 0;
  colour_ = nullptr;
  texture_ = nullptr;
  FreePoints();
  {
    // Scoped so that every number written inside uses '.' as the decimal point.
    plat::ClassicLocale classic;
    WriteHeader();
    WriteDirectXGeometry(model);
  }
  FreePoints();
  return true;
}

void DirectXWriter::WriteHeader() { std::fputs("xof 0302txt 0032\nHeader {\n1;\n0;\n1;\n}\n\n", out_); }

void DirectXWriter::WriteDirectXGeometry(STEPmodel* model) {
  RoomSurfaceSink sink;
  sink.surface = [this](Face* face, STEPaggr* openings, Finish* finish, Material* layer, int n, FaceSide* side,
                        int direction) { TessellateSurface(face, openings, finish, layer, n, side, direction); };
  sink.wallParts = [this](Face* wall, STEPaggr* openings, Finish* finish, EnclosingElement* element, FaceSide* side) {
    TessellateReveals(wall, openings, finish);
    // Only Construction elements have their window panes walked.
    if (element->IsKindOf(Construction::kType)) TessellateWindows(wall, static_cast<Construction*>(element), side, 1);
  };
  WalkRoomSurfaces(model, sink);
}

void DirectXWriter::Point(const Vector& p) {
  Vector4d v(p.x, p.y, p.z), out;
  geometry.Mult(v, out);
  Vertex(Vector(out.x, out.y, out.z));
}

void DirectXWriter::Contour(const std::vector<Vector>& corners, bool forward) {
  BeginContour();
  const int n = static_cast<int>(corners.size());
  // Backward order reverses the contour's winding.
  for (int i = 0; i < n; ++i) Point(corners[forward ? i : n - 1 - i]);
  EndContour();
}

void DirectXWriter::TessellateSurface(Face* face, STEPaggr* openings, Finish* finish, Material* layer,
                                      int openingVertices, FaceSide* side, int direction) {
  if (Corners(face) < 3) return;
  // The facing is the side's normal flipped by direction. WriteMesh orients each polygon to match
  // it.
  normal_ = Scaled(SideNormal(side), direction);
  colour_ = finish ? finish->MadeOf() : nullptr;
  texture_ = layer;
  BeginPolygon();
  // Forward when the face's winding agrees with the wanted direction.
  Contour(CornersOf(face), Winding(face, side) * direction > 0);
  // Openings are passed the opposite direction, so their contours run against the outline and
  // become holes.
  if (openingVertices > 0) TessellateOpenings(face, openings, side, -direction);
  EndPolygon();
}

void DirectXWriter::TessellateOpenings(Face* surface, STEPaggr* openings, FaceSide* side, int direction) {
  const Vector n = FaceNormal(surface), q = Corner(surface, 0);
  ForEachNode(openings, [&](STEPheader* h) {
    Face* f = static_cast<EnclosingElement*>(h)->RepresentedBy();
    if (!f || Corners(f) < 3) return;
    std::vector<Vector> corners = CornersOf(f);
    // Removes each corner's offset along n, measured from the surface's first corner, so the
    // opening is flattened onto the surface before it is cut.
    for (Vector& p : corners) p = Minus(p, Scaled(n, Minus(p, q).Dot(n)));
    Contour(corners, Winding(f, side) * direction > 0);
  });
}

void DirectXWriter::TessellateReveals(Face* wall, STEPaggr* openings, Finish* finish) {
  ForEachReveal(wall, openings, [&](int, const Vector (&quad)[4]) {
    SetFaceNormal(quad[0], quad[1], quad[2]);
    colour_ = finish ? finish->MadeOf() : nullptr;
    BeginPolygon();
    Contour(std::vector<Vector>(quad, quad + 4), true);
    EndPolygon();
  });
}

void DirectXWriter::TessellateWindows(Face* wall, Construction* element, FaceSide* side, int direction) {
  const Vector n = Unit(SideNormal(side)), q = Corner(wall, 0);
  normal_ = Scaled(SideNormal(side), -1);
  ForEachNode(element->IncludesSegments(), [&](STEPheader* h) {
    if (h->Type() != Windoor::kType) return;
    auto* window = static_cast<Windoor*>(h);
    Face* f = window->RepresentedBy();
    if (!f || !window->OfType() || Corners(f) < 3) return;
    double recess = window->Recess();
    // A recess of almost zero places the pane at half the element's thickness.
    if (std::fabs(recess) < 1e-5) recess = element->Thickness() / 2;
    texture_ = FirstLayerMaterial(window->OfType());
    colour_ = nullptr;
    std::vector<Vector> corners = CornersOf(f);
    // Moves each corner so that its distance along the unit normal from the wall's first corner
    // equals recess. For example, a corner 0.3 off the plane with recess 0.1 moves back by 0.2.
    for (Vector& p : corners) p = Minus(p, Scaled(n, Minus(p, q).Dot(n) - recess));
    BeginPolygon();
    Contour(corners, Winding(f, side) * direction > 0);
    EndPolygon();
  });
}

void DirectXWriter::SetFaceNormal(const Vector& a, const Vector& b, const Vector& c) {
  normal_ = Unit(CrossOf(Minus(b, a), Minus(c, a)));
}

Vector DirectXWriter::Colour() const {
  return colour_ ? Vector(colour_->Red(), colour_->Green(), colour_->Blue()) : Vector(0.2, 0.5, 0.8);
}

void DirectXWriter::WriteMesh(const std::vector<TessPoint*>& points) {
  const int n = static_cast<int>(points.size());
  std::vector<Vector> p;
  for (const TessPoint* t : points) p.emplace_back(t->x, t->y, t->z);
  // The polygon's own normal at its first point, taken from its two neighbours. The points are
  // reversed when it points against normal_.
  const Vector m = CrossOf(Unit(Minus(p[n - 1], p[0])), Unit(Minus(p[1], p[0])));
  if (normal_.Dot(m) < 0) std::reverse(p.begin(), p.end());
  std::FILE* f = out_;
  std::fprintf(f, "Mesh MeshN%d {\n%d;\n", NextMesh(), n);
  // Coordinates are written as x, z, y, swapping y and z.
  for (int i = 0; i < n; ++i) std::fprintf(f, "%lg;%lg;%lg;%c\n", p[i].x, p[i].z, p[i].y, i + 1 < n ? ',' : ';');
  // Two faces: the points in order for the front, and the reverse order below for the back.
  std::fprintf(f, "\n2;\n%d;", n);
  for (int i = 0; i < n; ++i) std::fprintf(f, "%d%c", i, i + 1 < n ? ',' : ';');
  std::fprintf(f, ",\n%d;", n);
  for (int i = n - 1; i >= 0; --i) std::fprintf(f, "%d%c", i, i > 0 ? ',' : ';');
  // The "//" line carries the plane coordinates as a comment in the file.
  std::fputs(";\n\nMeshNormals {\n1;\n//", f);
  std::vector<double> uv(2 * n);
  for (int i = 0; i < n; ++i) {
    PlaneCoordinates(normal_, p[i], uv[2 * i], uv[2 * i + 1]);
    std::fprintf(f, " %lg %lg", uv[2 * i], uv[2 * i + 1]);
  }
  // One normal, with its y and z swapped like the points. Both faces use it through index 0.
  std::fprintf(f, "\n%lg;%lg;%lg;;\n2;\n", normal_.x, normal_.z, normal_.y);
  for (int face = 0; face < 2; ++face) {
    std::fprintf(f, "%d;", n);
    for (int i = 0; i + 1 < n; ++i) std::fputs("0,", f);
    std::fputs(face == 0 ? "0;,\n" : "0;;\n}", f);
  }
  std::fprintf(f, "\n\nMeshTextureCoords {\n%d;\n", n);
  // Texture coordinates are the plane coordinates scaled by 0.1.
  for (int i = 0; i < n; ++i) std::fprintf(f, "%lg;%lg;%s", 0.1 * uv[2 * i], 0.1 * uv[2 * i + 1], i + 1 < n ? ",\n" : ";\n}");
  std::fputs("\n\nMeshMaterialList {\n1;\n2;\n0,\n0;;\nMaterial {\n", f);
  const std::string sfb = texture_ ? SafeText(texture_->Sfb().c_str()) : std::string();
  std::fprintf(f, "// %s\n", texture_ ? sfb.c_str() : "x");
  const Vector c = Colour();
  // Face colour with alpha 1, power 8, specular equal to the colour and emissive at 5 percent of
  // it.
  std::fprintf(f, "%lg;%lg;%lg;1.0;;\n8.0;\n%lg;%lg;%lg;;\n%lg;%lg;%lg;;\n", c.x, c.y, c.z, c.x, c.y, c.z, 0.05 * c.x,
               0.05 * c.y, 0.05 * c.z);
  // The texture file name is the first character of the safe text followed by ".jpg".
  if (texture_ && !sfb.empty()) std::fprintf(f, "TextureFilename {\n\"%c.jpg\";\n}\n", sfb[0]);
  std::fputs("}\n}\n}\n\n", f);
}

}  // namespace vexo
