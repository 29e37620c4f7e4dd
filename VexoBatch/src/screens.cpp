/*
 * Registers two screenshot screens of the batch dialog on a private copy of the example project
 * with its database and weather. One shows the dialog loaded and set to "Energy" output with
 * rotations 0, 45 and 90; the other shows it after running that batch. ExampleCopy copies once per
 * process into a static temporary folder; Prepared loads it and sets the widgets by object name.
 */
#include "screens.h"

#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>

#include "batch_dialog.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "vexoui/screens.h"

namespace vexobatch {

namespace {

// The example with its database and weather beside it, in a folder that lives as long as the
// program; empty when a piece is missing.
QString ExampleCopy() {
  static QTemporaryDir dir;
  static QString model;
  // Later calls reuse the cached path; an unusable temporary folder yields an empty path.
  if (!model.isEmpty() || !dir.isValid()) return model;
  const QString sources[][2] = {
      {QStringLiteral(VEXOBATCH_EXAMPLE_DIR "/office.zan"), QStringLiteral("office.zan")},
      {QString::fromStdString(plat::StandardDatabase().string()), QStringLiteral("Standard.zandb")},
      {QString::fromStdString((plat::DataDir() / "Climate" / "Synthetic.dry").string()), QStringLiteral("Synthetic.dry")}};
  for (const auto& s : sources)
    if (!QFile::copy(s[0], dir.filePath(s[1]))) return {};
  model = dir.filePath(QStringLiteral("office.zan"));
  return model;
}

CVexoBatchDlg* Prepared(QWidget*) {
  auto* dlg = new CVexoBatchDlg;
  const QString model = ExampleCopy();
  // Without the example copy the dialog is shown unloaded.
  if (model.isEmpty()) return dlg;
  dlg->LoadModel(model);
  auto* params = dlg->findChild<QComboBox*>(QStringLiteral("params"));
  params->setCurrentIndex(params->findText(QStringLiteral("Energy")));
  dlg->findChild<QCheckBox*>(QStringLiteral("rotation"))->setChecked(true);
  dlg->findChild<QLineEdit*>(QStringLiteral("first"))->setText(QStringLiteral("0"));
  dlg->findChild<QLineEdit*>(QStringLiteral("step"))->setText(QStringLiteral("45"));
  dlg->findChild<QLineEdit*>(QStringLiteral("last"))->setText(QStringLiteral("90"));
  return dlg;
}

}  // namespace

void AddBatchScreens() {
  vui::AddScreen(QStringLiteral("batch-before"), [](QWidget* main) -> QWidget* { return Prepared(main); });
  vui::AddScreen(QStringLiteral("batch-after"), [](QWidget* main) -> QWidget* {
    CVexoBatchDlg* dlg = Prepared(main);
    // The batch runs to its end here, before the picture is taken.
    dlg->OnSimulation();
    return dlg;
  });
}

}  // namespace vexobatch
