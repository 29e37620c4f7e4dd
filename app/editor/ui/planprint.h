#pragma once
// Printing of the model list and the printer font that every printout shares.
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QString>

#include <vector>

class QPainter;
class QWidget;
class QPrinter;

namespace vexo {

// One row of the model list: its icon and its first three columns.
struct ModelListRow {
  QIcon icon;
  QString text[3];
};

// The printout of the model list: header ("ZanView - <model path>", date and page number)
// and the rows, as many pages as they need (one for an empty list). Draws into any paged
// device; answers the number of pages printed.
class ModelListPrinter {
 public:
  ModelListPrinter(QString modelPath, std::vector<ModelListRow> rows, QDateTime when);
  // Prints every page (from..to, 1-based; 0 = all) on the printer.
  int print(QPrinter& printer, int from = 0, int to = 0);
  // One page into a painter whose device is a page; the page count is known after the first.
  void printPage(QPainter& painter, int page);
  int pageCount() const { return pages_; }
  static QString DateText(const QDateTime& when);  // "%u.%02u.%u %02u.%02u"

 private:
  QString path_;
  std::vector<ModelListRow> rows_;
  QString date_;
  int pages_ = 0;
};

// The printer font of the program ("PrintFont" in the settings); no font while Height is 0.
struct PrintFont {
  int height = 0, weight = 0, italic = 0, underline = 0, pitchAndFamily = 0, charSet = 1;
  QString faceName = QStringLiteral("System");
  bool operator==(const PrintFont&) const = default;
};
PrintFont& ProgramPrintFont();
// Reads the stored font and keeps a copy; SavePrintFont writes only what differs from it.
void LoadPrintFont();
void SavePrintFont();
// The printer-font command: the font dialog for the default printer; on OK the program's
// printer font (kept at exit). False with a message when there is no default printer.
bool ChoosePrinterFont(QWidget* owner);
// The font to print with (null optional: the device's default).
bool MakePrintFont(const PrintFont& f, QFont& out, bool bold);

}  // namespace vexo
