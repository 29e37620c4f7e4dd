/*
 * Turns strips of square glyphs, laid side by side in a 32-bit image, into premultiplied images.
 * It either keeps each pixel's colour or fills one colour through the glyph's alpha. It builds
 * icons from SVG resources, rendering each at several sizes and colouring it with the palette's
 * button text colour for the normal and disabled states. It also picks glyph sizes for a screen
 * dpi by scaling a base size and rounding up to the next size in a fixed list.
 */
#include "vexoui/glyphs.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace vui {
namespace {

bool IsStrip(const QImage& strip, int size) {
  // A strip is one row of size-by-size glyphs: 96×24 with size 24 holds four.
  return !strip.isNull() && strip.depth() == 32 && size > 0 && strip.height() == size && strip.width() % size == 0;
}

int FirstNotBelow(int wanted, std::initializer_list<int> sizes) {
  for (int s : sizes)
    if (s >= wanted) return s;
  // Sizes round up and stop at the largest. For the toolbar, 120 dpi gives 30 → 32, and 240 dpi
  // gives 60 → 48.
  return *(sizes.end() - 1);
}

}  // namespace

QImage LoadAlphaBitmap(const QImage& strip, int size, int* count) {
  if (count) *count = 0;
  if (!IsStrip(strip, size)) return {};
  // The stored channels are taken as they stand; only the arithmetic of premultiplying applies.
  QImage out = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      const int a = qAlpha(p);
      // Integer premultiplying: red 200 at alpha 128 becomes 200 × 128 / 255 = 100.
      line[x] = qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a);
    }
  }
  // The pixels are already premultiplied, so the format is only relabelled, not converted again.
  out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  if (count) *count = out.width() / size;
  return out;
}

QImage LoadGlyphStrip(const QImage& mask, int size, QColor colour, int* count) {
  if (count) *count = 0;
  // Only these four sizes are accepted; any other gives a null image and a zero count.
  if (size != 24 && size != 32 && size != 40 && size != 48) return {};
  if (!IsStrip(mask, size)) return {};
  QImage out = mask.convertToFormat(QImage::Format_ARGB32);
  const int r = colour.red(), g = colour.green(), b = colour.blue();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int a = qAlpha(line[x]);
      // Only the mask's alpha is used; its colour channels are replaced by the given colour,
      // premultiplied.
      line[x] = qRgba(a * r / 255, a * g / 255, a * b / 255, a);
    }
  }
  out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  if (count) *count = out.width() / size;
  return out;
}

int ToolBarGlyphSize(int dpi) { return FirstNotBelow(24 * dpi / 96, {24, 32, 40, 48}); }
int CalendarIconSize(int dpi) { return FirstNotBelow(16 * dpi / 96, {16, 20, 24, 32}); }
int MenuImageSize(int dpi) { return FirstNotBelow(16 * dpi / 96, {16, 20, 24, 32}); }

QImage GlyphMask(const QString& name, int size) {
  const QString file = QStringLiteral(":/vexo/icons/%1.svg").arg(name);
  if (!QFile::exists(file)) return {};
  QSvgRenderer svg(file);
  if (!svg.isValid()) return {};
  QImage mask(size, size, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  // The SVG is drawn over the whole square, on a transparent background.
  svg.render(&p);
  return mask;
}

QIcon GlyphIcon(const QString& name, const QPalette& palette) {
  QIcon icon;
  for (int size : {16, 24, 32, 48}) {
    const QImage mask = GlyphMask(name, size);
    // If any size fails, the whole icon is empty rather than partial.
    if (mask.isNull()) return {};
    // A one-glyph strip of the sizes the colouring knows; other sizes are scaled from 24.
    const int stripSize = size < 24 ? 24 : size;
    const QImage strip = stripSize == size ? mask : GlyphMask(name, stripSize);
    const QImage normal = LoadGlyphStrip(strip, stripSize, palette.color(QPalette::Active, QPalette::ButtonText), nullptr);
    const QImage disabled = LoadGlyphStrip(strip, stripSize, palette.color(QPalette::Disabled, QPalette::ButtonText), nullptr);
    auto scaled = [&](const QImage& img) {
      // For size 16, the glyph is coloured at 24 and smoothed down to 16.
      return QPixmap::fromImage(size == stripSize ? img : img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    icon.addPixmap(scaled(normal), QIcon::Normal);
    icon.addPixmap(scaled(disabled), QIcon::Disabled);
  }
  return icon;
}

}  // namespace vui
