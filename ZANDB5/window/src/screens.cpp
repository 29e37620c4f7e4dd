// The database window, its sheets and dialogs in the screenshot catalogue.
#include <QTabWidget>

#include "vexoui/screens.h"
#include "zandb5ui/sheet.h"
#include "zandb5ui/window.h"

namespace zandb {

namespace {

// Set by AddWindowScreens; it supplies the database path when the shared window is first needed.
std::function<std::string()> g_path;

// One window on the database for every picture, open until the program ends.
CZanDBWindow* Shared() {
  // The handle lives until the program ends. While it is not open and a path source is set, each
  // call tries Setup again, and the returned window may be null.
  static ZanDB handle;
  if (!handle.IsOpen() && g_path) handle.Setup(g_path(), 0, kHide);
  return static_cast<CZanDBWindow*>(handle.Window());
}

// A sheet for the material `sfb` (or the element), showing its page `page`.
QWidget* Sheet(QWidget* main, int kind, const char* sfb, int page) {
  CZanDBWindow* w = Shared();
  // Without a database window no sheet is made.
  if (!w) return nullptr;
  auto* sheet = new CEditSheet(kind == 0 ? "Edit BuildingElement" : "Edit Material", main);
  sheet->setWindowFlag(Qt::Window);
  w->SelectEntry(kind, sfb);
  if (kind == 0) {
    // An SfB that is not found gives a sheet with no pages rather than null.
    if (!w->Database()->m_BuildElemSet.FindSfb(sfb)) return sheet;
    w->AddElementPages(*sheet);
  } else {
    if (!w->FindMaterial(sfb)) return sheet;
    w->AddMaterialPages(*sheet);
  }
  // An index past the last page leaves the current tab as it is.
  if (page < sheet->pageCount()) sheet->tabs()->setCurrentIndex(page);
  // A fixed size keeps every picture of a sheet the same size.
  sheet->resize(560, 460);
  return sheet;
}

}  // namespace

void AddWindowScreens(std::function<std::string()> path) {
  // The path source is only stored here; the database is opened by the first screen that needs it.
  g_path = std::move(path);
  vui::AddScreen("database-elements", [](QWidget*) -> QWidget* {
    CZanDBWindow* w = Shared();
    if (!w) return nullptr;
    // A window of its own, so the caller may delete it.
    auto* copy = new CZanDBWindow(0);
    // The copy opens the same database file as the shared window.
    copy->OpenDatabase(w->Database()->m_strDatabase);
    copy->SelectEntry(0, "21.10.01");
    copy->resize(760, 380);
    return copy;
  });
  vui::AddScreen("database-materials", [](QWidget*) -> QWidget* {
    CZanDBWindow* w = Shared();
    if (!w) return nullptr;
    auto* copy = new CZanDBWindow(0);
    copy->OpenDatabase(w->Database()->m_strDatabase);
    copy->SelectEntry(1, "a01");
    copy->resize(760, 380);
    return copy;
  });
  struct Page {
    const char* name;
    int kind;
    const char* sfb;
    int page;
  };
  // Each entry names a screen, the kind (0 element, 1 material), the entry's SfB and the tab to
  // show.
  static const Page pages[] = {
      {"database-sheet-element", 0, "21.10.01", 0},   {"database-sheet-layers", 0, "21.10.01", 1},
      {"database-sheet-windoor", 0, "31.10.01", 1},   {"database-sheet-material", 1, "e10", 0},
      {"database-sheet-thermal", 1, "e10", 1},        {"database-sheet-moisture", 1, "e10", 3},
      {"database-sheet-pcm", 1, "f72", 2},            {"database-sheet-glazing", 1, "a01", 1},
      {"database-sheet-glazing-additional", 1, "a01", 2}, {"database-sheet-angle-table", 1, "a01", 3},
      {"database-sheet-frame", 1, "b01", 1},          {"database-sheet-finish", 1, "101", 1},
      {"database-sheet-pv", 1, "901", 1}};
  for (const Page& p : pages)
    vui::AddScreen(p.name, [p](QWidget* main) { return Sheet(main, p.kind, p.sfb, p.page); });
  vui::AddScreen("database-sheet-amounts", [](QWidget* main) -> QWidget* {
    // The amount display is a global switch. It is turned on only while the sheet is built and
    // then set back to what it was, so other screens are not affected.
    const bool was = ShowAmount();
    SetShowAmount(true);
    QWidget* s = Sheet(main, 0, "21.10.01", 2);
    SetShowAmount(was);
    return s;
  });
  vui::AddScreen("database-sheet-environment", [](QWidget* main) -> QWidget* {
    const bool was = ShowAmount();
    SetShowAmount(true);
    // Same switch as above, here for the material sheet's tab 4.
    QWidget* s = Sheet(main, 1, "e10", 4);
    SetShowAmount(was);
    return s;
  });
  vui::AddScreen("database-copy-element", [](QWidget* main) -> QWidget* {
    auto* d = new CNewSfbDlg(main);
    ElementRow row;
    row.sfb = "21.10.01";
    row.name = "Cavity wall, brick, mineral wool, aerated block";
    // Prefills the copy dialog from the source row and the proposed new SfB.
    d->Fill(row, "21.10.04");
    return d;
  });
  vui::AddScreen("database-curve-table", [](QWidget* main) -> QWidget* {
    auto* d = new CMoistTableDlg("Sorption Curve", "Rel Humidity (-)", "Moist (kg/kg)", main);
    // Without a database the table opens empty.
    if (CZanDBWindow* w = Shared()) w->Database()->m_SorptionSet.LoadCurve("e10", d->points);
    return d;
  });
  vui::AddScreen("database-about", [](QWidget* main) -> QWidget* {
    CZanDBWindow* w = Shared();
    // The about dialog gets a null database when none could be opened.
    return new CAboutZanDB(w ? w->Database() : nullptr, main);
  });
}

}  // namespace zandb
