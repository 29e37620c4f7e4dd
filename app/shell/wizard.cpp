/*
 * Builds the three-page project wizard: a name and folder page, a database page and a profile page
 * with two check boxes, which CProjectSheet adds in that order and reads back through its
 * accessors. The first page re-checks completeness as the name is typed. The second becomes
 * complete once Offer or browsing puts a path in its label, and its heading takes the project name
 * from the first page each time it is entered. RunProjectWizard hands the sheet to a stored runner
 * when one is set, cancels while scripted questions answer, and otherwise shows the modal dialog.
 */
#include "wizard.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/datadir.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"

namespace vexo {
namespace {

// A function-local static, so SetProjectWizardRunner and RunProjectWizard share one runner,
// created on first use.
ProjectWizardRunner& Runner() {
  static ProjectWizardRunner runner;
  return runner;
}

QLabel* Heading(const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName("heading");
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: palette(highlight);"));
  return label;
}

QPushButton* BrowseButton() {
  auto* b = new QPushButton(QStringLiteral(">>"));
  b->setObjectName("browse");
  // Sized to the width of its ">>" text plus 24 pixels, so the button stays narrow beside the
  // field that takes the stretch.
  b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">>")) + 24);
  return b;
}


}  // namespace

CProjectPage0::CProjectPage0(CProjectSheet* sheet) : sheet_(sheet) {
  setObjectName("projectName");
  setTitle(QStringLiteral("Project Name"));
  name_ = new QLineEdit;
  name_->setObjectName("name");
  // Starts at the working folder, cut to its first 127 characters.
  folder_ = new QLineEdit(QDir::currentPath().left(127));
  folder_->setObjectName("folder");
  QPushButton* browse = BrowseButton();
  auto* row = new QHBoxLayout;
  row->addWidget(folder_, 1);
  row->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Name:"), name_);
  // A label beside a row of widgets has no buddy of its own: given one, its "&" is a mnemonic.
  auto* folderLabel = new QLabel(QStringLiteral("&Folder:"));
  folderLabel->setBuddy(folder_);
  form->addRow(folderLabel, row);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading(QStringLiteral("You are about to create a new project.\n\nPlease choose a name for the project:")));
  layout->addLayout(form);
  layout->addStretch(1);
  // Forwarding every edit to completeChanged makes the wizard ask isComplete again, so Next is
  // enabled only while the name is non-empty.
  connect(name_, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

bool CProjectPage0::isComplete() const { return !name_->text().isEmpty(); }

void CProjectPage0::OnBrowse() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Folder");
  fd.filter = "Vexo project (*.vexoxml)|*.vexoxml||";
  fd.defaultSuffix = QStringLiteral("vexoxml");
  // The dialog opens at the folder joined with the name: folder "/home/p" and name "office" give
  // "/home/p/office"; with no folder it opens at the bare name.
  fd.start = folder_->text().isEmpty() ? name_->text() : folder_->text() + '/' + name_->text();
  fd.save = true;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  const QFileInfo fi(chosen);
  // The chosen file's base name becomes the name ("/x/office.vexoxml" gives "office"); its folder
  // is taken only when the chosen path holds a slash, and the folder field is cleared otherwise.
  name_->setText(fi.completeBaseName());
  folder_->setText(chosen.contains('/') ? fi.absolutePath() : QString());
}

