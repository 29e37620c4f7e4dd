/*
 * Splits polygons into triangles with the GLU tessellator, loaded at run time, and hands each
 * triangle to WriteMesh. A caller brackets its vertices with BeginPolygon, BeginContour,
 * EndContour and EndPolygon. GLU then calls back through TessCallbacks with strips, fans or
 * separate triangles, which OnVertex cuts into three-corner lists. Every point, given or created
 * where edges cross, is held in points_ until FreePoints.
 */
#include "tessellator.h"

#include <dlfcn.h>

#include <GL/glu.h>

#include <algorithm>

namespace vexo {
namespace {

using Callback = void (*)();

// The tessellator's functions, looked up in the system's GLU library on first use: the
// program starts and runs without it, only the mesh exports need it.
struct Glu {
  // loaded is true only when the library and all eight symbols were found.
  GLUtesselator* (*newTess)() = nullptr;
  void (*deleteTess)(GLUtesselator*) = nullptr;
  void (*callback)(GLUtesselator*, GLenum, Callback) = nullptr;
  void (*beginPolygon)(GLUtesselator*, GLvoid*) = nullptr;
  void (*beginContour)(GLUtesselator*) = nullptr;
  void (*vertex)(GLUtesselator*, GLdouble*, GLvoid*) = nullptr;
  void (*endContour)(GLUtesselator*) = nullptr;
  void (*endPolygon)(GLUtesselator*) = nullptr;
  bool loaded = false;

  Glu() {
    // Without the library, loaded stays false and every tessellator does nothing.
    void* lib = ::dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    const auto get = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      return fn != nullptr;
    };
    loaded = get(newTess, "gluNewTess") && get(deleteTess, "gluDeleteTess") && get(callback, "gluTessCallback") &&
             get(beginPolygon, "gluTessBeginPolygon") && get(beginContour, "gluTessBeginContour") &&
             get(vertex, "gluTessVertex") && get(endContour, "gluTessEndContour") &&
             get(endPolygon, "gluTessEndPolygon");
  }
};

const Glu& TheGlu() {
  // Built once on first use; a function-local static is initialised once even when callers race.
  static const Glu glu;
  return glu;
}

}  // namespace

struct TessCallbacks {
  // The _DATA callbacks receive the pointer passed to BeginPolygon, which is the MeshTessellator
  // itself.
  static void Begin(GLenum type, void* self) { static_cast<MeshTessellator*>(self)->OnBegin(type); }
  static void Vertex(void* data, void* self) { static_cast<MeshTessellator*>(self)->OnVertex(static_cast<TessPoint*>(data)); }
  static void End(void* self) { static_cast<MeshTessellator*>(self)->OnEnd(); }
  // Where edges cross, GLU asks for a new vertex, which is stored in points_ like the given ones;
  // the neighbours and weights are ignored.
  static void Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self) {
    *out = static_cast<MeshTessellator*>(self)->NewTessPoint(coords[0], coords[1], coords[2]);
  }
  // Errors are only counted.
  static void Error(GLenum, void* self) { ++static_cast<MeshTessellator*>(self)->errors_; }
};

bool MeshTessellator::Available() { return TheGlu().loaded; }

// Without GLU or a new tessellator, tess_ stays null and the calls below do nothing but store
// points.
MeshTessellator::MeshTessellator() {
  const Glu& glu = TheGlu();
  if (!glu.loaded) return;
  auto* tess = glu.newTess();
  if (!tess) return;
  glu.callback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&TessCallbacks::Begin));
  glu.callback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&TessCallbacks::Vertex));
  glu.callback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&TessCallbacks::End));
  glu.callback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&TessCallbacks::Combine));
  glu.callback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&TessCallbacks::Error));
  tess_ = tess;
}

MeshTessellator::~MeshTessellator() {
  if (tess_) TheGlu().deleteTess(static_cast<GLUtesselator*>(tess_));
}

void MeshTessellator::BeginPolygon() {
  if (tess_) TheGlu().beginPolygon(static_cast<GLUtesselator*>(tess_), this);
}
void MeshTessellator::BeginContour() {
  if (tess_) TheGlu().beginContour(static_cast<GLUtesselator*>(tess_));
}
void MeshTessellator::Vertex(const Vector& p) {
  TessPoint* t = NewTessPoint(p.x, p.y, p.z);
  // GLU reads the coordinates from &t->x and passes t back to the vertex callback.
  if (tess_) TheGlu().vertex(static_cast<GLUtesselator*>(tess_), &t->x, t);
}
void MeshTessellator::EndContour() {
  if (tess_) TheGlu().endContour(static_cast<GLUtesselator*>(tess_));
}
void MeshTessellator::EndPolygon() {
  if (tess_) TheGlu().endPolygon(static_cast<GLUtesselator*>(tess_));
}

TessPoint* MeshTessellator::NewTessPoint(double x, double y, double z) {
  points_.push_back({x, y, z, 1.0});
  return &points_.back();
}

// Call only between polygons, since GLU keeps the vertex pointers until EndPolygon.
void MeshTessellator::FreePoints() {
  list_.clear();
  points_.clear();
  centre_ = beforeLast_ = last_ = nullptr;
}

void MeshTessellator::OnBegin(unsigned type) {
  count_ = 0;
  type_ = type;
  list_.clear();
  centre_ = beforeLast_ = last_ = nullptr;
}

// Strip a, b, c, d: at d the list a, b, c is written and refilled with b and c, and adding d gives
// b, c, d. Fan a, b, c, d gives a, b, c and then a, c, d. Separate triangles restart at count 1 on
// every fourth vertex.
void MeshTessellator::OnVertex(TessPoint* p) {
  ++count_;
  if (count_ > 3) {
    switch (type_) {
      case GL_TRIANGLE_STRIP:
        Flush();
        list_ = {beforeLast_, last_};
        break;
      case GL_TRIANGLE_FAN:
        Flush();
        list_ = {centre_, last_};
        break;
      default:  // separate triangles
        count_ = 1;
        Flush();
        break;
    }
  }
  if (count_ == 1) centre_ = p;
  // A point already in the list is not added again, which can leave fewer than three corners.
  if (std::find(list_.begin(), list_.end(), p) == list_.end()) list_.push_back(p);
  beforeLast_ = last_;
  last_ = p;
}

void MeshTessellator::OnEnd() {
  Flush();
  count_ = 0;
  type_ = 0;
}

void MeshTessellator::Flush() {
  // A piece whose corners coincide (the tessellator joined them) has no area to write.
  if (list_.size() >= 3) WriteMesh(list_);
  list_.clear();
}

}  // namespace vexo
