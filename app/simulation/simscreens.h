#pragma once
// The simulation windows in the catalogue of tools/screenshots, shown over a run of the example.
namespace vexo {
void AddSimulationScreens();
}
