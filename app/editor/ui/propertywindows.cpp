/*
 * Keeps one maker per property-window kind in a function-local static map that is created on first
 * use; registering the same kind again replaces its maker.
 */
#include "propertywindows.h"

#include <map>

namespace vexo {
namespace {
std::map<PropertyWindow, PropertyWindowMaker>& Makers() {
  static std::map<PropertyWindow, PropertyWindowMaker> makers;
  return makers;
}
}  // namespace

void RegisterPropertyWindow(PropertyWindow kind, PropertyWindowMaker make) { Makers()[kind] = std::move(make); }

bool HasPropertyWindow(PropertyWindow kind) { return Makers().count(kind) != 0; }

QWidget* MakePropertyWindow(const PropertyRequest& request) {
  auto it = Makers().find(request.kind);
  // Returns null both for an unregistered kind and for a registered but empty maker.
  return it == Makers().end() || !it->second ? nullptr : it->second(request);
}

}  // namespace vexo
