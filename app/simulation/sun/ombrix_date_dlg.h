#pragma once
// "Sun & Date": the site position of the sun, the date, the hour and its step, the day step,
// the animation period and the display options of the sun tool, with the sun's azimuth,
// altitude, sunrise and sunset shown live for what is typed. It works on the model's own sun
// and calendar, so the chosen date is on the sun even when the dialog is cancelled.
#include <QDialog>

class Calendar;
class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class Sun;
namespace vui {
class DataExchange;
}

class COmbrixDateDlg : public QDialog {
  Q_OBJECT
 public:
  explicit COmbrixDateDlg(QWidget* parent = nullptr);

  // Filled by the view before initDialog, read back after OK.
  double latitude = 0, longitude = 0, timeZone = 0;
  double hour = 12, step = 1;  // hh.mm, each kept within 0 to 24
  int day = 1;
  int dayStep = 0;
  bool viewFromSun = false, selfShadows = false, showInnerShell = true;
  Sun* sun = nullptr;
  Calendar* calendar = nullptr;

  // Fills the controls from the values above and shows the sun for them.
  void initDialog();
  void UpdateSun();

  QLineEdit* hourEdit() const { return hourText_; }
  QLineEdit* stepEdit() const { return stepText_; }
  QCalendarWidget* calendarWidget() const { return calendarCtrl_; }
  QString azText() const;
  QString hsText() const;

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Latitude, longitude, time zone, day step and the options, both ways.
  void Exchange(vui::DataExchange& dx);
  QLineEdit* latitude_;
  QLineEdit* longitude_;
  QLineEdit* timeZone_;
  QCalendarWidget* calendarCtrl_;
  QLabel* az_;
  QLabel* hs_;
  QLineEdit* hourText_;
  QLineEdit* stepText_;
  QLineEdit* dayStep_;
  QCheckBox* viewFromSun_;
  QCheckBox* selfShadows_;
  QLineEdit* startText_;
  QLineEdit* stopText_;
  QCheckBox* showInnerShell_;
  bool updating_ = false;
};

// The number at the start of a text as the C library's atof reads it ("." decimals), 0 when
// there is none.
double AtofText(const QString& text);
