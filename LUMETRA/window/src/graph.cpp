// The results sheet: the table of a grid run and its contour plot.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "lumetui/window.h"
#include "vexoui/dragdrop.h"

namespace lumet {

namespace {
const char* const kQuantities[6] = {"Direct illumination",  "Externally reflected",  "Internally reflected",
                                    "Total sunlight factor", "Total daylight factor", "Total illumination"};

QComboBox* QuantityBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName("quantity");
  for (const char* q : kQuantities) box->addItem(q);
  return box;
}

double Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
}  // namespace

// Packs scale index k into a colour with red in the low byte, green next and blue above, using
// three linear pieces that meet near k = 233 and k = 466. Each component is cut to an int and
// masked to its low 8 bits. For example, k = 0 gives red 0, green 0, blue 50, and k = 700 gives
// red 255, green 255, blue 0.
std::uint32_t ContourColour(int k) {
  double r, g, b;
  if (k < 233) {
    r = 0.52 * k;
    g = 0;
    b = 0.3 * k + 50;
  } else if (k < 466) {
    r = 243 - 0.52 * k;
    g = 0.77 * k - 179;
    b = 0.26 * k + 59;
  } else {
    r = 1.09 * k - 508;
    g = 0.32 * k + 31;
    b = 539 - 0.77 * k;
  }
  auto c = [](double v) { return static_cast<std::uint32_t>(static_cast<int>(v) & 0xFF); };
  return c(r) + 256 * c(g) + 65536 * c(b);
}

// ---- Plot -------------------------------------------------------------------------------------
CGrph::CGrph(QWidget* parent) : QWidget(parent) {
  setObjectName("plot");
  setMinimumSize(300, 220);
}

// Takes the grid size as n2 before n1, and stores the results pointer for later; it does not copy
// the results. cosA is the cosine of the angle between the two step directions. The plane is drawn
// as a parallelogram W wide and H high, scaled to fit the widget while keeping its shape.
void CGrph::SetGrid(const Vector& step1, const Vector& step2, int N2, int N1, const std::vector<GridRecord>* results,
                    int q) {
  const double l1 = Length(step1), l2 = Length(step2);
  cosA = l1 > 0 && l2 > 0 ? (step1.x * step2.x + step1.y * step2.y + step1.z * step2.z) / (l1 * l2) : 0;
  sinA = std::sqrt(1 - cosA * cosA);
  n1 = N1;
  n2 = N2;
  clientWidth = width();
  clientHeight = height();
  // A plane needs two points each way; fewer give an empty plot.
  if (n1 < 2 || n2 < 2 || sinA == 0) {
    plotWidth = plotHeight = 0;
    pixels_.clear();
    results_ = results;
    quantity = q;
    return;
  }
  // Example: steps (1,0,0) and (0,0.75,0) with 5 by 5 points give L1 = 4, L2 = 3, W = 4 and H = 3.
  // In a 400 by 220 widget this yields plotWidth 293, plotHeight 220, pitchX 73.25 and pitchY =
  // slant = 55.
  const double L1 = l1 * (n1 - 1), L2 = l2 * (n2 - 1), lean = std::fabs(cosA) * L2;
  const double W = L1 + lean, H = L2 * sinA;
  plotWidth = clientWidth;
  plotHeight = clientHeight;
  const double ratio = static_cast<double>(clientWidth) / clientHeight;
  if (ratio > W / H) plotWidth = static_cast<int>(clientHeight * W / H);
  if (ratio < W / H) plotHeight = static_cast<int>(clientWidth * H / W);
  pitchX = plotWidth * L1 / ((n1 - 1) * W);
  pitchY = static_cast<double>(plotHeight) / (n2 - 1);
  slant = plotHeight / ((n2 - 1) * sinA);
  // When the angle between the directions is obtuse, the parallelogram leans left, so the whole
  // plot shifts right by the lean, measured in pixels.
  leanOffset = cosA < 0 ? static_cast<int>(lean / W * plotWidth) : 0;
  // Pixels are stored column by column: a pixel's index is col * plotHeight + row, which Pixel and
  // Store both rely on.
  pixels_.assign(static_cast<size_t>(plotWidth) * plotHeight, 0);
  results_ = results;
  quantity = q;
}

// Grid records are stored with i along the first direction and j along the second, at index i * n2
// + j. The quantity numbers follow the order of kQuantities.
double CGrph::Value(int i, int j) const {
  const GridRecord& r = (*results_)[static_cast<size_t>(i) * n2 + j];
  switch (quantity) {
    case 0: return r.sky;
    case 1: return r.reflected;
    case 2: return r.internal;
    case 3: return r.unused;
    case 4: return r.df;
    default: return r.sky + r.reflected + r.internal;
  }
}

