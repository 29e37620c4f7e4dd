/*
 * Qt dialogs for adding buildings, rooms, windoors and edge splits, plus the command target that
 * enables, refuses and runs those commands. AddCommandsTarget::runCommand first asks updateCommand
 * whether an id is handled and enabled, has refusedCommand explain a disabled one, and only then
 * opens the matching dialog and passes its values to EditCommands. Each dialog fills its fields
 * from start values when it is built and reads them back through vui::DataExchange in accept,
 * closing only when the exchange reports success. Some values outlive a dialog: the building spec
 * and room projection live in function statics here, and the windoor layout, dt and dt0 live in
 * EditCommands' remembered values.
 */
#include "adddialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text.h"
#include "vexoui/dataexchange.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"

namespace vexo {
namespace {

// The Qt parent owns the new edit. The object name lets the field be found by name.
QLineEdit* Field(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// QDialog::accept is virtual, so Ok reaches each dialog's own accept override and its validation,
// not the base slot directly.
QDialogButtonBox* OkCancel(QDialog* d) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return buttons;
}

// F1 posts the dialog's help topic to the main window.
class HelpKey : public QObject {
 public:
  // Parented to the dialog, so it is deleted with it. It filters events sent to the dialog itself.
  HelpKey(QDialog* d, const char* topic) : QObject(d), topic_(topic) { d->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
      vui::PostHelpRequest(topic_);
      // Returning true consumes F1 so nothing else handles it. Every other event passes on
      // untouched.
      return true;
    }
    return false;
  }

 private:
  // Only the pointer is kept, so the topic text must outlive the dialog. Every caller here passes
  // a string literal.
  const char* topic_;
};

// The values of the Add Building dialog kept for the program's run.
EditCommands::BuildingSpec& RememberedBuilding() {
  // Built on first use and kept until the program ends. runCommand copies it as the dialog's start
  // and overwrites it only when the dialog is accepted.
  static EditCommands::BuildingSpec wanted;
  return wanted;
}
double& RememberedProjection() {
  // The projection offered until a Box or Cone room is accepted with a positive projection.
  static double projection = 3.0;
  return projection;
}

}  // namespace

// ---- Building --------------------------------------------------------------------------------

BuildingDialog::BuildingDialog(const EditCommands::BuildingSpec& start, QWidget* parent) : QDialog(parent), request_(start) {
  // request_ is the caller's start spec. exchange(false) at the end of the constructor copies it
  // into the fields just created.
  setObjectName("buildingDialog");
  setWindowTitle(QStringLiteral("Building"));
  new HelpKey(this, "kestra\\kestra-create_building.htm");
  auto* layout = new QVBoxLayout(this);
  auto* b = new QGroupBox(QStringLiteral("Building"), this);
  auto* bf = new QFormLayout(b);
  bf->addRow(QStringLiteral("Name"), building_ = Field(b, "buildingName"));
  layout->addWidget(b);
  auto* r = new QGroupBox(QStringLiteral("Room"), this);
  auto* rf = new QFormLayout(r);
  rf->addRow(QStringLiteral("Name"), room_ = Field(r, "roomName"));
  rf->addRow(QStringLiteral("X origin"), x_ = Field(r, "xOrigin"));
  rf->addRow(QStringLiteral("Y origin"), y_ = Field(r, "yOrigin"));
  rf->addRow(QStringLiteral("Z origin"), z_ = Field(r, "zOrigin"));
  rf->addRow(QStringLiteral("Rotation"), rotation_ = Field(r, "rotation"));
  rf->addRow(QStringLiteral("X extent"), dx_ = Field(r, "xExtent"));
  rf->addRow(QStringLiteral("Y extent"), dy_ = Field(r, "yExtent"));
  rf->addRow(QStringLiteral("Height"), height_ = Field(r, "height"));
  layout->addWidget(r);
  layout->addWidget(OkCancel(this));
  exchange(false);
}

