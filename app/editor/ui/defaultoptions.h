#pragma once
// The options of Insert Defaults: which of the model's eleven default categories overwrite
// the elements and finishes that a building already has.
#include <QDialog>

#include <array>

class QListWidget;

namespace vexo {

// The default categories in their fixed order (labels as the model's defaults name them).
inline constexpr const char* kDefaultCategories[11] = {
    "ExtConstruction", "IntConstruction", "ExtWindoor",      "IntWindoor",      "ExtConstFinish", "IntConstFinish",
    "Roof",            "IntFloor",        "ExtFloor",        "ExtWindoorFinish", "IntWindoorFinish"};

class DefaultOptions : public QDialog {
  Q_OBJECT
 public:
  explicit DefaultOptions(QWidget* parent = nullptr);

  QListWidget* categories() const { return list_; }
  // Option i is set when category i is ticked (read after OK).
  const std::array<bool, 11>& options() const { return options_; }
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QListWidget* list_;
  std::array<bool, 11> options_{};
};

}  // namespace vexo