// Values below 1e-5 are left out, so zeros, such as points outside the room, do not stretch the
// log range. Scale maps the range onto indices 0..700; for example, values from 100 to 10000 give
// logs 2..4, so scale is 350 and 1000 maps to k = 350.
void CGrph::ValueRange() {
  minLog = 1e100;
  maxLog = -1e100;
  for (int i = 0; results_ && i < n1; ++i)
    for (int j = 0; j < n2; ++j) {
      const double v = Value(i, j);
      if (v < 1e-5) continue;
      minLog = std::min(minLog, std::log10(v));
      maxLog = std::max(maxLog, std::log10(v));
    }
  if (maxLog - minLog > 0) scale = 700 / (maxLog - minLog);
  else scale = maxLog == 0 ? 0 : 700 / maxLog;
}

// Row 0 is the top of the image, so y counts up from the bottom. Any point off the plot sets
// failed_, which ends every loop in Render.
void CGrph::Store(double x, double y, double value) {
  const int col = static_cast<int>(x), row = static_cast<int>(plotHeight - 1 - y);
  if (col <= -1 || col >= plotWidth || row < 0 || row >= plotHeight) {
    failed_ = true;
    return;
  }
  // Clamping keeps log values that are raised to minLog, or that overshoot in the interpolation,
  // inside the colour scale.
  int k = static_cast<int>((value - minLog) * scale);
  k = std::clamp(k, 0, 700);
  pixels_[static_cast<size_t>(col) * plotHeight + row] = ContourColour(k);
}

