#pragma once
// What the simulation work area needs from the main program: the model, the project's path and
// database, the frame's status bar and message list, and the model's preparation before a run.
// The main frame fills it; tests fill it with their own model.
#include <QString>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"

class Site;
class ZanTotalModel;
class ZanProject;

namespace vexo {

// Asked each time, since the frame's document and model change while the work area stays.
struct SimulationHost {
  std::function<ZanTotalModel*()> model;
  std::function<QString()> projectPath = [] { return QString(); };   // empty for a project never saved
  std::function<QString()> databasePath = [] { return QString(); };  // the frame's components database
  plat::WindowHandle mainWindow = 0;
  std::function<void(const QString&)> statusText;                // the frame's status bar
  std::function<void(const char* section, const char* text)> modelItem;  // the message list
  std::function<void()> showModelList;  // the frame's model list; unset: the view's own
  std::function<void(bool running)> running;                     // the frame's run-time tool buttons
  std::function<ZanProject*()> project;                          // the model's project record, made when missing
  std::function<void()> modified;                                // the project changed (options, parameter lists)
};

// Completes the model from the components database (elements, finishes, U-values) before a
// run: 0 when done, else the number of problems, each told to `host.modelItem`.
int PrepareModelForRun(const SimulationHost& host);

// A run (and an export) reads a site's weather where FindProjectWeather finds it: the site
// names the file found (within a SiteWeatherNames, for that run alone); false when none serves.
bool SettleWeather(Site* site, const std::string& project);

// Keeps the weather file names of a model's sites as the project holds them and puts them back
// when it ends: the preparation of a run names the files it found, for that run alone.
class SiteWeatherNames {
 public:
  explicit SiteWeatherNames(ZanTotalModel* model);
  ~SiteWeatherNames();
  SiteWeatherNames(const SiteWeatherNames&) = delete;
  SiteWeatherNames& operator=(const SiteWeatherNames&) = delete;

 private:
  ZanTotalModel* model_;
  std::vector<std::pair<Site*, std::string>> names_;
};

// Writes a file a user keeps through a new file in the same folder, renamed into place only
// when whole; false (and no file) when it could not be written.
bool WriteWhole(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);

// The project record of a model, made when it has none.
ZanProject* ProjectOf(ZanTotalModel* model);

}  // namespace vexo
