/*
 * Turns a floor plan into a building model made of STEP-style instances. ExportProject first
 * clears the previous export from the model. It keeps the project, the output selections, the site
 * and the building elements that any of the given plans refer to, and then Exporter::Run builds
 * the building, its rooms, its thermal zones, and a boundary of faces, edges and vertices for each
 * space. A wall shared by two spaces becomes one face with one side per space, and edges and
 * vertices are shared through maps keyed by plan objects and heights. Windows and doors get faces
 * on their host walls, every face is then given a second side, and window sides take the cells of
 * their wall's sides. WriteProject runs the export and writes XML or the other format, chosen by
 * file extension.
 */
#include "cadora/export.h"


#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "koda/stepaggr.h"
#include "zanmdl/entities.h"

namespace cadora {

namespace {

// Creates the aggregate on first use and stores it back through the reference, so callers can
// append to a field that may still be null.
STEPaggr* List(STEPaggr*& aggr) {
  if (!aggr) aggr = new STEPaggr;
  return aggr;
}

// Copies the instances of one type out of a temporary aggregate, which is emptied and deleted
// here; an absent aggregate gives an empty vector.
std::vector<STEPheader*> InstancesOf(STEPmodel* m, int type) {
  std::vector<STEPheader*> out;
  STEPaggr* all = m->GetSTEPaggrAll(type);
  for (STEPlist* n = all ? all->first : nullptr; n; n = n->next)
    if (n->value.inst) out.push_back(n->value.inst);
  if (all) {
    all->Clear();
    delete all;
  }
  return out;
}

// Keeps the project record with its output selections, the building elements the plan uses
// and the site the building stands on; everything else of the previous export goes.
void ClearProject(const PlanDocument& doc, STEPmodel* m, const std::vector<const PlanDocument*>& others) {
  std::unordered_set<const STEPheader*> keep;
  // Elements whose Model() is another model are ignored: only m's own instances are walked below.
  auto keepElement = [&](BuildingElement* e) {
    if (e && e->Model() == m) keep.insert(e);
  };
  // Elements used by the other plans survive as well as those of doc.
  std::vector<const PlanDocument*> plans = others;
  plans.push_back(&doc);
  for (const PlanDocument* plan : plans) {
    for (PlanLine* l : plan->faces.Lines()) {
      if (l->kind == kFace) keepElement(static_cast<PlanFace*>(l)->element);
      if (l->kind == kWinDoor) keepElement(static_cast<PlanWinDoor*>(l)->element);
    }
    for (const PlanSpace* s : plan->spaces.Spaces()) {
      keepElement(s->floorElement);
      keepElement(s->ceilingElement);
    }
  }
  for (STEPheader* h : InstancesOf(m, ZanProject::kType)) keep.insert(h);
  // The output selections belong to the project too; they name zones by text only.
  for (STEPheader* h : InstancesOf(m, ParamList::kType)) keep.insert(h);
  for (STEPheader* h : InstancesOf(m, Params::kType)) keep.insert(h);
  for (STEPheader* h : InstancesOf(m, Site::kType)) {
    auto* site = static_cast<Site*>(h);
    keep.insert(site);
    if (site->has_location) keep.insert(site->has_location);
    if (site->has_ground) keep.insert(site->has_ground);
  }
  // Kept elements name their layers by reference; the layers go with the rest, and the
  // element is completed from the database by its SfB code as any element read from a file.
  for (const STEPheader* h : keep)
    if (h->IsKindOf(BuildingElement::kType)) {
      auto* e = const_cast<BuildingElement*>(static_cast<const BuildingElement*>(h));
      if (e->composed_of) e->composed_of->Clear();
    }
  // Doomed instances are gathered first, because deleting while following NextHead would read the
  // links of a freed instance.
  std::vector<STEPheader*> doomed;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (!keep.count(h)) doomed.push_back(h);
  for (STEPheader* h : doomed) delete h;
}

struct VertexKey {
  const PlanPoint* point;
  double z;
};

class Exporter {
 public:
  Exporter(STEPmodel* m, double z0, double z1) : model_(m), z0_(z0), z1_(z1) {}

