// The tree's icons: one strip of 59 square cells drawn for this project, in the index order
// of the tree's items; the model list's marks (missing data, warning, heading, sun, database,
// sort order, marked message) share the strip. Inactive systems are their active icon in grey.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "modeltree.h"

namespace vexo {
namespace {

// One 16-unit cell per index; the strip is drawn at the icon size.
constexpr char kStrip[] = R"svg(
<svg xmlns="http://www.w3.org/2000/svg" width="944" height="16" viewBox="0 0 944 16">
<g transform="translate(0 0)"><path d="M2 8 L8 2.5 L14 8" fill="none" stroke="#8a4b2a" stroke-width="1.6"/><rect x="3.5" y="7.5" width="9" height="7" fill="#e8c9a0" stroke="#8a4b2a"/><rect x="7" y="10.5" width="2.5" height="4" fill="#8a4b2a"/></g>
<g transform="translate(16 0)"><path d="M2.5 5.5 L6 2.5 H13.5 V10.5 L10 13.5 H2.5 Z" fill="#cfe0f5" stroke="#2a5a9a"/><path d="M2.5 5.5 H10 V13.5 M10 5.5 L13.5 2.5" fill="none" stroke="#2a5a9a"/></g>
<g transform="translate(32 0)"><rect x="2.5" y="2.5" width="11" height="11" fill="#f3d9c0" stroke="#b05a1a"/><path d="M5 11 L11 5" stroke="#c02020" stroke-width="1.6"/></g>
<g transform="translate(48 0)"><rect x="3.5" y="1.5" width="9" height="13" fill="#bfe0f8" stroke="#3a5a7a"/><path d="M8 1.5 V14.5 M3.5 8 H12.5" stroke="#3a5a7a"/></g>
<g transform="translate(64 0)"><rect x="3.5" y="1.5" width="9" height="13" fill="#bfe0f8" stroke="#3a5a7a"/><path d="M8 1.5 L12.5 3.5 V12.5 L8 14.5 Z" fill="#9ed39a" stroke="#2a7a2a"/></g>
<g transform="translate(80 0)"><rect x="3.5" y="2.5" width="9" height="12" fill="#fff7e0" stroke="#6a5a3a" stroke-dasharray="2 1"/><path d="M3.5 14.5 H12.5" stroke="#6a5a3a" stroke-width="1.5"/></g>
<g transform="translate(96 0)"><path d="M1.5 12.5 L4.5 3.5 H14.5 L11.5 12.5 Z" fill="#2a3a8a" stroke="#1a2050"/><path d="M3 8 H13 M7.8 3.5 L4.8 12.5 M11.2 3.5 L8.2 12.5" stroke="#8aa0e0" stroke-width="0.8"/></g>
<g transform="translate(112 0)"><rect x="2.5" y="2.5" width="4" height="11" fill="#f0b040" stroke="#8a5a10"/><rect x="7.5" y="2.5" width="6" height="11" fill="#e0e0e0" stroke="#808080"/></g>
<g transform="translate(128 0)"><rect x="2.5" y="2.5" width="11" height="11" fill="#d8d8d8" stroke="#505050"/><path d="M2.5 7 L7 2.5 M2.5 11.5 L11.5 2.5 M6 13.5 L13.5 6 M10.5 13.5 L13.5 10.5" stroke="#808080"/></g>
<g transform="translate(144 0)"><circle cx="8" cy="8" r="4.5" fill="#c8c8c8" stroke="#505050" stroke-width="2.2" stroke-dasharray="2.2 1.3"/><circle cx="8" cy="8" r="1.8" fill="#fff" stroke="#505050"/></g>
<g transform="translate(160 0)"><circle cx="8" cy="8" r="6" fill="#fff" stroke="#404080"/><path d="M8 4 V8 H11" fill="none" stroke="#404080" stroke-width="1.4"/></g>
<g transform="translate(176 0)"><rect x="2.5" y="3.5" width="11" height="7" fill="#a0d0f0" stroke="#303030"/><path d="M5 13.5 H11 M8 10.5 V13.5" stroke="#303030" stroke-width="1.4"/></g>
<g transform="translate(192 0)"><circle cx="8" cy="6.5" r="4.5" fill="#ffe860" stroke="#9a8010"/><rect x="6" y="11" width="4" height="3.5" fill="#909090" stroke="#505050"/></g>
<g transform="translate(208 0)"><circle cx="8" cy="4" r="2.5" fill="#f0c8a0" stroke="#7a4a20"/><path d="M3.5 15 V10 Q8 5 12.5 10 V15 Z" fill="#5080c0" stroke="#203a70"/></g>
<g transform="translate(224 0)"><path d="M2 5.5 H11 M8.5 3 L11.5 5.5 L8.5 8 M14 10.5 H5 M7.5 8 L4.5 10.5 L7.5 13" fill="none" stroke="#6a3a9a" stroke-width="1.6"/></g>
<g transform="translate(240 0)"><path d="M3 3.5 V13 M6.5 3.5 V13 M10 3.5 V13 M13.5 3.5 V13" stroke="#c02020" stroke-width="2.2" stroke-linecap="round"/><path d="M2 11 H14.5" stroke="#801010"/></g>
<g transform="translate(256 0)"><path d="M8 1.5 V14.5 M2.4 4.8 L13.6 11.2 M2.4 11.2 L13.6 4.8" stroke="#1a70d0" stroke-width="1.6" stroke-linecap="round"/></g>
<g transform="translate(272 0)"><rect x="6.5" y="1.5" width="3" height="9" rx="1.5" fill="#fff" stroke="#505050"/><circle cx="8" cy="12" r="2.8" fill="#d02020" stroke="#701010"/><path d="M8 6 V11" stroke="#d02020" stroke-width="1.4"/></g>
<g transform="translate(304 0)"><path d="M1.5 5 Q4 2.5 6.5 5 T11.5 5 T14.5 5 M1.5 9 Q4 6.5 6.5 9 T11.5 9 T14.5 9" fill="none" stroke="#d03020" stroke-width="1.5"/><rect x="1.5" y="11.5" width="13" height="3" fill="#a0a0a0" stroke="#606060"/></g>
<g transform="translate(320 0)"><rect x="2.5" y="3.5" width="11" height="10" fill="#e8e8e8" stroke="#404040"/><path d="M5 6 V11" stroke="#c02020" stroke-width="2"/><path d="M11 6 V11" stroke="#1a70d0" stroke-width="2"/><path d="M5 8.5 H11" stroke="#404040"/></g>
<g transform="translate(336 0)"><path d="M8 1.5 Q13 8 13 10.5 A5 5 0 0 1 3 10.5 Q3 8 8 1.5 Z" fill="#70b8f0" stroke="#1a5a9a"/></g>
<g transform="translate(352 0)"><circle cx="8" cy="8" r="6.5" fill="#e03020" stroke="#801010"/><path d="M8 4 V9.5" stroke="#fff" stroke-width="2" stroke-linecap="round"/><circle cx="8" cy="12" r="1.1" fill="#fff"/></g>
<g transform="translate(368 0)"><circle cx="8" cy="8" r="6.5" fill="#e0f0e0" stroke="#2a6a3a"/><path d="M8 8 Q5 2 9 2.5 Z M8 8 Q14 5 13.5 9 Z M8 8 Q11 14 7 13.5 Z M8 8 Q2 11 2.5 7 Z" fill="#2a8a4a"/></g>
<g transform="translate(384 0)"><rect x="2.5" y="2.5" width="8" height="11" fill="#bfe0f8" stroke="#3a5a7a"/><path d="M9 8 H15 M12.5 5.5 L15 8 L12.5 10.5" fill="none" stroke="#2a8a4a" stroke-width="1.5"/></g>
<g transform="translate(400 0)"><path d="M1.5 4 H9 M1.5 8 H12 M1.5 12 H9" stroke="#7a9ab0" stroke-width="1.4"/><path d="M7 2 L9.5 4 L7 6 M10 6 L12.5 8 L10 10 M7 10 L9.5 12 L7 14" fill="none" stroke="#7a9ab0" stroke-width="1.4"/><rect x="13" y="1.5" width="2" height="13" fill="#909090"/></g>
<g transform="translate(416 0)"><path d="M1 13 L6 5 L9 9 L11 6.5 L15 13 Z" fill="#7ac070" stroke="#2a6a2a"/><circle cx="12.5" cy="3.5" r="2" fill="#f0d020"/></g>
<g transform="translate(432 0)"><rect x="1.5" y="4.5" width="13" height="3" fill="#70a040"/><rect x="1.5" y="7.5" width="13" height="3.5" fill="#9a6a3a"/><rect x="1.5" y="11" width="13" height="3.5" fill="#6a4a2a"/></g>
<g transform="translate(448 0)"><rect x="5.5" y="5.5" width="6" height="9" fill="#bfe0f8" stroke="#3a5a7a"/><path d="M2.5 3.5 H14 M3.5 5.5 V14.5 M13.5 5.5 V14.5" stroke="#6a4a2a" stroke-width="1.6"/></g>
<g transform="translate(464 0)"><circle cx="5.5" cy="5.5" r="3" fill="#f8d020" stroke="#a08010"/><path d="M4 13.5 A3 3 0 0 1 5 7.8 A3.5 3.5 0 0 1 11.5 7.5 A3 3 0 0 1 12 13.5 Z" fill="#f4f4f4" stroke="#6a7a8a"/></g>
<g transform="translate(480 0)"><path d="M1.5 14.5 H14.5" stroke="#404040"/><rect x="2.5" y="9" width="2.5" height="5.5" fill="#4a90d0"/><rect x="6" y="4" width="2.5" height="10.5" fill="#4a90d0"/><rect x="9.5" y="7" width="2.5" height="7.5" fill="#4a90d0"/><rect x="13" y="11" width="1.5" height="3.5" fill="#4a90d0"/></g>
<g transform="translate(496 0)"><path d="M1.5 3.5 H14.5 L12.5 8 H3.5 Z" fill="#e05030" stroke="#802010"/><path d="M3.5 8 V14.5 M12.5 8 V14.5" stroke="#606060"/></g>
<g transform="translate(512 0)"><rect x="2.5" y="1.5" width="11" height="13" fill="#e0e0e0" stroke="#505050"/><path d="M2.5 4.5 H13.5 M2.5 7.5 H13.5 M2.5 10.5 H13.5" stroke="#505050"/></g>
<g transform="translate(528 0)"><path d="M8 1.5 L15 14 H1 Z" fill="#f8d030" stroke="#9a7010" stroke-linejoin="round"/><path d="M8 5.5 V10" stroke="#402000" stroke-width="1.8" stroke-linecap="round"/><circle cx="8" cy="12.2" r="1" fill="#402000"/></g>
<g transform="translate(544 0)"><rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="#fde6c8" stroke="#d07010" stroke-dasharray="2.5 1.2" stroke-width="1.2"/><rect x="5" y="5" width="6" height="6" fill="#f0a040" stroke="#a05010"/></g>
<g transform="translate(560 0)"><rect x="1.5" y="2.5" width="13" height="3" fill="#c8a070" stroke="#6a4a2a"/><rect x="1.5" y="6.5" width="13" height="3" fill="#e0e0e0" stroke="#606060"/><rect x="1.5" y="10.5" width="13" height="3" fill="#a0c0e0" stroke="#3a5a7a"/></g>
<g transform="translate(576 0)"><circle cx="8" cy="8" r="3.5" fill="#f8c820" stroke="#b08010"/><path d="M8 1 V3 M8 13 V15 M1 8 H3 M13 8 H15 M3 3 L4.4 4.4 M11.6 11.6 L13 13 M3 13 L4.4 11.6 M11.6 4.4 L13 3" stroke="#d09010" stroke-width="1.3" stroke-linecap="round"/></g>
<g transform="translate(592 0)"><ellipse cx="8" cy="3.5" rx="5.5" ry="2" fill="#d0e0f0" stroke="#3a5a7a"/><path d="M2.5 3.5 V12.5 A5.5 2 0 0 0 13.5 12.5 V3.5" fill="#b0c8e0" stroke="#3a5a7a"/><path d="M2.5 6.5 A5.5 2 0 0 0 13.5 6.5 M2.5 9.5 A5.5 2 0 0 0 13.5 9.5" fill="none" stroke="#3a5a7a"/></g>
<g transform="translate(608 0)"><path d="M5.5 2 L4 14 M11 2 L9.5 14 M2 5.5 H14 M1.5 10.5 H13.5" stroke="#404040" stroke-width="1.4" stroke-linecap="round"/></g>
<g transform="translate(624 0)"><path d="M8 3 L13 11 H3 Z" fill="#404040"/></g>
<g transform="translate(640 0)"><path d="M8 13 L13 5 H3 Z" fill="#404040"/></g>
<g transform="translate(656 0)"><rect x="2.5" y="4.5" width="11" height="8" fill="#f2e2c0" stroke="#7a6030"/><path d="M2.5 8.5 L6.5 4.5 M4.5 12.5 L12.5 4.5 M8.5 12.5 L13.5 7.5" stroke="#a08040"/></g>
<g transform="translate(912 0)"><circle cx="8" cy="8" r="6.5" fill="#3070c0" stroke="#1a3a70"/><path d="M8 7 V12" stroke="#fff" stroke-width="2" stroke-linecap="round"/><circle cx="8" cy="4.5" r="1.1" fill="#fff"/></g>
<g transform="translate(928 0)"><circle cx="8" cy="8" r="4.5" fill="#bfe0f8" stroke="#2a5a9a" stroke-width="2.2" stroke-dasharray="2.2 1.3"/><circle cx="8" cy="8" r="1.8" fill="#fff" stroke="#2a5a9a"/></g>
</svg>
)svg";

// Inactive system icons and the active icon each is the grey form of.
constexpr std::pair<int, int> kInactive[] = {{42, 11}, {43, 13}, {44, 12}, {45, 14}, {46, 15},
                                             {47, 16}, {48, 19}, {49, 20}, {50, 24}, {51, 25},
                                             {52, 23}, {53, 21}, {54, 32}, {55, 31}, {56, 4}};

}  // namespace

