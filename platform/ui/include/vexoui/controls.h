#pragma once
// Small controls shared by the dialogs of several programs.
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include "platform/messages.h"

namespace vui {

// A link as the dialogs show it: an address without a scheme gets "mailto:" when it has an
// at sign after its first character, "https://" when it begins with "www." (any case).
QString NormaliseLink(const QString& text);
// Only web and mail addresses are opened; anything else (a file, a program) is refused.
bool IsOpenableLink(const QString& link);

// A static text that opens its own text as a link when clicked: blue, purple once visited.
class CStaticLnk : public QLabel {
  Q_OBJECT
 public:
  explicit CStaticLnk(const QString& address = {}, QWidget* parent = nullptr);
  QColor linkColour{0, 0, 255};
  QColor visitedColour{128, 0, 128};
  bool visited() const { return visited_; }
  QString linkText() const { return link_; }
  // Opens the link as a click does; false (and a beep) when it could not be opened.
  bool open();
  // How links are opened; tests replace it. Answers whether the desktop opened it.
  static void setOpener(std::function<bool(const QString&)> opener);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  bool visited_ = false;
  QString link_;
};

// A static text in a colour of its own (red unless the dialog sets another).
class CStaticColor : public QLabel {
  Q_OBJECT
 public:
  explicit CStaticColor(const QString& text = {}, QWidget* parent = nullptr);
  void setColour(const QColor& colour);
  QColor colour() const { return colour_; }

 private:
  QColor colour_{255, 0, 0};
};

// A combo box whose drop-down list is as wide as its longest entry.
int ComboListWidth(int longestTextWidth, int longestCharacters, int scrollBarWidth, int listWidth);
class CComboToolBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CComboToolBox(QWidget* parent = nullptr);
  void showPopup() override;
  // The width the list gets when it drops down next.
  int listWidth() const;
};

// The model list: rows carry a model entity (or none). Column 0's header sorts by entity type,
// up and down in turn; a double click or Ctrl+click on a row with an entity posts
// "VexoNotifyTree" to the tree pane, on one without it beeps.
class CSelectListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  // Reads the entity type of a row's entity.
  using EntityType = std::function<int(qintptr entity)>;
  explicit CSelectListCtrl(QWidget* parent = nullptr);

  void setTreeWindow(plat::WindowHandle tree) { tree_ = tree; }
  void setEntityType(EntityType type) { entityType_ = std::move(type); }
  QTreeWidgetItem* addRow(const QStringList& texts, qintptr entity);
  static qintptr entityOf(const QTreeWidgetItem* item);
  int sortDirection() const { return direction_; }
  // Sorts by entity type in the current direction, then turns the direction round.
  void sortByEntityType();
  // What a click (with Ctrl) or double click on a row does.
  void notifyRow(QTreeWidgetItem* item);

 signals:
  void rightClicked(QPoint listPoint);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  plat::WindowHandle tree_ = 0;
  EntityType entityType_;
  int direction_ = 1;
};

// Orders rows (their entity types, -1 for none) for the given direction; stable, so rows of
// one type keep their order, and rows without an entity come last. Answers the new order as
// indexes into `types`.
std::vector<int> SortOrderByEntityType(const std::vector<int>& types, int direction);

}  // namespace vui