  // Vertices are found per plan point by height, within 0.001. With floor 0 and ceiling 2.7, a
  // corner gets two vertices, and a sill at 0.0005 reuses the floor one. Coordinates are set only
  // if AddGeometry gave the vertex a geometry.
  Vertex* FindOrMakeVertex(const PlanPoint* p, std::unordered_map<const PlanPoint*, std::vector<std::pair<double, Vertex*>>>& map, double z) {
    auto& list = map[p];
    for (auto& [height, v] : list)
      if (std::fabs(height - z) <= 0.001) return v;
    auto* v = new Vertex(model_);
    v->AddGeometry();
    if (v->has_geometry) {
      v->has_geometry->x = p->x;
      v->has_geometry->y = p->y;
      v->has_geometry->z = z;
    }
    list.emplace_back(z, v);
    return v;
  }

  using VertexMap = std::unordered_map<const PlanPoint*, std::vector<std::pair<double, Vertex*>>>;
  using EdgeMap = std::unordered_map<const void*, Edge*>;

  // With reuse, an edge already stored under key is returned. Without it, a new edge is always
  // made, and emplace leaves any earlier edge under the same key in place, so a window edge keyed
  // by a wall's corner point never replaces that wall's vertical edge.
  Edge* FindOrMakeEdge(const void* key, EdgeMap& edges, VertexMap& mapA, const PlanPoint* a, double za,
                       VertexMap& mapB, const PlanPoint* b, double zb, bool reuse) {
    if (reuse) {
      auto it = edges.find(key);
      if (it != edges.end()) return it->second;
    }
    auto* e = new Edge(model_);
    edges.emplace(key, e);  // an existing entry stays
    List(e->has_vertex)->Append(FindOrMakeVertex(a, mapA, za));
    e->has_vertex->Append(FindOrMakeVertex(b, mapB, zb));
    return e;
  }

  // Links a new face to the cell through one new side, recorded both in the cell's boundary and in
  // the face's sides; that side is the face's first.
  Face* MakeCellFace(Cell* cell) {
    auto* f = new Face(model_);
    auto* s = new FaceSide(model_);
    s->faces_cell = cell;
    s->has_face = f;
    List(cell->bounded_by)->Append(s);
    List(f->has_face_side)->Append(s);
    return f;
  }

