#include "zanmdl/site.h"

#include "zanmdl/entities.h"

double global_co2 = Site::std_co2;

void Site::SiteInit() {
  // The location lives in the site's model; without a model nobody would own it.
  if (!Model()) return;
  auto* location = new Location(Model());
  location->Latitude(55.77);
  location->Longitude(12.32);
  location->TimeZone(1.0);
  location->Elevation(0.0);
  has_location = location;
  default_location = location;
}

void Site::AfterRead() {
  // The reader has replaced the default location by the file's own (a reference further on in
  // the file fills the link when the file is complete). Keeping the default would add one
  // unreferenced location to the project at every open and save.
  Location* unused = default_location;
  default_location = nullptr;
  if (!unused) return;
  if (has_location == unused) has_location = nullptr;
  delete unused;
}

void Site::Co2(double v) {
  co2 = v;
  // 0 in a site means "the standard level": the engine's air states must not start at 0 ppm.
  global_co2 = v > 0 ? v : std_co2;
}

double Site::Co2Cons() { return co2 > 0 ? co2 : std_co2; }

const char* Site::TerrainType() {
  static const char* const kTerrain[4] = {"Open flat country", "Country with scattered windbreaks",
                                          "Urban", "City"};
  return terrain >= 0 && terrain <= 3 ? kTerrain[terrain] : "No Terrain";
}
