// Printing of the panes, the bitmap of the 3D pane, the model-list printout and the printer
// font.
#include "planprint.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QFontDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QScrollBar>


#include "editor/plan_math.h"
#include "planview.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/printing.h"
#include "vexoui/questions.h"

namespace vexo {

// ---- Panes ------------------------------------------------------------------------------

void PrintPane(PlanViews& views, int kind, QPrinter& printer) {
  // If the painter cannot start on the printer, nothing is drawn and the function returns quietly.
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // The pane fills the whole page from the origin with no scroll offset, so the printout does not
  // follow what is scrolled into view on screen.
  views.paint(painter, kind, QRectF(0, 0, printer.width(), printer.height()), QPointF(0, 0));
  painter.end();
}

// Print, Print Direct and the preview all draw through this one call.
void CZanView::printOn(QPrinter& printer) { PrintPane(views_, kind_, printer); }

void CZanView::OnFilePrint() {
  QPrinter& printer = vui::ProgramPrinter();
  QPrintDialog dialog(&printer, this);
  // A pane always prints as a single page, so only page 1 can be chosen.
  dialog.setMinMax(1, 1);
  if (dialog.exec() == QDialog::Accepted) printOn(printer);
}

void CZanView::OnFilePrintDirect() {
  QPrinter& printer = vui::ProgramPrinter();
  // Prints on the program's shared printer with its current settings and no dialog.
  printOn(printer);
}

void CZanView::OnFilePrintPreview() {
  QPrinter& printer = vui::ProgramPrinter();
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName(QStringLiteral("printPreview"));
  // The preview asks for its pages again whenever it redraws, so the pane is painted anew through
  // printOn each time.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printOn(*p); });
  preview.exec();
}

void CZanView::OnSaveBitmap() {
  // Only the 3D pane can be saved as a bitmap.
  if (kind_ != plan::kXYZ) return;
  STEPmodel* model = views_.frame() ? views_.frame()->Model() : nullptr;
  if (!model) return;
  const std::string name = model->Name();
  const QString path = QString::fromStdString(plat::Utf8FromPathText(name));
  const QFileInfo info(path);
  // For a model named "plans/house.stp" the name holds a dot, and the dialog starts at
  // "plans/house".
  if (!info.fileName().contains('.')) return;  // nothing to name the bitmap after
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save Bitmap File");
  fd.filter = "Bitmap File (*.bmp)|*.bmp||";
  fd.defaultSuffix = QStringLiteral("bmp");
  fd.start = info.path() + '/' + info.completeBaseName();
  fd.save = true;
  fd.overwritePrompt = false;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  // The wait cursor covers rendering and writing; saveBitmap's result is not used here.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  saveBitmap(chosen);
  QApplication::restoreOverrideCursor();
}

bool CZanView::saveBitmap(const QString& path) {
  // The image has the viewport's size and no alpha; the white fill gives the background, since
  // paint draws only the drawing.
  QImage image(viewport()->size(), QImage::Format_RGB888);
  image.fill(Qt::white);
  {
    // The painter sits in its own block so painting has finished before the image is saved.
    QPainter painter(&image);
    // The negated scroll values make the bitmap match the part of the pane that is scrolled into
    // view.
    views_.paint(painter, kind_, QRectF(image.rect()),
                 QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value()));
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.save(&file, "BMP")) {
    // On a failed encode the partial output is thrown away and any existing file is left as it
    // was.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// ---- Model list -------------------------------------------------------------------------

ModelListPrinter::ModelListPrinter(QString modelPath, std::vector<ModelListRow> rows, QDateTime when)
    : path_(std::move(modelPath)), rows_(std::move(rows)), date_(DateText(when)) {}

// Day and year are not padded; month, hour and minute have two digits; the date parts are joined
// by dots, as are hour and minute.
QString ModelListPrinter::DateText(const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  return QString::asprintf("%u.%02u.%u %02u.%02u", unsigned(d.day()), unsigned(d.month()), unsigned(d.year()),
                           unsigned(t.hour()), unsigned(t.minute()));
}

void ModelListPrinter::printPage(QPainter& painter, int page) {
  QPaintDevice* dev = painter.device();
  // The mapping uses logical units of 0.1 mm on this device.
  const vui::Mapping map = vui::Mapping::forDevice(vui::MappingMode::LoMetric, *dev);
  const QRectF area = map.toLogical(QRectF(0, 0, dev->width(), dev->height()));
  // Font metrics come in device pixels; the layout is in 0.1 mm.
  QFont rowFont = painter.font(), headerFont = painter.font();
  const PrintFont& pf = ProgramPrintFont();
  // With a stored font the rows use it and the header copies it; without one both keep the
  // painter's font, and the header is bold either way.
  if (MakePrintFont(pf, rowFont, false)) headerFont = rowFont;
  headerFont.setBold(true);
  painter.setFont(headerFont);
  const QFontMetricsF fm = painter.fontMetrics();
  // Converts pixels to 0.1 mm: at 600 dpi a font 50 pixels high is 50 × 254 / 600 = 21 units;
  // max(1, …) avoids dividing by zero.
  const double toUnits = 254.0 / std::max(1, dev->logicalDpiY());
  const plan::ListPage L = plan::ModelListPage(static_cast<int>(area.left()), static_cast<int>(area.bottom()),
                                               static_cast<int>(area.right()), static_cast<int>(area.top()),
                                               static_cast<int>(fm.height() * toUnits),
                                               static_cast<int>(fm.leading() * toUnits),
                                               static_cast<int>(fm.averageCharWidth() * toUnits));
  // The page count is worked out only on the first page after print resets it, from the row count
  // and rows per page.
  if (pages_ == 0) pages_ = plan::ModelListPages(static_cast<int>(rows_.size()), L.rowsPerPage);
  painter.save();
  // The mapping is applied only between save and restore, for the frame and header line; text and
  // icons use the map's own conversions instead.
  map.apply(painter);
  // A pen of width 0 draws cosmetic lines one device pixel wide.
  painter.setPen(QPen(Qt::black, 0));
  painter.drawRect(QRect(QPoint(L.left, L.top), QPoint(L.right, L.bottom)));
  painter.drawLine(L.left, L.headerLine, L.right, L.headerLine);
  painter.restore();
  map.drawText(painter, QPointF(L.textLeft, L.headerY), QStringLiteral("Vexo - ") + path_, Qt::AlignLeft | Qt::AlignVCenter);
  map.drawText(painter, QPointF(L.textRight, L.headerY), QStringLiteral("%1  Page %2").arg(date_).arg(page),
               Qt::AlignRight | Qt::AlignVCenter);
  painter.setFont(rowFont);
  const int n = L.rowsPerPage;
  // With 40 rows per page and 55 rows, page 2 prints rows 40 to 54.
  const int first = (page - 1) * n;
  const int last = std::min<int>(page * n, static_cast<int>(rows_.size()));
  // Each row sits one line height lower, by lowering y.
  int y = L.firstRow;
  // The icon is one line high, converted back to device pixels and never smaller than 1.
  const int iconSize = static_cast<int>(std::max(1.0, (L.lineHeight) / toUnits));
  for (int r = first; r < last; ++r) {
    const QPointF at = map.toDevice(QPointF(L.textLeft + 5, y));
    // Pixmaps are placed in device coordinates, with the icon's bottom on the row's y.
    if (!rows_[r].icon.isNull()) painter.drawPixmap(QPointF(at.x(), at.y() - iconSize), rows_[r].icon.pixmap(iconSize));
    for (int c = 0; c < 3; ++c)
      if (!rows_[r].text[c].isEmpty())
        map.drawText(painter, QPointF(c == 0 ? L.column[0] : L.column[c], y), rows_[r].text[c], Qt::AlignLeft | Qt::AlignBottom);
    y -= L.lineHeight;
  }
}

int ModelListPrinter::print(QPrinter& printer, int from, int to) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  // Resetting the count makes the first page lay out again for this printer.
  pages_ = 0;
  int printed = 0;
  // A from below 1 starts at page 1.
  for (int page = std::max(1, from);; ++page) {
    // Every page after the first needs a new sheet; if the printer refuses one, printing stops.
    if (printed > 0 && !printer.newPage()) break;
    printPage(painter, page);
    ++printed;
    // The loop stops after the last page or after page to; once the painter has started, at least
    // one page is printed.
    if (page >= pages_ || (to > 0 && page >= to)) break;
  }
  painter.end();
  return printed;
}

// ---- Printer font -----------------------------------------------------------------------

namespace {
// Holds the values the settings last had, as loaded or saved; SavePrintFont writes only where the
// font differs from it.
PrintFont& StoredCopy() {
  static PrintFont copy;
  return copy;
}
plat::SettingsKey PrintFontKey() {
  return plat::SettingsKey(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\PrintFont");
}
int ReadInt(const plat::SettingsKey& k, const char* name, int fallback) {
  uint32_t v = 0;
  // The fallback is used whenever the value cannot be read.
  return k.ReadInt(name, v) == plat::SettingsResult::Ok ? static_cast<int>(v) : fallback;
}
}  // namespace

PrintFont& ProgramPrintFont() {
  // The program-wide font is a function-local static that lives for the whole run.
  static PrintFont font;
  return font;
}

void LoadPrintFont() {
  const plat::SettingsKey k = PrintFontKey();
  PrintFont f;
  f.height = ReadInt(k, "Height", 0);
  // A height of 0 means no font is stored, and the other fields keep their defaults.
  if (f.height != 0) {
    f.weight = ReadInt(k, "Weight", 0);
    f.italic = ReadInt(k, "Italic", 0);
    f.underline = ReadInt(k, "Underline", 0);
    f.pitchAndFamily = ReadInt(k, "PitchAndFamily", 0);
    f.charSet = ReadInt(k, "CharSet", 1);
    std::string face;
    if (k.ReadString("FaceName", face) != plat::SettingsResult::Ok) face = "System";
    // The stored name is in CP-1252 and is cut to 31 characters.
    f.faceName = QString::fromStdString(plat::Cp1252ToUtf8(face)).left(31);
  }
  // Both copies match after loading, so an unchanged font writes nothing on save.
  ProgramPrintFont() = f;
  StoredCopy() = f;
}

void SavePrintFont() {
  const plat::SettingsKey k = PrintFontKey();
  const PrintFont& f = ProgramPrintFont();
  PrintFont& c = StoredCopy();
  // The height is written whenever it changes, even to 0; the other fields are written only while
  // a font exists.
  if (f.height != c.height) k.WriteInt("Height", static_cast<uint32_t>(f.height));
  if (f.height != 0) {
    if (f.weight != c.weight) k.WriteInt("Weight", static_cast<uint32_t>(f.weight));
    if (f.italic != c.italic) k.WriteInt("Italic", static_cast<uint32_t>(f.italic));
    if (f.underline != c.underline) k.WriteInt("Underline", static_cast<uint32_t>(f.underline));
    if (f.pitchAndFamily != c.pitchAndFamily) k.WriteInt("PitchAndFamily", static_cast<uint32_t>(f.pitchAndFamily));
    if (f.charSet != c.charSet) k.WriteInt("CharSet", static_cast<uint32_t>(f.charSet));
    if (f.faceName != c.faceName) k.WriteString("FaceName", plat::Utf8ToCp1252(f.faceName.toStdString()));
  }
  // The copy now matches what the settings hold.
  c = f;
}

bool ChoosePrinterFont(QWidget* owner) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  QApplication::restoreOverrideCursor();
  if (info.isNull()) {
    vui::MessageBox(owner, QStringLiteral("Cannot get printer device defaults."));
    return false;
  }
  // A high-resolution printer gives the dpi used to turn points into printer pixels.
  QPrinter printer(info, QPrinter::HighResolution);
  if (!printer.isValid()) {
    vui::MessageBox(owner, QStringLiteral("Cannot get printer device context."));
    return false;
  }
  QFont initial;
  // The dialog starts from the stored font, or from a default QFont when none is stored.
  MakePrintFont(ProgramPrintFont(), initial, false);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, owner, QStringLiteral("Printer Font"));
  if (!ok) return false;
  PrintFont& f = ProgramPrintFont();
  // The height in printer pixels for the chosen size in whole points.
  const int points = static_cast<int>(chosen.pointSizeF());
  // Fractional points are cut first, and + 36 rounds to the nearest pixel: at 600 dpi, 10 pt gives
  // (6000 + 36) / 72 = 83, stored as -83.
  f.height = -((printer.logicalDpiY() * points + 36) / 72);
  f.weight = chosen.weight();
  f.italic = chosen.italic();
  f.underline = chosen.underline();
  // pitchAndFamily and charSet keep their earlier values, and the family is cut to 31 characters
  // like the loaded name.
  f.faceName = chosen.family().left(31);
  return true;
}

bool MakePrintFont(const PrintFont& f, QFont& out, bool bold) {
  // Without a stored font, out is left unchanged and the caller keeps its own font.
  if (f.height == 0) return false;
  out = QFont(f.faceName);
  // The stored height is in printer pixels (negative: the character height).
  out.setPixelSize(std::max(1, std::abs(f.height)));
  // Bold overrides the stored weight; a positive weight is clamped to 1–1000 and used as a QFont
  // weight, and 0 or less gives Normal.
  out.setWeight(bold ? QFont::Bold : (f.weight > 0 ? static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)) : QFont::Normal));
  out.setItalic(f.italic != 0);
  out.setUnderline(f.underline != 0);
  return true;
}

}  // namespace vexo
