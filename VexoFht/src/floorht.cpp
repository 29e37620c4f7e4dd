#include "floorht.h"

#include <algorithm>
#include <cmath>

#include "qorn5/simface.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace fht {

PlugInState& State() {
  static PlugInState state;  // kept until the module unloads, and freed then
  return state;
}

double OutdoorCurve(const FhtData& d, double To) {
  if (To <= d.min_out_temp) return d.max_water_temp;
  if (To >= d.max_out_temp) return d.min_water_temp;
  return d.max_water_temp +
         (d.max_water_temp - d.min_water_temp) / (d.min_out_temp - d.max_out_temp) * (To - d.min_out_temp);
}

namespace {

// Zone temperature the data watches: air, mean radiant or operative.
bool ZoneTemp(const FhtData& d, double& t) {
  const SimZone* z = d.GetZone();
  if (!z) return false;
  switch (d.GetTMode()) {
    case 0: t = z->air.air.T(); break;
    case 1: t = z->air.Tmrt; break;
    default: t = z->air.Top; break;
  }
  return true;
}

}  // namespace

Supply ControlSupply(FhtData* Dc, FhtData* Dh, double To, double Tm, double previousHeat) {
  if (Dc) Dc->SetMode(CoolBasic);
  const bool coolOn = Dc && Dc->active && (!Dc->auto_switch || Tm > Dc->set_point + Dc->delta_temp);
  const bool heatOn = Dh && Dh->active && (!Dh->auto_switch || Dh->set_point + Dh->delta_temp > Tm);
  Supply s;
  double t = 0;
  if (coolOn && ZoneTemp(*Dc, t) && t > Dc->set_point) {
    s.flow = Dc->design_flow_rate;
    if (Dc->min_water_temp > Dc->max_water_temp) Print(msg::kCoolWaterRange);
    s.temp = OutdoorCurve(*Dc, To);
    if (const SimZone* z = Dc->GetZone()) {
      const double dp = z->air.air.DP() + Dc->delta_dp_temp;
      if (!(s.temp > dp)) s.temp = dp;
    }
  }
  // Heating is evaluated after cooling and wins when both apply.
  if (heatOn && ZoneTemp(*Dh, t) && t < Dh->set_point) {
    const double Top = Dh->GetZone()->air.Top;
    switch (Dh->GetMode()) {
      case HeatBasic:
        s.flow = Dh->design_flow_rate;
        if (Dh->min_water_temp > Dh->max_water_temp) Print(msg::kHeatWaterRange);
        s.temp = OutdoorCurve(*Dh, To);
        break;
      case HSup:
        s.flow = Dh->design_flow_rate;
        s.temp = (20.0 - To) * 0.52 + 20.0 - (Top - 22.0) * 1.6;
        break;
      case HAv:
        s.flow = Dh->design_flow_rate;
        s.temp = (20.0 - To) * 0.52 + 20.0 - (Top - 22.0) * 1.6;
        if (s.flow > 0) s.temp -= previousHeat / (s.flow * 2.0 * kWaterCp);
        break;
      default:
        break;
    }
  }
  if (s.flow < 0) s.flow = 0;
  return s;
}

int32_t InitFloor(FloorHt* floor, SimFace* face, double dt, double area, double initialTemp, const int* nodesAbove) {
  if (!floor || !face) return 0;
  // The construction's nodes, layer by layer from side 0 (with moisture in constructions the
  // engine's layer table already holds its node groups).
  floor->IN_InitialTemp(initialTemp);
  int last = 0;
  for (const LayerRec& l : face->layerTab) {
    const ConstructionMaterial* m = l.material;
    for (int k = last; k < l.lastNode; ++k)
      floor->ADD_Node(l.dx, m ? m->lambda : 0.0, m ? m->density : 0.0, m ? m->cp : 0.0);
    last = std::max(last, l.lastNode);
  }

  PlugInState& st = State();
  st.dt = dt;
  const std::vector<double> thick = floor->OUTV_Node_Thickness(), lambda = floor->OUTV_Node_ThCond(),
                            rho = floor->OUTV_Node_Density(), c = floor->OUTV_Node_SpecHeat();
  const int above = nodesAbove ? std::clamp(*nodesAbove, 0, static_cast<int>(thick.size())) : 0;
  double depth = 0;
  for (int k = 0; k < above; ++k) depth += thick[static_cast<size_t>(k)];

  const Construction* id = floor->Destination();
  FhtFloorModel& model = st.floors[id];
  model = FhtFloorModel{};  // a floor set up again starts afresh
  model.id = id;
  const double maxArea = floor->MaxArea() > 0 ? floor->MaxArea() : 10.0;
  model.circuits = static_cast<int>(area / maxArea) + 1;
  model.area = area;
  switch (floor->HasPipeSurfType()) {
    case OtherType: model.kind = SurfaceKind::Others; break;
    case GType:
      model.kind = SurfaceKind::G;
      model.size1 = floor->Size1();
      model.size2 = floor->Size2();
      break;
    default: Print(msg::kKind); break;
  }
  model.SetPipe(floor->PipeDist(), depth, floor->PipeExtDiam(), floor->PipeWallThick(), floor->PipeWallThc());
  model.dt = dt;
  for (size_t k = 0; k < thick.size(); ++k) model.AddLayer(thick[k], lambda[k], rho[k], c[k]);
  if (model.kind == SurfaceKind::G) {
    model.PipeResistanceG();
  } else if (model.kind == SurfaceKind::Others) {
    model.BuildGrid();
    model.PipeResistanceGrid();
  } else {
    model.rt = 0;
  }
  model.BuildLayerNodes(initialTemp);
  return 0;
}

