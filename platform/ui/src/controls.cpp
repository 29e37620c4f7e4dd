/*
 * Widgets and rules for the programs' dialogs. A link label opens web and mail addresses, a colour
 * label shows coloured text, and a combo box widens its popup to its longest entry. A list carries
 * entities on its rows, sorts them by entity type and posts a registered message to a tree window.
 * The pure functions hold the rules, and the widgets feed them measurements. An event filter
 * installed at application start turns labels to plain text.
 */
#include "vexoui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <numeric>

#include "vexoui/messages.h"
#include "vexoui/questions.h"

namespace vui {
namespace {

// One opener is shared by every link label; setOpener replaces it, and null restores the desktop's
// handler.
std::function<bool(const QString&)>& Opener() {
  static std::function<bool(const QString&)> opener = [](const QString& link) {
    return QDesktopServices::openUrl(QUrl(link));
  };
  return opener;
}

}  // namespace

QString NormaliseLink(const QString& text) {
  if (text.contains(':')) return text;
  if (text.indexOf('@') > 0) return QStringLiteral("mailto:") + text;
  if (text.left(4).compare(QStringLiteral("www."), Qt::CaseInsensitive) == 0) return QStringLiteral("https://") + text;
  return text;
}

bool IsOpenableLink(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

// ---- Link ------------------------------------------------------------------------------

CStaticLnk::CStaticLnk(const QString& address, QWidget* parent) : QLabel(address, parent) {
  setTextFormat(Qt::PlainText);  // an address from the settings is shown as it stands
  setCursor(Qt::PointingHandCursor);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFocusPolicy(Qt::TabFocus);
  restyle();
}

void CStaticLnk::setOpener(std::function<bool(const QString&)> opener) {
  Opener() = opener ? std::move(opener) : [](const QString& link) { return QDesktopServices::openUrl(QUrl(link)); };
}

bool CStaticLnk::open() {
  link_ = NormaliseLink(text());
  // Any failure, a refused scheme or an opener that answers false, beeps and leaves the link
  // unvisited.
  if (!IsOpenableLink(link_) || !Opener()(link_)) {
    Beep();
    return false;
  }
  visited_ = true;
  restyle();
  return true;
}

void CStaticLnk::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  QLabel::mouseReleaseEvent(event);
}

void CStaticLnk::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) restyle();
}

void CStaticLnk::restyle() {
  QFont f = font();
  // The font is set only when it is not yet underlined: setFont raises a FontChange, which calls
  // restyle again, and this test ends that round.
  if (!f.underline()) {
    f.setUnderline(true);
    setFont(f);
  }
  QPalette p = palette();
  p.setColor(QPalette::WindowText, visited_ ? visitedColour : linkColour);
  setPalette(p);
}

// ---- Colour ----------------------------------------------------------------------------

CStaticColor::CStaticColor(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setColour(colour_);
}

void CStaticColor::setColour(const QColor& colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);
  setPalette(p);
}

// ---- Combo -----------------------------------------------------------------------------

int ComboListWidth(int longestTextWidth, int longestCharacters, int scrollBarWidth, int listWidth) {
  // Example: text 200 px wide with 20 characters, a 16 px scroll bar and a 150 px list give 200 +
  // 10 + 1 + 16 = 227. With 0 characters only the scroll bar counts; with a negative count the
  // list keeps its width.
  int measured = 0;
  if (longestCharacters > 0) measured = longestTextWidth + longestTextWidth / longestCharacters + 1;
  if (longestCharacters >= 0) measured += scrollBarWidth;
  return std::max(listWidth, measured);
}

