#pragma once
// Glyphs and pictures: alpha premultiplication, glyph strips coloured for the desktop's palette,
// the project's icon set, and the sizes chosen by dots per inch.
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QString>

namespace vui {

// A strip of square images of `size` pixels in a row, premultiplied: every channel becomes
// channel x alpha / 255 (integer division). Only 32-bit strips whose height is the size and
// whose width is a multiple of it are taken; otherwise a null image and a count of 0.
QImage LoadAlphaBitmap(const QImage& strip, int size, int* count);
// An alpha mask strip coloured with `colour`: every pixel keeps its alpha and gets the colour's
// channels premultiplied by it. Sizes other than 24, 32, 40 and 48 give a null image.
QImage LoadGlyphStrip(const QImage& mask, int size, QColor colour, int* count);

// The tool-bar glyph size for a resolution: the first of 24, 32, 40, 48 not below 24 x dpi / 96.
int ToolBarGlyphSize(int dpi);
// The calendar icon of the date picker: the first of 16, 20, 24, 32 not below 16 x dpi / 96.
int CalendarIconSize(int dpi);
// Menu images: the first of 16, 20, 24, 32 not below 16 x dpi / 96.
int MenuImageSize(int dpi);

// The project's icons (SVG, drawn as alpha masks) by name, coloured for the palette: the
// button-text colour, and the disabled text colour for disabled buttons. Standard commands
// take the desktop theme's icon when it has one. A null icon for an unknown name.
QIcon GlyphIcon(const QString& name, const QPalette& palette = {});
// The mask of a glyph at a size, its alpha carrying the drawing.
QImage GlyphMask(const QString& name, int size);

}  // namespace vui
