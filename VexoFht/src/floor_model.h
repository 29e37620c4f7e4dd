#pragma once
// The model of one heated floor: pipe data, layers, the pipe-level thermal resistance and the
// one-dimensional layer network stepped with the engine.
#include <string>
#include <vector>

#include "messages.h"
#include "network.h"

namespace fht {

enum class SurfaceKind { Unset, Others, G };

struct FhtLayer {
  double thickness = 0, lambda = 0, rho = 0, c = 0;
};

// Grid of the pipe-level resistance: one axis's breaks (position, largest step) become cells.
struct GridAxis {
  std::vector<std::pair<double, double>> breaks;
  std::vector<double> centre, width;
};

struct FhtFloorModel {
  const void* id = nullptr;  // the heated construction
  SurfaceKind kind = SurfaceKind::Unset;
  int circuits = kUnsetInt;
  double area = kUnsetDouble;  // heated area A, m2
  // pipes
  double pipeDist = kUnsetDouble;    // T, m
  double pipeDepth = kUnsetDouble;   // from surface 0, m
  double pipeOuter = kUnsetDouble;   // da
  double pipeSquare = kUnsetDouble;  // 0.885 da
  double pipeWall = kUnsetDouble;
  double pipeInner = kUnsetDouble;   // di
  double pipeWallLambda = kUnsetDouble;
  double size1 = kUnsetDouble, size2 = kUnsetDouble;  // plate of kind G
  std::vector<FhtLayer> layers;      // from surface 0
  double totalThickness = 0;
  double rAbove = 0, rBelow = 0;     // layers on either side of the pipe level, m2K/W
  double rt = kUnsetDouble;          // pipe-level thermal resistance, m2K/W
  // grid
  double breakTolerance = 1e-5, fineStep = 0.003, coarseStep = 0.015;
  GridAxis axis[2];
  // network and step
  FhtNetwork net;
  double dt = kUnsetDouble;
  int subSteps = 1;
  double supplyTemp = kUnsetDouble, massFlow = kUnsetDouble, circuitFlow = kUnsetDouble;
  double velocity = kUnsetDouble;
  double q0 = 0, q1 = 0;  // W into the two end nodes
  double waterG = 0;      // W/K
  double heat = 0;        // W to the circuit in the last step

  void SetPipe(double T, double depth, double da, double wall, double wallLambda);
  void AddLayer(double thickness, double lambda, double rho, double c);

  // Pipe-level resistance of kind G (plate formula).
  void PipeResistanceG();
  // Pipe-level resistance of kind Others: grid around one pipe, then its solve.
  void BuildGrid();
  void PipeResistanceGrid();
  void AddGridBreak(double position, double step, int axisNo);
  void MeshAxis(int axisNo);

  // The layer network of the steps, at `initialTemp`.
  void BuildLayerNodes(double initialTemp);
  // One step with the heat flows into the two end nodes (W), supply temperature and mass flow;
  // leaves the heat to the circuit in `heat`.
  void StepLayerModel(double q0W, double q1W, double supply, double flow);
  // Water-side conductance for the flow at the supply temperature, W/K.
  double WaterConductance(double supply, double flow);
};

}  // namespace fht