// Maps a system type to its cell in the icon strip, which is also its index into the list built by
// CreateTreeImageList. Types 0 to 14 index two parallel tables, so type 6 gives 24 when active and
// 50 when not. Any other value, including a negative one, gives cell 9.
int SystemImageIndex(int systemType, bool active) {
  // Entry k here and entry k of kIdle form one of the pairs listed in kInactive. That is why the
  // grey cell chosen for an idle system is the one greyed from its active cell, and changing one
  // table means changing the other two.
  static constexpr int kActive[] = {11, 13, 12, 14, 15, 16, 24, 25, 23, 21, 32, 31, 4, 19, 20};
  static constexpr int kIdle[] = {42, 43, 44, 45, 46, 47, 50, 51, 52, 53, 54, 55, 56, 48, 49};
  // The bound 15 is the length of both tables, so checking it before indexing keeps both lookups
  // inside them.
  if (systemType < 0 || systemType >= 15) return 9;
  return active ? kActive[systemType] : kIdle[systemType];
}

// Picks the pixel size of a tree icon for a screen density, rounded up to the next of 16, 20, 24
// and 32 and capped at 32.
int TreeIconSize(int dpi) {
  // A zero or negative density is treated as 96, which yields 16.
  if (dpi <= 0) dpi = 96;
  // At 120 dpi this is 1968 / 96 = 20 and at 144 dpi it is 2352 / 96 = 24. At 100 dpi it is 1648 /
  // 96 = 17, which the loop below rounds up to 20.
  const int wanted = (16 * dpi + 48) / 96;  // multiply-divide, rounded to nearest
  for (int size : {16, 20, 24, 32})
    if (size >= wanted) return size;
  // Reached only when wanted exceeds 32; at 288 dpi wanted is 48, and the icons still get 32
  // pixels.
  return 32;
}

