// VexoBatch: runs one project many times from a small dialog, each run a variant (building
// rotations, alternative elements of one SfB group), and writes each variant's hourly values.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "batch_dialog.h"
#include "qorn5/qorn5.h"
#include "screens.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VexoBatch"));
  QApplication::setApplicationVersion(QStringLiteral(VEXOBATCH_VERSION));
  // The engine settings are this program's own, under its name in the maker's key.
  Qorn5SetProfile("Kelvara", "VexoBatch");
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();

  const QStringList args = QApplication::arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--screenshots")) {
    // Pictures are taken unattended: the engine's questions get scripted answers (the
    // project's own time steps for each run).
    vui::ScriptedQuestions unattended;
    for (int i = 0; i < 3; ++i) unattended.answer(plat::IDNO);
    vexobatch::AddBatchScreens();
    CVexoBatchDlg main;
    return vui::WriteScreens(&main, args[2]) > 0 ? 0 : 1;
  }

  CVexoBatchDlg dialog;
  if (args.size() > 1) {
    QString path = args.mid(1).join(QLatin1Char(' '));
    // A command line in double quotes names one path.
    if (path.startsWith(QLatin1Char('"')) && path.size() >= 2) path = path.mid(1, path.size() - 2);
    if (QFileInfo(path).isFile()) dialog.LoadModel(path);
  }
  dialog.exec();
  return 0;
}
