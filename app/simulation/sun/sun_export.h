#pragma once
// The DirectX text file of the sun view: the project's rooms as the plan-mode export writes
// them, each triangle a single-sided mesh, and over them a layer of grey meshes for the sun
// and shadow results of the hour (sun patches in the rooms, shadows on the outer surfaces,
// sunlit parts of the openings), each 1 mm off its surface toward the room.
#include <cstdio>
#include <vector>

#include "directx.h"

class OmbrixModel;
class STEPmodel;
class XRegion2D;
namespace Ombrix {
class XFaceSide;
}

class SunDirectXWriter : public vexo::DirectXWriter {
 public:
  explicit SunDirectXWriter(std::FILE* out) : DirectXWriter(out) {}
  // The header, the rooms of every building and, with a model, its results; numbers in the
  // classic locale. False when the system's tessellator is missing.
  bool WriteSunExport(STEPmodel* project, const OmbrixModel* sun);

 protected:
  void WriteMesh(const std::vector<vexo::TessPoint*>& points) override;

 private:
  void WriteSunRegion(const Ombrix::XFaceSide* T, const XRegion2D* region);
  bool sunLayer_ = false;
};
