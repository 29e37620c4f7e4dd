/*
 * Keeps the list of outside programs read from the profile's "Applications" section, shows them as
 * commands on the Tools menu and tool bar, and starts them. The constructor and Add fill the list,
 * and Save writes it back in its current order. BuildMenu gives each entry a command id by
 * position. RemoveMenu takes those ids off again and marks the menu stale, so it must run before
 * the list is rebuilt. The dialog edits the entries in place through entries() and the Add, Remove
 * and Move calls, and Launch finds an entry by its command id.
 */
#include "externalapps.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "commands.h"
#include "document.h"
#include "mainframe.h"
#include "platform/text.h"
#include "shellcalls.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"

namespace vexo {
namespace {

constexpr const char* kSection = "Applications";

QString FileName(const QString& path) {
  // Whichever of "/" or "\" comes last ends the folder part; with neither, lastIndexOf gives -1
  // and the whole text is kept, so "C:\tools\calc.exe" gives "calc.exe".
  const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.mid(slash + 1);
}

// Programs known by their name with or without the ".exe" of their Windows days.
bool IsProgram(const QString& path, const char* name) {
  const QString file = FileName(path);
  const QString n = QString::fromLatin1(name);
  return file.compare(n, Qt::CaseInsensitive) == 0 || file.compare(n + ".exe", Qt::CaseInsensitive) == 0;
}

// Profile strings are in the platform's path encoding and are turned into UTF-8 before they become
// a QString.
QString Text(const std::string& s) { return QString::fromStdString(plat::Utf8FromPathText(s)); }

}  // namespace

ExternalAppList::ExternalAppList(CSplitterFrame* frame, vui::Commands& commands) : frame_(frame), commands_(commands) {
  const plat::Profile& p = AppProfile();
  // Stays true until Save writes "RetiredAppsRemoved" as 1, so the batch runner is filtered out on
  // every read up to the first save.
  retirePending_ = p.GetProfileInt(kSection, "RetiredAppsRemoved", 0) == 0;
  // Reading stops at the first empty value: with Application1, Application2 and Application4 set,
  // the fourth is never read.
  for (int n = 1;; ++n) {
    const QString value = Text(p.GetProfileString(kSection, "Application" + std::to_string(n)));
    if (value.isEmpty()) break;
    // The batch runner is no longer an application of this menu: dropped once.
    if (retirePending_ && IsProgram(value.section(';', 0, 0), "VexoBatch")) continue;
    // Entries past kMaxEntries and repeated paths are rejected by Add and dropped without a
    // message.
    Add(value);
  }
}

ExternalAppList::~ExternalAppList() = default;

void ExternalAppList::Save() {
  const plat::Profile& p = AppProfile();
  // Every "ApplicationN" goes, also one behind a gap, so no old entry comes back later.
  std::vector<std::string> names;
  // "Application" is 11 characters, so "Application12" is deleted, while "Application",
  // "ApplicationX" and "RetiredAppsRemoved" stay.
  p.SectionKey(kSection).ValueNames(names);
  for (const std::string& name : names)
    if (name.rfind("Application", 0) == 0 && name.size() > 11 &&
        name.find_first_not_of("0123456789", 11) == std::string::npos)
      p.DeleteProfileEntry(kSection, name);
  // Numbers restart at 1 in list order, each value as "path;flag", for example "C:/x/calc.exe;1".
  for (size_t i = 0; i < entries_.size(); ++i)
    p.WriteProfileString(kSection, "Application" + std::to_string(i + 1),
                         plat::PathTextFromUtf8(QStringLiteral("%1;%2").arg(entries_[i].path).arg(entries_[i].passModel).toStdString()));
  if (retirePending_) p.WriteProfileInt(kSection, "RetiredAppsRemoved", 1);
  retirePending_ = false;
}

bool ExternalAppList::Add(const QString& text) {
  if (static_cast<int>(entries_.size()) >= kMaxEntries) return false;
  // The flag follows the last ";", so a path holding ";" keeps it.
  QString path = text;
  int flag = 0;
  const int semi = text.lastIndexOf(';');
  bool number = false;
  if (semi >= 0) {
    // Only a number or nothing after the last ";" counts as a flag: "tool;1" gives path "tool" and
    // flag 1, "tool;" gives flag 0, and "a;b" is kept whole as the path.
    const int f = text.mid(semi + 1).trimmed().toInt(&number);
    if (number || text.mid(semi + 1).trimmed().isEmpty()) {
      path = text.left(semi);
      flag = f;
    }
  }
  // Text such as ";1" leaves an empty path, which is rejected.
  if (path.isEmpty()) return false;
  for (const Entry& e : entries_)
    if (e.path.compare(path, Qt::CaseInsensitive) == 0) return false;
  Entry e;
  e.path = path;
  // The name stops at the first ".", so "my.tool.exe" is listed as "my".
  e.name = FileName(path).section('.', 0, 0);
  e.passModel = flag;
  entries_.push_back(e);
  return true;
}

bool ExternalAppList::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
  entries_.erase(entries_.begin() + index);
  return true;
}

