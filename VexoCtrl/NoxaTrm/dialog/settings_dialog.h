#pragma once
// The controllers' settings window: the configuration's Id and the floor's surface
// resistance, read from the settings when it opens and written by Ok.
#include <QDialog>

#include "settings_window.h"

class QLineEdit;

namespace noxatrm {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Modeless and deleting itself when closed; keeps the controllers' module loaded meanwhile.
  explicit SettingsDialog(const SettingsHost& host, QWidget* parent = nullptr);
  ~SettingsDialog() override;

  void accept() override;

 private:
  const SettingsHost& host_;
  QLineEdit* id_ = nullptr;
  QLineEdit* resist_ = nullptr;
};

}  // namespace noxatrm