  void Run(const PlanDocument& doc, const FilterSettings& filter) {
    auto* building = new Building(model_);
    building->rotation = filter.orientation;
    building->current = 1;
    // The building is placed on the first site of the model, if there is one; ClearProject keeps
    // sites.
    if (Site* site = static_cast<Site*>(model_->FindFirst(Site::kType))) building->located_on_site = site;

    // Spaces in list order; the list keeps the newest first, as the plan shows them.
    for (const PlanSpace* space : doc.spaces.Spaces()) {
      auto* cell = new Cell(model_);
      // Space type 1 gives an unheated room and any other type a heated one; a space whose room
      // cannot be made is skipped.
      Room* room = space->type == 1 ? cell->NewUnheatedRoom() : cell->NewHeatedRoom();
      if (!room) continue;
      room->Id(space->name.c_str());
      List(building->composed_of)->Append(room);
      auto* zone = new ThermalZone(model_);
      zone->Id(space->name.c_str());
      List(zone->composed_of)->Append(room);
      room->behave_like = zone;
      List(building->has_thermal_zones)->Append(zone);

      // The element first, so that the side's finish attaches to it.
      Face* floorFace = MakeCellFace(cell);
      if (Floor* floor = floorFace->NewFloor()) {
        floor->Id((space->name + "Floor").c_str());
        floor->of_type = space->floorElement;
      }
      // The side MakeCellFace made is the face's first, so the finish goes on the floor's side
      // toward this cell.
      static_cast<FaceSide*>(floorFace->has_face_side->first->value.inst)->NewFinish(nullptr);
      Face* ceilingFace = MakeCellFace(cell);
      if (Ceiling* ceiling = ceilingFace->NewCeiling()) {
        ceiling->Id((space->name + "Ceiling").c_str());
        ceiling->of_type = space->ceilingElement;
      }
      static_cast<FaceSide*>(ceilingFace->has_face_side->first->value.inst)->NewFinish(nullptr);

      for (PlanFace* pf : space->Faces()) {
        auto* side = new FaceSide(model_);
        side->faces_cell = cell;
        List(cell->bounded_by)->Append(side);
        // Bottom and top edges are keyed by the plan face, so a wall between two spaces gets one
        // pair of edges.
        Edge* bottom = FindOrMakeEdge(pf, floorEdges_, floorVx_, pf->p0, z0_, floorVx_, pf->p1, z0_, true);
        Edge* top = FindOrMakeEdge(pf, ceilingEdges_, ceilingVx_, pf->p0, z1_, ceilingVx_, pf->p1, z1_, true);
        // A wall reached from a second space already has its face; only the new side is added,
        // which gives that face its two sides.
        Face*& face = faces_[pf];
        if (!face) {
          face = new Face(model_);
          if (Wall* wall = face->NewWall()) {
            wall->Id((pf->name + "(" + pf->cid + ")").c_str());
            wall->thickness = pf->value;
            wall->of_type = pf->element;
          }
          // The edges go round the wall: bottom, up at p0, top, down at p1. Vertical edges are
          // keyed by the plan point, so walls meeting at a corner share one.
          List(face->has_edge)->Append(bottom);
          face->has_edge->Append(FindOrMakeEdge(pf->p0, verticalEdges_, floorVx_, pf->p0, z0_, ceilingVx_, pf->p0, z1_, true));
          face->has_edge->Append(top);
          face->has_edge->Append(FindOrMakeEdge(pf->p1, verticalEdges_, floorVx_, pf->p1, z0_, ceilingVx_, pf->p1, z1_, true));
        }
        side->has_face = face;
        side->NewFinish(nullptr);
        List(face->has_face_side)->Append(side);
        // The floor and ceiling faces collect every bottom and top edge of the space's walls.
        List(floorFace->has_edge)->Append(bottom);
        List(ceilingFace->has_edge)->Append(top);
      }
    }

    for (PlanLine* l : doc.faces.Lines()) {
      if (l->kind != kWinDoor) continue;
      auto* wd = static_cast<PlanWinDoor*>(l);
      auto host = faces_.find(wd->face);
      // A window or door whose wall no space exported, or whose wall face represents no enclosing
      // element, is left out.
      if (!wd->face || host == faces_.end() || !host->second) continue;
      EnclosingElement* wall = host->second->RepresentsEnclElem();
      if (!wall) continue;
      auto* windoor = new Windoor(model_);
      windoor->Id(wd->name.c_str());
      windoor->of_type = wd->element;
      List(wall->includes_segments)->Append(windoor);
      Face*& face = faces_[wd];
      if (!face) {
        face = new Face(model_);
        // Example: floor 0, offset 0.9 and height 1.2 give a sill at 0.9 and a head at 2.1; with
        // offset 0 the bottom corners reuse the wall's floor vertices.
        const double zb = z0_ + wd->offset, zt = zb + wd->height;
        List(face->has_edge)->Append(FindOrMakeEdge(wd, floorEdges_, floorVx_, wd->p0, zb, floorVx_, wd->p1, zb, false));
        face->has_edge->Append(FindOrMakeEdge(wd->p0, verticalEdges_, floorVx_, wd->p0, zb, ceilingVx_, wd->p0, zt, false));
        face->has_edge->Append(FindOrMakeEdge(wd, ceilingEdges_, ceilingVx_, wd->p0, zt, ceilingVx_, wd->p1, zt, false));
        face->has_edge->Append(FindOrMakeEdge(wd->p1, verticalEdges_, floorVx_, wd->p1, zb, ceilingVx_, wd->p1, zt, false));
      }
      windoor->represented_by = face;
    }

    // Outer sides: every face gets its second side, window and door faces both.
    for (STEPheader* h : InstancesOf(model_, Face::kType)) {
      auto* f = static_cast<Face*>(h);
      // Floor, ceiling and outer wall faces have one side here and get one more. Window and door
      // faces have none and get two. A wall between two spaces already has two.
      while (!f->has_face_side || f->has_face_side->GetMemberCount() < 2) {
        auto* s = new FaceSide(model_);
        s->has_face = f;
        List(f->has_face_side)->Append(s);
        s->NewFinish(nullptr);
      }
    }

    // A window's sides face the cells its wall's sides face, in the same order.
    for (STEPheader* h : InstancesOf(model_, EnclosingElement::kType)) {
      auto* host = static_cast<EnclosingElement*>(h);
      Face* f = host->represented_by;
      // Runs after the previous pass, which made the sides of window faces. Finishes and host
      // sides are paired in order until either list ends.
      if (!host->includes_segments || !f || !f->has_face_side) continue;
      for (STEPlist* n = host->includes_segments->first; n; n = n->next) {
        auto* seg = static_cast<EnclosingElement*>(n->value.inst);
        if (!seg || !seg->has_finish) continue;
        STEPlist* side = f->has_face_side->first;
        for (STEPlist* fin = seg->has_finish->first; fin && side; fin = fin->next, side = side->next) {
          auto* finish = static_cast<Finish*>(fin->value.inst);
          auto* hostSide = static_cast<FaceSide*>(side->value.inst);
          if (finish && finish->represented_by && hostSide) finish->represented_by->faces_cell = hostSide->faces_cell;
        }
      }
    }
  }

