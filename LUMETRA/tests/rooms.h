#pragma once
// Rooms for the daylight tests, built in code on the shared model fixtures: openings in walls
// and roofs, glazing with a light transmittance, finishes with a reflectance.
#include <string>
#include <vector>

#include "fixtures.h"
#include "lumet/daylight.h"

namespace lumet_test {

// A window or hole face over the corners, with a side towards each side of its host.
inline Face* OpeningFace(fixtures::TopologyBuilder& b, const std::vector<fixtures::Point>& corners) {
  Face* f = b.Polygon(corners);
  b.AddSide(f, nullptr);
  b.AddSide(f, nullptr);
  return f;
}

inline Windoor* AddWindow(fixtures::TopologyBuilder& b, EnclosingElement* host,
                          const std::vector<fixtures::Point>& corners, double transmittance = -1) {
  auto* w = new Windoor(b.model);
  w->represented_by = OpeningFace(b, corners);
  host->includes_segments->Append(w);
  if (transmittance >= 0) {
    auto* element = new CompletionElement(b.model);
    auto* glass = new GlazingMaterial(b.model);
    glass->light_transm = transmittance;
    auto* layer = new Layer(b.model);
    layer->made_of = glass;
    element->composed_of->Append(layer);
    w->of_type = element;
  }
  return w;
}

inline Hole* AddHole(fixtures::TopologyBuilder& b, EnclosingElement* host, const std::vector<fixtures::Point>& corners) {
  auto* h = new Hole(b.model);
  h->represented_by = OpeningFace(b, corners);
  host->includes_segments->Append(h);
  return h;
}

// Cells ready for the calculation (no inner shells).
inline void Initialize(fixtures::Project& p) {
  for (auto& r : p.rooms) r.cell->Initialize();
}

// Records what the calculation says and asks; answers questions with `answer`.
struct Host : lumet::DaylightHost {
  std::vector<std::string> messages, questions;
  bool answer = false;
  int pumps = 0;
  void Message(const std::string& text, Icon) override { messages.push_back(text); }
  bool Ask(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void Pump() override { ++pumps; }
};

// Sky of the window for the given model and horizontal illuminance.
inline lumet::Sky MakeSky(int model, double horizontal) {
  lumet::Sky s;
  s.model = model;
  s.horizontal = horizontal;
  s.zenith = model == lumet::kCieOvercastSky ? 9 * horizontal / 21.991148578 : horizontal / lumet::kPi;
  return s;
}

}  // namespace lumet_test
