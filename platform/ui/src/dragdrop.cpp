/*
 * Packs a dragged model object into MIME data under kModelObjectMime as the process id, the object
 * value and the entity type. It reads the data back only when the process id matches the running
 * one. Also puts Cp1252 text on the clipboard as UTF-8.
 */
#include "vexoui/dragdrop.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "platform/text.h"

namespace vui {

QMimeData* MakeObjectMime(const DraggedObject& dragged) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << QCoreApplication::applicationPid() << static_cast<qint64>(dragged.object) << static_cast<qint32>(dragged.entityType);
  auto* data = new QMimeData;
  data->setData(kModelObjectMime, bytes);
  return data;
}

std::optional<DraggedObject> ReadObjectMime(const QMimeData* data) {
  if (!data || !data->hasFormat(kModelObjectMime)) return std::nullopt;
  QDataStream in(data->data(kModelObjectMime));
  qint64 pid = 0, object = 0;
  qint32 type = 0;
  in >> pid >> object >> type;
  // Data from another process, a short or damaged stream, or a zero object all give nothing.
  if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid() || object == 0) return std::nullopt;
  return DraggedObject{static_cast<qintptr>(object), type};
}

void SetClipboardText(std::string_view text) {
  if (QClipboard* clipboard = QApplication::clipboard())
    clipboard->setText(QString::fromStdString(plat::Cp1252ToUtf8(text)));
}

}  // namespace vui
