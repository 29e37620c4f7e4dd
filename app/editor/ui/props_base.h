#pragma once
// What every property window shares: the model object it edits, the host it tells about tree
// changes, its fields exchanged with the standard checks, OK and Cancel, and F1 help.
#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "props.h"
#include "vexoui/dataexchange.h"
#include "zanmdl/entities.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vexo {

// Model texts shown and read back with every character: Windows-1252 bytes, or UTF-8 for a
// text with characters beyond it (as path texts are kept).
QString ModelText(const char* text);
std::string ToModelText(const QString& text);
// A model text put into a format with one "%s".
std::string Printf(const char* format, const char* text);
// A number as "%lg" writes it.
QString Lg(double value);
// A typed number as the plain text-to-number reading takes it: 0 when it is not one.
double ReadLoose(const QString& text);
// The object as T when it is of T's type (or a subtype), else null.
template <class T>
T* As(STEPheader* object) {
  return object && object->IsKindOf(T::kType) ? static_cast<T*>(object) : nullptr;
}
// Instances of a type (and, with depth > 1, its subtypes) in model order.
std::vector<STEPheader*> Instances(STEPmodel* model, int type, int depth = 1);
// The members of a list, in order (null members skipped).
std::vector<STEPheader*> Members(const STEPaggr* list);
// The model's project, made when it has none.
ZanProject* ProjectOf(STEPmodel* model);

class PropDialog : public QDialog {
  Q_OBJECT
 public:
  // Modeless members delete themselves when closed; modal ones run with exec().
  PropDialog(const PropertyContext& context, const QString& title, const char* helpTopic, bool modal = false);
  ~PropDialog() override;

  // Fills the fields (saving false) or reads them through their checks; false when a field
  // failed (its message was shown and it has the focus).
  bool updateData(bool saving);
  PropertyHost& host() const { return *host_; }
  EditorFrame* frame() const { return context_.frame; }
  const PropertyContext& context() const { return context_; }
  QDialogButtonBox* buttons() const { return buttons_; }
  const char* helpTopic() const { return help_; }

 public slots:
  void accept() override;
  void reject() override;

 protected:
  virtual void exchange(vui::DataExchange&) {}
  // OK: reads and writes back; false keeps the window open.
  virtual bool onOK() { return updateData(true); }
  void keyPressEvent(QKeyEvent* event) override;
  // Closing a modeless window is its Cancel: nothing is written back.
  void closeEvent(QCloseEvent* event) override;
  // Records one undo step of the frame's model.
  void pushUndo(const std::string& description);

  // Builders of the window: the body is a vertical layout above OK and Cancel.
  QVBoxLayout* body() const { return body_; }
  QLineEdit* addEdit(QGridLayout* grid, int row, const QString& label, const char* name, int column = 0);
  QLabel* addText(QGridLayout* grid, int row, const char* name, const QString& text = {}, int column = 0, int span = 2);
  QGridLayout* addGroup(const QString& title, const char* name = nullptr);
  QGridLayout* addGrid();
  // The name edit and the entity name above every object's fields.
  void addNameRow(STEPheader* object, const char* editName = "name");

  QLineEdit* nameEdit_ = nullptr;
  QLabel* entityText_ = nullptr;

 private:
  PropertyContext context_;
  std::unique_ptr<PropertyHost> ownHost_;
  PropertyHost* host_;
  const char* help_;
  bool modal_;
  QVBoxLayout* body_;
  QDialogButtonBox* buttons_;
};

// Counts a modeless window among those CloseAllPropertyWindows closes.
void TrackPropertyWindow(QWidget* window);
// Remembers `window` as the one property window and shows it.
QWidget* ShowAsPropertyWindow(QWidget* window);

}  // namespace vexo
