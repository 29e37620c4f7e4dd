/*
 * Keeps one high-resolution printer for the whole program, so page settings chosen in setup carry
 * over to later printing.
 */
#include "vexoui/printing.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace vui {

QPrinter& ProgramPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

bool PrintSetup(QWidget* parent) {
  QPageSetupDialog dialog(&ProgramPrinter(), parent);
  dialog.setObjectName(QStringLiteral("printSetup"));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vui
