#pragma once
// The model's defaults sheet (modeless, with OK, Cancel and Apply).
#include <QTreeWidget>

#include <variant>
#include <vector>

#include "props_base.h"
#include "vexoui/propertysheet.h"

class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace vui {
class MessageEndpoint;
}

namespace vexo {

// The eleven default categories: label, kind (0 construction element, 1 completion element,
// 2 finish material) and the attribute of DEFAULTS.
struct DefaultRow {
  const char* label;
  int kind;
  std::variant<ConstructionElement* Defaults::*, CompletionElement* Defaults::*, FinishMaterial* Defaults::*> attribute;
  STEPheader* get(Defaults* d) const;
  void set(Defaults* d, STEPheader* object) const;
};
extern const DefaultRow kDefaultRows[11];

// A construction element for kind 0, a completion element for kind 1.
bool IsBuildingElementKind(const STEPheader* object, int kind);

// The list of default objects; components are dropped on its rows.
class CDropListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CDropListCtrl(QWidget* parent = nullptr);
  plat::WindowHandle handle() const;

 signals:
  void dropped(int row, STEPheader* object);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  vui::MessageEndpoint* endpoint_;
};

class CDefaultSheet;

class CDefBuildElemPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CDefBuildElemPage(CDefaultSheet* sheet);
  void onInitPage() override;
  bool onApply() override;
  // The drop rules; false (after a beep) when refused.
  bool Drop(int row, STEPheader* object);
  void OnDelete();
  CDropListCtrl* list() const { return list_; }

 private:
  CDefaultSheet* sheet_;
  CDropListCtrl* list_;
  std::vector<STEPheader*> objects_;
};

class CHeatlossPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CHeatlossPage(CDefaultSheet* sheet);
  void onInitPage() override;
  bool onApply() override;

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  CDefaultSheet* sheet_;
  QLineEdit* edits_[4];
  double values_[4] = {0, 0, 0, 0};
};

class CDescriptionPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CDescriptionPage(CDefaultSheet* sheet);
  void onInitPage() override;
  bool onApply() override;

 private:
  CDefaultSheet* sheet_;
  QPlainTextEdit* edit_;
  bool loaded_ = false;
};

class CDefaultSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  explicit CDefaultSheet(const PropertyContext& context);
  ~CDefaultSheet() override;
  STEPmodel* model() const;
  CDefBuildElemPage* elements() const { return elements_; }
  // Placed at the frame's position plus the offset remembered from the last move.
  void place();
  static QPoint rememberedOffset();

  Defaults* defaults = nullptr;
  ZanProject* project = nullptr;

 public slots:
  void accept() override;
  void reject() override;
  void rememberOffset();

 protected:
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  PropertyContext context_;
  CDefBuildElemPage* elements_;
  QTimer* moveTimer_;
  bool initialising_ = false;
};

}  // namespace vexo
