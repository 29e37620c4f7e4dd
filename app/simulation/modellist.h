#pragma once
// The model list: the current building of the model written out as rows (project, site, zones,
// rooms, faces with their constructions, finishes and windoors, systems, and the components
// and database components they use), and the frame's message list while a run is prepared.
// Each row can carry the model object it concerns.
#include <QDialog>
#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class OmbrixModel;
class QTreeWidget;
class QTreeWidgetItem;
class STEPheader;
class ZanTotalModel;
class ZanProject;

namespace vexo {

// What the sun listing shows: the sun tool's model with its day and hour.
struct SunListing {
  const OmbrixModel* model = nullptr;
  int day = 1, month = 1, year = 2003;
  double hour = 12;
};

struct ModelListHost {
  std::function<ZanTotalModel*()> model;
  std::function<ZanProject*()> project;         // the project record (may be null)
  std::function<QString()> databasePath;        // the components database
  // True while the list serves only as the message list (the simulation page is shown or a
  // weather conversion is open): filling it only empties it.
  std::function<bool()> messagesOnly;
  // True in the sun-tool mode: the listing is then the sun view's, filled in.
  std::function<bool(SunListing&)> sun;
  std::function<void(STEPheader*)> showObject;  // the tree finds the object
  std::function<void()> print;                  // the frame prints the list
};

class CModelListDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CModelListDlg(ModelListHost host, QWidget* parent = nullptr);
  ~CModelListDlg() override;

  // Lists the current building again (or only empties the list, see `messagesOnly`).
  void FillList();
  // A message line: with an object its name, the section (a leading "@" a warning, "#" a mark
  // of its own) and the text; without one the section as a heading.
  void AddLine(STEPheader* object, const char* section, const char* text);
  // The rows as text: the three columns tab-separated (empty ones left out), one line each.
  QString CopyText() const;
  void OnCopy();
  // The rows ordered by the kind of their objects (the header's click); stable.
  void SortByKind(bool ascending);

  QTreeWidget* list() const { return list_; }
  int rows() const { return rows_; }
  // The object of a row, or null when it has none or it is no longer in the model.
  STEPheader* objectOf(const QTreeWidgetItem* item) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Writer;
  // Widens a column to show a message's text whole (the list scrolls sideways to it).
  void FitColumn(int column, const QString& text);
  ModelListHost host_;
  QTreeWidget* list_;
  std::vector<QIcon> icons_;  // the model tree's, made once
  int rows_ = 0;
  bool ascending_ = true;
  bool widthsSet_ = false;
  int lastNeeded_ = 0;  // the width the messages' texts need in the last column
};

}  // namespace vexo
