/*
 * Each dialog builds its widgets in its constructor and ends with exchange(false), which loads its
 * public value members into the fields. OK runs accept(), which calls exchange(true) to read the
 * fields back and closes only when every field converts. Callers run exec() and then read the same
 * public members. F1 asks for the help topic given at construction.
 */
#include "planmovedlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "vexoui/dataexchange.h"
#include "vexoui/propertysheet.h"

namespace vexo {

PlanDialog::PlanDialog(QWidget* parent, const QString& title, const char* helpTopic) : QDialog(parent), help_(helpTopic) {
  setWindowTitle(title);
}

// Created on first call and reused afterwards, so the OK and Cancel connections are made only
// once.
QDialogButtonBox* PlanDialog::buttons() {
  if (!buttons_) {
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  return buttons_;
}

// When exchange reports a bad field the dialog stays open with the user's entries intact.
void PlanDialog::accept() {
  if (exchange(true)) QDialog::accept();
}

void PlanDialog::keyPressEvent(QKeyEvent* event) {
  // F1 is consumed only when a help topic was given; otherwise the key takes QDialog's default
  // handling.
  if (event->key() == Qt::Key_F1 && help_) {
    vui::PostHelpRequest(help_);
    return;
  }
  QDialog::keyPressEvent(event);
}

// The object name identifies the field; the 80-pixel minimum keeps numbers readable in form and
// grid layouts.
QLineEdit* PlanDialog::numberField(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::fromLatin1(name));
  e->setMinimumWidth(80);
  return e;
}

QCheckBox* PlanDialog::checkField(const char* name, const QString& text) {
  auto* c = new QCheckBox(text, this);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// ---- Options ------------------------------------------------------------------------------

CViewOptionsDlg::CViewOptionsDlg(QWidget* parent, const ViewOptions& v)
    : PlanDialog(parent, QStringLiteral("Options"), "kestra\\kestra_options.htm"), values(v) {
  setObjectName(QStringLiteral("viewOptions"));
  auto* top = new QHBoxLayout;
  auto* view = new QGroupBox(QStringLiteral("3D view (m)"), this);
  // Row 0 holds the column headings and rows 1 to 3 the X, Y and Z fields, in both group boxes.
  auto* vg = new QGridLayout(view);
  vg->addWidget(new QLabel(QStringLiteral("Eye")), 0, 1);
  vg->addWidget(new QLabel(QStringLiteral("Viewpoint")), 0, 2);
  auto* box = new QGroupBox(QStringLiteral("Bounding Box (m)"), this);
  auto* bg = new QGridLayout(box);
  bg->addWidget(new QLabel(QStringLiteral("Min")), 0, 1);
  bg->addWidget(new QLabel(QStringLiteral("Max")), 0, 2);
  static const char* const axes[3] = {"X", "Y", "Z"};
  static const char* const eyeNames[3] = {"eyeX", "eyeY", "eyeZ"};
  static const char* const viewNames[3] = {"viewX", "viewY", "viewZ"};
  static const char* const minNames[3] = {"minX", "minY", "minZ"};
  static const char* const maxNames[3] = {"maxX", "maxY", "maxZ"};
  for (int i = 0; i < 3; ++i) {
    vg->addWidget(new QLabel(QString::fromLatin1(axes[i])), i + 1, 0);
    bg->addWidget(new QLabel(QString::fromLatin1(axes[i])), i + 1, 0);
    vg->addWidget(eye_[i] = numberField(eyeNames[i]), i + 1, 1);
    vg->addWidget(view_[i] = numberField(viewNames[i]), i + 1, 2);
    bg->addWidget(min_[i] = numberField(minNames[i]), i + 1, 1);
    bg->addWidget(max_[i] = numberField(maxNames[i]), i + 1, 2);
  }
  top->addWidget(view);
  top->addWidget(box);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Grid (m)"), grid_ = numberField("grid"));
  form->addRow(QStringLiteral("Scale"), scale_ = numberField("scale"));
  form->addRow(QStringLiteral("Snap (m)"), snap_ = numberField("snap"));
  form->addRow(QStringLiteral("Rotate (deg)"), rotate_ = numberField("rotate"));
  form->addRow(QStringLiteral("Zoom Factor"), zoom_ = numberField("zoomFactor"));
  form->addRow(QStringLiteral("Undo Levels"), undo_ = numberField("undoLevels"));
  form->addRow(QStringLiteral("Recent files"), recent_ = numberField("recentFiles"));
  auto* checks = new QGridLayout;
  // boxes, names and texts are parallel arrays of eleven in the same order, and exchange's flags
  // and boxes arrays must keep that order, or a box would be paired with the wrong option.
  QCheckBox** boxes[] = {&openRecent_, &splash_, &hideRooms_, &hideShells_, &floating_, &faceside_,
                         &autoUpdate_, &errors_, &english_, &checkUpdate_, &localUndo_};
  static const char* const names[] = {"openRecent", "showSplash", "hideRooms", "hideInnerShells",
                                      "floatingToolbar", "autoFaceside", "autoUpdateView", "showStepErrors",
                                      "englishHelp", "autoCheckUpdate", "localUndo"};
  static const char* const texts[] = {"Open Recent File", "Show Splash Screen", "Hide all Rooms", "Hide Inner Shells",
                                      "Floating Toolbar", "Auto Arrange FaceSide", "Auto Update View",
                                      "Show STEP Errors", "English F1 Help", "Auto check for update",
                                      "Save Undo files locally"};
  for (int i = 0; i < 11; ++i) {
    *boxes[i] = checkField(names[i], QString::fromLatin1(texts[i]));
    // Two check boxes per row: i / 2 picks the row and i % 2 the column, so the eleventh box (i =
    // 10) sits alone in row 5, column 0.
    checks->addWidget(*boxes[i], i / 2, i % 2);
  }
  auto* middle = new QHBoxLayout;
  middle->addLayout(form);
  middle->addLayout(checks);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(middle);
  all->addWidget(buttons());
  // The fields start out showing the values passed in, including a project's own grid and scale.
  exchange(false);
}

// With saving false the fields are filled from values; with saving true values is refilled from
// the fields, and dx.ok() reports whether every field was accepted.
bool CViewOptionsDlg::exchange(bool saving) {
  vui::DataExchange dx(saving);
  for (int i = 0; i < 3; ++i) {
    dx.number(eye_[i], values.eye[i]);
    dx.number(view_[i], values.viewPoint[i]);
  }
  for (int i = 0; i < 3; ++i) {
    dx.number(min_[i], values.min[i]);
    dx.number(max_[i], values.max[i]);
  }
  dx.number(grid_, values.grid);
  // Where extra arguments are passed they are bounds for DataExchange: scale 5 to 1000000, rotate
  // 1 to 360, zoom 1 to 10, undo levels 0 to 16, recent files 4 to 16.
  dx.number(scale_, values.scale, 5, 1000000);
  dx.number(snap_, values.snap);
  dx.number(rotate_, values.rotate, 1, 360);
  dx.number(zoom_, values.zoom, 1, 10);
  dx.number(undo_, values.undoLevels, 0, 16);
  dx.number(recent_, values.recentFiles, 4, 16);
  // Same order as the constructor's check-box arrays: openRecent first, localUndo last.
  bool* flags[] = {&values.openRecent, &values.splash, &values.hideRooms, &values.hideInnerShells,
                   &values.floatingToolbar, &values.autoFaceside, &values.autoUpdate, &values.stepErrors,
                   &values.englishHelp, &values.autoCheckUpdate, &values.localUndo};
  QCheckBox* boxes[] = {openRecent_, splash_, hideRooms_, hideShells_, floating_, faceside_,
                        autoUpdate_, errors_, english_, checkUpdate_, localUndo_};
  for (int i = 0; i < 11; ++i) dx.check(boxes[i], *flags[i]);
  return dx.ok();
}

// ---- Building move ------------------------------------------------------------------------

CBuildMoveDlg::CBuildMoveDlg(QWidget* parent, const QString& building, bool vertexSelected, const plan::Point& d)
    : PlanDialog(parent, QStringLiteral("Move/Scale Building"), "kestra\\move_building.htm"), distance(d) {
  setObjectName(QStringLiteral("buildingMove"));
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel(QStringLiteral("Move and/or scale and rotate the selected Building.\n"
                                           "The Building is scaled and rotated relative to the selected Vertex."),
                            this));
  auto* name = new QLabel(building, this);
  name->setObjectName(QStringLiteral("building"));
  all->addWidget(name);
  auto* grid = new QGridLayout;
  static const char* const distNames[3] = {"xDist", "yDist", "zDist"};
  static const char* const scaleNames[3] = {"xScale", "yScale", "zScale"};
  static const char* const axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(QStringLiteral("%1 dist").arg(QLatin1String(axes[i]))), i, 0);
    grid->addWidget(dist_[i] = numberField(distNames[i]), i, 1);
    grid->addWidget(new QLabel(QStringLiteral("%1 scale").arg(QLatin1String(axes[i]))), i, 2);
    grid->addWidget(scale_[i] = numberField(scaleNames[i]), i, 3);
  }
  grid->addWidget(new QLabel(QStringLiteral("Rotation")), 3, 0);
  grid->addWidget(rotation_ = numberField("rotation"), 3, 1);
  // Rotation turns about the selected vertex, so without one the field cannot be edited and
  // rotation stays 0.
  rotation_->setEnabled(vertexSelected);
  all->addLayout(grid);
  all->addWidget(buttons());
  exchange(false);
}