bool ExternalAppList::MoveUp(int index) {
  if (index <= 0 || index >= static_cast<int>(entries_.size())) return false;
  std::swap(entries_[index], entries_[index - 1]);
  return true;
}

bool ExternalAppList::MoveDown(int index) { return MoveUp(index + 1); }

void ExternalAppList::BuildMenu() {
  QMenu* menu = frame_ ? frame_->toolsMenu() : nullptr;
  if (!menu) return;
  QAction* setup = commands_.action(ID_APP_SETUP);
  QAction* database = commands_.action(ID_OPEN_DATABASE);
  static const QFileIconProvider icons;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    // Ids follow the current position, so after a move or a removal the same program gets a
    // different id on the next build.
    e.command = ID_APP_FIRST + static_cast<int>(i);
    // Falls back to the file's icon and then to the main window's, and IsEnabled depends on the
    // icon being set here.
    if (e.icon.isNull()) e.icon = icons.icon(QFileInfo(e.path));
    if (e.icon.isNull()) e.icon = frame_->windowIcon();
    QAction* a = commands_.action(e.command);
    // A single "&" would be read as a mnemonic marker, so it is doubled to show as written.
    a->setText(QString(e.name).replace('&', "&&"));
    a->setIcon(e.icon);
    a->setToolTip(e.name);
    a->setStatusTip(e.path);
    // Each insertion goes just before Setup, so the entries keep list order above it.
    menu->insertAction(setup, a);
    // The import program has a menu entry only.
    if (!IsProgram(e.path, "Cadora")) frame_->toolBar()->insertAction(database, a);
  }
  // The separator goes between the entries and Setup, and only when there is at least one entry.
  if (!entries_.empty()) separator_ = menu->insertSeparator(setup);
  stale_ = false;
  commands_.updateAll();
}

void ExternalAppList::RemoveMenu() {
  QMenu* menu = frame_ ? frame_->toolsMenu() : nullptr;
  if (!menu) return;
  for (Entry& e : entries_) {
    // A command of 0 marks an entry that is not on the menu.
    if (!e.command) continue;
    QAction* a = commands_.action(e.command);
    menu->removeAction(a);
    frame_->toolBar()->removeAction(a);
    e.command = 0;
  }
  // Entries removed in the dialog leave their command behind.
  for (int id = ID_APP_FIRST; id <= ID_APP_LAST; ++id)
    if (commands_.has(id)) {
      menu->removeAction(commands_.action(id));
      frame_->toolBar()->removeAction(commands_.action(id));
    }
  if (separator_) {
    menu->removeAction(separator_);
    delete separator_;
    separator_ = nullptr;
  }
  // menuStale() then reports that BuildMenu must run again.
  stale_ = true;
}

// Before BuildMenu has set the icons, or with no Tools menu, every command is disabled.
bool ExternalAppList::IsEnabled(int command) const {
  if (!frame_ || !frame_->toolsMenu()) return false;
  for (const Entry& e : entries_)
    if (e.command == command) return !e.icon.isNull();
  return false;
}

