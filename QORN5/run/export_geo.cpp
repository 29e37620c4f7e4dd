// Preparation of the export building and the zone geometry text.
#include <string>

#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/export_text.h"
#include "qorn5/qorn5.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"
#include "zanmdl/site.h"

// Builds a fresh SimBuilding for export and runs its set-up stages in order, stopping at the first
// that returns false. Any earlier building is deleted and replaced before the model is checked, so
// facade.building is never null after a call, even when it returns false. Time steps are computed
// with 2 requested, and a result of zero counts as failure. Constructions and zones start from the
// same initial state.
bool PrepareExportBuilding(qorn5& facade, int year) {
  delete facade.building;
  facade.building = new SimBuilding;
  SimBuilding* b = facade.building;
  if (!facade.model) return false;
  if (!b->SetupBuilding(facade.model, year, nullptr)) return false;
  if (!b->SetupGrounds()) return false;
  if (b->CalcTimeSteps(nullptr, 2) == 0) return false;
  const TX initial(20.0, 0.0, global_co2);
  if (!b->SetupConstructions(initial, nullptr)) return false;
  if (!b->SetupWindoors()) return false;
  return b->SetupZones(initial);
}

namespace {

void WriteFace(std::ostream& out, const char* name, Face* face) {
  // The header gives the vertex count, but null vertices are skipped below, so fewer coordinate
  // lines than that count can follow.
  out << plat::Format("%s (%d vertices) Area=%lg\n", name, face->Verts(), face->Area());
  for (int i = 0; i < face->Verts(); ++i) {
    Vertex* v = face->vertex(i);
    if (!v) continue;
    out << plat::Format("\t%lg\t%lg\t%lg\n", v->X(), v->Y(), v->Z());
  }
  out << "\n";
}

}  // namespace

bool WriteGeometryText(qorn5& facade, std::ostream& out, const std::string& project) {
  plat::WaitCursor wait;
  // If preparation fails, nothing has been written to the stream yet.
  if (!PrepareExportBuilding(facade, 1999)) return false;
  SimBuilding* b = facade.building;
  out << plat::Format("Project: %s\n\n", project.c_str());
  out << plat::Format("Building: %s\n\n", b->building ? b->building->Id() : "");
  for (SimNode* zn : Nodes(b->zones)) {
    auto* z = static_cast<SimZone*>(zn->obj);
    out << plat::Format("ThermalZone: %s\n\n", z->zone ? z->zone->Id() : "");
    for (SimNode* sn : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(sn->obj);
      auto* fs = static_cast<FaceSide*>(sn->item);
      // The side's shell face is preferred; otherwise the construction's face, and only then the
      // side's own face. A side with none of these is left out.
      Face* face = fs && fs->shell_face ? fs->shell_face
                                        : (side->construction ? side->construction->face : side->face);
      if (face) WriteFace(out, face->Id(), face);
    }
    for (SimNode* wn : Nodes(z->outerWindoors)) {
      auto* w = static_cast<SimWindoor*>(wn->obj);
      // The windoor is labelled by its element's id when it has an element, else by its face's id.
      if (w->face) WriteFace(out, w->element ? w->element->Id() : w->face->Id(), w->face);
    }
  }
  out.flush();
  // The result reflects the stream state after the flush, so a failed write is reported as false.
  return out.good();
}
