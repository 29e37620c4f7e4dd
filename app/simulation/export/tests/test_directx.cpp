// The DirectX mesh file read back: its meshes, and the area they cover on every room surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "directx.h"
#include "example.h"

namespace {

namespace fs = std::filesystem;

struct Triangle {
  Vector p[3];
  Vector normal;  // the mesh's normal
  std::string material;
  int faces = 0;  // front and back: 2
};

// The meshes of a file, with the file's vertical second coordinate put back third.
std::vector<Triangle> ReadMeshes(const std::string& text) {
  std::vector<Triangle> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Mesh MeshN", 0) != 0) continue;
    Triangle t;
    int n = 0;
    std::getline(in, line);
    std::sscanf(line.c_str(), "%d;", &n);
    EXPECT_EQ(n, 3) << "a mesh per triangle";
    for (int i = 0; i < n && i < 3; ++i) {
      std::getline(in, line);
      double x, z, y;
      EXPECT_EQ(std::sscanf(line.c_str(), "%lf;%lf;%lf;", &x, &z, &y), 3) << line;
      t.p[i] = Vector(x, y, z);
    }
    std::getline(in, line);
    std::getline(in, line);
    std::sscanf(line.c_str(), "%d;", &t.faces);
    while (std::getline(in, line) && line.rfind("//", 0) != 0) {}
    std::getline(in, line);
    double nx, nz, ny;
    EXPECT_EQ(std::sscanf(line.c_str(), "%lf;%lf;%lf;;", &nx, &nz, &ny), 3) << line;
    t.normal = Vector(nx, ny, nz);
    while (std::getline(in, line) && line != "Material {") {}
    std::getline(in, t.material);
    out.push_back(t);
  }
  return out;
}

Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }

double TriangleArea(const Triangle& t) {
  Vector c;
  Sub(t.p[1], t.p[0]).Cross(Sub(t.p[2], t.p[0]), c);
  return 0.5 * std::sqrt(c.Dot(c));
}

double PolygonArea(const std::vector<Vector>& p) {
  Vector s;
  for (size_t i = 0; i < p.size(); ++i) {
    Vector c;
    p[i].Cross(p[(i + 1) % p.size()], c);
    s += c;
  }
  return 0.5 * std::sqrt(s.Dot(s));
}

std::vector<Vector> CornersOf(Face* f) {
  std::vector<Vector> out;
  for (int i = 0; i < vexo::Corners(f); ++i) out.push_back(vexo::Corner(f, i));
  return out;
}

// Whether a point of the polygon's plane lies inside it (crossings in the plane's dominant
// projection).
bool Inside(const std::vector<Vector>& poly, const Vector& normal, const Vector& p) {
  const int drop = std::fabs(normal.x) > std::fabs(normal.y) ? (std::fabs(normal.x) > std::fabs(normal.z) ? 0 : 2)
                                                             : (std::fabs(normal.y) > std::fabs(normal.z) ? 1 : 2);
  const int a = drop == 0 ? 1 : 0, b = drop == 2 ? 1 : 2;
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double yi = poly[i][b], yj = poly[j][b];
    if ((yi > p[b]) != (yj > p[b]) && p[a] < (poly[j][a] - poly[i][a]) * (p[b] - yi) / (yj - yi) + poly[i][a]) in = !in;
  }
  return in;
}

// The area of the triangles lying on a surface and inside it.
double Covered(const std::vector<Triangle>& meshes, Face* surface) {
  const std::vector<Vector> poly = CornersOf(surface);
  const Vector n = vexo::FaceNormal(surface);
  double area = 0;
  for (const Triangle& t : meshes) {
    bool onPlane = true;
    for (const Vector& p : t.p) onPlane = onPlane && std::fabs(Sub(p, poly[0]).Dot(n)) < 1e-6;
    Vector c = t.p[0];
    c += t.p[1];
    c += t.p[2];
    c *= 1.0 / 3;
    if (onPlane && Inside(poly, n, c)) area += TriangleArea(t);
  }
  return area;
}

// Every room surface the export shows is covered by its meshes exactly, less its openings.
void ExpectSurfacesCovered(STEPmodel* model, const std::vector<Triangle>& meshes, int* surfaces) {
  *surfaces = 0;
  for (Building* b : vexo::Buildings(model)) {
    for (STEPlist* l = b->ComposedOf()->First(); l; l = l->next) {
      if (l->value.inst->Type() != Room::kType) continue;
      Cell* cell = static_cast<Room*>(l->value.inst)->RepresentedByCell();
      for (STEPlist* s = cell && cell->BoundedBy() ? cell->BoundedBy()->First() : nullptr; s; s = s->next) {
        auto* side = static_cast<FaceSide*>(s->value.inst);
        vexo::SideSurface chosen;
        if (!vexo::ChooseSideSurface(side, chosen)) continue;
        double openings = 0;
        for (STEPlist* g = chosen.element->IncludesSegments() ? chosen.element->IncludesSegments()->First() : nullptr; g;
             g = g->next)
          if (Face* f = static_cast<EnclosingElement*>(g->value.inst)->RepresentedBy()) openings += PolygonArea(CornersOf(f));
        Face* surface = vexo::SurfaceFace(side);
        EXPECT_NEAR(Covered(meshes, surface), PolygonArea(CornersOf(surface)) - openings, 1e-6) << surface->Id();
        ++*surfaces;
      }
    }
  }
}