bool ExternalAppList::Launch(int command) {
  const Entry* entry = nullptr;
  for (const Entry& e : entries_)
    if (e.command == command) entry = &e;
  if (!entry) return false;
  QStringList args;
  if (entry->passModel) {
    CZanDoc* doc = frame_ ? frame_->document() : nullptr;
    // With no open document the program is not started.
    if (!doc) return false;
    // Always asked: Yes saves (Save As for a new project), No passes the file as last saved.
    doc->SetModifiedFlag(true);
    // If the user cancels the save question, nothing is started.
    if (!doc->SaveModified()) return false;
    // When the project has never been saved its path is empty, and the program starts with no
    // arguments.
    if (!doc->path().isEmpty()) args << doc->path();
  }
  if (!StartProgram(entry->path, args)) {
    vui::MessageBox(frame_, QStringLiteral("Can't execute '%1'").arg(entry->path), QStringLiteral("Vexo"),
                    plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}

// ---- The dialog ------------------------------------------------------------------------------

CAppConfigDlg::CAppConfigDlg(ExternalAppList& list, QWidget* parent) : QDialog(parent), apps_(list) {
  setObjectName("appConfig");
  setWindowTitle(QStringLiteral("Application Config"));
  list_ = new QTreeWidget;
  list_->setObjectName("list");
  list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Path")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setMinimumWidth(420);
  list_->header()->resizeSection(0, 105);
  pass_ = new QCheckBox(QStringLiteral("&Use Current Model as parameter for the selected application"));
  pass_->setObjectName("passModel");
  auto button = [](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    return b;
  };
  add_ = button("&Add...", "add");
  remove_ = button("&Remove", "remove");
  up_ = button("Move &Up", "moveUp");
  down_ = button("Move &Down", "moveDown");
  auto* ok = button("OK", "ok");
  ok->setDefault(true);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add_, remove_, up_, down_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* top = new QHBoxLayout;
  top->addWidget(list_, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(pass_);
  connect(add_, &QPushButton::clicked, this, &CAppConfigDlg::OnAdd);
  connect(remove_, &QPushButton::clicked, this, &CAppConfigDlg::OnRemove);
  connect(up_, &QPushButton::clicked, this, [this] { OnMove(true); });
  connect(down_, &QPushButton::clicked, this, [this] { OnMove(false); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
    const int i = Selected();
    // Keeps the check box in step with the newly selected entry; with no selection it is cleared.
    pass_->setChecked(i >= 0 && apps_.entries()[i].passModel != 0);
  });
  // The box acts on the selected entry at once.
  connect(pass_, &QCheckBox::toggled, this, [this](bool on) {
    const int i = Selected();
    if (i >= 0) apps_.entries()[i].passModel = on ? 1 : 0;
  });
  // Selects the first row when the list has one, so the check box shows that entry's flag.
  Fill(0);
}

int CAppConfigDlg::Selected() const {
  const int i = list_->indexOfTopLevelItem(list_->currentItem());
  // Gives -1 when there is no current item or the tree has more rows than the list.
  return i >= 0 && i < static_cast<int>(apps_.entries().size()) ? i : -1;
}

void CAppConfigDlg::Fill(int select) {
  list_->clear();
  for (const ExternalAppList::Entry& e : apps_.entries()) new QTreeWidgetItem(list_, {e.name, e.path});
  // topLevelItem gives null past the end, so an empty list leaves nothing selected.
  if (QTreeWidgetItem* item = list_->topLevelItem(select)) list_->setCurrentItem(item);
  const int i = Selected();
  pass_->setChecked(i >= 0 && apps_.entries()[i].passModel != 0);
  // Add is disabled once the list holds kMaxEntries programs.
  add_->setEnabled(static_cast<int>(apps_.entries().size()) < ExternalAppList::kMaxEntries);
}

void CAppConfigDlg::OnAdd() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Add");
  fd.filter = "Vexo Applications (*.exe)|*.exe|All Files (*.*)|*.*||";
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  // The result is ignored: a repeated path or a full list leaves the entries unchanged, and the
  // refill still selects the first row.
  apps_.Add(chosen);
  Fill(0);
}

void CAppConfigDlg::OnRemove() {
  const int i = Selected();
  if (i < 0) return;
  if (vui::MessageBox(this, QStringLiteral("Remove '%1'").arg(apps_.entries()[i].name), QStringLiteral("Vexo"),
                      plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDNO)
    return;
  apps_.Remove(i);
  Fill(0);
}

void CAppConfigDlg::OnMove(bool up) {
  const int i = Selected();
  if (i < 0) return;
  // The selection follows the moved entry: moving row 2 up refills with row 1 selected. A move
  // from the first or last row fails and leaves the tree as it is.
  if (up ? apps_.MoveUp(i) : apps_.MoveDown(i)) Fill(up ? i - 1 : i + 1);
}

void CAppConfigDlg::keyPressEvent(QKeyEvent* event) {
  // F1 opens the page's help and is not passed on to the dialog.
  if (event->key() == Qt::Key_F1) {
    vui::PostHelpRequest("applications\\app_config.htm");
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vexo