// The one list serves both directions. With saving false the members are written into the fields;
// with saving true the fields are read back into request_. Field and member therefore stay paired,
// and a field added to one direction must be added to the other.
bool BuildingDialog::exchange(bool saving) {
  vui::DataExchange dx(saving);
  dx.modelText(building_, request_.building);
  dx.modelText(room_, request_.room);
  dx.number(x_, request_.x);
  dx.number(y_, request_.y);
  dx.number(z_, request_.z);
  dx.number(rotation_, request_.rotation);
  dx.number(dx_, request_.dx);
  dx.number(dy_, request_.dy);
  dx.number(height_, request_.height);
  return dx.ok();
}

void BuildingDialog::accept() {
  // A failed exchange keeps the dialog open.
  if (exchange(true)) QDialog::accept();
}

// ---- Insert project --------------------------------------------------------------------------

CInsertBldgDlg::CInsertBldgDlg(const Vector& refPoint, QWidget* parent) : QDialog(parent) {
  // The origin fields start at the reference point. Scale and rotation start from whatever values_
  // holds when it is built.
  setObjectName("insertProjectDialog");
  setWindowTitle(QStringLiteral("Insert"));
  new HelpKey(this, "kestra\\duzarez.htm");
  values_.origin[0] = refPoint.X();
  values_.origin[1] = refPoint.Y();
  values_.origin[2] = refPoint.Z();
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("Insert Building(s) from another project. The building is inserted at the given "
                                         "origin in the current project, and scaled and rotated as indicated."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* form = new QFormLayout;
  // One row per axis: the origin field's name, then the scale field's name.
  const char* names[3][2] = {{"xOrigin", "xScale"}, {"yOrigin", "yScale"}, {"zOrigin", "zScale"}};
  const char* axes = "XYZ";
  // Two loops so all three origins come before all three scales in the form.
  for (int i = 0; i < 3; ++i)
    form->addRow(QStringLiteral("%1 origin").arg(QLatin1Char(axes[i])), origin_[i] = Field(this, names[i][0]));
  for (int i = 0; i < 3; ++i)
    form->addRow(QStringLiteral("%1 scale").arg(QLatin1Char(axes[i])), scale_[i] = Field(this, names[i][1]));
  form->addRow(QStringLiteral("Rotation"), rotation_ = Field(this, "rotation"));
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  path_ = new QLabel(this);
  path_->setObjectName("path");
  path_->setFrameShape(QFrame::StyledPanel);
  path_->setMinimumWidth(260);
  auto* project = new QPushButton(QStringLiteral("Project..."), this);
  project->setObjectName("project");
  connect(project, &QPushButton::clicked, this, &CInsertBldgDlg::OnProject);
  row->addWidget(path_, 1);
  row->addWidget(project);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  insert_ = buttons->addButton(QStringLiteral("Insert"), QDialogButtonBox::AcceptRole);
  insert_->setObjectName("insert");
  // Insert stays disabled until OnProject sets a path. It is also the default button, so Enter
  // does nothing until a project is chosen.
  insert_->setEnabled(false);
  insert_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Copies values_ into the fields, the loading direction of the exchange.
  vui::DataExchange dx(false);
  for (int i = 0; i < 3; ++i) {
    dx.number(origin_[i], values_.origin[i]);
    dx.number(scale_[i], values_.scale[i]);
  }
  dx.number(rotation_, values_.rotation);
}

void CInsertBldgDlg::OnProject() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select a Project to insert");
  fd.defaultSuffix = QStringLiteral("vexoxml");
  fd.filter = "Vexo Models (*.vexoxml;*.zanxml;*.zan)|*.vexoxml;*.zanxml;*.zan|Vexo Model (*.vexoxml)|*.vexoxml|"
              "Vexo Xml Document (*.zanxml)|*.zanxml|Vexo Document (*.zan)|*.zan||";
  // The file dialog opens at the last chosen project, if there is one.
  fd.start = values_.path;
  const QString chosen = vui::AskFileName(this, fd);
  // An empty result means the choice was cancelled. Path, label and button then stay as they were.
  if (chosen.isEmpty()) return;
  values_.path = chosen;
  path_->setText(chosen);
  insert_->setEnabled(true);
}