void CGrph::Render() {
  ValueRange();
  failed_ = false;
  if (pixels_.empty() || !results_) return;
  // Each grid cell is filled column by column. Along x, the bottom edge (j) and top edge (j+1) are
  // interpolated linearly between the cell's corners. Up each column, the value steps from bottom
  // towards top by one slant-th of the difference per pixel row.
  for (int i = 0; i + 1 < n1 && !failed_; ++i)
    for (int j = 0; j + 1 < n2 && !failed_; ++j) {
      // Values at or below 1e-5 are drawn at minLog, the lowest colour.
      const double z00 = LogValue(Value(i, j), minLog), z10 = LogValue(Value(i + 1, j), minLog);
      const double z01 = LogValue(Value(i, j + 1), minLog), z11 = LogValue(Value(i + 1, j + 1), minLog);
      const double x0 = leanOffset + i * pitchX + j * slant * cosA;
      // Each pixel row up the cell moves right by cosA / sinA pixels, which follows the lean of
      // the second direction.
      const double shift = sinA > 0 ? cosA / sinA : 0;
      for (double x = x0; x < x0 + pitchX && !failed_; x += 1) {
        const double bottom = z00 + (x - x0) * (z10 - z00) / pitchX;
        const double top = z01 + (x - x0) * (z11 - z01) / pitchX;
        const double step = (top - bottom) / slant;
        double value = bottom;
        for (double y = j * pitchY, h = 0; y < (j + 1) * pitchY && !failed_; y += 1, h += 1) {
          value += step;
          Store(x + h * shift, y, value);
        }
      }
    }
  // The message box replaces update(), so a failed render is not repainted.
  if (failed_) {
    plat::MessageBox(0, "This program was about to perform an illegal operation.\nPlease notify the vendor of the error.",
                     "Lumet", plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  update();
}

void CGrph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (plotWidth <= 0 || plotHeight <= 0) return;
  QImage image(plotWidth, plotHeight, QImage::Format_RGB32);
  for (int x = 0; x < plotWidth; ++x)
    for (int y = 0; y < plotHeight; ++y) {
      const std::uint32_t c = Pixel(x, y);
      // The packed value keeps red in the low byte, which is the reverse of Qt's order, so it is
      // unpacked per channel.
      image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  p.drawImage(0, 0, image);
  p.setPen(QPen(QColor(204, 204, 204), 0));
  // Lines of constant i run from the bottom edge up to the top, shifted by the full lean; lines of
  // constant j are horizontal, with j = 0 at the bottom.
  for (int i = 0; i < n1; ++i) {
    const double x = leanOffset + i * pitchX;
    p.drawLine(static_cast<int>(x), plotHeight, static_cast<int>(x + (n2 - 1) * slant * cosA), 0);
  }
  for (int j = 0; j < n2; ++j) {
    const double y = plotHeight - j * pitchY, x = leanOffset + j * slant * cosA;
    p.drawLine(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + (n1 - 1) * pitchX), static_cast<int>(y));
  }
}

// ---- Sheet ------------------------------------------------------------------------------------
CGraphSheet::CGraphSheet(const DaylightCalc& c, QWidget* parent) : vui::PropertySheet("DayGraph", parent), calc(c) {
  setObjectName("dayGraph");
  applyButton()->hide();
  tablePage = new CGridPage(*this);
  graphPage = new CGraphPage(*this);
  addPage(tablePage);
  addPage(graphPage);
  char buf[64];
  // The mesh spacings are formatted once, with width 5 and two decimals; for example, 0.75 gives "
  // 0.75". The table page builds its spacing line from these.
  std::snprintf(buf, sizeof buf, "%5.2f", Plane().meshdist1);
  spacing1 = buf;
  std::snprintf(buf, sizeof buf, "%5.2f", Plane().meshdist2);
  spacing2 = buf;
  resize(640, 520);
}

void CGraphSheet::showEvent(QShowEvent* event) {
  vui::PropertySheet::showEvent(event);
  // Opens on the graph, the table filled first.
  if (activeIndex() == 0) setActivePage(1);
}

// Illuminances are shown without decimals; quantities 3 and 4 are shown with two decimals,
// matching the " %" unit in ScaleLabel.
QString CGraphSheet::ValueText(const GridRecord& r, int q) {
  switch (q) {
    case 0: return QString::asprintf("%14.0f", r.sky);
    case 1: return QString::asprintf("%14.0f", r.reflected);
    case 2: return QString::asprintf("%14.0f", r.internal);
    case 3: return QString::asprintf("%12.2f", r.unused);
    case 4: return QString::asprintf("%12.2f", r.df);
    default: return QString::asprintf("%14.0f", r.sky + r.reflected + r.internal);
  }
}

// Row 0 and column 0 hold the headers set in onInitPage. Point j goes to row size2 - j, so the
// second direction counts upward as in the plot; for example, with size2 = 5, j = 0 lands in row
// 5, which is labelled 0.
void CGraphSheet::FillTable(int q) {
  QTableWidget* t = tablePage->table();
  for (int i = 0; i < calc.size1; ++i)
    for (int j = 0; j < calc.size2; ++j) {
      const GridRecord& r = calc.grid[static_cast<size_t>(i) * calc.size2 + j];
      t->setItem(calc.size2 - j, i + 1, new QTableWidgetItem(ValueText(r, q)));
    }
}

CGridPage::CGridPage(CGraphSheet& sheet) : vui::PropertyPage("Table"), sheet_(sheet) {
  quantity_ = QuantityBox(this);
  table_ = new QTableWidget(this);
  table_->setObjectName("values");
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  title_ = new QLabel(this);
  plane_ = new QLabel(this);
  spacing_ = new QLabel(this);
  points_ = new QLabel(this);
  auto* copy = new QPushButton("Copy to clipboard", this);
  copy->setObjectName("copy");
  auto* v = new QVBoxLayout(this);
  v->addWidget(quantity_);
  for (QLabel* l : {title_, plane_, spacing_, points_}) v->addWidget(l);
  v->addWidget(table_, 1);
  v->addWidget(copy);
  // The choice is kept in the sheet, so the other page shows the same quantity when it becomes
  // active.
  connect(quantity_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    sheet_.quantity = index;
    sheet_.FillTable(index);
  });
  connect(copy, &QPushButton::clicked, this, &CGridPage::OnCopy);
}

void CGridPage::onInitPage() {
  const int n1 = sheet_.calc.size1, n2 = sheet_.calc.size2;
  // One extra row and column hold the point numbers of the first and second direction.
  table_->setRowCount(n2 + 1);
  table_->setColumnCount(n1 + 1);
  table_->setItem(0, 0, new QTableWidgetItem("Grid points"));
  for (int r = 1; r <= n2; ++r) table_->setItem(r, 0, new QTableWidgetItem(QString::asprintf("%14d", n2 - r)));
  for (int c = 1; c <= n1; ++c) table_->setItem(0, c, new QTableWidgetItem(QString::asprintf("%14d", c - 1)));
  title_->setText(QString::fromStdString(sheet_.title));
  plane_->setText(QString::fromStdString(sheet_.plane));
  spacing_->setText(QString::fromStdString("Distance betweenr grid points:" + sheet_.spacing1 + " m and" +
                                           sheet_.spacing2 + " m."));
  points_->setText(QString::fromStdString("First point " + sheet_.first + " last point " + sheet_.last + "."));
}

