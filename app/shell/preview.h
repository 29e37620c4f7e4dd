#pragma once
// File > Browse: the open dialog with a pane below it that draws a wireframe of the project
// file selected, read into a model of its own without opening it.
#include <QFileDialog>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class STEPmodel;

namespace vexo {

class CSimPreview : public QWidget {
  Q_OBJECT
 public:
  explicit CSimPreview(QWidget* parent = nullptr);

  // Where the smallest projected point is drawn and how large: the drawing fills 1/1.05 of the
  // pane in its tighter direction and is centred in the other.
  struct Fit {
    int originX = 0, originY = 0;  // the smallest projected x and y
    int offsetX = 0, offsetY = 0;  // where they are drawn
    double scale = 1;              // pane pixels per projected unit
  };
  // Projected points (integers, y up) into a pane of `width` x `height` pixels. A model without
  // extent in one direction is fitted by the other; a single point is centred.
  static Fit FitView(const std::vector<QPoint>& points, int width, int height);
  // A point in the model (metres) projected as the preview looks at it: from (1, 1, -1), z up,
  // in millimetres.
  static QPoint Project(double x, double y, double z);

  // Empties `model` and reads the file into it (a file of a newer format is not read); false
  // when nothing was read.
  bool LoadModel(const QString& file, STEPmodel* model);
  // Takes the edges of every face of the model to draw; the number of lines. The drawing is
  // fitted to the pane each time it is painted, so it follows the pane's size.
  int DrawModel(STEPmodel* model);
  int lines() const { return lines_; }
  // The pane's drawing at its present size.
  QPixmap picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paint(QPainter& painter, const QSize& size) const;

  std::vector<QPoint> points_;                  // what the fit is made for
  std::vector<std::pair<QPoint, QPoint>> segments_;  // projected edges
  int lines_ = 0;
};

class CVexoFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  // The preview model shares the schema of `main`, the project's model.
  CVexoFileDialog(STEPmodel* main, QWidget* parent = nullptr);
  ~CVexoFileDialog() override;

  CSimPreview* preview() const { return preview_; }
  // A project file, a backup or an XML model is drawn; any other file leaves the drawing.
  void OnFileNameChange(const QString& path);

 private:
  std::unique_ptr<STEPmodel> model_;
  CSimPreview* preview_;
};

}  // namespace vexo