void CInsertBldgDlg::accept() {
  // Without a chosen project the dialog stays open, whatever triggered accept.
  if (values_.path.isEmpty()) return;
  vui::DataExchange dx(true);
  // Origins have no range. Scales and rotation are limited below, and the z scale accepts down to
  // 0.001 where x and y stop at 0.01.
  for (int i = 0; i < 3; ++i) dx.number(origin_[i], values_.origin[i]);
  dx.number(scale_[0], values_.scale[0], 0.01, 10000);
  dx.number(scale_[1], values_.scale[1], 0.01, 10000);
  dx.number(scale_[2], values_.scale[2], 0.001, 10000);
  dx.number(rotation_, values_.rotation, -180, 180);
  if (dx.ok()) QDialog::accept();
}

// ---- Room ------------------------------------------------------------------------------------

SpaceDialog::SpaceDialog(double projection, QWidget* parent) : QDialog(parent), projection_(projection) {
  // projection_ is the caller's start value. It is shown formatted, and accept overwrites it only
  // for Box or Cone.
  setObjectName("spaceDialog");
  setWindowTitle(QStringLiteral("Room"));
  new HelpKey(this, "kestra\\kestra-add_room.htm");
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("Create a new Room extruded\nin direction of the current\nFace's Normal"), this);
  note->setStyleSheet(QStringLiteral("color: #0000c0"));
  layout->addWidget(note);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), nameEdit_ = Field(this, "name"));
  form->addRow(QStringLiteral("Projection"), projectionEdit_ = Field(this, "projection"));
  layout->addLayout(form);
  const char* labels[4] = {"Box", "Cone", "Copy of Current Room", "Copy of whole Storey"};
  const char* names[4] = {"box", "cone", "copyRoom", "copyStorey"};
  for (int i = 0; i < 4; ++i) {
    shapes_[i] = new QCheckBox(QString::fromLatin1(labels[i]), this);
    shapes_[i]->setObjectName(names[i]);
    // Check box i stands for Shape value i, so the order of labels and names must follow the
    // enum's order. The constructor's final choose(Box) relies on Box being value 0.
    connect(shapes_[i], &QCheckBox::clicked, this, [this, i] { choose(static_cast<EditCommands::Shape>(i)); });
    layout->addWidget(shapes_[i]);
  }
  layout->addWidget(OkCancel(this));
  projectionEdit_->setText(vui::FormatNumber(projection_));
  choose(EditCommands::Shape::Box);
}

// The four shapes are one choice; the copies take no projection.
void SpaceDialog::choose(EditCommands::Shape shape) {
  shape_ = shape;
  // The boxes behave as one choice. A click on the box already checked unchecks it, and choose
  // checks it again at once.
  for (int i = 0; i < 4; ++i) shapes_[i]->setChecked(i == static_cast<int>(shape));
  // For a copy the projection field is disabled, and accept then leaves projection_ at its start
  // value.
  projectionEdit_->setEnabled(shape == EditCommands::Shape::Box || shape == EditCommands::Shape::Cone);
}

void SpaceDialog::accept() {
  vui::DataExchange dx(true);
  dx.modelText(nameEdit_, name_);
  // A disabled projection is not validated.
  if (projectionEdit_->isEnabled()) dx.number(projectionEdit_, projection_);
  if (dx.ok()) QDialog::accept();
}

// ---- Split edge ------------------------------------------------------------------------------