// Renders the whole SVG strip once into an image, fills the inactive cells with grey copies of
// their active cells, then cuts the strip into one square icon per cell. If the SVG does not parse
// or the image cannot be allocated, it returns false and leaves the list empty. On success the
// list holds kTreeIconCount icons in cell order.
bool CreateTreeImageList(std::vector<QIcon>& list, int dpi, qreal scale) {
  // Clearing first means a failed call never leaves icons of an earlier size in the list.
  list.clear();
  const int size = TreeIconSize(dpi);
  // Device pixels per cell: size 20 at scale 1.5 gives 30. The floor of 1 keeps a tiny or zero
  // scale from asking for an empty image.
  const int px = qMax(1, qRound(size * scale));
  // fromRawData wraps kStrip without copying it, which works because the array is static. Taking
  // sizeof minus one drops the terminating null from the data.
  QSvgRenderer svg(QByteArray::fromRawData(kStrip, sizeof kStrip - 1));
  if (!svg.isValid()) return false;
  // The cells sit side by side in one row, so cell i covers columns i*px up to i*px+px-1. The
  // 32-bit premultiplied format is what lets the loop below read each scan line as an array of
  // QRgb.
  QImage strip(px * kTreeIconCount, px, QImage::Format_ARGB32_Premultiplied);
  if (strip.isNull()) return false;
  // A new QImage starts with undefined pixels. Clearing them keeps transparent any cell the SVG
  // draws nothing into, including the inactive cells, which have no group in the SVG until the
  // loop below fills them.
  strip.fill(Qt::transparent);
  {
    // Rendering with no target rectangle scales the SVG view box to the whole strip, so each
    // 16-unit group lands in a px-wide cell. The painter lives in its own block so painting has
    // ended before the pixels are read and written directly.
    QPainter p(&strip);
    svg.render(&p);
  }
  // Each pair reads from cell active and writes to cell idle in the same rows. Every idle cell is
  // above 41 and every active cell is below 33, so no source cell is overwritten before it is
  // read.
  for (auto [idle, active] : kInactive) {
    for (int y = 0; y < px; ++y) {
      // scanLine on a non-const image returns a writable pointer to the row.
      auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
      for (int x = 0; x < px; ++x) {
        const QRgb c = row[active * px + x];
        // The weights 11, 16 and 5 sum to 32, so g is a weighted average from 0 to 255. Because
        // the channels are premultiplied, g never exceeds the pixel's alpha.
        const int g = (qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5) / 32;
        // Inactive icons keep 60% of the original opacity.
        const int a = qAlpha(c) * 3 / 5;
        // Capping at a keeps the premultiplied rule that no channel exceeds alpha. Opaque red
        // (255,0,0,255) gives g 87, a 153 and v 52+51=103. Opaque white gives g 255 and v
        // min(204,153)=153, which is white at 60% opacity. A transparent pixel stays all zeros.
        const int v = qMin(g * 3 / 5 + a / 3, a);  // premultiplied, lighter than the active form
        row[idle * px + x] = qRgba(v, v, v, a);
      }
    }
  }
  // Reserving the full count up front means the emplace_back calls below never reallocate the
  // vector.
  list.reserve(kTreeIconCount);
  for (int i = 0; i < kTreeIconCount; ++i) {
    // copy lifts cell i out of the strip as a separate px by px image, so each icon keeps its own
    // pixels once the strip is gone.
    QPixmap pm = QPixmap::fromImage(strip.copy(i * px, 0, px, px));
    // Setting the ratio makes the px-pixel image count as px / scale logical pixels, for example
    // 30 / 1.5 = 20. The icon then lays out at the chosen size while drawing at full device
    // resolution.
    pm.setDevicePixelRatio(scale);
    list.emplace_back(pm);
  }
  return true;
}

}  // namespace vexo
