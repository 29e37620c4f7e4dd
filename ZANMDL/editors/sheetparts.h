#pragma once
// Pieces the sheet tables share: a page of an entity kind, a typed view of an entity, the
// zones a page offers.
#include <QObject>

#include <utility>
#include <vector>

#include "sheet.h"
#include "zonesheets.h"

namespace zed {

using RefItems = std::vector<std::pair<QString, STEPheader*>>;

template <class E>
PageSpec Page(const QString& title, const char* base, const char* help, PageRole role = PageRole::Component) {
  PageSpec p;
  p.title = title;
  p.type = E::kType;
  p.base = base;
  p.help = help;
  p.role = role;
  p.rename = RenameRule::Exact;
  p.make = [](STEPmodel* m) { return new E(m); };
  p.storeBeforeNew = role == PageRole::Control;
  return p;
}

template <class E>
E* As(STEPheader* h) {
  return h && h->Type() == E::kType ? static_cast<E*>(h) : nullptr;
}

// `first` (no zone), then the zones of the sheet's building in their order; the edited zone
// only `withOwn`.
RefItems OtherZones(CEntityPage& page, const QString& first, bool withOwn);

// The sheets of a window's shading and of a zone's air: ventilation, infiltration, venting.
SheetSpec ShadingSheet();
SheetSpec VentilationSheet();
SheetSpec InfiltrationSheet();
SheetSpec VentingSheet();

}  // namespace zed