SplitEdgeDialog::SplitEdgeDialog(double length, QWidget* parent) : QDialog(parent), length_(length) {
  setObjectName("splitEdgeDialog");
  setWindowTitle(QStringLiteral("Split Edge"));
  new HelpKey(this, "kestra\\kestra-edit_geometry.htm");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Edge Length (m)"), this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(new QLabel(QStringLiteral("Length of the new edge measured from the selected Vertex"), group));
  g->addWidget(edit_ = Field(group, "length"));
  layout->addWidget(group);
  layout->addWidget(OkCancel(this));
  // The field starts with the caller's length. accept accepts 0 to 100000 and keeps the dialog
  // open otherwise.
  edit_->setText(vui::FormatNumber(length_));
}

void SplitEdgeDialog::accept() {
  vui::DataExchange dx(true);
  dx.number(edit_, length_, 0, 100000);
  if (dx.ok()) QDialog::accept();
}

// ---- Windoors --------------------------------------------------------------------------------

WindoorDialog::WindoorDialog(int kind, std::unique_ptr<EditCommands::WindoorBatch> batch, QWidget* parent)
    : QDialog(parent), batch_(std::move(batch)), layout_(EditCommands::RememberedLayout()) {
  static const char* kTitles[] = {"Windoor", "Opening", "PvArray"};
  setObjectName("windoorDialog");
  // An unknown kind falls back to the first title: kind 5 or -1 shows "Windoor".
  setWindowTitle(QString::fromLatin1(kTitles[kind < 0 || kind > 2 ? 0 : kind]));
  new HelpKey(this, "kestra\\kestra-add_windoor.htm");
  auto* layout = new QVBoxLayout(this);
  auto* included = new QLabel(
      QStringLiteral("Included in %1").arg(QString::fromStdString(plat::Utf8FromPathText(batch_->Wall()->Id()))), this);
  included->setObjectName("included");
  layout->addWidget(included);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), name_ = Field(this, "name"));
  form->addRow(QStringLiteral("Width (m)"), width_ = Field(this, "width"));
  form->addRow(QStringLiteral("Height (m)"), height_ = Field(this, "height"));
  form->addRow(QStringLiteral("Offset (m)"), offset_ = Field(this, "offset"));
  form->addRow(QStringLiteral("Dist. (m)"), distance_ = Field(this, "distance"));
  layout->addLayout(form);
  auto* xg = new QGroupBox(QStringLiteral("X-dir"), this);
  auto* xf = new QFormLayout(xg);
  xf->addRow(QStringLiteral("Number of Items"), xItems_ = Field(xg, "xItems"));
  xf->addRow(QStringLiteral("Distance between (m)"), xSpacing_ = Field(xg, "xSpacing"));
  layout->addWidget(xg);
  auto* yg = new QGroupBox(QStringLiteral("Y-dir"), this);
  auto* yf = new QFormLayout(yg);
  yf->addRow(QStringLiteral("Number of Items"), yItems_ = Field(yg, "yItems"));
  yf->addRow(QStringLiteral("Distance between (m)"), ySpacing_ = Field(yg, "ySpacing"));
  layout->addWidget(yg);
  auto* buttons = OkCancel(this);
  apply_ = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
  apply_->setObjectName("apply");
  connect(apply_, &QPushButton::clicked, this, [this] { onApply(); });
  layout->addWidget(buttons);
  // The name field starts empty. The destructor clears the name before the layout is remembered.
  width_->setText(vui::FormatNumber(layout_.width));
  height_->setText(vui::FormatNumber(layout_.height));
  offset_->setText(vui::FormatNumber(layout_.offset));
  distance_->setText(vui::FormatNumber(layout_.distance));
  xItems_->setText(QString::number(layout_.xItems));
  xSpacing_->setText(vui::FormatNumber(layout_.xSpacing));
  yItems_->setText(QString::number(layout_.yItems));
  ySpacing_->setText(vui::FormatNumber(layout_.ySpacing));
  // Editing a number asks for a new batch.
  for (QLineEdit* e : {width_, height_, offset_, distance_, xItems_, xSpacing_, yItems_, ySpacing_})
    connect(e, &QLineEdit::textEdited, this, [this] {
      applied_ = false;
      apply_->setEnabled(true);
    });
}

