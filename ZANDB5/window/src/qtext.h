#pragma once
// Database texts (Windows-1252) to and from what the widgets show. A text may hold a path whose
// name has no Windows-1252 form; such a text is UTF-8 already and is shown as it is.
#include <QString>

#include <string>

#include "platform/text.h"

namespace zandb {
inline QString Q(const std::string& s) { return QString::fromStdString(plat::Utf8FromPathText(s)); }
inline std::string S(const QString& s) { return plat::Utf8ToCp1252(s.toStdString()); }
}  // namespace zandb
