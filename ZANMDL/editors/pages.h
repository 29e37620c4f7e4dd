/*
 * Declares three property pages that edit the data of one CSystemSheet, plus the drag-and-swap
 * list used for day profile lines. None of the pages keeps its own entity: CTimePage and
 * CDayProfPage read theirs through the sheet's timeDef and dayProfile, so pages sharing that sheet
 * see the same time definition and day profile. The two entity pages share one cycle: they fill
 * the combo, show an entity, enable fields and store it again. They are driven by the
 * vui::PropertyPage hooks onSetActive, onKillActive and onApply. CTimePage pairs each of its four
 * checkbox arrays with an int array of the same length, one entry per month, week, weekday or
 * hour.
 */
#pragma once
// The pages every system sheet carries: schedules, time definitions and day profiles.
#include <QTreeWidget>

#include <array>

#include "sheet.h"

class QCheckBox;
class QComboBox;
class QChartView;
class QPushButton;

namespace zed {

class CSchedulePage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CSchedulePage(CSystemSheet* sheet);
  QTreeWidget* list() const { return list_; }
  int selectedRow() const { return selected_; }
  void Fill();
  void SetRowText(STEPheader* entity, int column);
  void onNew();
  void onDelete();
  void onMoveUp();
  void onMoveDown();

  bool onSetActive() override;
  bool onApply() override;

 private:
  void rowSelected();
  CSystemSheet* sheet_;
  QTreeWidget* list_;
  // -1 while no row of the list is selected.
  int selected_ = -1;
  bool filling_ = false;
};

class CTimePage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CTimePage(CSystemSheet* sheet);
  EntityCombo* chooser() const { return chooser_; }
  // The index is not checked: it must stay below the size of the matching array, which is 12 for
  // months, 53 for weeks, 7 for days and 24 for hours.
  QCheckBox* monthBox(int i) const { return months_[i]; }
  QCheckBox* weekBox(int i) const { return weeks_[i]; }
  QCheckBox* dayBox(int i) const { return days_[i]; }
  QCheckBox* hourBox(int i) const { return hours_[i]; }
  QComboBox* tariff() const { return tariff_; }
  QPushButton* button(const QString& name) const;
  // Reads the sheet on each call, so the result changes as soon as the sheet's timeDef does.
  TimeDefinition* current() const { return sheet_->timeDef; }

  void ShowEntity(TimeDefinition* def);
  void StoreEntity(TimeDefinition* def);
  void FillEntityCombo();
  void EnableFields();
  void onNew();
  void onCopy();
  void onDelete();
  void onSelect(int index);

  bool onSetActive() override;
  bool onKillActive() override;
  bool onApply() override;

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  // Reads the boxes, changes the flags, writes them back.
  void flags(int* f, int n, int from, int to, int how);
  CSystemSheet* sheet_;
  EntityCombo* chooser_;
  // Value-initialised by {}, so every box pointer is null and every flag is zero until the page
  // builds and fills them.
  std::array<QCheckBox*, 12> months_{};
  std::array<QCheckBox*, 53> weeks_{};
  std::array<QCheckBox*, 7> days_{};
  std::array<QCheckBox*, 24> hours_{};
  std::array<int, 12> month_{};
  std::array<int, 53> week_{};
  std::array<int, 7> day_{};
  std::array<int, 24> hour_{};
  int tariffClass_ = 0;
  QComboBox* tariff_;
  std::vector<QPushButton*> buttons_;
};

// The 24 lines of a day profile; a line dragged onto another swaps their texts.
class CProfListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CProfListCtrl(QWidget* parent = nullptr);
  // Drop of row `from` on row `to`: both texts are exchanged unless the target is empty.
  void dropOn(int from, int to);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // -1 means no row; these hold the rows taking part in the current drag.
  int dragged_ = -1;
  int target_ = -1;
  bool dragging_ = false;
  QPoint pressed_;
};

class CDayProfPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CDayProfPage(CSystemSheet* sheet);
  EntityCombo* chooser() const { return chooser_; }
  CProfListCtrl* lines() const { return lines_; }
  QChartView* chart() const { return chart_; }
  // Like CTimePage::current, this comes from the sheet, here its dayProfile.
  DayProfile* current() const { return sheet_->dayProfile; }
  const std::array<int, 24>& values() const { return values_; }

  void ShowEntity(DayProfile* profile);
  void StoreName(DayProfile* profile);
  void FillEntityCombo();
  void EnableFields();
  void DrawChart();
  void onNew();
  void onCopy();
  void onDelete();
  void onSelect(int index);

  bool onSetActive() override;
  bool onKillActive() override;
  bool onApply() override;

 private:
  void rowChanged();
  CSystemSheet* sheet_;
  EntityCombo* chooser_;
  CProfListCtrl* lines_;
  QChartView* chart_;
  // One value per hour, the same 24 entries as the lines of CProfListCtrl.
  std::array<int, 24> values_{};
  bool loaded_ = false;
};

}  // namespace zed