// The values are kept for the next showing whichever button closes the dialog.
WindoorDialog::~WindoorDialog() {
  // layout_ changes only in a successful onApply. The values remembered are therefore the last
  // applied ones, or the start ones, never unapplied edits left in the fields.
  EditCommands::WindoorLayout kept = layout_;
  kept.name.clear();  // the name is not one of them
  EditCommands::RememberedLayout() = kept;
}

bool WindoorDialog::onApply() {
  // Nothing edited since the last successful apply: the batch is not applied twice.
  if (applied_) return true;
  vui::DataExchange dx(true);
  dx.modelText(name_, layout_.name);
  dx.number(width_, layout_.width);
  dx.number(height_, layout_.height);
  dx.number(offset_, layout_.offset);
  dx.number(distance_, layout_.distance);
  // Item counts run from 0 to 1000000. Sizes and spacings have no range.
  dx.number(xItems_, layout_.xItems, 0, 1000000);
  dx.number(xSpacing_, layout_.xSpacing);
  dx.number(yItems_, layout_.yItems, 0, 1000000);
  dx.number(ySpacing_, layout_.ySpacing);
  // On failure applied_ stays false and Apply stays enabled, so the user can correct the values
  // and retry.
  if (!dx.ok()) return false;
  batch_->Apply(layout_);
  applied_ = true;
  apply_->setEnabled(false);
  return true;
}

void WindoorDialog::accept() {
  // OK applies first when needed and closes only if that apply succeeded. Cancel never applies,
  // but batches applied earlier remain.
  if (onApply()) QDialog::accept();
}

InsertWindoorDialog::InsertWindoorDialog(const QString& wall, QWidget* parent) : QDialog(parent) {
  setObjectName("insertWindoorDialog");
  setWindowTitle(QStringLiteral("Insert Windoor or Opening"));
  new HelpKey(this, "kestra\\kestra-insert_windoor.htm");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(wall, this));
  auto* text = new QLabel(QStringLiteral("Insert a Windoor or Opening object in the selected Wall.\n\nA frame of thickness dt "
                                         "measured from the system lines will be left around the object. If dt is less than "
                                         "an adjacing wall thickness, the edge will be created in distance dt0 from the "
                                         "adjacing wall."),
                          this);
  text->setWordWrap(true);
  layout->addWidget(text);
  layout->addWidget(new QLabel(QStringLiteral("The Wall must not have any Openings or Windoor(s)."), this));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("dt (m)"), dt_ = Field(this, "dt"));
  form->addRow(QStringLiteral("dt0 (m)"), dt0_ = Field(this, "dt0"));
  layout->addLayout(form);
  auto* group = new QGroupBox(QStringLiteral("Select a type"), this);
  auto* g = new QHBoxLayout(group);
  windoorButton_ = new QPushButton(QStringLiteral("Windoor"), group);
  openingButton_ = new QPushButton(QStringLiteral("Opening"), group);
  windoorButton_->setObjectName("windoor");
  openingButton_->setObjectName("opening");
  for (QPushButton* b : {windoorButton_, openingButton_}) {
    b->setCheckable(true);
    g->addWidget(b);
  }
  windoorButton_->setChecked(true);
  // One of the two is always chosen: clicking the chosen one keeps it.
  auto* choice = new QButtonGroup(group);
  choice->setExclusive(true);
  choice->addButton(windoorButton_);
  choice->addButton(openingButton_);
  layout->addWidget(group);
  layout->addWidget(OkCancel(this));
  // Both fields start from the remembered values.
  dt_->setText(vui::FormatNumber(EditCommands::RememberedDt()));
  dt0_->setText(vui::FormatNumber(EditCommands::RememberedDt0()));
}

