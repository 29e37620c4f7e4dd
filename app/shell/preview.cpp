/*
 * Draws a wireframe of a model file in the open dialog without opening it. On each change of the
 * selected file, CVexoFileDialog has its CSimPreview read the file into the dialog's private model
 * and collect the projected vertex points and face edges, then empties that model again, so the
 * preview keeps only projected copies. Project maps model coordinates to integer projected units,
 * FitView derives scale and centring from the points, and paint turns both into pixels with y
 * flipped. The fit is worked out again on every paint, so a resized pane is redrawn at its new
 * size without reading the file again.
 */
#include "preview.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>

#include "document.h"
#include "koda/probe.h"
#include "koda/stepaggr.h"
#include "platform/text.h"
#include "zanmdl/entities.h"

namespace vexo {

CSimPreview::CSimPreview(QWidget* parent) : QWidget(parent) {
  setObjectName("preview");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setEnabled(false);  // it takes no input
}

// Worked example: (1, 0, 0) gives sx = 0.7071 * 1000 = 707 and sy = 0.4082 * 1000 = 408.
QPoint CSimPreview::Project(double x, double y, double z) {
  // Looking along (1, 1, -1) with z up: right = (1, -1, 0)/sqrt 2, up = (1, 1, 2)/sqrt 6.
  static const double r = 1 / std::sqrt(2.0), u = 1 / std::sqrt(6.0);
  const double sx = (x - y) * r * 1000.0;
  const double sy = (x + y + 2 * z) * u * 1000.0;
  // The casts truncate toward zero, so parts smaller than a projected unit are lost.
  return {static_cast<int>(sx), static_cast<int>(sy)};
}

CSimPreview::Fit CSimPreview::FitView(const std::vector<QPoint>& points, int width, int height) {
  Fit f;
  // An empty list or a pane without area gives the default Fit: origin 0, offset 0, scale 1.
  if (points.empty() || width <= 0 || height <= 0) return f;
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (const QPoint& p : points) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  // Example: x spans 0..1000 and y spans 0..500 in a 210 by 210 pane. The spans become 1050 and
  // 525, so the scale is min(0.4, 0.2) = 0.2, offsetX = (210 - 200) / 2 = 5 and offsetY = (210 -
  // 100) / 2 = 55.
  const double spanX = (static_cast<double>(maxX) - minX) * 1.05, spanY = (static_cast<double>(maxY) - minY) * 1.05;
  // Nothing to divide by in a direction without extent: the other decides, or nothing does.
  if (spanX > 0 && spanY > 0) f.scale = std::min(height / spanY, width / spanX);
  else if (spanX > 0) f.scale = width / spanX;
  else if (spanY > 0) f.scale = height / spanY;
  // For a single point both spans are 0 and the scale stays 1, so the offsets come to half the
  // width and half the height: the point is centred.
  f.originX = minX;
  f.originY = minY;
  f.offsetX = static_cast<int>((width - (static_cast<double>(maxX) - minX) * f.scale) * 0.5);
  f.offsetY = static_cast<int>((height - (static_cast<double>(maxY) - minY) * f.scale) * 0.5);
  return f;
}

bool CSimPreview::LoadModel(const QString& file, STEPmodel* model) {
  // The model is emptied first, so a read that fails leaves it empty and the function answers
  // false.
  model->Delete();
  const std::string path = file.toStdString();
  model->Name(path.c_str());
  ModelFileInfo info{};
  ProbeFileFormat(path.c_str(), &info);
  {
    plat::ClassicLocale english;
    // The probe's answer is used first. With status 2 only format 1 is read, as XML. Otherwise
    // kind 1 or 2 chooses the reader, and the file's extension decides only when the probe names
    // neither kind.
    if (info.status == 2) {
      if (info.format == 1) model->ReadXml();  // a newer format is not read at all
    } else if (info.kind == 1) {
      model->ReadXml();
    } else if (info.kind == 2) {
      model->Read(true);
    } else if (IsXmlModelExtension(('.' + QFileInfo(file).suffix()).toStdString().c_str())) {
      model->ReadXml();
    } else {
      model->Read(true);
    }
  }
  return !model->IsEmpty();
}

int CSimPreview::DrawModel(STEPmodel* model) {
  points_.clear();
  segments_.clear();
  lines_ = 0;
  // The old drawing is cleared before the null test, so a null model leaves an empty pane.
  if (!model) {
    update();
    return 0;
  }
  // The outline of every vertex that is not a shell vertex decides the fit.
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == Vertex::kType) {
      auto* v = static_cast<Vertex*>(h);
      if (Vector3d* p = v->HasGeometry(); p && !v->Shell()) points_.push_back(Project(p->X(), p->Y(), p->Z()));
    }
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Face::kType) continue;
    STEPaggr* edges = static_cast<Face*>(h)->HasEdge();
    for (STEPlist* n = edges ? edges->first : nullptr; n; n = n->next) {
      STEPheader* e = n->value.inst;
      if (!e || e->Type() != Edge::kType) continue;
      QPoint ends[2];
      int found = 0;
      STEPaggr* vertices = static_cast<Edge*>(e)->HasVertex();
      // Only the first two vertices with geometry are taken. An edge listed by two faces adds two
      // segments, and both are counted in lines_.
      for (STEPlist* m = vertices ? vertices->first : nullptr; m && found < 2; m = m->next) {
        STEPheader* v = m->value.inst;
        if (!v || v->Type() != Vertex::kType) continue;
        if (Vector3d* p = static_cast<Vertex*>(v)->HasGeometry()) ends[found++] = Project(p->X(), p->Y(), p->Z());
      }
      if (found < 2) continue;
      segments_.emplace_back(ends[0], ends[1]);
      ++lines_;
    }
  }
  update();
  return lines_;
}

