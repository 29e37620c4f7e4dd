#include "vexoui/application.h"

#include <clocale>

#include "platform/text.h"

namespace vui {

void UseClassicNumbers() {
  plat::RecordUserDecimalPoint();
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace vui