void InsertWindoorDialog::accept() {
  vui::DataExchange dx(true);
  // Locals start from the remembered values, and the remembered values are replaced only when both
  // numbers pass. A bad dt0 therefore leaves dt unchanged too. dt must lie in 0.03 to 100, dt0 in
  // 0 to 100.
  double dt = EditCommands::RememberedDt(), dt0 = EditCommands::RememberedDt0();
  dx.number(dt_, dt, 0.03, 100);
  dx.number(dt0_, dt0, 0, 100);
  if (!dx.ok()) return;
  EditCommands::RememberedDt() = dt;
  EditCommands::RememberedDt0() = dt0;
  // True when Windoor is chosen, false for Opening.
  windoor_ = windoorButton_->isChecked();
  QDialog::accept();
}

// ---- Commands --------------------------------------------------------------------------------

namespace {
// Commands on the current object alone (and the selected edges and vertex): they work from the
// model tree too, where selecting a face makes it current.
bool OnCurrentObject(int id) {
  // These are the ids that updateCommand still handles while the plan view is not active.
  return id == ID_ADD_ROOM || id == ID_ADD_WINDOORS || id == ID_ADD_OPENING || id == ID_ADD_PVARRAY ||
         id == ID_INSERT_WINDOOR;
}
}  // namespace

bool AddCommandsTarget::updateCommand(int id, vui::CommandState& state) {
  // When a planViewActive callback is set and reports false, only current-object commands
  // continue, and only if planMode is unset or returns true. Example: ID_ADD_FACE is then
  // unhandled, while ID_ADD_ROOM with no planMode goes on to its check.
  if (planViewActive && !planViewActive() && !(OnCurrentObject(id) && (!planMode || planMode()))) return false;
  // A fresh EditCommands reads the frame's current state on every query.
  EditCommands commands(frame_);
  switch (id) {
    case ID_ADD_BUILDING:
      state.enabled = frame_.Model() != nullptr;
      return true;
    case ID_ADD_ROOM:
      state.enabled = commands.CanAddRoom();
      return true;
    case ID_ADD_FACE:
    // Face and edge share one condition.
    case ID_ADD_EDGE:
      state.enabled = commands.CanAddFace();
      return true;
    case ID_SPLIT_FACE:
      state.enabled = commands.CanSplitFace();
      return true;
    case ID_SPLIT_EDGE:
      state.enabled = commands.CanSplitEdge();
      return true;
    case ID_DELETE_OBJECT:
      state.enabled = commands.CanDelete();
      return true;
    case ID_ADD_WINDOORS:
    case ID_ADD_OPENING:
    case ID_ADD_PVARRAY:
    case ID_INSERT_WINDOOR:
      state.enabled = commands.CanAddWindoors();
      return true;
    // An id not listed here is reported as not handled.
    default:
      return false;
  }
}

// A command refused by its key is never silent: it says what is missing.
void AddCommandsTarget::refusedCommand(int id) {
  // Room gets RoomRefusal. The three batch windoor ids get WindoorRefusal followed by the windoor
  // hint. Insert windoor gets WindoorRefusal alone. Any other id yields an empty text and shows no
  // message.
  EditCommands refused(frame_);
  const bool along = id == ID_ADD_WINDOORS || id == ID_ADD_OPENING || id == ID_ADD_PVARRAY;
  const std::string why = id == ID_ADD_ROOM         ? refused.RoomRefusal()
                          : along                   ? refused.WindoorRefusal() + "\n\n" + EditCommands::kWindoorHint
                          : id == ID_INSERT_WINDOOR ? refused.WindoorRefusal()
                                                    : std::string();
  if (!why.empty()) refused.Info(why);
}