CProjectPage1::CProjectPage1(CProjectSheet* sheet) : sheet_(sheet) {
  setObjectName("dataBase");
  setTitle(QStringLiteral("Data Base"));
  explanation_ = Heading({});
  explanation_->setObjectName("explanation");
  database_ = new QLabel;
  database_->setObjectName("database");
  database_->setFrameShape(QFrame::StyledPanel);
  database_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPushButton* browse = BrowseButton();
  auto* row = new QHBoxLayout;
  row->addWidget(database_, 1);
  row->addWidget(browse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation_);
  layout->addLayout(row);
  layout->addStretch(1);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

// Set on entry rather than in the constructor, because the project name is only known once the
// first page is done; going back and renaming updates it.
void CProjectPage1::initializePage() {
  explanation_->setText(QStringLiteral("Select a Building Components data base.\n\nA copy of the selected data base will "
                                       "be attached to the project and will have the name %1.mdb.")
                            .arg(sheet_->projectName()));
}

bool CProjectPage1::isComplete() const { return !database_->text().isEmpty(); }

// An empty path, or one that is not an existing file, leaves the label and the page's completeness
// as they were.
void CProjectPage1::Offer(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  database_->setText(path);
  // Text set from code raises no signal the wizard watches, so completeChanged is needed for Next
  // to follow.
  emit completeChanged();
}

void CProjectPage1::OnBrowse() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Building Components data base");
  fd.filter = "Database (*.mdb;*.zandb)|*.mdb;*.zandb||";
  fd.defaultSuffix = QStringLiteral("mdb");
  // From the database shown, else from the program's data folder where the standard one lies.
  fd.start = database_->text().isEmpty() ? QString::fromStdString(plat::DataDir().string()) + '/' : database_->text();
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  database_->setText(chosen);
  emit completeChanged();
}

CProjectPage2::CProjectPage2(CProjectSheet*) {
  setObjectName("profile");
  setTitle(QStringLiteral("Profile"));
  office_ = new QCheckBox(QStringLiteral("&Office"));
  office_->setObjectName("office");
  dwelling_ = new QCheckBox(QStringLiteral("&Dwelling"));
  dwelling_->setObjectName("dwelling");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading(QStringLiteral(
      "Select one or more profiles.\n\nFor each selected profile typical systems will be added to the project.")));
  layout->addWidget(office_);
  layout->addWidget(dwelling_);
  layout->addStretch(1);
}

CProjectSheet::CProjectSheet(QWidget* parent) : QWizard(parent) {
  setObjectName("projectWizard");
  setWindowTitle(QStringLiteral("Project Wizard"));
  setWizardStyle(QWizard::ClassicStyle);
  page0_ = new CProjectPage0(this);
  page1_ = new CProjectPage1(this);
  page2_ = new CProjectPage2(this);
  addPage(page0_);
  addPage(page1_);
  addPage(page2_);
}

// The sheet has no Help button; F1 asks for the page's help.
void CProjectSheet::keyPressEvent(QKeyEvent* event) {
  // Topics are picked by currentId, 0 to 2 for the pages in the order they were added; any other
  // id, or any other key, goes to the wizard's own handling.
  static const char* const kTopics[] = {"kestra\\model_wizard.htm", "kestra\\pwizard2.htm", "kestra\\pwizard3.htm"};
  const int page = currentId();
  if (event->key() == Qt::Key_F1 && page >= 0 && page < 3) {
    vui::PostHelpRequest(kTopics[page]);
    return;
  }
  QWizard::keyPressEvent(event);
}

QString CProjectSheet::projectName() const { return page0_->name()->text(); }
QString CProjectSheet::projectFolder() const { return page0_->folder()->text(); }
QString CProjectSheet::databasePath() const { return page1_->database()->text(); }
bool CProjectSheet::office() const { return page2_->office()->isChecked(); }
bool CProjectSheet::dwelling() const { return page2_->dwelling()->isChecked(); }

void SetProjectWizardRunner(ProjectWizardRunner runner) { Runner() = std::move(runner); }

bool RunProjectWizard(CProjectSheet& sheet) {
  // A runner set by tests wins; then scripted questions cancel without a modal dialog; only
  // otherwise does exec run, and only Accepted counts as Finish.
  if (Runner()) return Runner()(sheet);
  if (vui::ScriptedQuestions::active()) return false;
  return sheet.exec() == QDialog::Accepted;
}

}  // namespace vexo
