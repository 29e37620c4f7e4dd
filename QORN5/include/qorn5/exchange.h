#pragma once
// Short-wave exchange between the surfaces of a zone (inter-reflection solved once per run
// into a taken-share matrix) and the cross-zone solve through internal openings.
//
// Layout: F and G are dense row-major n x n std::vector<double> matrices.
#include <vector>

#include "qorn5/api.h"

struct ExchangeSurface {
  int kind = 0;  // 0 construction side, 1 opening out of the building, 2 opening into a zone
  double area = 0;
  double a = 0;  // absorbing share
  double r = 0;  // reflecting share
  double t = 0;  // passing share
  int group = -1;  // surfaces of one group do not exchange; outside the list: itself
};

struct QORN5_API ExchangeResult {
  std::vector<double> absorbed;  // W per surface
  std::vector<double> passed;    // W per surface
  double toAir = 0;
  double absorbedSides = 0;
  double absorbedOpenings = 0;
  double passedOut = 0;   // kinds 0 and 1
  double passedZones = 0;  // kind 2
  void Resize(int n);
  void Clear();
};

// Adds vectors element by element (over the source's length) and the five sums.
QORN5_API void AddResult(ExchangeResult& target, const ExchangeResult& source);

class QORN5_API ExchangeSystem {
 public:
  // Builds F and G from the exchange-area matrix M (n x n, row-major).
  bool Setup(const std::vector<ExchangeSurface>& surfaces, double solarToAir,
             const std::vector<double>& M);
  // The same with M from the areas.
  bool SetupFromAreas(const std::vector<ExchangeSurface>& surfaces, double solarToAir);
  // Row j of F when F is complete and j < n, else the area-weighted row.
  std::vector<double> Row(int j) const;
  // The same into out (no allocation once out has held a row).
  void RowTo(int j, std::vector<double>& out) const;
  void Distribute(const double* direct, const double* diffuse, const unsigned char* linkFlags,
                  ExchangeResult& out) const;
  // Its body (taken with the wider registers where the processor has them).
  void DistributeBody(const double* direct, const double* diffuse, const unsigned char* linkFlags,
                      ExchangeResult& out) const;
  int Size() const { return static_cast<int>(surfaces.size()); }

  std::vector<ExchangeSurface> surfaces;
  std::vector<double> F;  // n x n, row-stochastic
  std::vector<double> G;  // n x n, taken shares
  double s = 0;           // solar-to-air factor
  bool complete = false;  // F set up from a full matrix

 private:
  // u of the distribution, value of each surface's row, link vector: sized by the set-up.
  mutable std::vector<double> u_, rowTmp_, link_;
  void SizeWork() const;
  // Row j (F or area weights) into rowTmp_.
  const double* RowInto(int j) const;
};

// Area weights with groups (n x n, row-major) and without groups.
QORN5_API std::vector<double> AreaWeights(const std::vector<ExchangeSurface>& surfaces);
QORN5_API std::vector<double> PlainAreaWeights(const std::vector<ExchangeSurface>& surfaces);
// Solves A X = B for n right-hand sides (both n x n, row-major, B becomes X); false when a
// pivot is below 1e-12.
QORN5_API bool SolveDense(std::vector<double>& A, std::vector<double>& B, int n);

QORN5_API std::vector<double> AreaWeightedRow(const std::vector<ExchangeSurface>& surfaces, int j);
QORN5_API std::vector<double> WeightedAreas(const std::vector<double>& factors,
                                            const std::vector<ExchangeSurface>& surfaces);
QORN5_API void Normalize(std::vector<double>& values);

struct ShortWaveLink {
  int sourceZone = 0, sourceSurface = 0;
  int targetZone = 0, targetSurface = 0;
};

struct QORN5_API ExchangeSolution {
  std::vector<ExchangeResult> zones;    // summed over all passes
  std::vector<double> received;         // per zone, through links
  std::vector<double> linkTotals;       // per link
  int passes = 0;
  double residual = 0;

  // Work space of the solve, kept between calls (the solve runs every half hour).
  struct Work {
    std::vector<std::vector<double>> input;
    std::vector<std::vector<unsigned char>> flags;
    std::vector<std::vector<double>> rows;
    std::vector<ExchangeResult> pass;
  } work;
};

QORN5_API bool SolveShortWaveExchange(const std::vector<const ExchangeSystem*>& systems,
                                      const std::vector<std::vector<double>>& sources,
                                      const std::vector<std::vector<double>>& diffuse,
                                      const std::vector<ShortWaveLink>& links, double tolerance,
                                      int maxPasses, ExchangeSolution& out);
QORN5_API bool SolveShortWaveExchange(const std::vector<const ExchangeSystem*>& systems,
                                      const std::vector<std::vector<double>>& sources,
                                      const std::vector<ShortWaveLink>& links, double tolerance,
                                      int maxPasses, ExchangeSolution& out);