bool AddCommandsTarget::runCommand(int id) {
  vui::CommandState state;
  // false only when updateCommand does not handle the id. A disabled command still counts as
  // handled after its refusal is shown.
  if (!updateCommand(id, state)) return false;
  if (!state.enabled) {
    refusedCommand(id);
    return true;
  }
  // Hooks come from hooks_ when it is set, else defaults. askSplitLength is replaced in either
  // case.
  EditHooks hooks = hooks_ ? hooks_() : EditHooks();
  hooks.askSplitLength = [this](double& length) {
    SplitEdgeDialog dialog(length, parent_);
    // On cancel the hook returns false and leaves length as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    length = dialog.length();
    return true;
  };
  EditCommands commands(frame_, hooks);
  switch (id) {
    case ID_ADD_BUILDING: {
      EditCommands::BuildingSpec start = RememberedBuilding();
      // The remembered spec supplies the numbers, but names start empty each time. The origin is
      // taken from refPoint when that callback is set.
      start.building.clear();
      start.room.clear();
      if (refPoint) {
        const Vector p = refPoint();
        start.x = p.x;
        start.y = p.y;
        start.z = p.z;
      }
      BuildingDialog dialog(start, parent_);
      // Cancel runs no command and leaves the remembered spec unchanged.
      if (dialog.exec() != QDialog::Accepted) return true;
      RememberedBuilding() = dialog.wanted();
      commands.AddBuilding(dialog.wanted());
      break;
    }
    case ID_ADD_ROOM: {
      SpaceDialog dialog(RememberedProjection(), parent_);
      if (dialog.exec() != QDialog::Accepted) return true;
      const bool extrude = dialog.shape() == EditCommands::Shape::Box || dialog.shape() == EditCommands::Shape::Cone;
      // Only a positive Box or Cone projection is remembered. Example: remembered 3.0 and a Box
      // with 0 gives AddRoom 0 while 3.0 stays. Copies are passed the remembered value.
      if (extrude && dialog.projection() > 0) RememberedProjection() = dialog.projection();
      commands.AddRoom(dialog.shape(), extrude ? dialog.projection() : RememberedProjection(), dialog.name());
      break;
    }
    case ID_ADD_FACE:
      commands.OnAddFace();
      break;
    case ID_ADD_EDGE:
      commands.OnAddEdge();
      break;
    case ID_SPLIT_FACE:
      commands.OnSplitFace();
      break;
    case ID_SPLIT_EDGE:
      commands.OnSplitEdge();
      break;
    case ID_DELETE_OBJECT:
      commands.OnDelete();
      break;
    case ID_ADD_WINDOORS:
    case ID_ADD_OPENING:
    case ID_ADD_PVARRAY: {
      // The kind values 0, 1 and 2 match the windoor dialog's titles. Without a viewDirection
      // callback the direction is (0, 1, 0).
      const int kind = id == ID_ADD_WINDOORS ? 0 : id == ID_ADD_OPENING ? 1 : 2;
      auto batch = commands.BeginWindoors(kind, viewDirection ? viewDirection() : Vector(0, 1, 0));
      // No batch means there is no dialog to show and nothing to end.
      if (!batch) return true;
      {
        WindoorDialog dialog(kind, std::move(batch), parent_);
        dialog.exec();
      }
      commands.EndWindoors();
      break;
    }
    case ID_INSERT_WINDOOR: {
      // When the check fails, no dialog is shown.
      if (!commands.CheckInsertWindoor()) return true;
      STEPheader* current = frame_.CurrentObject();
      // With no current object the wall label is empty.
      InsertWindoorDialog dialog(QString::fromStdString(plat::Utf8FromPathText(current ? current->Id() : "")), parent_);
      if (dialog.exec() != QDialog::Accepted) return true;
      // The dialog's accept has just stored the validated dt and dt0 as the remembered values, so
      // they are read back from there.
      commands.InsertWindoor(dialog.windoor(), EditCommands::RememberedDt(), EditCommands::RememberedDt0());
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace vexo
