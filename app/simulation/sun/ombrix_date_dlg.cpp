/*
 * A Qt dialog for a site's coordinates, a date, an hour, an animation range and view options, with
 * live sun azimuth, altitude, sunrise and sunset. initDialog copies the site from sun into members
 * and pushes them to the fields through Exchange. It then fills the calendar and time fields while
 * updating_ is set and calls UpdateSun once. Each edit of a time field or the calendar calls
 * UpdateSun. That writes the date into calendar and sun, clamps hour and step, stores the
 * animation range in the shared OmbrixOptions, and reformats the labels. accept reads the fields
 * back and closes only when the exchange succeeded, while sun and calendar may be null and each
 * use is checked.
 */
#include "ombrix_date_dlg.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <charconv>
#include <climits>
#include <cmath>

#include "ombrix_model.h"
#include "ombrix_time.h"
#include "platform/text.h"
#include "vexoui/dataexchange.h"
#include "vexoui/propertysheet.h"

namespace {

// Radians to degrees, applied to the sun's azimuth and altitude.
constexpr double kToDegrees = 180.0 / 3.141592654;

// %lg gives the shortest form, for example 8 becomes "8" and 12.5 becomes "12.5".
QString Lg(double v) { return QString::fromStdString(plat::Format("%lg", v)); }

QLineEdit* Field(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QCheckBox* Check(const char* name, const QString& text, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}

}  // namespace

// Skips leading spaces, tabs and one plus sign, which from_chars would reject. It then parses the
// longest numeric prefix, so "12,30" gives 12. Text that is not a number, is out of range, or
// parses as inf or nan gives 0.
double AtofText(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  const char* p = bytes.constData();
  const char* end = p + bytes.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  double v = 0;
  const auto r = std::from_chars(p, end, v);
  return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

COmbrixDateDlg::COmbrixDateDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("sunDateDialog");
  setWindowTitle(QStringLiteral("Sun & Date"));
  auto* top = new QVBoxLayout(this);

  auto* site = new QGroupBox(QStringLiteral("Site"), this);
  auto* sg = new QGridLayout(site);
  latitude_ = Field("latitude", site);
  longitude_ = Field("longitude", site);
  timeZone_ = Field("timeZone", site);
  sg->addWidget(new QLabel(QStringLiteral("Latitude, deg"), site), 0, 0);
  sg->addWidget(latitude_, 0, 1);
  sg->addWidget(new QLabel(QStringLiteral("Longitude, deg"), site), 1, 0);
  sg->addWidget(longitude_, 1, 1);
  sg->addWidget(new QLabel(QStringLiteral("Time Zone"), site), 2, 0);
  sg->addWidget(timeZone_, 2, 1);
  az_ = new QLabel(site);
  az_->setObjectName("azText");
  hs_ = new QLabel(site);
  hs_->setObjectName("hsText");
  sg->addWidget(az_, 3, 0, 1, 2);
  sg->addWidget(hs_, 4, 0, 1, 2);

  calendarCtrl_ = new QCalendarWidget(this);
  calendarCtrl_->setObjectName("date");
  calendarCtrl_->setGridVisible(true);
  calendarCtrl_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  auto* upper = new QHBoxLayout;
  upper->addWidget(site);
  upper->addWidget(calendarCtrl_, 1);
  top->addLayout(upper);

  auto* time = new QGroupBox(QStringLiteral("Time"), this);
  auto* tg = new QGridLayout(time);
  hourText_ = Field("hour", time);
  stepText_ = Field("hourStep", time);
  dayStep_ = Field("dayStep", time);
  startText_ = Field("animationStart", time);
  stopText_ = Field("animationStop", time);
  tg->addWidget(new QLabel(QStringLiteral("Hour"), time), 0, 0);
  tg->addWidget(hourText_, 0, 1);
  tg->addWidget(new QLabel(QStringLiteral("hh,mm"), time), 0, 2);
  tg->addWidget(new QLabel(QStringLiteral("Hour Step"), time), 1, 0);
  tg->addWidget(stepText_, 1, 1);
  tg->addWidget(new QLabel(QStringLiteral("hh,mm"), time), 1, 2);
  tg->addWidget(new QLabel(QStringLiteral("Day Step"), time), 2, 0);
  tg->addWidget(dayStep_, 2, 1);
  tg->addWidget(new QLabel(QStringLiteral("dd"), time), 2, 2);
  tg->addWidget(new QLabel(QStringLiteral("Start"), time), 0, 3);
  tg->addWidget(startText_, 0, 4);
  tg->addWidget(new QLabel(QStringLiteral("Stop"), time), 1, 3);
  tg->addWidget(stopText_, 1, 4);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* og = new QVBoxLayout(options);
  viewFromSun_ = Check("viewFromSun", QStringLiteral("View Building from the Sun"), options);
  selfShadows_ = Check("selfShadows", QStringLiteral("Self Shadows"), options);
  showInnerShell_ = Check("showInnerShell", QStringLiteral("Show Inner Shell"), options);
  og->addWidget(viewFromSun_);
  og->addWidget(selfShadows_);
  og->addWidget(showInnerShell_);
  auto* lower = new QHBoxLayout;
  lower->addWidget(time, 1);
  lower->addWidget(options);
  top->addLayout(lower);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &COmbrixDateDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &COmbrixDateDlg::reject);
  top->addWidget(buttons);