int32_t StepFloor(FloorHtCtrl* ctrl, SimFace* face, double To, int counter) {
  if (!ctrl || !face) return 0;
  PlugInState& st = State();
  ctrl->IN_Q(0, face->dqtot(0));
  ctrl->IN_Q(1, face->dqtot(1));
  ctrl->IN_SimFacePntr(face);

  // Outdoor temperature and the mean of the first day's worth of stored counters.
  st.outdoorTemp = To;
  st.outdoor[counter] = To;
  const size_t perDay = st.dt > 0 ? static_cast<size_t>(86400.0 / st.dt) : st.outdoor.size();
  const size_t take = std::min(st.outdoor.size(), std::max<size_t>(perDay, 1));
  double sum = 0;
  size_t n = 0;
  for (auto it = st.outdoor.begin(); it != st.outdoor.end() && n < take; ++it, ++n) sum += it->second;
  st.outdoorMean = n > 0 ? sum / static_cast<double>(n) : To;

  // The step's results start cleared, also when the floor is unknown.
  ctrl->IN_WaterMassFlow_Supply(0);
  ctrl->IN_WaterTemp_Supply(0);
  ctrl->IN_WaterTemp_Return(0);
  ctrl->IN_PipeLevelHeatFlowToCircuit(0);
  ctrl->IN_PipeLevelSpecHeatFlowToCircuit(0);
  ctrl->IN_TExt(st.outdoorTemp, st.outdoorMean);
  auto found = st.floors.find(face->construction);
  if (found == st.floors.end()) {
    Print(msg::kNoSurface);
    return 0;
  }
  FhtFloorModel& model = found->second;
  ctrl->IN_PipeLevelHeatFlowToCircuit(model.heat);

  // The face's inner nodes into the layer nodes; the face node at the pipe level fills both
  // the node before the pipe level and the pipe-level node.
  const int M = static_cast<int>(model.net.nodes.size());
  const int p = model.net.pipeNode;
  const int faceNodes = face->nodeCount;
  for (int m = 0; m < M; ++m) {
    const int j = (p < 0 || m < p) ? m + 1 : m;
    FhtNode& node = model.net.nodes[static_cast<size_t>(m)];
    if (j >= 1 && j <= faceNodes - 2 && j < static_cast<int>(face->tx.size())) node.t = face->tx[static_cast<size_t>(j)].T();
    node.tPrev = node.t;
    node.links.clear();
  }
  model.dt = st.dt;
  model.subSteps = 1;

  const Supply s = ControlSupply(ctrl->CoolData(), ctrl->HeatData(), To, st.outdoorMean, model.heat);
  if (!(s.flow > 0)) {
    model.heat = 0;
    ctrl->IN_PipeLevelHeatFlowToCircuit(0);
    return 0;
  }
  // The engine's flows are per m2 of face and positive into the construction; the network is
  // sized for the whole heated area.
  const double A = model.area;
  model.StepLayerModel(ctrl->OUT_Q(0) * A, ctrl->OUT_Q(1) * A, s.temp, s.flow);
  ctrl->IN_WaterMassFlow_Supply(s.flow);
  ctrl->IN_WaterTemp_Supply(s.temp);
  ctrl->IN_PipeLevelHeatFlowToCircuit(model.heat);
  ctrl->IN_PipeLevelSpecHeatFlowToCircuit(A > 0 ? model.heat / A : 0.0);
  ctrl->IN_WaterTemp_Return(model.heat / (s.flow * kWaterCp) + s.temp);
  return 0;
}

}  // namespace fht