CComboToolBox::CComboToolBox(QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

int CComboToolBox::listWidth() const {
  if (count() == 0) return width();
  int longest = 0;
  // The longest entry is found by character count, not pixels; with >= the last of equally long
  // texts wins.
  for (int i = 1; i < count(); ++i)
    if (itemText(i).size() >= itemText(longest).size()) longest = i;
  const QString text = itemText(longest);
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return ComboListWidth(fontMetrics().horizontalAdvance(text), static_cast<int>(text.size()), scroll, width());
}

void CComboToolBox::showPopup() {
  view()->setMinimumWidth(listWidth());
  QComboBox::showPopup();
}

// ---- Model list ------------------------------------------------------------------------

std::vector<int> SortOrderByEntityType(const std::vector<int>& types, int direction) {
  std::vector<int> order(types.size());
  std::iota(order.begin(), order.end(), 0);
  // Rows without an entity have no type to compare; they keep their order after the others
  // (an order that compares them equal to every type would not be an order at all).
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    // When either type is negative, a comes first only if it has a type and b has none. Example:
    // types {3, -1, 1} sorted upward give the order {2, 0, 1}.
    if (types[a] < 0 || types[b] < 0) return types[a] >= 0 && types[b] < 0;
    return direction > 0 ? types[a] < types[b] : types[a] > types[b];
  });
  return order;
}

CSelectListCtrl::CSelectListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column == 0) sortByEntityType();
  });
}

QTreeWidgetItem* CSelectListCtrl::addRow(const QStringList& texts, qintptr entity) {
  auto* item = new QTreeWidgetItem(this, texts);
  item->setData(0, Qt::UserRole, QVariant::fromValue(entity));
  return item;
}

qintptr CSelectListCtrl::entityOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, Qt::UserRole).value<qintptr>() : 0;
}

void CSelectListCtrl::sortByEntityType() {
  std::vector<int> types;
  const int n = topLevelItemCount();
  for (int i = 0; i < n; ++i) {
    const qintptr e = entityOf(topLevelItem(i));
    // Rows without an entity, or with no entity-type function set, get -1 and go last.
    types.push_back(e && entityType_ ? entityType_(e) : -1);
  }
  const auto order = SortOrderByEntityType(types, direction_);
  QList<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items.push_back(takeTopLevelItem(0));
  for (int i : order) addTopLevelItem(items[i]);
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(0, direction_ > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The indicator shows the direction just used; the next click on column 0 sorts the other way.
  direction_ = -direction_;
}

void CSelectListCtrl::notifyRow(QTreeWidgetItem* item) {
  if (!item) return;
  setCurrentItem(item);
  const qintptr entity = entityOf(item);
  if (!entity) {
    Beep();
    return;
  }
  // Registered once per process. The row index goes as wParam and the entity as lParam to the
  // window tree_.
  static const unsigned notify = plat::RegisterWindowMessage(msg::kNotifyTree);
  plat::PostMessage(tree_, notify, static_cast<plat::WParam>(indexOfTopLevelItem(item)), entity);
}

void CSelectListCtrl::mousePressEvent(QMouseEvent* event) {
  // The base class runs first, so the clicked row is already current when the notification goes
  // out.
  QTreeWidget::mousePressEvent(event);
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) emit rightClicked(event->position().toPoint());
  else if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) notifyRow(item);
}

void CSelectListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) notifyRow(itemAt(event->position().toPoint()));
}

}  // namespace vui

namespace {
// Qt takes a label's text that begins with a tag for markup (a live link, bold text); the
// programs' labels show names, paths and addresses from settings, files and models as they
// stand. So every label is plain text, unless it was given another format itself.
class PlainLabels final : public QObject {
 public:
  using QObject::QObject;
  // Returning false lets every event go on; Polish arrives before a widget is first shown, so the
  // format changes before its text appears.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* label = qobject_cast<QLabel*>(object); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
    return false;
  }
};
void InstallPlainLabels() {
  QCoreApplication* app = QCoreApplication::instance();
  // The filter is parented to the application, so it lives as long as the application; installed
  // there, it sees the events of every object.
  app->installEventFilter(new PlainLabels(app));
}
}  // namespace
// Runs the installation when the QCoreApplication is constructed, so no program has to call it.
Q_COREAPP_STARTUP_FUNCTION(InstallPlainLabels)
