// The construction and windoor property sheets.
#include "props_sheets.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "props_dialogs.h"
#include "vexoui/controls.h"
#include "vexoui/grid.h"
#include "vexoui/questions.h"

namespace vexo {

// This order is the order of the systems list on the windoor page, and ApplySystems reads list
// item i as row i, so the two must stay aligned.
const WindoorSystemRow kWindoorSystemRows[3] = {
    {ShutterSys, "Shutter"}, {ShadingSys, "SolarShading"}, {WinregSys, "Regulation"}};

namespace {

// Adds a mouse-selectable label across span columns of one grid row; callers fill its text later
// or find it again by object name.
QLabel* Text(QWidget* parent, QGridLayout* grid, int row, const char* name, int column = 0, int span = 2) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(l, row, column, 1, span);
  return l;
}

// Puts the label in column and the edit in column + 1; an empty label leaves the left cell empty.
QLineEdit* Edit(QWidget* parent, QGridLayout* grid, int row, const QString& label, const char* name, int column = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (!label.isEmpty()) grid->addWidget(new QLabel(label, parent), row, column);
  grid->addWidget(e, row, column + 1);
  return e;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

// The building element texts of a construction: "Sfb = %s" and its name.
void ElementTexts(Construction* c, QLabel* sfb, QLabel* name) {
  BuildingElement* el = c->OfType();
  sfb->setText(el ? QStringLiteral("Sfb = %1").arg(ModelText(el->Sfb())) : QStringLiteral("No Building Element"));
  name->setText(el ? ModelText(el->Name()) : QString());
}

// The first system of a windoor of a type.
System* WindoorSystem(Windoor* w, SysType type) {
  // Only the first matching system counts, and members that are not Systems are skipped; the
  // result is null when the windoor has none of that type.
  for (STEPheader* h : Members(w->HasService()))
    if (auto* s = As<System>(h); s && s->SystemType() == type) return s;
  return nullptr;
}

}  // namespace

// ---- Modeless sheet ----------------------------------------------------------------------

CModelessPropSheet::CModelessPropSheet(const QString& caption, const PropertyContext& context)
    : vui::PropertySheet(caption, context.parent), context_(context) {
  // Without a host in the context the sheet makes and owns one, and host_ points at whichever host
  // is used for the sheet's lifetime.
  if (!context_.host) ownHost_ = MakePropertyHost(context_);
  host_ = context_.host ? context_.host : ownHost_.get();
  // A sheet with a parent floats as a tool window over it.
  if (context.parent) setWindowFlag(Qt::Tool);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  applyButton()->hide();
  TrackPropertyWindow(this);
}

CModelessPropSheet::~CModelessPropSheet() = default;

// Cancel and Escape close the sheet, so they take the same path as the title bar's close button.
void CModelessPropSheet::reject() { close(); }
void CModelessPropSheet::closeEvent(QCloseEvent* event) {
  event->accept();
  // Deletion follows closing only while WA_DeleteOnClose is set; the screenshot code clears it so
  // that the picture can take the sheet and delete it itself.
  if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

// ---- Cold bridges --------------------------------------------------------------------------

ColdBridgePage::ColdBridgePage(Construction* construction, bool windoor, QWidget* parent)
    : vui::PropertyPage(QStringLiteral("Cold Bridges"), parent), construction_(construction), windoor_(windoor),
      columns_(windoor ? 3 : 4), grid_(new vui::CGrid(this)) {
  // A windoor page has three columns (name, length, transmittance); a construction page adds
  // Amount as a fourth.
  setHelpTopic("kestra\\cold_bridges.htm");
  grid_->setObjectName("bridges");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  auto* row = new QHBoxLayout;
  QPushButton* insert = Button(this, QStringLiteral("Insert Edges"), "insertEdges");
  QPushButton* clear = Button(this, QStringLiteral("Clear All"), "clearAll");
  row->addWidget(insert);
  row->addWidget(clear);
  row->addStretch();
  layout->addLayout(row);
  connect(insert, &QPushButton::clicked, this, &ColdBridgePage::InsertEdges);
  connect(clear, &QPushButton::clicked, this, &ColdBridgePage::ClearAll);
}

void ColdBridgePage::onInitPage() {
  Face* face = construction_->RepresentedBy();
  const std::vector<STEPheader*> bridges = Members(construction_->HasThermalBridge());
  // A windoor gets one row per face edge, or 4 without a face; a construction gets twice its edges
  // but at least 14. A wall face with 5 edges gives max(14, 10) = 14 rows.
  rows_ = windoor_ ? (face ? face->Edges() : 4) : std::max(14, 2 * (face ? face->Edges() : 0));
  // Every stored bridge gets a row, however many a file brought.
  rows_ = std::max<int>(rows_, static_cast<int>(bridges.size()));
  vui::GridDefinition def;
  def.firstText = ModelText(construction_->Id());
  def.rows = rows_;
  def.columns = columns_;
  def.table = {{windoor_ ? QStringLiteral("Name (mean height)") : QStringLiteral("Name"), 1, 3},
               {QStringLiteral("Line Length"), 3, 1},
               {QStringLiteral("Lin Transm"), 3, 1}};
  if (!windoor_) def.table.push_back({QStringLiteral("Amount"), 2, 0.8});
  grid_->setup(def);
  // Row 1 holds the units under the headers; bridge rows start at row 2 and run to rows_ + 1.
  grid_->setTextMatrix(1, 2, QStringLiteral("m"));
  grid_->setTextMatrix(1, 3, QStringLiteral("W/mK"));
  if (!windoor_) grid_->setTextMatrix(1, 4, QStringLiteral("-"));
  grid_->setUpdatesEnabled(false);
  grid_->clearCells();
  int r = 2;
  for (STEPheader* h : bridges) {
    auto* b = static_cast<ThermalBridge*>(h);
    grid_->setTextMatrix(r, 1, ModelText(b->Id()));
    grid_->setTextMatrix(r, 2, Lg(b->LineLength()));
    grid_->setTextMatrix(r, 3, Lg(b->LinearTransm()));
    if (!windoor_) grid_->setTextMatrix(r, 4, QString::number(b->Amount()));
    // The row keeps a pointer to its bridge, which ApplyGrid uses to update or delete that bridge
    // instead of making a new one.
    grid_->setRowData(r, reinterpret_cast<qintptr>(b));
    ++r;
  }
  grid_->setUpdatesEnabled(true);
  grid_->editCell(2, 1);
}

void ColdBridgePage::commit() {
  const vui::GridCell at = grid_->currentGridCell();
  // Called before the grid is read or rewritten; the current cell is re-entered only on a data
  // row, never on a header row.
  if (at.row >= 2) grid_->editCell(at);
}

void ColdBridgePage::InsertEdges() {
  commit();
  const vui::GridCell back = grid_->currentGridCell();
  Face* face = construction_->RepresentedBy();
  // Without a face there are no edges to list, and the grid is left as it is.
  if (!face) return;
  int r = 2;
  if (windoor_) {
    for (STEPheader* h : Members(face->HasEdge())) {
      // Rows are filled from the top and filling stops when the grid is full. Row pointers are
      // untouched, so a row that held a bridge gives that bridge the new texts on apply.
      if (r >= rows_ + 2) break;
      auto* e = static_cast<Edge*>(h);
      double z = 0;
      int n = 0;
      for (STEPheader* v : Members(e->HasVertex()))
        if (Vector3d* p = static_cast<Vertex*>(v)->HasGeometry()) z += p->Z(), ++n;
      // The name carries the mean height of the edge's vertices: vertices at z 0 and 3 give a mean
      // of 1.5 after the edge id. Vertices without geometry are left out, and an edge with none
      // shows 0.
      grid_->setTextMatrix(r, 1, QStringLiteral("%1 (%2)").arg(ModelText(e->Id()), Lg(n ? z / n : 0)));
      grid_->setTextMatrix(r, 2, Lg(e->CalcLength()));
      grid_->setTextMatrix(r, 3, QStringLiteral("0"));
      ++r;
    }
  } else {
    // A wall edge is named after the other face that shares it, found by scanning every face of
    // the model.
    const std::vector<STEPheader*> faces = Instances(construction_->Model(), Face::kType);
    for (STEPheader* h : Members(face->HasEdge())) {
      if (r >= rows_ + 2) break;
      auto* e = static_cast<Edge*>(h);
      Face* other = nullptr;
      for (STEPheader* f : faces)
        if (f != face && static_cast<Face*>(f)->HasEdge() && static_cast<Face*>(f)->HasEdge()->IsMember(e) >= 0) {
          other = static_cast<Face*>(f);
          break;
        }
      // Edges that no other face shares are skipped without using up a row.
      if (!other) continue;
      QString name = ModelText(other->Id());
      if (EnclosingElement* el = other->RepresentsEnclElem()) {
        auto* c = As<Construction>(el);
        // With a construction type, the name reads as the element name with the enclosing
        // element's id in brackets; otherwise it is just that id.
        name = c && c->OfType() ? QStringLiteral("%1(%2)").arg(ModelText(c->OfType()->Name()), ModelText(el->Id()))
                                : ModelText(el->Id());
      }
      grid_->setTextMatrix(r, 1, name);
      grid_->setTextMatrix(r, 2, Lg(e->CalcLength()));
      grid_->setTextMatrix(r, 3, QStringLiteral("0"));
      // New wall rows start with transmittance 0 and amount 1.
      grid_->setTextMatrix(r, 4, QStringLiteral("1"));
      ++r;
    }
  }
  // The cursor returns to where it was, or to the first name cell if it was on a header.
  grid_->editCell(back.row >= 2 ? back : vui::GridCell{2, 1});
}

void ColdBridgePage::ClearAll() {
  grid_->editCell(2, 0);
  // Only the texts are blanked. The bridges stay in the model until ApplyGrid finds their names
  // empty and deletes them.
  for (int r = 2; r < rows_ + 2; ++r)
    for (int c = 1; c <= columns_; ++c) grid_->setTextMatrix(r, c, {});
  grid_->editCell(2, 1);
}

void ColdBridgePage::ApplyGrid() {
  commit();
  for (int r = 2; r < rows_ + 2; ++r) {
    auto* bridge = reinterpret_cast<ThermalBridge*>(grid_->rowData(r));
    const QString name = grid_->textMatrix(r, 1);
    // A row with a name is stored: the bridge it points to is updated, or a new one is made and
    // linked to the row.
    if (!name.isEmpty()) {
      if (!bridge) {
        // The ThermalBridge is made without naming a model, so the construction's model is made
        // current first; the bridge list is created when the construction has none.
        CurrentModel(construction_->Model());
        bridge = new ThermalBridge;
        if (!construction_->HasThermalBridge()) construction_->HasThermalBridge(new STEPaggr);
        construction_->HasThermalBridge()->Append(bridge);
        grid_->setRowData(r, reinterpret_cast<qintptr>(bridge));
      }
      bridge->Id(ToModelText(name).c_str());
      bridge->LineLength(ReadLoose(grid_->textMatrix(r, 2)));
      bridge->LinearTransm(ReadLoose(grid_->textMatrix(r, 3)));
      // Amount is read as a base-10 integer: "3" gives 3, "2.7" gives 2, and text that is no
      // number gives 0.
      if (!windoor_) bridge->Amount(static_cast<int>(std::strtol(grid_->textMatrix(r, 4).trimmed().toStdString().c_str(), nullptr, 10)));
    } else if (bridge) {
      // A row with an empty name whose bridge existed removes that bridge from the list and the
      // model, and clears the row's pointer so a later apply leaves it alone.
      if (construction_->HasThermalBridge()) construction_->HasThermalBridge()->Delete(bridge);
      grid_->setRowData(r, 0);
      delete bridge;
    }
  }
}

// ---- Construction sheet ---------------------------------------------------------------------

QString CConstSheet::FacingText(Finish* finish) {
  // Names what a finish faces: nothing for no finish, the finish's own id when it lies on no face
  // side, the space (or else the cell) of the side's cell, and otherwise the Facing object or
  // Outdoors.
  if (!finish) return {};
  FaceSide* side = finish->RepresentedBy();
  if (!side) return ModelText(finish->Id());
  if (Cell* cell = side->FacesCell()) {
    Space* space = cell->Represents();
    return ModelText(space ? space->Id() : cell->Id());
  }
  return finish->Facing() ? ModelText(finish->Facing()->Id()) : QStringLiteral("Outdoors");
}

double CConstSheet::ShownUValue(Construction* c) {
  double s = 0;
  for (int i = 0; i < 2; ++i)
    if (Finish* f = c->HasFinish(i)) s += f->Rcomb();
  const double r = c->OfType() ? c->OfType()->Resistance() : 0;
  // U is 1/(R + finish resistances): R = 2.5 with finishes of 0.13 and 0.04 gives 1/2.67 ≈ 0.37. A
  // total of zero or less shows 0 instead of dividing.
  return r + s > 0 ? 1 / (r + s) : 0;
}

CConstSheet::CConstSheet(Construction* construction, const PropertyContext& context)
    : CModelessPropSheet(QStringLiteral("Construction"), context), construction_(construction) {
  setObjectName("CConstSheet");
  general_ = new vui::PropertyPage(QStringLiteral("Construction Property"));
  general_->setHelpTopic("kestra\\construction_property.htm");
  auto* g = new QGridLayout(general_);
  name_ = Edit(general_, g, 0, QStringLiteral("Name"), "name");
  name_->setText(ModelText(construction->Id()));
  Text(general_, g, 1, "entityName")->setText(ModelText(construction->EntityName()));
  Face* face = construction->RepresentedBy();
  Text(general_, g, 2, "representedBy")->setText(QStringLiteral("Represented by %1").arg(face ? ModelText(face->Id()) : QString()));
  // CalcBH fills breadth and height, which the area text reads next.
  construction->CalcBH();
  Text(general_, g, 3, "area")->setText(QStringLiteral("Area = %1 m² (%2 * %3 m)")
                                           .arg(Lg(face ? std::fabs(face->Area()) : 0), Lg(construction->breadth),
                                                Lg(construction->height)));
  double inserted = 0;
  // Sums the absolute face areas of the windoors and openings set in the construction; segments
  // without a face add nothing.
  for (STEPheader* h : Members(construction->IncludesSegments()))
    if (auto* seg = As<EnclosingElement>(h); seg && seg->RepresentedBy()) inserted += std::fabs(seg->RepresentedBy()->Area());
  Text(general_, g, 4, "inserted")->setText(QStringLiteral("Incl. Windoor/Opening Area = %1 m²").arg(Lg(inserted)));
  QLabel* sfb = Text(general_, g, 5, "sfb");
  QLabel* element = Text(general_, g, 6, "element");
  ElementTexts(construction, sfb, element);
  QLabel* values = Text(general_, g, 7, "values");
  // Without a building element the values line stays empty.
  if (BuildingElement* el = construction->OfType())
    values->setText(QStringLiteral("Thick=%1 m U=%2 W/m² K R=%3 m²K/W")
                        .arg(Lg(el->Thickness()), Lg(ShownUValue(construction)), Lg(el->Resistance())));
  auto* facing = new QGroupBox(QStringLiteral("Facing"), general_);
  auto* fg = new QGridLayout(facing);
  Text(general_, fg, 0, "facing1")->setText(FacingText(construction->HasFinish(0)));
  Text(general_, fg, 1, "facing2")->setText(FacingText(construction->HasFinish(1)));
  g->addWidget(facing, 8, 0, 1, 2);
  g->setRowStretch(9, 1);
  addPage(general_);
  bridges_ = new ColdBridgePage(construction, false);
  addPage(bridges_);
  resize(480, 420);
}

void CConstSheet::accept() {
  // The grid is laid out only once the page has been shown, so an unopened bridges page leaves the
  // bridges as they are.
  if (bridges_->wasShown()) bridges_->ApplyGrid();
  construction_->Id(ToModelText(name_->text()).c_str());
  Face* face = construction_->RepresentedBy();
  // The tree item reads as the construction's id followed by its face id in brackets, with empty
  // brackets when there is no face.
  host().SetItemText(construction_, Printf("%s(", construction_->Id()) + (face ? face->Id() : "") + ")");
  close();
}

// ---- Windoor sheet ---------------------------------------------------------------------------

CWindoorPropPage::CWindoorPropPage(CWindoorSheet* sheet, Windoor* windoor)
    : vui::PropertyPage(QStringLiteral("Windoor Property")), sheet_(sheet), windoor_(windoor) {
  setHelpTopic("kestra\\windoor_property.htm");
  auto* g = new QGridLayout(this);
  name_ = Edit(this, g, 0, QStringLiteral("Name"), "name");
  name_->setMaxLength(63);
  name_->setMinimumWidth(200);
  Text(this, g, 1, "entityName");
  opening_ = Text(this, g, 2, "opening");
  glass_ = Text(this, g, 3, "glassArea");
  frame_ = Text(this, g, 4, "frameArea");
  panel_ = Text(this, g, 5, "panelArea");
  spacer_ = Text(this, g, 6, "spacerLength", 0, 1);
  // The warning sign shares row 6 with the spacer length and is shown only when the geometry
  // cannot be computed.
  warning_ = Text(this, g, 6, "warning", 1, 1);
  warning_->setText(QStringLiteral("⚠"));
  u_ = Text(this, g, 7, "uValue");
  sfb_ = Text(this, g, 8, "sfb");
  element_ = Text(this, g, 9, "element");
  override_ = Button(this, QStringLiteral("Override"), "override");
  g->addWidget(override_, 10, 1);
  recess_ = Edit(this, g, 11, QStringLiteral("Recess (m)"), "recess");

  auto* sysBox = new QGroupBox(QStringLiteral("Select Systems"), this);
  auto* sg = new QVBoxLayout(sysBox);
  systems_ = new QListWidget(sysBox);
  systems_->setObjectName("systems");
  sg->addWidget(systems_);
  g->addWidget(sysBox, 0, 2, 5, 2);
  auto* refBox = new QGroupBox(QStringLiteral("Select Ref. Point"), this);
  auto* rg = new QVBoxLayout(refBox);
  refs_ = new vui::CComboToolBox(refBox);
  refs_->setObjectName("refPoints");
  rg->addWidget(refs_);
  g->addWidget(refBox, 5, 2, 1, 2);
  auto* day = new QGroupBox(QStringLiteral("Daylight, %"), this);
  auto* dg = new QGridLayout(day);
  const char* sfNames[3] = {"sf1", "sf2", "sf3"};
  // The three daylight edits hold percentages, and exchange keeps them within 0 to 100.
  for (int i = 0; i < 3; ++i) sf_e_[i] = Edit(day, dg, i, QStringLiteral("Sf%1").arg(i + 1), sfNames[i]);
  g->addWidget(day, 6, 2, 3, 2);
  auto* fin = new QGroupBox(QStringLiteral("Sidefin"), this);
  auto* fg = new QGridLayout(fin);
  const char* finNames[6] = {"leftDistance", "leftDepth", "rightDistance", "rightDepth", "overhangDistance", "overhangDepth"};
  QPushButton* left = Button(fin, QStringLiteral("Left"), "left");
  QPushButton* right = Button(fin, QStringLiteral("Right"), "right");
  fg->addWidget(left, 0, 0);
  fg->addWidget(right, 1, 0);
  // fins_ holds distance and depth pairs: 0 and 1 for the left fin, 2 and 3 for the right fin, 4
  // and 5 for the overhang. This matches showFins and the 0, 1 and 2 of editFin.
  for (int i = 0; i < 4; ++i) fins_[i] = Text(fin, fg, i / 2, finNames[i], 1 + i % 2, 1);
  auto* over = new QGroupBox(QStringLiteral("Overhang"), this);
  auto* og = new QGridLayout(over);
  QPushButton* top = Button(over, QStringLiteral("Top"), "top");
  og->addWidget(top, 0, 0);
  for (int i = 4; i < 6; ++i) fins_[i] = Text(over, og, 0, finNames[i], 1 + i % 2, 1);
  g->addWidget(fin, 9, 2, 2, 2);
  g->addWidget(over, 11, 2, 1, 2);
  auto* warn = new vui::CStaticColor(QStringLiteral("Warning: Sidefins are not handled by Ombrix"), this);
  warn->setObjectName("finWarning");
  g->addWidget(warn, 12, 0, 1, 4);
  g->setRowStretch(13, 1);

  connect(left, &QPushButton::clicked, this, [this] { editFin(0); });
  connect(right, &QPushButton::clicked, this, [this] { editFin(1); });
  connect(top, &QPushButton::clicked, this, [this] { editFin(2); });
  connect(override_, &QPushButton::clicked, this, &CWindoorPropPage::onOverride);
  connect(refs_, &QComboBox::currentIndexChanged, this, &CWindoorPropPage::onRefPoint);
}

QComboBox* CWindoorPropPage::refPoints() const { return refs_; }

void CWindoorPropPage::CalcGeomTexts() {
  // Overriding needs a windoor type, so the button is enabled only when the windoor has one.
  override_->setEnabled(windoor_->OfType() != nullptr);
  u_->clear();
  // When CalcGeom succeeds the U-value is computed and shown; otherwise the spacer line reports no
  // type or impossible geometry, and the U-value stays cleared.
  if (windoor_->CalcGeom()) {
    windoor_->CalcUValue();
    spacer_->setText(QStringLiteral("SpacerLength = %1 m").arg(Lg(windoor_->round_used)));
    u_->setText(QStringLiteral("U = %1 W/m² K").arg(Lg(windoor_->UValue())));
    warning_->hide();
  } else {
    spacer_->setText(windoor_->OfType() ? QStringLiteral("Impossible Geometry") : QStringLiteral("NoType"));
    warning_->show();
  }
  // The area lines are written on both paths, from the windoor's used values.
  glass_->setText(QStringLiteral("GlassArea = %1 m²").arg(Lg(windoor_->GlassArea())));
  frame_->setText(QStringLiteral("FrameArea = %1 m²").arg(Lg(windoor_->frame_area_used)));
  panel_->setText(QStringLiteral("PanelArea = %1 m²").arg(Lg(windoor_->panel_area_used)));
}

void CWindoorPropPage::onInitPage() {
  name_->setText(ModelText(windoor_->Id()));
  findChild<QLabel*>("entityName")->setText(ModelText(windoor_->EntityName()));
  recess_->setText(Lg(windoor_->Recess()));
  Face* face = windoor_->RepresentedBy();
  windoor_->CalcBH();
  opening_->setText(QStringLiteral("Opening = %1 m² (%2 * %3 m)")
                        .arg(Lg(face ? std::fabs(face->Area()) : 0), Lg(windoor_->breadth), Lg(windoor_->height)));
  CalcGeomTexts();
  // Signals are blocked while the list is rebuilt, so onRefPoint does not fire.
  refs_->blockSignals(true);
  refs_->clear();
  // Item 0 stands for the windoor's own factors and carries 0; each other item carries a
  // SolarLightFactor pointer, in the order the sheet collected them.
  refs_->addItem(QStringLiteral("(Current)"), QVariant::fromValue<qintptr>(0));
  for (SolarLightFactor* f : sheet_->factors())
    refs_->addItem(f->HasRefPoint() ? ModelText(f->HasRefPoint()->Id()) : QString(),
                   QVariant::fromValue<qintptr>(reinterpret_cast<qintptr>(f)));
  refs_->setCurrentIndex(0);
  // With no reference points only the current entry exists, and the box is disabled.
  refs_->setEnabled(refs_->count() > 1);
  refs_->blockSignals(false);
  ElementTexts(windoor_, sfb_, element_);
  systems_->clear();
  for (const WindoorSystemRow& row : kWindoorSystemRows) {
    auto* item = new QListWidgetItem(QString::fromLatin1(row.label), systems_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    System* s = WindoorSystem(windoor_, row.type);
    // Unchecked means the windoor has no system of that type, checked means it has an active one,
    // and partially checked means it has an inactive one.
    item->setCheckState(!s ? Qt::Unchecked : s->Active() ? Qt::Checked : Qt::PartiallyChecked);
  }
  showFins();
  // The box was set back to item 0, so the sheet's choice is reset to the windoor's own values to
  // match.
  sheet_->chosen = nullptr;
  // Fractions are shown as percentages: 0.45 becomes 45.
  sf[0] = windoor_->Sf1() * 100, sf[1] = windoor_->Sf2() * 100, sf[2] = windoor_->Sf3() * 100;
  updateData(false);
}

void CWindoorPropPage::exchange(vui::DataExchange& dx) {
  for (int i = 0; i < 3; ++i) dx.number(sf_e_[i], sf[i], 0, 100);
}

void CWindoorPropPage::showFins() {
  RelativePosition* pos[3] = {windoor_->LeftSidefin(), windoor_->RightSidefin(), windoor_->Overhang()};
  for (int i = 0; i < 3; ++i) {
    fins_[2 * i]->setText(pos[i] ? Lg(pos[i]->Distance()) : QString());
    fins_[2 * i + 1]->setText(pos[i] ? Lg(pos[i]->Depth()) : QString());
  }
}

void CWindoorPropPage::onRefPoint(int index) {
  // Data 0 yields a null factor, which selects the windoor's own values.
  auto* f = reinterpret_cast<SolarLightFactor*>(refs_->itemData(index).value<qintptr>());
  sheet_->chosen = f;
  if (f) sf[0] = f->Sf1() * 100, sf[1] = f->Sf2() * 100, sf[2] = f->Sf3() * 100;
  else sf[0] = windoor_->Sf1() * 100, sf[1] = windoor_->Sf2() * 100, sf[2] = windoor_->Sf3() * 100;
  // The shown percentages are replaced by those of the new choice.
  updateData(false);
}

void CWindoorPropPage::editFin(int which) {
  RelativePosition* pos[3] = {windoor_->LeftSidefin(), windoor_->RightSidefin(), windoor_->Overhang()};
  CRelativeDistance dlg(pos[which], this);
  // The fin changes only when the dialog is accepted.
  if (dlg.exec() != QDialog::Accepted) return;
  if (which == 0) windoor_->LeftSidefin(dlg.position());
  else if (which == 1) windoor_->RightSidefin(dlg.position());
  else windoor_->Overhang(dlg.position());
  showFins();
}

void CWindoorPropPage::onOverride() {
  COverrideDlg dlg(windoor_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  windoor_->FrameArea(dlg.frameArea);
  windoor_->PanelArea(dlg.panelArea);
  windoor_->Round(dlg.spacerLength);
  // The texts are recomputed so the overridden areas and spacer length show at once.
  CalcGeomTexts();
}

CWindoorNvPage::CWindoorNvPage(Windoor* windoor) : vui::PropertyPage(QStringLiteral("Natural Ventilation")), windoor_(windoor) {
  setHelpTopic("kestra\\nat_vent.htm");
  auto* v = new QVBoxLayout(this);
  auto* opening = new QGroupBox(QStringLiteral("Opening"), this);
  auto* og = new QGridLayout(opening);
  cd_ = Edit(opening, og, 0, QStringLiteral("Cd"), "cd");
  cnt_ = Edit(opening, og, 1, QStringLiteral("Cnt"), "cnt");
  afrac_ = Edit(opening, og, 2, QStringLiteral("Afrac"), "afrac");
  auto* conv = new QGroupBox(QStringLiteral("Convective Heat Transfer Model"), this);
  auto* cg = new QGridLayout(conv);
  ka_ = Edit(conv, cg, 0, QStringLiteral("Ka"), "ka");
  v->addWidget(opening);
  v->addWidget(conv);
  v->addStretch();
}

void CWindoorNvPage::onInitPage() {
  cd = windoor_->Cd();
  // Fractions below 2e-5 show as 0; accept stores at least 1e-5, so a 0 entered here is saved as
  // 1e-5.
  cnt = windoor_->CntFraction() < 2e-5 ? 0 : windoor_->CntFraction();
  afrac = windoor_->AFraction() < 2e-5 ? 0 : windoor_->AFraction();
  ka = windoor_->Ka();
  // setUp_ marks that the fields hold the windoor's values, so accept writes them back only for a
  // page that was shown.
  setUp_ = true;
  updateData(false);
}

void CWindoorNvPage::exchange(vui::DataExchange& dx) {
  dx.number(cd_, cd);
  dx.number(cnt_, cnt);
  dx.number(afrac_, afrac);
  dx.number(ka_, ka);
}

CWindoorSheet::CWindoorSheet(Windoor* windoor, const PropertyContext& context)
    : CModelessPropSheet(QStringLiteral("Windoor"), context), windoor_(windoor) {
  setObjectName("CWindoorSheet");
  // Collects the light factors whose BelongTo is this windoor by scanning every factor in the
  // model; the general page lists them as reference points.
  for (STEPheader* h : Instances(windoor->Model(), SolarLightFactor::kType))
    if (static_cast<SolarLightFactor*>(h)->BelongTo() == windoor) factors_.push_back(static_cast<SolarLightFactor*>(h));
  general_ = new CWindoorPropPage(this, windoor);
  nv_ = new CWindoorNvPage(windoor);
  bridges_ = new ColdBridgePage(windoor, true);
  addPage(general_);
  addPage(nv_);
  addPage(bridges_);
}

CWindoorSheet::~CWindoorSheet() = default;

void CWindoorSheet::accept() {
  // The page in front is read now; the others were read when they were left.
  if (vui::PropertyPage* p = activePage(); (p == general_ || p == nv_) && !p->updateData(true)) return;
  // An unopened general page is filled now, so the name and percentages written below are the
  // windoor's own.
  if (!general_->wasShown()) general_->onInitPage();
  if (bridges_->wasShown()) bridges_->ApplyGrid();
  const std::string was = windoor_->Id();
  windoor_->Id(ToModelText(general_->nameEdit()->text()).c_str());
  // The frame is told of a rename, with the old id, only when the id really changed.
  if (frame() && was != windoor_->Id()) frame()->ObjectRenamed(windoor_, was);
  windoor_->Offset(ReadLoose(general_->recessEdit()->text()));
  // The percentages go to the chosen reference point's factor, or to the windoor itself when
  // (Current) is chosen.
  if (chosen) {
    chosen->Sf1(general_->sf[0] * 0.01);
    chosen->Sf2(general_->sf[1] * 0.01);
    chosen->Sf3(general_->sf[2] * 0.01);
  } else {
    windoor_->Sf1(general_->sf[0] * 0.01);
    windoor_->Sf2(general_->sf[1] * 0.01);
    windoor_->Sf3(general_->sf[2] * 0.01);
  }
  // Ventilation values are written only if that page was shown; the two fractions are kept at 1e-5
  // or more.
  if (nv_->setUp()) {
    windoor_->CdCoeff(nv_->cd);
    windoor_->KaCoeff(nv_->ka);
    windoor_->CntFrac(std::max(1e-5, nv_->cnt));
    windoor_->AFrac(std::max(1e-5, nv_->afrac));
  }
  Face* face = windoor_->RepresentedBy();
  host().SetItemText(windoor_, Printf("%s(", windoor_->Id()) + (face ? face->Id() : "") + ")");
  // The tree icon separates windoors with an open area fraction (icon 4) from those without (icon
  // 3).
  host().SetItemIcon(windoor_, windoor_->AFrac() > 1e-5 ? 4 : 3);
  ApplySystems();
  close();
}

void CWindoorSheet::ApplySystems() {
  bool pushed = false;
  auto pushOnce = [&](const char* format) {
    // At most one undo step is pushed per apply, just before the first deletion or insertion;
    // toggling a system's active state pushes none.
    if (pushed || !frame() || !frame()->Model()) return;
    pushed = true;
    frame()->Undo().Push(frame()->Model(), Printf(format, windoor_->Id()).c_str());
  };
  System* inserted = nullptr;
  QListWidget* list = general_->systemList();
  // List item i belongs to kWindoorSystemRows[i] because onInitPage added the items in that order.
  for (int i = 0; i < 3 && i < list->count(); ++i) {
    const WindoorSystemRow& row = kWindoorSystemRows[i];
    const Qt::CheckState state = list->item(i)->checkState();
    System* s = WindoorSystem(windoor_, row.type);
    if (s) {
      if (state != Qt::Unchecked) {
        // Checked makes an existing system active; partially checked makes it inactive.
        s->Active(state == Qt::Checked ? 1 : 0);
        host().SystemChanged(s);
      } else if (vui::MessageBox(this, QStringLiteral("Delete %1").arg(ModelText(s->Id())), QStringLiteral("Question"),
                                 plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
        // Unchecking an existing system deletes it only after a yes. Its schedule is emptied and
        // its component link dropped before it leaves the windoor's services.
        pushOnce("Delete system '%s'");
        if (STEPaggr* sched = s->HasSchedule()) sched->Clear();
        s->HasComponent(nullptr);
        windoor_->HasService()->Delete(s);
        host().SystemRemoved(windoor_, s);
      }
    } else if (state != Qt::Unchecked) {
      pushOnce("Insert system '%s'");
      // New systems go into the windoor's model, which is made current first. Each is named after
      // its row label and made active, and the service list is created if missing.
      CurrentModel(windoor_->Model());
      auto* system = new System;
      system->Id(row.label);
      system->SystemType(row.type);
      system->Active(1);
      if (!windoor_->HasService()) windoor_->HasService(new STEPaggr);
      windoor_->HasService()->Append(system);
      host().SystemAdded(windoor_, system, system->Id());
      inserted = system;
    }
  }
  // Only the last system inserted is shown.
  if (inserted) host().ShowObject(inserted, true);
}

}  // namespace vexo