  // Only the time fields and the calendar update the sun as they change. Site fields and the day
  // step reach the members only through Exchange.
  for (QLineEdit* e : {hourText_, stepText_, startText_, stopText_})
    connect(e, &QLineEdit::textChanged, this, [this] {
      // The guard stops recursion: UpdateSun rewrites clamped fields, which raises textChanged
      // again.
      if (!updating_) UpdateSun();
    });
  connect(calendarCtrl_, &QCalendarWidget::selectionChanged, this, [this] {
    if (!updating_) UpdateSun();
  });
}

void COmbrixDateDlg::initDialog() {
  if (sun) {
    latitude = sun->Latitude();
    longitude = sun->Longitude();
    timeZone = sun->TimeZone();
  }
  vui::DataExchange dx(false);
  Exchange(dx);
  // Suppresses the per-field updates the setText calls below would trigger, leaving one UpdateSun
  // at the end.
  updating_ = true;
  if (calendar) {
    int month = 1, d = 1;
    // Converts the stored day number into month and day of month for the calendar, starting from
    // January 1.
    calendar->mDay(day, month, d);
    calendarCtrl_->setSelectedDate(QDate(calendar->Year(), month, d));
  }
  hourText_->setText(Lg(hour));
  stepText_->setText(Lg(step));
  const OmbrixOptions& o = OmbrixOptions::Get();
  startText_->setText(Lg(o.animStart));
  stopText_->setText(Lg(o.animEnd));
  updating_ = false;
  UpdateSun();
}

void COmbrixDateDlg::UpdateSun() {
  updating_ = true;
  const QDate date = calendarCtrl_->selectedDate();
  // Without a valid selection, the previous year and day stay in place.
  if (calendar && date.isValid()) {
    calendar->Year(date.year());
    day = calendar->nDay(date.month(), date.day());
    if (sun) sun->Date(day, 0);
  }
  // Hour and step are kept within a day; a number outside shows its bound.
  auto clamp = [](QLineEdit* field, double& value) {
    value = AtofText(field->text());
    if (value < 0) {
      value = 0;
      field->setText(QStringLiteral("0"));
    } else if (value > 24) {
      value = 24;
      field->setText(QStringLiteral("24"));
    }
  };
  clamp(stepText_, step);
  clamp(hourText_, hour);
  OmbrixOptions& o = OmbrixOptions::Get();
  // The animation range is written into the shared options on every edit, so it takes effect even
  // if the dialog is later cancelled.
  o.animStart = AtofText(startText_->text());
  o.animEnd = AtofText(stopText_->text());
  if (sun) {
    // The hour stays in the field's hh,mm form, and the sun receives it through HhmmToHours.
    sun->Time(HhmmToHours(hour));
    const double rise = sun->SunRise(), set = sun->SunSet();
    // Rise and set are fractional hours split into hours and minutes. For example, 6.75 shows as
    // 06:45.
    az_->setText(QString::fromStdString(plat::Format("Az = %.3lf. Rise %02.0lf:%02.0lf", sun->Az() * kToDegrees,
                                                     std::floor(rise), (rise - std::floor(rise)) * 60)));
    hs_->setText(QString::fromStdString(plat::Format("Hs = %.3lf. Set %02.0lf:%02.0lf", sun->Hs() * kToDegrees,
                                                     std::floor(set), (set - std::floor(set)) * 60)));
  }
  updating_ = false;
}

void COmbrixDateDlg::Exchange(vui::DataExchange& dx) {
  dx.number(latitude_, latitude);
  dx.number(longitude_, longitude);
  dx.number(timeZone_, timeZone);
  // The day step takes any int value, with no range applied.
  dx.number(dayStep_, dayStep, INT_MIN, INT_MAX);
  dx.check(viewFromSun_, viewFromSun);
  dx.check(selfShadows_, selfShadows);
  dx.check(showInnerShell_, showInnerShell);
}

QString COmbrixDateDlg::azText() const { return az_->text(); }
QString COmbrixDateDlg::hsText() const { return hs_->text(); }

void COmbrixDateDlg::accept() {
  vui::DataExchange dx(true);
  Exchange(dx);
  // On a failed conversion the dialog stays open so the entry can be corrected.
  if (!dx.ok()) return;
  QDialog::accept();
}

void COmbrixDateDlg::keyPressEvent(QKeyEvent* event) {
  // F1 posts this dialog's help topic and is not passed on to QDialog.
  if (event->key() == Qt::Key_F1) {
    vui::PostHelpRequest("ombrix\\ombrix_menu.htm");
    return;
  }
  QDialog::keyPressEvent(event);
}
