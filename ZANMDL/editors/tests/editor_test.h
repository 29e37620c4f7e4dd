#pragma once
// A small project with a heated zone and its systems, and ways to drive the editors' windows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "pages.h"
#include "sheettables.h"
#include "zanmdl/entities.h"

namespace edtest {

template <class E>
E* Add(STEPmodel* m, const char* id) {
  auto* e = new E(m);
  e->Id(id);
  return e;
}

inline Schedule* AddSchedule(System* s, Control* c, TimeDefinition* t) {
  auto* sc = Add<Schedule>(s->Model(), "");
  sc->has_control = c;
  sc->has_time_definition = t;
  if (!s->has_schedule) s->has_schedule = new STEPaggr;
  s->has_schedule->Append(sc);
  return sc;
}

// A box room in its zone, with a heating system (component, control, time definition) and
// day profiles; the model is current, as in the main program.
struct Project {
  ZanTotalModel model;
  fixtures::Project box;
  ThermalZone* zone = nullptr;
  System* heating = nullptr;
  Heating* radiator = nullptr;
  HeatingCtrl* thermostat = nullptr;
  TimeDefinition* always = nullptr;
  TimeDefinition* office = nullptr;
  DayProfile* day = nullptr;

  Project() {
    CurrentModel(&model);
    box = fixtures::MakeBoxRoom(&model);
    zone = box.zones.front();
    radiator = Add<Heating>(&model, "Radiator");
    radiator->max_power = 2;
    Add<Heating>(&model, "Heater2");
    thermostat = Add<HeatingCtrl>(&model, "Thermostat");
    thermostat->set_point = 20;
    Add<HeatingCtrl>(&model, "Thermostat2");
    always = Add<TimeDefinition>(&model, "Always");
    always->day = "1-7";
    always->hour = "1-24";
    always->month = "1-12";
    office = Add<TimeDefinition>(&model, "Office");
    office->day = "1-5";
    office->hour = "8-17";
    office->month = "1-12";
    day = Add<DayProfile>(&model, "Day");
    day->hour = "50% 1-24";
    Add<DayProfile>(&model, "Night")->hour = "100% 22-6";
    heating = Add<System>(&model, "Heating");
    heating->system_type = HeatSys;
    heating->has_component = radiator;
    AddSchedule(heating, thermostat, always);
    if (!zone->has_service) zone->has_service = new STEPaggr;  // a zone may come with its list
    zone->has_service->Append(heating);
  }
  ~Project() { CurrentModel(nullptr); }

  // The model as written, without the line that carries the time of writing.
  std::string Written() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zaned-" + std::to_string(::getpid()) + ".zan")).string();
    model.Write(path.c_str());
    std::ifstream in(path);
    std::stringstream out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("FILE_NAME", 0) != 0) out << line << '\n';
    std::filesystem::remove(path);
    return out.str();
  }
};

// Runs `drive` on the window that opens next (a modal editor), while `open` runs it.
inline void WhileOpen(const std::function<void(QWidget*)>& drive, const std::function<void()>& open) {
  QTimer::singleShot(0, [drive] {
    QWidget* w = QApplication::activeModalWidget();
    if (w) drive(w);
  });
  open();
}

template <class W>
W* Find(QWidget* in, const QString& name) {
  return in->findChild<W*>(name);
}

inline void Click(QWidget* in, const QString& name) {
  auto* b = Find<QAbstractButton>(in, name);
  if (b) b->click();
}

// Types a new name into an entity combo and ends the rename as dropping the list does.
inline void Rename(QComboBox* combo, const QString& name) {
  QLineEdit* edit = combo->lineEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, name);
  combo->showPopup();
  combo->hidePopup();
}

inline void Choose(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

// A zone's system of a kind in its sheet, shown; open() opens the sheet anew.
struct ZoneSheet {
  Project p;
  System* system;
  std::unique_ptr<zed::CSystemSheet> sheet;
  STEPheader* owner = nullptr;  // the project's zone unless set
  explicit ZoneSheet(SysType type, const std::function<Component*(STEPmodel*)>& component = {}) {
    system = Add<System>(&p.model, "Sys");
    system->system_type = type;
    system->has_component = component ? component(&p.model) : nullptr;
    open();
  }
  void open() {
    sheet = std::make_unique<zed::CSystemSheet>("Sheet", nullptr);
    sheet->owner = owner ? owner : p.zone;
    sheet->system = system;
    sheet->building = p.box.building;
    sheet->Setup(*zed::SheetFor(system->system_type));
    sheet->show();
  }
  zed::CEntityPage* page(int type) { return sheet->pageOfType(type); }
  void activate(QWidget* page) {
    for (int i = 0; i < sheet->pageCount(); ++i)
      if (sheet->page(i) == page) sheet->setActivePage(i);
  }
  QString text(zed::CEntityPage* page, const char* field) { return Find<QLineEdit>(page, field)->text(); }
};

}  // namespace edtest
