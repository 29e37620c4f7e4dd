#pragma once
// The modeless property sheets: construction, windoor and the model's defaults.
#include <memory>
#include <string>
#include <vector>

#include "props_base.h"
#include "vexoui/propertysheet.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vui {
class CGrid;
class CComboToolBox;
class CStaticColor;
}

namespace vexo {

// A property sheet that lives beside the tree but keeps OK and Cancel (no Apply).
class CModelessPropSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  CModelessPropSheet(const QString& caption, const PropertyContext& context);
  ~CModelessPropSheet() override;
  PropertyHost& host() const { return *host_; }
  EditorFrame* frame() const { return context_.frame; }

 public slots:
  void reject() override;

 protected:
  // Closing is Cancel: nothing is applied.
  void closeEvent(QCloseEvent* event) override;
  PropertyContext context_;

 private:
  std::unique_ptr<PropertyHost> ownHost_;
  PropertyHost* host_;
};

// The linear thermal bridges of a construction or windoor in the editing grid.
class ColdBridgePage : public vui::PropertyPage {
  Q_OBJECT
 public:
  ColdBridgePage(Construction* construction, bool windoor, QWidget* parent = nullptr);
  vui::CGrid* grid() const { return grid_; }
  void onInitPage() override;
  void InsertEdges();
  void ClearAll();
  // Writes the rows back into the construction's bridges (OK).
  void ApplyGrid();
  int dataRows() const { return rows_; }

 private:
  void commit();
  Construction* construction_;
  bool windoor_;
  int columns_;
  int rows_ = 0;
  vui::CGrid* grid_;
};

class CConstSheet : public CModelessPropSheet {
  Q_OBJECT
 public:
  CConstSheet(Construction* construction, const PropertyContext& context);
  ColdBridgePage* bridgePage() const { return bridges_; }
  // The U-value the first page shows: 1 / (R + S) over the first two finishes; 0 when not positive.
  static double ShownUValue(Construction* construction);
  static QString FacingText(Finish* finish);

 public slots:
  void accept() override;

 private:
  Construction* construction_;
  vui::PropertyPage* general_;
  QLineEdit* name_;
  ColdBridgePage* bridges_;
};

class CWindoorSheet;

class CWindoorPropPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  CWindoorPropPage(CWindoorSheet* sheet, Windoor* windoor);
  void onInitPage() override;
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* recessEdit() const { return recess_; }
  QListWidget* systemList() const { return systems_; }
  QComboBox* refPoints() const;
  // The shading factors in percent as the edits hold them (after a successful read).
  double sf[3] = {0, 0, 0};
  void CalcGeomTexts();

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void showFins();
  void onRefPoint(int index);
  void editFin(int which);
  void onOverride();

  CWindoorSheet* sheet_;
  Windoor* windoor_;
  QLineEdit *name_, *recess_, *sf_e_[3];
  QLabel *opening_, *glass_, *frame_, *panel_, *spacer_, *warning_, *u_, *sfb_, *element_;
  QLabel* fins_[6];
  QPushButton* override_;
  QListWidget* systems_;
  vui::CComboToolBox* refs_;
};

class CWindoorNvPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CWindoorNvPage(Windoor* windoor);
  void onInitPage() override;
  bool setUp() const { return setUp_; }
  double cd = 0, cnt = 0, afrac = 0, ka = 0;

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  Windoor* windoor_;
  bool setUp_ = false;
  QLineEdit *cd_, *cnt_, *afrac_, *ka_;
};

class CWindoorSheet : public CModelessPropSheet {
  Q_OBJECT
 public:
  CWindoorSheet(Windoor* windoor, const PropertyContext& context);
  ~CWindoorSheet() override;
  Windoor* windoor() const { return windoor_; }
  // The factor records of the windoor's reference points, and the one chosen (null: the windoor's own).
  const std::vector<SolarLightFactor*>& factors() const { return factors_; }
  SolarLightFactor* chosen = nullptr;
  CWindoorPropPage* general() const { return general_; }
  CWindoorNvPage* ventilation() const { return nv_; }
  ColdBridgePage* bridgePage() const { return bridges_; }

 public slots:
  void accept() override;

 private:
  void ApplySystems();

  Windoor* windoor_;
  std::vector<SolarLightFactor*> factors_;
  CWindoorPropPage* general_;
  CWindoorNvPage* nv_;
  ColdBridgePage* bridges_;
};

// The windoor's system kinds of the check list, in its order.
struct WindoorSystemRow {
  SysType type;
  const char* label;
};
extern const WindoorSystemRow kWindoorSystemRows[3];

}  // namespace vexo
