// The daylight window, its results sheet and contour plot in the screenshot catalogue.
#include "lumetui/window.h"
#include "platform/text.h"
#include "vexoui/screens.h"

namespace lumet {

namespace {
// Supplies the daylight window's model through a stored callback. Model returns null when no
// callback has been set.
struct ScreenFrame : DaylightFrame {
  std::function<STEPmodel*()> model;
  STEPmodel* Model() override { return model ? model() : nullptr; }
};

// A desk-high point in the middle of the model's first room.
bool FirstRoomPoint(STEPmodel* model, Vector& point) {
  if (!model) return false;
  // Instances are walked in model order. A room whose cell box cannot be found is skipped, so the
  // result comes from the first room that has a box.
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Room::kType) continue;
    auto* room = static_cast<Room*>(h);
    Vector lo, hi;
    // The inner shell is used when the room has one; otherwise the room's represented_by_cell is
    // used.
    if (!CellBox(room->has_inner_shell ? room->has_inner_shell : room->represented_by_cell, lo, hi)) continue;
    // The point takes the box's horizontal centre and sits 0.85 above the box floor. For example,
    // lo (0,0,0) and hi (4,6,3) give (2,3,0.85).
    point = Vector((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + 0.85);
    return true;
  }
  return false;
}

// The example project, when the frame's model has no room to picture.
STEPmodel* Example() {
  // The example is loaded on the first call and kept for the life of the program. A failed read
  // resets the pointer, so the next call tries the load again.
  static std::unique_ptr<ZanTotalModel> example;
  if (example) return example.get();
  // The current model is saved here and restored before returning. Building and reading the
  // example therefore leave the global current model as the caller had it.
  STEPmodel* current = CurrentModel();
  example = std::make_unique<ZanTotalModel>();
  example->Name(LUMET_EXAMPLE_DIR "/office.zan");
  {
    // The locale guard lives only inside these braces, so it covers the read and nothing after it.
    plat::ClassicLocale english;
    if (example->Read(true) < 0) example.reset();
  }
  if (example) {
    // Each building in the example is initialised. The list that GetSTEPaggr returns is then freed
    // here, both its nodes and the aggregate.
    STEPaggr* buildings = example->GetSTEPaggr(Building::kType, 1);
    for (STEPlist* n = buildings ? buildings->first : nullptr; n; n = n->next)
      static_cast<Building*>(n->value.inst)->Initialize();
    if (buildings) {
      DeleteSTEPlist(&buildings->first);
      delete buildings;
    }
  }
  CurrentModel(current);
  return example.get();
}

}  // namespace

void AddDaylightScreens(std::function<STEPmodel*()> model) {
  // One frame is shared by every screen registered below. Each call to AddDaylightScreens replaces
  // its model callback.
  static ScreenFrame frame;
  frame.model = [model] {
    Vector p;
    STEPmodel* m = model ? model() : nullptr;
    // Falls back to the example project when the given model is missing or has no room with a
    // usable box.
    return FirstRoomPoint(m, p) ? m : Example();
  };
  // The reference point is static so that the pointer handed to Setup stays valid after the screen
  // lambda returns.
  static Vector reference;
  vui::AddScreen("daylight-window", [](QWidget*) -> QWidget* {
    // The handle is static. Setup only raises an existing window, so a fresh window is built only
    // after the catalogue has deleted the previous one.
    static Lumetra handle;
    if (!FirstRoomPoint(frame.Model(), reference)) return nullptr;
    handle.Setup(&frame, nullptr, nullptr, &reference, 0);
    handle.Wnd()->OnCalculate();
    return handle.Wnd();  // the catalogue deletes it, which clears the handle
  });
  auto sheet = [](int page) -> QWidget* {
    if (!FirstRoomPoint(frame.Model(), reference)) return nullptr;
    // On success the sheet owns calc through its destroyed signal. On failure calc is deleted here
    // instead.
    auto* calc = new DaylightCalc(frame.Model());
    calc->sky.model = kUniformSky;
    calc->sky.horizontal = 10000;
    // Zenith luminance is horizontal illuminance divided by π: 10000 / π ≈ 3183.
    calc->sky.zenith = 10000 / kPi;
    calc->point = reference;
    calc->multiplePoints = true;
    // The shared plane settings are set to the same 0.5 spacing and 1.5 half-sizes passed to
    // SetupPlane below.
    Plane().meshdist1 = Plane().meshdist2 = 0.5;
    Plane().meshx0 = Plane().meshy0 = 1.5;
    if (!calc->SetupPlane(reference, 1.5, 1.5, 0.5, 0.5) || calc->Calculate() != RunResult::kDone) {
      delete calc;
      return nullptr;
    }
    auto* s = new CGraphSheet(*calc, nullptr);
    QObject::connect(s, &QObject::destroyed, [calc] { delete calc; });
    s->title = "Building/Room";
    s->show();
    // Page 0 is the results table and page 1 is the contour plot, as the two registrations below
    // choose.
    s->setActivePage(page);
    return s;
  };
  vui::AddScreen("daylight-results-table", [sheet](QWidget*) { return sheet(0); });
  vui::AddScreen("daylight-contour-plot", [sheet](QWidget*) { return sheet(1); });
  vui::AddScreen("daylight-sun", [](QWidget*) -> QWidget* {
    auto* d = new CDaysun(nullptr, 0);
    d->year = 2002, d->month = 6, d->day = 21, d->hour = 12;
    // Fill loads the fixed date and time into the editors and computes the sun position once.
    d->Fill();
    return d;
  });
}

}  // namespace lumet