bool CBuildMoveDlg::exchange(bool saving) {
  vui::DataExchange dx(saving);
  for (int i = 0; i < 3; ++i) dx.number(dist_[i], distance[i]);
  for (int i = 0; i < 3; ++i) dx.number(scale_[i], scale[i]);
  dx.number(rotation_, rotation);
  return dx.ok();
}

// ---- Wall move ------------------------------------------------------------------------------

CFaceMoveDlg::CFaceMoveDlg(QWidget* parent, double d, const QString& dir1, const QString& dir2)
    : PlanDialog(parent, QStringLiteral("Move Face"), "kestra\\move_face.htm"), distance(d) {
  setObjectName(QStringLiteral("faceMove"));
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel(QStringLiteral("Distance to move in the direction of the Face Normal"), this));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Distance (m)"), distance_ = numberField("distance"));
  all->addLayout(form);
  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* ol = new QVBoxLayout(options);
  ol->addWidget(moveAll_ = checkField("moveAll", QStringLiteral("Move all adjacing and parallel Faces at same level ")));
  ol->addWidget(keep_ = checkField("keepRooms", QStringLiteral("Keep adjacing room geometry")));
  auto* warning = new QLabel(QStringLiteral("Selected Vertices of the Face are NOT moved."), options);
  warning->setObjectName(QStringLiteral("notMoved"));
  warning->setStyleSheet(QStringLiteral("QLabel:enabled { color: red; }"));
  warning_ = warning;
  ol->addWidget(warning);
  all->addWidget(options);
  auto* dirs = new QGroupBox(QStringLiteral("Select Direction to Move"), this);
  auto* dl = new QHBoxLayout(dirs);
  dl->addWidget(dir1_ = checkField("dir1", dir1));
  dl->addWidget(dir2_ = checkField("dir2", dir2));
  all->addWidget(dirs);
  all->addWidget(buttons());
  // The mode and direction boxes are set here, not in exchange, which loads only the distance; the
  // flags are read back from the boxes only when saving.
  moveAll_->setChecked(false);
  keep_->setChecked(true);
  dir2_->setChecked(true);
  warning_->setEnabled(false);
  // clicked fires only for user clicks, so the setChecked calls in modesChanged and the direction
  // handlers do not set off these handlers again.
  connect(moveAll_, &QCheckBox::clicked, this, [this] { modesChanged(moveAll_); });
  connect(keep_, &QCheckBox::clicked, this, [this] { modesChanged(keep_); });
  // The two direction boxes behave as a pair: clicking one sets the other to the opposite state,
  // so exactly one stays checked, starting with dir2.
  connect(dir1_, &QCheckBox::clicked, this, [this](bool on) { dir2_->setChecked(!on); });
  connect(dir2_, &QCheckBox::clicked, this, [this](bool on) { dir1_->setChecked(!on); });
  exchange(false);
}

