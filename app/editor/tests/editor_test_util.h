#pragma once
// Helpers of the editor tests: the written form of a model (to prove that a refused command
// changed nothing) and a scripted message box.
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "koda/stepio.h"
#include "editor/editor_frame.h"
#include "platform/messages.h"
#include "platform/run_program.h"
#include "zanmdl/entities.h"

namespace edtest {

inline void FixedClock(std::tm* out) {
  *out = std::tm{};
  out->tm_year = 126;
  out->tm_mday = 1;
}

// A file of the process's own folder, which goes when the process ends.
inline std::filesystem::path TempPath(const char* name) {
  static const std::filesystem::path dir = plat::testing::TestFolder("vexoeditor", "files");
  return dir / name;
}

// The model as its XML file holds it.
inline std::string Written(STEPmodel& m) {
  SetStepClock(FixedClock);
  auto path = TempPath("written.xml");
  m.WriteXml(path.c_str(), "test");
  SetStepClock(nullptr);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records every message box and answers with the scripted answer.
struct Messages {
  std::vector<std::string> texts;
  std::vector<unsigned> types;
  int answer = plat::IDYES;
  Messages() {
    plat::SetMessageBoxHook([this](plat::WindowHandle, std::string_view text, std::string_view, unsigned type) {
      texts.emplace_back(text);
      types.push_back(type);
      return answer;
    });
  }
  ~Messages() { plat::SetMessageBoxHook({}); }
};

template <class T>
int Count(STEPmodel& m) {
  int n = 0;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) n += h->Type() == T::kType;
  return n;
}

inline int Sides(Cell* c) { return c->bounded_by ? c->bounded_by->GetMemberCount() : 0; }

// The six faces of an axis-aligned box in the cell: bottom, top, then the walls at y0, x1,
// y1 and x0. Faces of a cell reuse the vertices that are there.
inline std::vector<Face*> NewBox(EditorFrame& fr, Cell* cell, double x0, double y0, double z0, double x1, double y1,
                                 double z1) {
  using P3 = EditorFrame::Point3;
  P3 a{x0, y0, z0}, b{x1, y0, z0}, c{x1, y1, z0}, d{x0, y1, z0};
  P3 e{x0, y0, z1}, f{x1, y0, z1}, g{x1, y1, z1}, h{x0, y1, z1};
  return {fr.NewFace(17, cell, {&a, &d, &c, &b, &a}), fr.NewFace(17, cell, {&e, &f, &g, &h, &e}),
          fr.NewFace(17, cell, {&a, &b, &f, &e, &a}), fr.NewFace(17, cell, {&b, &c, &g, &f, &b}),
          fr.NewFace(17, cell, {&c, &d, &h, &g, &c}), fr.NewFace(17, cell, {&d, &a, &e, &h, &d})};
}

inline bool Alive(STEPmodel& m, const STEPheader* x) {
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (h == x) return true;
  return false;
}

// The face of the model whose vertices all lie in the plane coordinate[axis] == value.
inline Face* FaceIn(STEPmodel* m, int axis, double value) {
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == Face::kType) {
      auto* f = static_cast<Face*>(h);
      if (f->loop.empty()) f->AddVertices();
      bool in = !f->loop.empty();
      for (Vertex* v : f->loop) in = in && std::fabs((axis == 0 ? v->X() : axis == 1 ? v->Y() : v->Z()) - value) < 1e-6;
      if (in) return f;
    }
  return nullptr;
}

}  // namespace edtest
