#pragma once
// The dialogs of the plan commands, the About box and the filter sheet.
#include <QDialog>

#include "cadora/filter.h"
#include "vexoui/propertysheet.h"

class QCheckBox;
class QLineEdit;

namespace cadora {

struct FrameNode;

class ScaleDialog : public QDialog {
  Q_OBJECT
 public:
  ScaleDialog(double grid, double scale, QWidget* parent = nullptr);
  double grid() const { return grid_; }
  double scale() const { return scale_; }
  void accept() override;

 private:
  QLineEdit* scaleEdit_;
  QLineEdit* gridEdit_;
  double grid_, scale_;
};

// The properties of a node: its number and place, and the storey height.
class NodeDialog : public QDialog {
  Q_OBJECT
 public:
  NodeDialog(const FrameNode* node, QWidget* parent = nullptr);
  void accept() override;

 private:
  QLineEdit* height_;
  double heightValue_;
};

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

// The pages of the filter sheet edit a copy of the settings; OK copies it back.
class DomainPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit DomainPage(FilterSettings& f);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  FilterSettings& f_;
  QCheckBox* boxes_[8];
};

class PrimPartPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit PrimPartPage(FilterSettings& f);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  FilterSettings& f_;
  QCheckBox* boxes_[9];
};

class CompletionPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CompletionPage(FilterSettings& f);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  FilterSettings& f_;
  QCheckBox* boxes_[11];
};

class OptionsPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  OptionsPage(FilterSettings& f, int& maxLine, bool optionsOnly);

 protected:
  void onInitPage() override;
  void exchange(vui::DataExchange& dx) override;

 private:
  FilterSettings& f_;
  int& maxLine_;
  bool optionsOnly_;
  QLineEdit *scale_, *delta_, *floor_, *height_, *orientation_, *winOffset_, *winHeight_, *doorHeight_, *maxLineEdit_;
  QCheckBox* confirmDel_;
};

class FilterSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  // All four pages, or (for a document's view) only the Options page.
  FilterSheet(FilterSettings& f, int& maxLine, bool optionsOnly, QWidget* parent = nullptr);
};

// The "DXF Filter" command (all pages) or View Options (`optionsOnly`: the Options page, its
// scale and tolerance shown but kept). True on OK.
bool EditFilter(QWidget* parent, bool optionsOnly);

}  // namespace cadora
