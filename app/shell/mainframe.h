#pragma once
// The main window: the model tree beside the work area (for now the four plan panes), the menus,
// the tool bar and the status bar with its clock.
#include <QMainWindow>

#include "vexoui/commands.h"
#include "vexoui/drawing.h"
#include "vexoui/messages.h"

class QLabel;
class QSplitter;
class QToolBar;
class QTreeWidget;

namespace vui {
class PlanSplitter;
}

namespace vexo {

class CSplitterFrame : public QMainWindow, public vui::CommandTarget {
  Q_OBJECT
 public:
  explicit CSplitterFrame(vui::Commands& commands, QWidget* parent = nullptr);
  ~CSplitterFrame() override;

  QSplitter* splitter() const { return splitter_; }
  QTreeWidget* tree() const { return tree_; }
  vui::PlanSplitter* planSplitter() const { return plans_; }
  QToolBar* toolBar() const { return toolBar_; }
  QLabel* clockPane() const { return clock_; }
  const vui::DrawingTools& drawingTools() const { return tools_; }
  plat::WindowHandle handle() const { return endpoint_->handle(); }
  // 0 plan views, 1 sun and shadow, 2 simulation.
  int mode() const { return mode_; }

  // The message pane, shown at once.
  void SetStatusText(const QString& text);

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setCommandIcons();
  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  void buildClient();
  void updateClock();

  vui::Commands& commands_;
  vui::MessageEndpoint* endpoint_;
  vui::DrawingTools tools_;
  QSplitter* splitter_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  vui::PlanSplitter* plans_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* clock_ = nullptr;
  int clockTimer_ = 0;
  int mode_ = 0;
};

}  // namespace vexo