// Move all and keep rooms exclude each other but may both be off; the red warning is active only
// in that case, the plain move where selected vertices stay put.
void CFaceMoveDlg::modesChanged(QCheckBox* changed) {
  QCheckBox* other = changed == moveAll_ ? keep_ : moveAll_;
  if (changed->isChecked() && other->isChecked()) other->setChecked(false);
  warning_->setEnabled(!moveAll_->isChecked() && !keep_->isChecked());
}

bool CFaceMoveDlg::exchange(bool saving) {
  vui::DataExchange dx(saving);
  // Accepts 0 to 100000; OnMove also rejects a distance of 0.
  dx.number(distance_, distance, 0, 100000);
  // The mode and direction flags change only on a successful save, so a rejected entry leaves them
  // as they were.
  if (saving && dx.ok()) {
    moveAll = moveAll_->isChecked();
    keepRooms = keep_->isChecked();
    dir1 = dir1_->isChecked();
  }
  return dx.ok();
}

// ---- Windoor move -----------------------------------------------------------------------------

CWindoorMoveDlg::CWindoorMoveDlg(QWidget* parent, const QString& name)
    : PlanDialog(parent, QStringLiteral("Move/Size Windoor or Opening"), "kestra\\move_windoor.htm") {
  setObjectName(QStringLiteral("windoorMove"));
  auto* all = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* id = new QLineEdit(name, this);
  id->setObjectName(QStringLiteral("name"));
  // The name is shown for reference only and is never exchanged.
  id->setReadOnly(true);
  form->addRow(QStringLiteral("Name"), id);
  all->addLayout(form);
  auto* add = new QGroupBox(QStringLiteral("Add to"), this);
  auto* al = new QFormLayout(add);
  al->addRow(QStringLiteral("Width (m)"), width_ = numberField("width"));
  al->addRow(QStringLiteral("Height (m)"), height_ = numberField("height"));
  auto* move = new QGroupBox(QStringLiteral("Move"), this);
  auto* ml = new QFormLayout(move);
  ml->addRow(QStringLiteral("Offset (m)"), offset_ = numberField("offset"));
  ml->addRow(QStringLiteral("Dist. (m)"), dist_ = numberField("dist"));
  all->addWidget(add);
  all->addWidget(move);
  auto* group = new QGroupBox(QStringLiteral("Windoors/ Openings in the Construction"), this);
  auto* gl = new QVBoxLayout(group);
  gl->addWidget(all_ = checkField("moveAll", QStringLiteral("Move all")));
  all->addWidget(group);
  all->addWidget(buttons());
  // toggled also fires for programmatic changes, so the width and height fields are disabled
  // whenever Move all is checked, however it became checked.
  connect(all_, &QCheckBox::toggled, this, [this](bool on) {
    width_->setEnabled(!on);
    height_->setEnabled(!on);
  });
  exchange(false);
}

// All four numbers start at 0 and carry no bounds; Move all is the only flag.
bool CWindoorMoveDlg::exchange(bool saving) {
  vui::DataExchange dx(saving);
  dx.number(width_, width);
  dx.number(height_, height);
  dx.number(offset_, offset);
  dx.number(dist_, dist);
  dx.check(all_, moveAll);
  return dx.ok();
}

}  // namespace vexo
