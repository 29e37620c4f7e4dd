#pragma once
// Data exchange between a dialog's fields and its values, both ways, with the standard checks.
//
// A page or dialog writes one exchange function and calls it to fill the fields (loading) and
// to read them back (saving). While saving, the first field that fails shows the standard
// message, gets the focus and stops the exchange; ok() is then false and the dialog stays open.
// Numbers a person types or reads follow the desktop's locale; model files never see them.
#include <QString>

#include <optional>
#include <string>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

namespace vui {

// Up to 15 significant digits in the user's locale, without group separators.
QString FormatNumber(double value);
// The whole text (blanks around it allowed) as a number in the user's locale; nothing else.
std::optional<double> ParseNumber(const QString& text);

class DataExchange {
 public:
  explicit DataExchange(bool saving) : saving_(saving) {}

  bool saving() const { return saving_; }
  bool ok() const { return failed_ == nullptr; }
  QWidget* failedField() const { return failed_; }

  void number(QLineEdit* field, double& value);
  // With a range check: "Please enter a number between %1 and %2."
  void number(QLineEdit* field, double& value, double min, double max);
  void number(QLineEdit* field, int& value, int min, int max);
  void text(QLineEdit* field, QString& value);
  // A model text (Windows-1252 bytes).
  void text(QLineEdit* field, std::string& value);
  // A model name kept as typed: Windows-1252 bytes when every character has one, else its UTF-8
  // (as path texts are kept). A name longer than `maxBytes` in that form is refused.
  void modelText(QLineEdit* field, std::string& value, size_t maxBytes = 63);
  void check(QAbstractButton* field, bool& value);
  // The index of the chosen entry, -1 for none.
  void choice(QComboBox* field, int& index);
  void choiceText(QComboBox* field, QString& value);

  // Shows `message`, puts the focus on `field` (selecting its text) and stops the exchange.
  void fail(QWidget* field, const QString& message);

 private:
  bool skip() const { return failed_ != nullptr; }
  bool readNumber(QLineEdit* field, double& out);

  bool saving_;
  QWidget* failed_ = nullptr;
};

}  // namespace vui