std::string Export(STEPmodel* model, const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  vexo::DirectXWriter writer(f);
  EXPECT_TRUE(writer.WriteDirectXModel(model));
  std::fclose(f);
  return plat::testing::ReadText(file);
}

TEST(DirectXExport, PlainWallTwoTrianglesEachSideWindowWallAroundItsPane) {
  if (!vexo::MeshTessellator::Available()) GTEST_SKIP() << "no GLU tessellator";
  exptest::WindowRoom room;
  const fs::path dir = plat::testing::TestFolder("vexo-directx", "room");
  const std::string text = Export(&room.model, dir / "room.x");
  ASSERT_EQ(text.rfind("xof 0302txt 0032\nHeader {\n1;\n0;\n1;\n}\n\n", 0), 0u);
  const std::vector<Triangle> meshes = ReadMeshes(text);
  int surfaces = 0;
  ExpectSurfacesCovered(&room.model, meshes, &surfaces);
  EXPECT_EQ(surfaces, 2) << "the floor and the window wall have finishes";
  for (const Triangle& t : meshes) {
    EXPECT_EQ(t.faces, 2) << "a front and a back face";
    for (const Vector& p : t.p) {
      EXPECT_LE(p.z, 3.0 + 1e-9) << "the file's second coordinate is the height";
      EXPECT_GE(p.z, -1e-9);
    }
  }
  // The floor, a plain outside face: two triangles on its inner surface (the shell, 0.3 m up)
  // and two on its outer surface.
  int inner = 0, outer = 0;
  for (const Triangle& t : meshes) {
    bool at0 = true, at3 = true;
    for (const Vector& p : t.p) {
      at0 = at0 && std::fabs(p.z) < 1e-9;
      at3 = at3 && std::fabs(p.z - 0.3) < 1e-9;
    }
    outer += at0;
    inner += at3;
  }
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(outer, 2);
  // The pane: the glass's texture and the colour without finish, set back from the wall.
  int pane = 0;
  for (const Triangle& t : meshes)
    if (t.material == "// Glass") {
      ++pane;
      EXPECT_GT(t.p[0].y, 0.0);
    }
  EXPECT_EQ(pane, 2);
  EXPECT_NE(text.find("// Glass\n0.2;0.5;0.8;1.0;;\n8.0;\n0.2;0.5;0.8;;\n0.01;0.025;0.04;;\n"
                      "TextureFilename {\n\"G.jpg\";\n}\n"),
            std::string::npos);
  EXPECT_NE(text.find("// x\n0.9;0.8;0.7;1.0;;\n8.0;\n0.9;0.8;0.7;;\n0.045;0.04;0.035;;\n}\n}\n}\n\n"), std::string::npos);
}

TEST(DirectXExport, TheExampleOfficeIsCoveredLessItsOpenings) {
  if (!vexo::MeshTessellator::Available()) GTEST_SKIP() << "no GLU tessellator";
  exptest::Example ex("directx");
  ASSERT_TRUE(ex.imported);
  const std::vector<Triangle> meshes = ReadMeshes(Export(&ex.model, ex.dir / "office.x"));
  int surfaces = 0;
  ExpectSurfacesCovered(&ex.model, meshes, &surfaces);
  EXPECT_GT(surfaces, 20);
  for (const Triangle& t : meshes) EXPECT_GT(TriangleArea(t), 0.0);
}

// The pane lies in the wall's opening at its recess from the wall's outer face (y = 0; the
// room and the wall's 0.3 m lie towards +y).
TEST(DirectXExport, ThePaneSitsInTheOpeningAtItsRecess) {
  if (!vexo::MeshTessellator::Available()) GTEST_SKIP() << "no GLU tessellator";
  for (double recess : {0.1, 0.25}) {
    exptest::WindowRoom room;
    room.w.window->Offset(recess);
    const fs::path dir = plat::testing::TestFolder("vexo-directx", "recess");
    int pane = 0;
    for (const Triangle& t : ReadMeshes(Export(&room.model, dir / "room.x"))) {
      if (t.material != "// Glass") continue;
      ++pane;
      for (const Vector& p : t.p) EXPECT_NEAR(p.y, recess, 1e-9);
    }
    EXPECT_EQ(pane, 2) << recess;
  }
}

}  // namespace