 private:
  STEPmodel* model_;
  double z0_, z1_;
  // Keyed by PlanFace or PlanWinDoor pointer; a wall's face is made once and reused by every space
  // it bounds.
  std::unordered_map<const void*, Face*> faces_;
  // Floor and ceiling edges are keyed by plan line, vertical edges by plan point.
  EdgeMap floorEdges_, ceilingEdges_, verticalEdges_;
  VertexMap floorVx_, ceilingVx_;
};

}  // namespace

void ExportProject(const PlanDocument& doc, STEPmodel* project, const FilterSettings& filter,
                   const std::vector<const PlanDocument*>& others) {
  // Without a model nothing is exported.
  if (!project) return;
  CurrentModel(project);
  // The old export goes before Run adds new instances, so the model then holds only what
  // ClearProject kept plus this export.
  ClearProject(doc, project, others);
  // Walls run from filter.floor up to floor plus height: floor 0 and height 2.7 give z0 0 and z1
  // 2.7.
  Exporter ex(project, filter.floor, filter.floor + filter.height);
  ex.Run(doc, filter);
}

bool WriteProject(const PlanDocument& doc, STEPmodel* project, const FilterSettings& filter,
                  const std::filesystem::path& path, const std::vector<const PlanDocument*>& others) {
  // A plan without spaces writes nothing and returns false.
  if (!project || doc.spaces.Spaces().empty()) return false;
  ExportProject(doc, project, filter, others);
  const std::string ext = path.extension().string();
  // The extension comparison is case-sensitive, so '.XML' goes to the other writer.
  const bool xml = ext == ".xml" || ext == ".zanxml" || ext == ".vexoxml";
  // The writer puts the file in place whole, with the mode of the file it replaces, and
  // names it in its header by its own name.
  return (xml ? project->WriteXml(path.c_str(), "Cadora") : project->Write(path.c_str(), "Cadora")) >= 0;
}

}  // namespace cadora
