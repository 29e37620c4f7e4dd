/*
 * Moves values between dialog widgets and variables, in the direction set by saving_. When saving_
 * is false, each method writes the variable into its widget; when it is true, each method reads
 * the widget, checks it and stores it. Every method returns at once while skip() holds. fail()
 * records the offending field in failed_, shows a warning box and puts the user back on that
 * field. Numbers go through the user's locale without group separators, and strings kept in the
 * model are converted between the field's UTF-8 and the model's byte encodings.
 */
#include "vexoui/dataexchange.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>

#include <cmath>

#include "platform/text.h"
#include "vexoui/questions.h"

namespace vui {
namespace {

QLocale UserLocale() {
  QLocale l;
  // Omitting separators writes 1234.5 as "1234.5", not "1,234.5". Rejecting them makes "1,234"
  // fail to parse rather than read as 1234, which leaves the comma free for the decimal fallback
  // in ParseNumber.
  l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return l;
}

QString NumberMessage() { return QStringLiteral("Please enter a number."); }

QString RangeMessage(double min, double max) {
  return QStringLiteral("Please enter a number between %1 and %2.").arg(FormatNumber(min), FormatNumber(max));
}

}  // namespace

// 'g' with 15 significant digits drops trailing zeros: 0.5 shows as "0.5" and 1e20 as "1e+20".
QString FormatNumber(double value) { return UserLocale().toString(value, 'g', 15); }

std::optional<double> ParseNumber(const QString& text) {
  const QLocale locale = UserLocale();
  const QString typed = text.trimmed();
  bool ok = false;
  double v = locale.toDouble(typed, &ok);
  if (!ok) {
    // Either decimal sign is taken whatever the desktop's: "0.5" and "0,5" are one number.
    QString other = typed;
    // Both signs are turned into the locale's own. In a German locale, "0.5" fails the first
    // parse, becomes "0,5" and reads as 0.5.
    other.replace(QLatin1Char('.'), locale.decimalPoint()).replace(QLatin1Char(','), locale.decimalPoint());
    v = locale.toDouble(other, &ok);
  }
  // Infinity and NaN are refused even when the locale reads them, so callers only ever get finite
  // values.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

void DataExchange::fail(QWidget* field, const QString& message) {
  if (skip()) return;
  failed_ = field;
  // The box is parented to the field's top-level window; without a field it has no parent.
  MessageBox(field ? field->window() : nullptr, message, {}, plat::MB_ICONWARNING);
  if (!field) return;
  field->setFocus(Qt::OtherFocusReason);
  // Selecting the whole entry lets the user type the correction straight over it.
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

bool DataExchange::readNumber(QLineEdit* field, double& out) {
  auto v = ParseNumber(field->text());
  if (!v) {
    fail(field, NumberMessage());
    return false;
  }
  out = *v;
  return true;
}

void DataExchange::number(QLineEdit* field, double& value) {
  if (skip()) return;
  if (!saving_) {
    field->setText(FormatNumber(value));
    return;
  }
  // readNumber writes value only after a successful parse, so a bad entry leaves the old number in
  // place.
  readNumber(field, value);
}

void DataExchange::number(QLineEdit* field, double& value, double min, double max) {
  if (skip()) return;
  if (!saving_) {
    field->setText(FormatNumber(value));
    return;
  }
  double v;
  // Parsing into a local keeps value unchanged on any failure. With min 0 and max 100, "150"
  // parses but fails the range test, and value keeps its old number.
  if (!readNumber(field, v)) return;
  if (v < min || v > max) {
    fail(field, RangeMessage(min, max));
    return;
  }
  value = v;
}

void DataExchange::number(QLineEdit* field, int& value, int min, int max) {
  if (skip()) return;
  if (!saving_) {
    field->setText(QLocale().toString(value));
    return;
  }
  bool ok = false;
  // Integers get no decimal-sign fallback, so "2.5" fails toInt and draws the integer message.
  int v = UserLocale().toInt(field->text().trimmed(), &ok);
  if (!ok) {
    fail(field, QStringLiteral("Please enter an integer."));
    return;
  }
  if (v < min || v > max) {
    fail(field, QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max));
    return;
  }
  value = v;
}

void DataExchange::text(QLineEdit* field, QString& value) {
  if (skip()) return;
  if (saving_) value = field->text();
  else field->setText(value);
}

void DataExchange::text(QLineEdit* field, std::string& value) {
  if (skip()) return;
  // The stored string holds Windows-1252 bytes, so the text is converted from UTF-8 on the way in
  // and back on the way out.
  if (saving_) value = plat::Utf8ToCp1252(field->text().toStdString());
  else field->setText(QString::fromStdString(plat::Cp1252ToUtf8(value)));
}

void DataExchange::modelText(QLineEdit* field, std::string& value, size_t maxBytes) {
  if (skip()) return;
  if (!saving_) {
    field->setText(QString::fromStdString(plat::Utf8FromPathText(value)));
    return;
  }
  // Control characters other than tab and line ends: the XML project form cannot hold them.
  QStringList control;
  for (QChar ch : field->text())
    if (ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
      control << QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
  if (!control.isEmpty()) {
    // A code that occurs several times is named once in the message.
    control.removeDuplicates();
    fail(field, QStringLiteral("The name holds control characters that a project file cannot keep (%1). Please remove them.")
                    .arg(control.join(QStringLiteral(", "))));
    return;
  }
  std::string kept = plat::PathTextFromUtf8(field->text().toStdString());
  // maxBytes counts bytes of the converted text, not characters, so the same number of letters can
  // pass or fail depending on which letters they are.
  if (kept.size() > maxBytes) {
    fail(field, QStringLiteral("The name is too long to be kept: it takes %1 places of the %2 a name has "
                               "(letters outside Western European ones take two to four). Please shorten it.")
                    .arg(kept.size())
                    .arg(maxBytes));
    return;
  }
  value = std::move(kept);
}

void DataExchange::check(QAbstractButton* field, bool& value) {
  if (skip()) return;
  if (saving_) value = field->isChecked();
  else field->setChecked(value);
}

void DataExchange::choice(QComboBox* field, int& index) {
  if (skip()) return;
  if (saving_) index = field->currentIndex();
  else field->setCurrentIndex(index);
}

void DataExchange::choiceText(QComboBox* field, QString& value) {
  if (skip()) return;
  if (saving_) value = field->currentText();
  else if (field->isEditable()) field->setEditText(value);
  else field->setCurrentIndex(field->findText(value));
}

}  // namespace vui