bool CGridPage::onSetActive() {
  quantity_->setCurrentIndex(sheet_.quantity);
  sheet_.FillTable(sheet_.quantity);
  return true;
}

std::string CGridPage::TableText() const {
  std::string out;
  for (int r = 0; r < table_->rowCount(); ++r)
    for (int c = 0; c < table_->columnCount(); ++c) {
      const QTableWidgetItem* item = table_->item(r, c);
      // Empty cells still emit their separator, so the columns stay aligned when pasted.
      out += item ? item->text().toStdString() : std::string();
      out += c + 1 < table_->columnCount() ? '\t' : '\n';
    }
  return out + sheet_.title + "\n" + sheet_.plane + "\n";
}

void CGridPage::OnCopy() { vui::SetClipboardText(TableText()); }

CGraphPage::CGraphPage(CGraphSheet& sheet) : vui::PropertyPage("Graph"), sheet_(sheet) {
  quantity_ = QuantityBox(this);
  plot_ = new CGrph(this);
  auto* copy = new QPushButton("Copy to clipboard", this);
  copy->setObjectName("copy");
  auto* v = new QVBoxLayout(this);
  v->addWidget(quantity_);
  // These spacings leave room for what paintEvent draws around the plot's geometry: the bar at top
  // - 30, its labels at top - 20, the row numbers at left - 32 and the column numbers below.
  v->addSpacing(34);  // the colour bar and its labels
  auto* h = new QHBoxLayout;
  h->addSpacing(36);  // the numbers along the second direction
  h->addWidget(plot_, 1);
  v->addLayout(h, 1);
  v->addSpacing(18);  // the numbers along the first direction
  v->addWidget(copy);
  connect(quantity_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    sheet_.quantity = index;
    ShowQuantity();
  });
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setImage(plot_->grab().toImage()); });
}

void CGraphPage::onInitPage() {
  // The layout is activated first, so that SetGrid reads the plot's final width and height when it
  // fits the parallelogram.
  layout()->activate();
  plot_->resize(plot_->size());
  plot_->SetGrid(sheet_.calc.step1, sheet_.calc.step2, sheet_.calc.size2, sheet_.calc.size1, &sheet_.calc.grid,
                 sheet_.quantity);
}

bool CGraphPage::onSetActive() {
  quantity_->setCurrentIndex(sheet_.quantity);
  ShowQuantity();
  return true;
}

void CGraphPage::ShowQuantity() {
  plot_->quantity = sheet_.quantity;
  plot_->Render();
  // The page is repainted too, because its scale labels depend on the new min and max that Render
  // computed.
  update();
}

QString CGraphPage::ScaleLabel(int k) const {
  // Ten labels run evenly in log from the maximum (k = 0) to the minimum (k = 9). For example,
  // with logs 2..4, k = 3 gives 10^3.333, which is about 2154.43.
  const double v = std::pow(10.0, plot_->maxLog - k * (plot_->maxLog - plot_->minLog) / 9);
  QString text = QString::asprintf("%6.2f", v);
  if (k == 9) text += plot_->quantity == 3 || plot_->quantity == 4 ? " %" : " lux";
  return text;
}

void CGraphPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = plot_->geometry();
  const int left = r.left(), top = r.top();
  // The colour bar, the high end at the left.
  QImage bar(463, 10, QImage::Format_RGB32);
  for (int e = 0; e < 463; ++e) {
    // The index runs from 698 at e = 0 down to 1 at e = 462, so the bar's high end sits under the
    // k = 0 label. The labels are spaced 51 pixels apart, so nine steps span about the bar's
    // width.
    const std::uint32_t c = ContourColour((463 - e) * 700 / 464);
    for (int y = 0; y < 10; ++y) bar.setPixel(e, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }
  p.drawImage(left, top - 30, bar);
  QFont small = font();
  small.setPointSize(7);
  p.setFont(small);
  for (int k = 0; k <= 9; ++k)
    p.drawText(QRect(left + 51 * k - 30, top - 20, 60, 14), Qt::AlignHCenter | Qt::AlignTop, ScaleLabel(k));
  QFont axis = font();
  axis.setPointSize(9);
  p.setFont(axis);
  for (int k = 0; k < plot_->n2; ++k)
    p.drawText(QPointF(left - 32, top + plot_->plotHeight - k * plot_->pitchY), QString::number(k));
  for (int k = 0; k < plot_->n1; ++k)
    p.drawText(QRect(left + plot_->leanOffset + k * static_cast<int>(plot_->pitchX) - 20, top + plot_->plotHeight, 40, 16),
               Qt::AlignHCenter | Qt::AlignTop, QString::number(k));
}

}  // namespace lumet
