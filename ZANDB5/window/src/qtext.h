#pragma once
// Database texts (Windows-1252) to and from what the widgets show.
#include <QString>

#include <string>

#include "platform/text.h"

namespace zandb {
inline QString Q(const std::string& s) { return QString::fromStdString(plat::Cp1252ToUtf8(s)); }
inline std::string S(const QString& s) { return plat::Utf8ToCp1252(s.toStdString()); }
}  // namespace zandb
