#pragma once
// Whole-building runs for engine tests: a small two-zone project (two box rooms sharing a
// wall with an opening, layered constructions, a heating system in the first zone, a ground
// and a site) built through the model library, saved beside a synthetic weather year.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "weather_writer.h"
#include "zanmdl/entities.h"

namespace qtest {

struct RunProject {
  std::unique_ptr<ZanTotalModel> model;
  fixtures::TwoRooms rooms;
  Site* site = nullptr;
  Ground* ground = nullptr;
  System* heating = nullptr;
  Windoor* window = nullptr;
  std::filesystem::path folder;
  std::string modelPath;    // <folder>/two-zones.zan (the results go beside it)
  std::string weatherPath;  // <folder>/weather.dry
  // Result files of the first year and of a later calendar year.
  std::filesystem::path LogPath(int year = 0) const;
  std::filesystem::path StatPath(int year = 0) const;
};

// Weather of `days` (a whole non-leap year by default) written into `folder`.
// With `westWindow`, the west zone's outer wall y = 0 holds a 2 x 1.2 m window (x 1.5..3.5,
// z 1..2.2), RunProject::window.
// With `lShaped`, the building is the one L-shaped room of fixtures::MakeLRoom instead, in
// the one zone "West" (no east zone, no shared wall, no opening).
std::unique_ptr<RunProject> MakeRunProject(const std::filesystem::path& folder,
                                           const std::vector<zanfix::WeatherDay>& days =
                                               zanfix::PatternYear(false),
                                           bool westWindow = false, bool lShaped = false);

// A system of a zone with one schedule: `control` under a time definition of every hour.
System* AddZoneSystem(STEPmodel* model, ThermalZone* zone, SysType type, Component* component,
                      Control* control);
// The same for a window or door (shutters, shading).
System* AddWindoorSystem(STEPmodel* model, Windoor* windoor, SysType type, Component* component,
                         Control* control);

// A day profile of 100 % in every hour.
DayProfile* AllDay(STEPmodel* m);
// Points (x, y) appended to a curve list of a model entity.
void Curve(STEPmodel* m, STEPaggr** list, std::initializer_list<std::pair<double, double>> points);
// A material with the moisture data a moisture run needs: sorption and desorption curves
// and a vapour permeability (a mineral material, roughly).
MoistureMaterial* MineralMaterial(STEPmodel* m, double lambda, double density, double cp);
// The project's concrete, with moisture data.
void GiveMoistureData(RunProject& p);

}  // namespace qtest
