#pragma once
// The example office of the repository, completed as the main program completes a model it
// opens and shows.
#include <filesystem>
#include <string>

#include "platform/run_program.h"
#include "platform/text.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "fixtures.h"
#include "zanmdl/entities.h"

namespace exptest {

struct Example {
  std::filesystem::path dir;
  ZanTotalModel model;
  bool imported = false;
  explicit Example(const std::string& name) {
    dir = plat::testing::TestFolder("vexo-export", name);
    std::filesystem::copy_file(std::filesystem::path(VEXO_EXAMPLES) / "office.zan", dir / "office.zan");
    model.Name((dir / "office.zan").c_str());
    {
      plat::ClassicLocale english;
      model.Read(true);
    }
    // Every element gets its two finishes, one per side of its face, as the model tree gives
    // them when it shows the model; the import then fills their materials.
    for (STEPheader* h = model.Inst(); h; h = h->NextHead()) {
      if (!h->IsKindOf(EnclosingElement::kType)) continue;
      auto* e = static_cast<EnclosingElement*>(h);
      Face* face = e->RepresentedBy();
      const int count = e->HasFinish() ? e->HasFinish()->GetMemberCount() : 0;
      for (int i = count; i < 2; ++i)
        if (face && face->HasFaceSide() && face->HasFaceSide()->GetMemberCount() > i) face->Side(i)->NewFinish(e);
      if (h->IsKindOf(Construction::kType)) static_cast<Construction*>(e)->OrientFinishes();
    }
    ZanDB db;
    imported = zandb::ImportDatabaseElements(&model, db, VEXO_STANDARD_DATABASE, 0, zandb::kHide);
  }
};

// The fixtures' box room with its 2 x 1.2 m window (wall y = 0): every element of a type with
// a thickness (so the room has an inner shell), a finish of one paint on either side of the
// window wall and the floor (named `finishId` and a number), and the window of a glazing
// element.
struct WindowRoom {
  ZanTotalModel model;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&model);
  FinishMaterial* paint = new FinishMaterial(&model);
  explicit WindowRoom(const std::string& finishId = "F") {
    paint->red = 0.9;
    paint->green = 0.8;
    paint->blue = 0.7;
    auto* wall = new ConstructionElement(&model);
    wall->thickness = 0.3;
    wall->name = "Brick wall";
    for (Face* f : {w.wall, w.project.rooms[0].floor, w.project.rooms[0].ceiling})
      for (STEPheader* h = model.Inst(); h; h = h->NextHead())
        if (h->IsKindOf(Construction::kType) && static_cast<Construction*>(h)->RepresentedBy() == f)
          static_cast<Construction*>(h)->OfType(wall);
    for (Construction* c : w.project.rooms[0].wall_elements) c->OfType(wall);
    w.project.building->Initialize();
    int k = 0;
    for (Face* f : {w.wall, w.project.rooms[0].floor}) {
      EnclosingElement* e = f->RepresentsEnclElem();
      for (int i = 0; i < 2; ++i) {
        Finish* finish = f->Side(i)->NewFinish(e);
        finish->Id((finishId + std::to_string(k++)).c_str());
        finish->MadeOf(paint);
      }
    }
    auto* element = new CompletionElement(&model);
    element->Sfb("(31)Glass 4-12-4");
    element->name = "Double glazing";
    auto* glass = new GlazingMaterial(&model);
    glass->Sfb("Glass");
    glass->light_transm = 0.8;
    auto* layer = new Layer(&model);
    layer->made_of = glass;
    element->ComposedOf()->Append(layer);
    w.window->OfType(element);
  }
};

}  // namespace exptest