void CSimPreview::paint(QPainter& painter, const QSize& size) const {
  painter.fillRect(QRect(QPoint(0, 0), size), QColor(192, 192, 192));
  // Without segments only the grey background is drawn, even when points exist.
  if (!segments_.empty()) {
    const Fit fit = FitView(points_, size.width(), size.height());
    painter.setPen(QPen(QColor(255, 0, 0), 0));
    auto screen = [&](const QPoint& p) {
      // Projected y grows upward and screen y grows downward, so y is subtracted from the height;
      // the smallest point lands at the offsets.
      return QPointF(static_cast<int>((p.x() - fit.originX) * fit.scale) + fit.offsetX,
                     size.height() - (static_cast<int>((p.y() - fit.originY) * fit.scale) + fit.offsetY));
    };
    for (const auto& [a, b] : segments_) painter.drawLine(screen(a), screen(b));
  }
}

QPixmap CSimPreview::picture() const {
  // A zero-sized pane would give a null pixmap that cannot be painted on, so the size is at least
  // 1 by 1.
  QPixmap picture(size().expandedTo(QSize(1, 1)));
  QPainter painter(&picture);
  paint(painter, picture.size());
  return picture;
}

void CSimPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, size());
  // The frame is drawn on screen only, not in picture().
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

CVexoFileDialog::CVexoFileDialog(STEPmodel* main, QWidget* parent)
    : QFileDialog(parent), model_(std::make_unique<STEPmodel>(main)) {
  setObjectName("browse");
  setOption(QFileDialog::DontUseNativeDialog);  // the preview lives in Qt's own dialog
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  preview_ = new CSimPreview(this);
  // The pane takes a height in the proportion of the screen to the dialog, below the files.
  const QScreen* s = QGuiApplication::primaryScreen();
  // Example: a 1920 by 1080 screen and a dialog hint of 400 give 1080 * 400 / 1920 = 225 pixels.
  // Without a screen the height is 200, and it is never below 120.
  const int extra = s && s->size().width() > 0 ? s->size().height() * sizeHint().height() / s->size().width() : 200;
  preview_->setMinimumHeight(std::max(120, extra));
  const QSize before = sizeHint();
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // The file list keeps the height it has without the pane, and the larger share of what a
    // resize adds; the pane the rest.
    const int row = grid->rowCount();
    // A span of -1 makes the pane reach across every column of the new bottom row.
    grid->addWidget(preview_, row, 0, 1, -1);
    for (int r = 0; r < row; ++r)
      if (QLayoutItem* item = grid->itemAtPosition(r, 0); item && item->widget() &&
                                                         item->widget()->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
        grid->setRowStretch(r, 3);
    grid->setRowStretch(row, 1);
  }
  // The size hint is taken before the pane is added, so the new height adds the pane's minimum to
  // the height the dialog had without it.
  resize(std::max(before.width(), 640), before.height() + preview_->minimumHeight());
  connect(this, &QFileDialog::currentChanged, this, &CVexoFileDialog::OnFileNameChange);
}

CVexoFileDialog::~CVexoFileDialog() = default;

void CVexoFileDialog::OnFileNameChange(const QString& path) {
  const QString ext = QLatin1Char('.') + QFileInfo(path).suffix();
  // The extension test ignores case, so ".ZAN" is drawn as well.
  if (ext.compare(".zan", Qt::CaseInsensitive) == 0 || ext.compare(".dbk", Qt::CaseInsensitive) == 0 ||
      IsXmlModelExtension(ext.toStdString().c_str())) {
    preview_->LoadModel(path, model_.get());
    preview_->DrawModel(model_.get());
    // The preview keeps only projected copies, so the model can be emptied at once.
    model_->Delete();
  } else {
    // Any other file keeps the last drawing and only repaints it.
    preview_->update();
  }
}

}  // namespace vexo
