#pragma once
// The program object: the filter settings kept in the user's profile, the one project model
// that every save rebuilds, and the components database the project names.
#include <QString>

#include <memory>
#include <string>

#include "cadora/filter.h"
#include "platform/settings.h"

class STEPmodel;

namespace cadora {

// HKEY_CURRENT_USER\Software\Kelvara\Cadora
plat::SettingsKey ProfileKey();

// The "Filter" section of the profile. Numbers are kept as texts in the user's locale.
void LoadFilterSettings(FilterSettings& f, const plat::SettingsKey& profile);
void SaveFilterSettings(const FilterSettings& f, const plat::SettingsKey& profile);

// Texts of numbers as a person reads and types them (the desktop's locale).
QString NumberText(double v);
// Like the C conversion: the longest leading number, 0 when the text does not begin with one.
double LeadingNumber(const QString& text);

class CadoraApp {
 public:
  CadoraApp();
  ~CadoraApp();
  CadoraApp(const CadoraApp&) = delete;
  CadoraApp& operator=(const CadoraApp&) = delete;

  static CadoraApp* instance();

  FilterSettings& filter() { return TheFilter(); }
  int maxLine = 16000;  // shown on the Options page, used nowhere else
  STEPmodel* project() const { return project_.get(); }
  QString databasePath;  // not kept in the profile

  void loadSettings();
  void saveSettings();

 private:
  std::unique_ptr<STEPmodel> project_;
};

}  // namespace cadora
