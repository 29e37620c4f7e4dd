/*
 * Records a window into an AVI file. StartCapture asks for a path and opens a writer sized from a
 * blank picture of the window. AddFrame grabs the window, stamps text on it and writes it ten
 * samples after the frame before. Close finishes the writer and resets the count. The frame size
 * is fixed when the stream is created, and a failed write marks the recorder unavailable, so later
 * starts and frames return false.
 */
#include "avicapture.h"

#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include "vexoui/questions.h"

namespace {

// The compressor choice of the original recorder has no counterpart here: frames are written
// as full, uncompressed pictures, which every player reads.
constexpr std::string_view kAviFilter = "Avi File (*.avi)|*.avi||";

// The widget's current look as 32-bit RGB, the format DibFromImage passes on without converting
// again.
QImage Picture(QWidget* window) {
  return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Converts only when the format differs, then gives DibFromBitmap the real row stride
// (bytesPerLine) rather than assuming width times four.
vexo::PackedDib DibFromImage(const QImage& image, int bitsPerPixel) {
  const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  return vexo::DibFromBitmap(reinterpret_cast<const std::uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
                             static_cast<int>(rgb.bytesPerLine()), bitsPerPixel);
}

CAVIFile::CAVIFile(int width, int height) : width_(width), height_(height) {}

CAVIFile::~CAVIFile() { Close(); }

bool CAVIFile::StartCapture(QWidget* window) {
  if (!IsAvailable() || !window) return false;
  // A new start first finishes any recording still in progress.
  Close();
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = kAviFilter;
  fd.defaultSuffix = QStringLiteral("avi");
  fd.start = path_;
  fd.save = true;
  const QString chosen = vui::AskFileName(window, fd);
  if (chosen.isEmpty()) return false;
  path_ = chosen;
  // recording_ is set before the stream exists; if creation fails, Close clears it again.
  recording_ = true;
  if (!CreateStream(window)) {
    Close();
    return false;
  }
  return true;
}

bool CAVIFile::CreateStream(QWidget* window) {
  // The blank picture fixes the stream's size and colours; it is no frame of its own.
  QImage blank(Picture(window).size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  const vexo::PackedDib dib = DibFromImage(blank, 8);
  if (dib.Empty()) return false;
  // A size given to the constructor must match the window, and -1 accepts whatever the window has.
  // For example, CAVIFile(640, 480) with an 800 x 600 window fails here. The size found is kept
  // for every later frame.
  if ((width_ >= 0 && width_ != dib.Width()) || (height_ >= 0 && height_ != dib.Height())) return false;
  width_ = dib.Width();
  height_ = dib.Height();
  writer_ = std::make_unique<vexo::AviWriter>();
  // If the file cannot be created the writer is dropped, so AddFrame refuses until a new start
  // succeeds.
  if (!writer_->Create(QDir::toNativeSeparators(path_).toStdString(), dib)) {
    writer_.reset();
    return false;
  }
  return true;
}

bool CAVIFile::AddFrame(QWidget* window, const QString& text) {
  if (!IsAvailable() || !recording_ || !writer_ || !window) return false;
  QImage picture = Picture(window);
  if (picture.width() != width_ || picture.height() != height_) return false;
  {
    // The painter lives in its own scope so it has finished drawing before the picture is
    // converted and written.
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setFont(window->font());
    painter.drawText(QRect(10, 10, picture.width(), picture.height()), Qt::AlignLeft | Qt::AlignTop, text);
  }
  // Ten samples a second: each picture stays one second.
  if (!writer_->Write(10L * frameCount_, DibFromImage(picture, 8))) {
    // Nothing here sets available_ back to true, so after a failed write every later start and
    // frame is refused.
    available_ = false;
    return false;
  }
  ++frameCount_;
  return true;
}

void CAVIFile::Close() {
  if (writer_) writer_->Close();
  writer_.reset();
  // The next recording numbers its frames from 0 again.
  frameCount_ = 0;
  recording_ = false;
}

void CAVIFile::ViewCapture(QWidget* owner) {
  Close();
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Open");
  fd.filter = kAviFilter;
  fd.defaultSuffix = QStringLiteral("avi");
  fd.start = path_;
  fd.save = false;
  const QString chosen = vui::AskFileName(owner, fd);
  if (!chosen.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(chosen));
}
