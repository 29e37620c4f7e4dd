/*
 * Builds the About dialog as three stacked bands: a coloured header with the logo, product name
 * and version, a white grid with the system line and the contact links, and a light grey part with
 * the list of loaded modules and an OK button. The static helpers VersionText, SystemText and
 * LoadedModules make the texts that the constructor places. The constructor keeps pointers to the
 * version, system and modules widgets for the accessors. F1 in the dialog asks for its help page
 * before any other handling of the key.
 */
#include "aboutdlg.h"
#include "shellcalls.h"

#include <link.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSysInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/version.h"
#include "vexoui/controls.h"
#include "vexoui/propertysheet.h"

namespace vexo {
namespace {

const QColor kHeader(122, 16, 40);
const QColor kVersion(245, 229, 234);
const QColor kText(31, 31, 31);
const QColor kLightGrey(243, 243, 243);
const QColor kLine(224, 224, 224);
const QColor kLink(15, 107, 189);


void Paint(QWidget* w, const QColor& background) {
  // Without auto fill the Window colour is not painted, and the widget would show its parent's
  // background.
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, kText);
  w->setPalette(p);
}

QLabel* Text(const QString& text, const QColor& colour, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  return l;
}

QLabel* Heading(const QString& text, QWidget* parent) {
  QLabel* l = Text(text, kHeader, parent);
  QFont f = l->font();
  f.setWeight(QFont::DemiBold);
  l->setFont(f);
  return l;
}

QPixmap Logo(int size, qreal ratio) {
  // The pixmap is size times ratio device pixels and then takes the ratio. At ratio 2 the 72 logo
  // is drawn into 144 by 144 pixels and is still laid out as 72 by 72, and the SVG fills the whole
  // pixmap.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/vexo/art/vexo.svg"));
  QPainter p(&pixmap);
  svg.render(&p);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

QString CAboutDlg::VersionText() { return QStringLiteral("Version %1").arg(QLatin1String(plat::kVersionText)); }

QString CAboutDlg::SystemText() {
  return QStringLiteral("%1 (kernel %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

QStringList CAboutDlg::LoadedModules() {
  QStringList modules;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* list = static_cast<QStringList*>(data);
        // Files only: the kernel's own shared object has no path.
        if (info->dlpi_name && info->dlpi_name[0] == '/') list->push_back(QString::fromLocal8Bit(info->dlpi_name));
        // Returning 0 keeps dl_iterate_phdr walking the remaining objects.
        return 0;
      },
      &modules);
  // The filter above drops the program's own entry, whose name is empty, so its file is put first
  // here.
  modules.prepend(QCoreApplication::applicationFilePath());
  return modules;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("about");
  setWindowTitle(QStringLiteral("About Vexo"));
  Paint(this, Qt::white);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Header band: logo, product name and version.
  auto* header = new QWidget(this);
  header->setObjectName("header");
  Paint(header, kHeader);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(18, 14, 18, 14);
  headerLayout->setSpacing(16);
  auto* logo = new QLabel(header);
  logo->setPixmap(Logo(72, devicePixelRatioF()));
  headerLayout->addWidget(logo);
  auto* names = new QVBoxLayout;
  QLabel* product = Text(QStringLiteral("Vexo"), Qt::white, header);
  product->setObjectName("product");
  QFont title = font();
  title.setWeight(QFont::DemiBold);
  // The factor is applied in floating point: a 10 point font gives a 22.5 point title.
  title.setPointSizeF(font().pointSizeF() * 9 / 4);
  product->setFont(title);
  version_ = Text(VersionText(), kVersion, header);
  version_->setObjectName("version");
  QFont versionFont = font();
  // A 10 point font gives 11 points.
  versionFont.setPointSizeF(font().pointSizeF() * 11 / 10);
  version_->setFont(versionFont);
  names->addStretch();
  names->addWidget(product);
  names->addWidget(version_);
  names->addStretch();
  // Stretch factor 1 gives the names all the width the logo leaves.
  headerLayout->addLayout(names, 1);
  layout->addWidget(header);

  // White part: system and contact.
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(18, 14, 18, 14);
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(6);
  grid->addWidget(Heading(QStringLiteral("System"), body), 0, 0, Qt::AlignTop);
  system_ = Text(SystemText(), kText, body);
  system_->setObjectName("system");
  system_->setWordWrap(true);
  grid->addWidget(system_, 0, 1);
  // The contact addresses the build or the profile gives (the links normalise them when
  // clicked); an address not set has no line.
  const Web links[] = {Web::ProductHome, Web::SupportMail, Web::UsersList};
  const char* const headings[] = {"Web site", "Support", "Users' list"};
  const char* const linkNames[] = {"webSite", "support", "usersList"};
  int row = 1;
  // The three arrays run in step by index. The row grows only for shown lines, so if the support
  // address is empty, the users' list moves up to row 2.
  for (int i = 0; i < 3; ++i) {
    const QString address = WebAddress(links[i]);
    if (address.isEmpty()) continue;
    grid->addWidget(Heading(QString::fromLatin1(headings[i]), body), row, 0);
    auto* link = new vui::CStaticLnk(address, body);
    link->setObjectName(linkNames[i]);
    link->linkColour = kLink;
    link->setPalette([&] {
      QPalette p = link->palette();
      p.setColor(QPalette::WindowText, kLink);
      return p;
    }());
    grid->addWidget(link, row++, 1);
  }
  // Only the text column widens with the dialog; the headings keep their width.
  grid->setColumnStretch(1, 1);
  layout->addWidget(body);

  // Light grey part under a line: the modules and the button.
  auto* line = new QWidget(this);
  line->setFixedHeight(1);
  Paint(line, kLine);
  layout->addWidget(line);
  auto* lower = new QWidget(this);
  Paint(lower, kLightGrey);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(18, 12, 18, 12);
  modules_ = new QTreeWidget(lower);
  modules_->setObjectName("modules");
  modules_->setRootIsDecorated(false);
  modules_->setHeaderLabels({QStringLiteral("Modules")});
  // The list keeps at least 120 pixels of height, however few modules there are.
  modules_->setMinimumHeight(120);
  for (const QString& m : LoadedModules()) {
    auto* item = new QTreeWidgetItem(modules_, {m});
    // The tooltip repeats the full path for paths wider than the column.
    item->setToolTip(0, m);
  }
  lowerLayout->addWidget(modules_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, lower);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  lowerLayout->addWidget(buttons);
  // With stretch factor 1, extra height of the dialog goes to this part, so the modules list grows
  // when the dialog is resized.
  layout->addWidget(lower, 1);
  resize(560, 480);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  // F1 asks for the dialog's help page. Only when that request is not posted does the key go on to
  // QDialog.
  if (event->key() == Qt::Key_F1 && vui::PostHelpRequest("bout.htm")) return;
  QDialog::keyPressEvent(event);
}

}  // namespace vexo
