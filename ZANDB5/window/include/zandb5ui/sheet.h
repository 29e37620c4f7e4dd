#pragma once
// The editor sheet of the components database and its pages. The sheet holds the values of the
// element or material being edited; the pages show and change them, so a page that was never
// shown stores what was loaded.
#include <QDialog>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>

#include "vexoui/propertysheet.h"
#include "zandb5/edit.h"
#include "zandb5/sfb.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QChart;

namespace vui {
class CGrid;
class CStaticColor;
class DataExchange;
}  // namespace vui

namespace zandb {

class CZanDBWindow;
class CDragLocalListCtrl;

// The SfB basic tables as a tree: picking a leaf keeps its class prefix and asks for the SfB field.
class CSfbTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CSfbTree(QWidget* parent = nullptr);
  void Fill(const SfbTable& table);
  const std::string& prefix() const { return prefix_; }

 signals:
  void picked();

 private:
  std::string prefix_;
};

class CEditSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  CEditSheet(const QString& caption, QWidget* parent);
  MaterialEdit mat;
  ElementRow element;
  // Layers and material amounts as the pages edit them; written by OK, dropped by Cancel.
  ElementRows rows;
  // What the edit read, for writing only what changed and seeing another program's change.
  MaterialEdit loadedMat;
  ElementRow loadedElement;
  ElementRows loadedRows;
  CZanDBWindow* m_pOwner = nullptr;
  CZanDB* db = nullptr;
  // The name the pages show in their header.
  QString HeaderName() const;
  // What OK writes, run while the sheet is still open: false (the write refused, said) keeps
  // the sheet open with its edits.
  std::function<bool()> store;

 public slots:
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Base of the pages: the header with the edited name, and the help topic.
class CEditPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  CEditPage(const QString& title, const char* help, CEditSheet& sheet);
  CEditSheet& sheet() const { return sheet_; }
  bool onSetActive() override;

 protected:
  QLineEdit* numberField(const char* name, bool enabled = true);
  QLabel* header_;
  CEditSheet& sheet_;
};

// ---- Material pages ----------------------------------------------------------------------
class CMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  CMaterialPage(CEditSheet& sheet, bool newMode);
  void onInitPage() override;
  bool onSetActive() override;
  bool onKillActive() override;
  // The SfB field got the focus: an empty field gets the picked class and its next number.
  void ProposeSfb();
  CSfbTree* tree() const { return tree_; }

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void buildSummary();
  bool newMode_;
  CSfbTree* tree_;
  QLineEdit *density_, *name_, *sfb_, *unit_;
};

class CConstMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CConstMaterialPage(CEditSheet& sheet);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QLineEdit *cp_, *lambda_;
};

class CEnvMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CEnvMaterialPage(CEditSheet& sheet);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QLineEdit* fields_[7];
};

// A swatch filled with one colour.
class CColorView : public QWidget {
  Q_OBJECT
 public:
  explicit CColorView(QWidget* parent = nullptr);
  QColor colour{255, 255, 255};

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CFinishMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CFinishMaterialPage(CEditSheet& sheet);
  bool onSetActive() override;
  void OnColour();
  CColorView* swatch() const { return swatch_; }

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void setSwatch();
  void channelChanged(QLineEdit* field, double& value);
  CColorView* swatch_;
  QLineEdit *emissivity_, *reflectance_, *absorptance_, *red_, *green_, *blue_, *roughness_, *specularity_;
};

// Solar transmittance of a glazing against the angle of incidence (red), and the light
// transmittance in proportion (amber).
class CGlazingTrView : public QWidget {
  Q_OBJECT
 public:
  explicit CGlazingTrView(QWidget* parent = nullptr);
  void Plot(const GlazingRow& row);
  QChart* chart() const;

 private:
  QChartView* view_;
};

class CGlazingMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CGlazingMaterialPage(CEditSheet& sheet);
  bool onSetActive() override;
  void OnClearTransmittance();
  CGlazingTrView* view() const { return view_; }

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void recompute();
  CGlazingTrView* view_;
  QLineEdit *centre_, *diffuse_, *light_, *a0_;
  QCheckBox* userDefined_;
};

class CGlazingMatExPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CGlazingMatExPage(CEditSheet& sheet);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QLineEdit *tau_, *refl_, *absorp_, *refl2_, *absorp2_;
  QPlainTextEdit* source_;
};

// The user-defined angle table of a glazing: a cubic is fitted on leaving the page.
class CGridPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CGridPage(CEditSheet& sheet);
  void onInitPage() override;
  bool onKillActive() override;
  // The fitted coefficients; false (and a message for 2 or 3 points) when there is no fit.
  bool GetCoefficients(double out[4]);
  vui::CGrid* grid() const { return grid_; }
  static constexpr int kRows = 12;

 private:
  vui::CGrid* grid_;
};

class CFrameMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CFrameMaterialPage(CEditSheet& sheet);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QLineEdit* u_;
};

class CPvMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CPvMaterialPage(CEditSheet& sheet);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QPlainTextEdit* desc_;
  QLineEdit *efficiency_, *shading_;
  QCheckBox* prop_;
};

// One curve of a material edited as a table of points.
class CMoistTableDlg : public QDialog {
  Q_OBJECT
 public:
  CMoistTableDlg(const QString& title, const QString& column1, const QString& column2, QWidget* parent = nullptr);
  PointList points;
  void showEvent(QShowEvent* event) override;
  void accept() override;
  vui::CGrid* grid() const { return grid_; }
  static constexpr int kRows = 40;

 protected:
  bool event(QEvent* event) override;

 private:
  vui::CGrid* grid_;
  bool filled_ = false;
};

// The steps of every curve button: load, edit in the table, replace on OK. Answers whether the
// curve was replaced and the points it now has.
bool EditCurve(QWidget* parent, CCurveSet& set, const std::string& sfb, const char* title, const char* column1,
               const char* column2, int* count = nullptr);

class CMoistMaterialPage : public CEditPage {
  Q_OBJECT
 public:
  explicit CMoistMaterialPage(CEditSheet& sheet);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QLineEdit* fields_[8];
};

// Melting (red) and solidifying (blue) curves of a phase-change material as stored.
class CPcmView : public QWidget {
  Q_OBJECT
 public:
  CPcmView(CZanDB& db, std::string sfb, QWidget* parent = nullptr);
  void Reload();
  QChart* chart() const;

 private:
  CZanDB& db_;
  std::string sfb_;
  QChartView* view_;
};

class PcmPage : public CEditPage {
  Q_OBJECT
 public:
  explicit PcmPage(CEditSheet& sheet);
  void onInitPage() override;
  void OnCurve(int which);  // 0 melting, 1 solidifying, 2 lambda
  CPcmView* view() const { return view_; }

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  CPcmView* view_;
  QCheckBox* lambdaDefined_;
  bool defined_ = false;
};

// ---- Building element pages ----------------------------------------------------------------
class CBuildingElementPage : public CEditPage {
  Q_OBJECT
 public:
  CBuildingElementPage(CEditSheet& sheet, bool newElement);
  bool onSetActive() override;
  // The SfB field got or lost the focus.
  void SfbFocusIn();
  void SfbFocusOut();
  CSfbTree* sfbTree() const { return sfbTree_; }
  QTreeWidget* elementTree() const { return elements_; }

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void listGroup(const std::string& prefix);
  bool new_;
  CSfbTree* sfbTree_;
  QTreeWidget* elements_;
  QLineEdit *lifetime_, *name_, *sfb_, *unit_;
};

// Layers (or material amounts) of an element, edited in the sheet's rows.
class CLayerPage : public CEditPage {
  Q_OBJECT
 public:
  CLayerPage(CEditSheet& sheet, bool amounts);
  void onInitPage() override;
  bool onSetActive() override;
  bool onKillActive() override;

  void FillList(int select);
  void SaveCurrent();
  void SaveOrder();
  void OnNew();
  void OnDelete();
  void OnRowClicked(int row);
  void OnRowDoubleClicked(int row);
  void OnGroupChosen(int index);
  void OnMaterialChosen(int index);
  bool Windoor() const { return windoor_; }
  bool Amounts() const { return amounts_; }
  CDragLocalListCtrl* list() const { return list_; }
  QComboBox* groupCombo() const { return group_; }
  QComboBox* materialCombo() const { return material_; }
  QPushButton* deleteButton() const { return delete_; }

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void fillMaterials(char letter);
  void writeListText();
  void showRow(int index);
  int count() const;
  bool amounts_;
  bool windoor_ = false;
  CDragLocalListCtrl* list_;
  QComboBox *group_, *material_;
  QLineEdit *madeOf_, *thickness_, *resistance_, *unit_;
  QPushButton *new_, *delete_;
  vui::CStaticColor* hint_;
  // The values of the current row.
  std::string madeOfText_, unitText_ = "m2";
  double thicknessValue_ = 0, resistanceValue_ = 0;
  int order_ = 0;
  int rows_ = 0;
  int current_ = -1;  // the row shown in the fields: its place in the sheet's rows
};

// Asks for the SfB text of a copied element.
class CNewSfbDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CNewSfbDlg(QWidget* parent = nullptr);
  void Fill(const ElementRow& source, const std::string& proposal);
  std::string newSfb;
  bool copyLayers = true, copyAmounts = true;
  void accept() override;
  QLineEdit* sfbField() const { return sfb_; }

 private:
  QLabel *from_, *name_;
  QCheckBox *layers_, *amounts_;
  QLineEdit* sfb_;
};

// Which optional tables the open database has.
class CAboutZanDB : public QDialog {
  Q_OBJECT
 public:
  CAboutZanDB(CZanDB* db, QWidget* parent = nullptr);
};

}  // namespace zandb
