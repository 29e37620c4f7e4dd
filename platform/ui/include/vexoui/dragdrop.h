#pragma once
// Model objects dragged between the windows of one program, and text on the clipboard.
//
// A dragged object travels as a pointer, so it is only ever taken back in the process that
// wrote it: the data carries the process id, and data from any other process is refused.
#include <QString>

#include <optional>
#include <string_view>

class QMimeData;

namespace vui {

inline constexpr char kModelObjectMime[] = "application/x-vexo-model-object";

struct DraggedObject {
  qintptr object;  // the model object
  int entityType;  // its entity type number
};

QMimeData* MakeObjectMime(const DraggedObject& dragged);
// The object of a drop; nothing when the data is not ours or comes from another process.
std::optional<DraggedObject> ReadObjectMime(const QMimeData* data);

// Puts a Windows-1252 text on the clipboard (as Unicode text).
void SetClipboardText(std::string_view text);

}  // namespace vui
