#pragma once
// Property sheets: a dialog of pages (tabs) with OK, Cancel and Apply.
//
// A page is set up (its fields filled) the first time it is shown; leaving it may be refused
// (by default when its fields do not pass their checks); Apply is enabled while a page is
// marked modified; OK and Apply apply every page that has been shown, Cancel applies nothing.
// Run modally with exec(), or modeless with show().
#include <QDialog>
#include <QWidget>

#include <vector>

#include "platform/messages.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace vui {

class DataExchange;
class PropertySheet;

class PropertyPage : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyPage(const QString& title, QWidget* parent = nullptr);

  QString title() const { return title_; }
  PropertySheet* sheet() const { return sheet_; }
  bool wasShown() const { return shown_; }

  // Fills the fields (saving false) or reads them back through their checks (saving true).
  bool updateData(bool saving);
  void setModified(bool modified = true);
  bool isModified() const { return modified_; }
  // The help topic posted with "RegVexoF1Help" on F1 (a static text), or null.
  void setHelpTopic(const char* topic) { helpTopic_ = topic; }
  const char* helpTopic() const { return helpTopic_; }

  // Hooks, in the order the sheet calls them.
  virtual void onInitPage();     // first showing: fills the fields
  virtual bool onSetActive();    // every showing
  virtual bool onKillActive();   // leaving; false keeps the page
  virtual bool onApply();        // OK or Apply; clears modified
  virtual void onCancel() {}     // Cancel (nothing was applied)

 protected:
  // The page's fields and their values, both ways.
  virtual void exchange(DataExchange&) {}

 signals:
  void modifiedChanged(bool modified);

 private:
  friend class PropertySheet;
  QString title_;
  PropertySheet* sheet_ = nullptr;
  bool shown_ = false;
  bool modified_ = false;
  QWidget* lastFailed_ = nullptr;
  const char* helpTopic_ = nullptr;
};

class PropertySheet : public QDialog {
  Q_OBJECT
 public:
  explicit PropertySheet(const QString& caption, QWidget* parent = nullptr);

  // The sheet takes the page; the first page added becomes the active one when shown.
  void addPage(PropertyPage* page);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* page(int index) const { return pages_.at(index); }
  PropertyPage* activePage() const;
  int activeIndex() const;
  // Leaves the active page (which may refuse) and shows another; false when refused.
  bool setActivePage(int index);

  // Apply: the active page must let itself be left; then every shown page applies.
  bool apply();
  void updateApplyButton();

  QPushButton* okButton() const;
  QPushButton* cancelButton() const;
  QPushButton* applyButton() const;
  QTabWidget* tabs() const { return tabs_; }

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void activate(int index);
  void onTabChanged(int index);

  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  std::vector<PropertyPage*> pages_;
  int active_ = -1;
  bool switching_ = false;
};

// The window that receives help requests ("RegVexoF1Help"); set by the main program.
void SetHelpWindow(plat::WindowHandle handle);
// Posts a help request for `topic` (a static text) to the help window; false when none.
bool PostHelpRequest(const char* topic);

}  // namespace vui
