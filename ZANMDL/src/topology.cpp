// Topology entities: life-cycle hooks, side slots of faces and the point entity.
#include <cmath>
#include <cstring>
#include <string>

#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace zanmdl {

// Finds the model through `about` when it is given and otherwise through the current model, then
// passes "Topology: " followed by `what` to the schema's message callback. It returns quietly when
// there is no model, no schema or no callback. A null `what` sends the bare prefix.
void ReportTopology(const STEPheader* about, const char* what) {
  STEPmodel* m = about ? about->Model() : CurrentModel();
  if (!m || !m->Schema() || !m->Schema()->message) return;
  std::string text = "Topology: ";
  text += what ? what : "";
  m->Schema()->message(text.c_str());
}

}  // namespace zanmdl

// ---- Hooks ------------------------------------------------------------------------------
// Each Init can run again on a live object, so it resets every derived member.

void Cell::CellInit() {
  Id(AutoId(kType, "Cell"));
  // A cell starts with no represented space, so InnerShell reports true until one is set.
  represented_space = nullptr;
  // Made under a lookup mark: no space stands for it yet.
  no_space_in = Model() ? Model()->LookupMark() : 0;
  // A fresh cell counts as complete.
  complete = true;
}

void FaceSide::FaceSideInit() {
  Id(AutoId(kType, "FaceSide"));
  shell_face = nullptr;
  plane_offset = 0;
}

void Face::FaceInit() {
  Id(AutoId(kType, "Face"));
  normal = Vector();
  center = Vector();
  loop.clear();
  sign = 0;
  closed = false;
  represented_element = nullptr;
  // Made under a lookup mark: no element stands for it yet.
  no_element_in = Model() ? Model()->LookupMark() : 0;
  // On a repeated Init the existing segment aggregate is emptied and reused. A new one is
  // allocated only on the first run.
  if (segment_faces)
    segment_faces->Clear();
  else
    segment_faces = new STEPaggr;
  last_vertex = nullptr;
}

void Face::FaceDestruct() {
  // Frees the segment aggregate and empties the vertex loop, so a later FaceInit starts from an
  // empty face.
  FreeList(segment_faces);
  loop.clear();
  closed = false;
}

void Edge::EdgeInit() {
  Id(AutoId(kType, "Edge"));
  direction = Vector();
  ordinary = 1;
}

void Vertex::VertexInit() {
  Id(AutoId(kType, "Vertex"));
  shell_twin = nullptr;
}

// ---- Face: sides and plain accessors ----------------------------------------------------

Vector* Face::HasNormal() { return &normal; }
Vector* Face::Center() { return &center; }
int Face::Verts() { return static_cast<int>(loop.size()); }
Vertex* Face::vertex(int i) {
  // An index outside 0 to Verts()-1 gives nullptr instead of reading past the loop.
  return i >= 0 && i < static_cast<int>(loop.size()) ? loop[static_cast<size_t>(i)] : nullptr;
}
Vertex* Face::LastVertex() { return last_vertex; }
void Face::LastVertex(Vertex* v) { last_vertex = v; }
double Face::Sign() { return sign; }
void Face::Sign(double s) { sign = s; }
// A face with no edge aggregate has zero edges.
int Face::Edges() { return has_edge ? has_edge->GetMemberCount() : 0; }

// Slot 0 is the first list node, and any other index selects the second node. The result is null
// when the aggregate or that node is missing.
FaceSide* Face::Side(int i) {
  if (!has_face_side) return nullptr;
  STEPlist* n = has_face_side->first;
  if (n && i != 0) n = n->next;
  return n ? zanmdl::Typed<FaceSide>(n->value.inst) : nullptr;
}

void Face::Side(int i, FaceSide* s) {
  if (!has_face_side) has_face_side = new STEPaggr;
  while (has_face_side->GetMemberCount() < 2) has_face_side->Append(static_cast<STEPheader*>(nullptr));
  STEPlist* n = has_face_side->first;
  if (i != 0) n = n->next;
  n->value.inst = s;
}

FaceSide* Face::Side1() { return Side(0); }
FaceSide* Face::Side2() { return Side(1); }
void Face::Side1(FaceSide* s) { Side(0, s); }
void Face::Side2(FaceSide* s) { Side(1, s); }

// ---- Cell: plain accessors --------------------------------------------------------------

bool Cell::Complete() { return complete; }
// A cell is an inner shell exactly while no space stands for it.
bool Cell::InnerShell() { return represented_space == nullptr; }
int Cell::Faces() { return bounded_by ? bounded_by->GetMemberCount() : 0; }
// Appends without checking whether the same side is already in the aggregate.
void Cell::BoundedBy(FaceSide* s) {
  if (!bounded_by) bounded_by = new STEPaggr;
  bounded_by->Append(s);
}

// ---- Vector3d ---------------------------------------------------------------------------

double Vector3d::p(int i) { return i == 0 ? x : (i == 1 ? y : z); }

// Only indexes 0 to 2 write. The reader and operator[] send any index other than 0 or 1 to z.
void Vector3d::p(int i, double value) {
  if (i == 0)
    x = value;
  else if (i == 1)
    y = value;
  else if (i == 2)
    z = value;
}

double& Vector3d::operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

// The fourth component of `v` is dropped.
Vector3d& Vector3d::operator=(Vector4d& v) {
  x = v.x;
  y = v.y;
  z = v.z;
  return *this;
}

// A null operand gives 0.
double Vector3d::Dot(Vector3d* o) { return o ? x * o->x + y * o->y + z * o->z : 0.0; }

// Gives the angle from the +z axis: (0,0,1) gives 0 and (1,0,0) gives π/2.
double Vector3d::Slope() { return std::atan2(std::sqrt(x * x + y * y), z); }

void Vector3d::Normalize() {
  double len = std::sqrt(x * x + y * y + z * z);
  // Vectors shorter than 1e-5, the zero vector among them, are left unchanged instead of being
  // divided by a near-zero length.
  if (len < 1e-5) return;
  x /= len;
  y /= len;
  z /= len;
}

// atan2(x, y) measures from +y toward +x, so (1,0,0) gives π/2. A result pushed past π by the
// offset is wrapped once.
double Vector3d::Orientation(double offset) {
  double a = std::atan2(x, y);
  if (offset != 0) {
    a += offset;
    if (a > 3.141592654) a -= 6.283185308;
  }
  return a;
}
