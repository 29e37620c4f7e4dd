/*
 * Declares a property sheet with two pages for the engine's default settings, built on
 * vui::PropertySheet and vui::PropertyPage as Qt objects. Each page is constructed with a pointer
 * to its sheet, kept in sheet_, and overrides the activation, deactivation, apply and
 * data-exchange hooks. The sheet owns one Qorn5Default record. record() hands it out by reference,
 * so callers change the sheet's own copy. The natural-ventilation page holds a Qorn5Default of its
 * own in v_, beside its edit fields and two check boxes.
 */
#pragma once
// "Qorn5 Options": the engine's default settings (initial state of constructions, pre-run
// limit, natural-ventilation model), read from the profile and written back on OK.
#include "qorn5/qorn5.h"
#include "vexoui/propertysheet.h"

class QCheckBox;
class QLineEdit;

namespace vexo {

class CQorn5OptSheet;

class CQorn5OptPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CQorn5OptPage(CQorn5OptSheet* sheet);
  bool onSetActive() override;
  bool onKillActive() override;
  bool onApply() override;
  void OnReset();

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  CQorn5OptSheet* sheet_;
  // Start values that the page holds until an exchange replaces them.
  double temp_ = 20, moist_ = 0.5;
  int maxIter_ = 16;
  QLineEdit *tempEdit_, *moistEdit_, *iterEdit_;
};

class CQorn5OptNvPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CQorn5OptNvPage(CQorn5OptSheet* sheet);
  bool onSetActive() override;
  bool onKillActive() override;
  bool onApply() override;
  void OnReset();

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void load();
  void store();
  CQorn5OptSheet* sheet_;
  Qorn5Default v_;
  QLineEdit *roofSlope_, *roofDist_, *openFrac_, *openFractions_, *inletVelocity_, *ksa_, *angle_, *maxDif_,
      *solveIter_, *additionalReg_, *tempDif_, *vbIter_;
  QCheckBox *alamdari_, *fisher_;
};

class CQorn5OptSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  explicit CQorn5OptSheet(QWidget* parent = nullptr);
  Qorn5Default& record() { return record_; }
  void accept() override;

 private:
  Qorn5Default record_;
};

}  // namespace vexo
