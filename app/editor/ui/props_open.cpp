// Opening the property window of an object: the one entry point of the tree and the plan views.
#include "props_dialogs.h"
#include "props_sheets.h"

namespace vexo {

// Decides whether an object has a property window and opens it, for the tree and the plan views.
// HasProperties and OpenProperties share one mapping from type to window. Eleven object types each
// get their own window class. A face stands for the enclosing element it represents, and any other
// kind of Construction falls to the construction sheet. A type added to one switch must also be
// added to the other, or a view will offer a window that does not open, or hide one that would.
bool HasProperties(const STEPheader* object) {
  if (!object) return false;
  switch (object->Type()) {
    case Building::kType:
    case Room::kType:
    case ThermalZone::kType:
    case Finish::kType:
    case Hole::kType:
    case PvArray::kType:
    case Vertex::kType:
    case Site::kType:
    case Ground::kType:
    case RoomTemp::kType:
    case Windoor::kType:
      return true;
    case Face::kType:
      // RepresentsEnclElem is not const, hence the cast; a face with no enclosing element has no
      // window.
      return const_cast<Face*>(static_cast<const Face*>(object))->RepresentsEnclElem() != nullptr;
    default:
      // Constructions (walls, floors, ceilings) open the construction sheet.
      return object->IsKindOf(Construction::kType);
  }
}

QWidget* OpenProperties(STEPheader* object, const PropertyContext& context) {
  if (!object) return nullptr;
  // A face is swapped for the element it represents before the type switch; a face that represents
  // nothing returns null just below.
  if (auto* face = As<Face>(object)) object = face->RepresentsEnclElem();
  if (!object) return nullptr;
  QWidget* w = nullptr;
  switch (object->Type()) {
    case Building::kType: w = new CBuildingProperty(static_cast<Building*>(object), context); break;
    case Room::kType: w = new CRoomProperty(static_cast<Room*>(object), context); break;
    case ThermalZone::kType: w = new CThermalZoneProperty(static_cast<ThermalZone*>(object), context); break;
    case Finish::kType: w = new CFinishProperty(static_cast<Finish*>(object), context); break;
    case Hole::kType: w = new CHoleProperty(static_cast<Hole*>(object), context); break;
    case PvArray::kType: w = new CPvProperty(static_cast<PvArray*>(object), context); break;
    case Vertex::kType: w = new CVertexProperty(static_cast<Vertex*>(object), context); break;
    case Site::kType: w = new CSiteProperty(static_cast<Site*>(object), context); break;
    case Ground::kType: w = new CGroundProperty(static_cast<Ground*>(object), context); break;
    case RoomTemp::kType: w = new CRoomTempProperty(static_cast<RoomTemp*>(object), context); break;
    case Windoor::kType: w = new CWindoorSheet(static_cast<Windoor*>(object), context); break;
    default:
      if (auto* c = As<Construction>(object)) w = new CConstSheet(c, context);
  }
  // Only a window that was built is shown; an object of any other type returns null with nothing
  // shown.
  return w ? ShowAsPropertyWindow(w) : nullptr;
}

QWidget* OpenRefPoints(Room* room, const PropertyContext& context) {
  return room ? ShowAsPropertyWindow(new CRefPointDlg(room, context)) : nullptr;
}

}  // namespace vexo
