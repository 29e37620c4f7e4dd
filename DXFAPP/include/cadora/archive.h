#pragma once
// The archive of the work on a drawing (".arc"): the filter settings, points, centre lines,
// faces, windows and doors, nodes, spaces and their building elements, in the schema DXFARCH
// of the persistence library. The drawing lines are not archived: loading reads the source
// drawing again.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cadora/filter.h"
#include "cadora/plan.h"
#include "koda/step.h"

class BuildingElement;

namespace cadora {

enum DxfarchType {
  kDxfPoint = 2, kDxfSpaceList = 3, kDxfNode = 4, kDxfFilter = 5, kDxfLine = 6, kDxfFace = 7,
  kDxfWinDoor = 8, kDxfBuildElem = 9, kDxfSpace = 10,
};

class DxfPoint : public STEPheader {
 public:
  explicit DxfPoint(STEPmodel* m = nullptr);
  DxfPoint(const PlanPoint& p, STEPmodel* m);
  double x = 0, y = 0;
};

class DxfSpaceList : public STEPheader {
 public:
  explicit DxfSpaceList(STEPmodel* m = nullptr);
  ~DxfSpaceList() override;
  std::string file_name;
  double rotation = 0;
  STEPaggr* has_space_list;
};

class DxfNode : public STEPheader {
 public:
  explicit DxfNode(STEPmodel* m = nullptr);
  class DxfLine* has_line0 = nullptr;
  class DxfLine* has_line1 = nullptr;
  DxfPoint* has_point = nullptr;
};

class DxfFilter : public STEPheader {
 public:
  explicit DxfFilter(STEPmodel* m = nullptr);
  ~DxfFilter() override;
  STEPaggr* options;  // reals
};

class DxfLine : public STEPheader {
 public:
  explicit DxfLine(STEPmodel* m = nullptr);
  void Fill(const PlanLine& l);
  double dx = 0, dy = 0, a = 0, b = 0, c = 0, len = 0;
  std::string ident;
  double thick = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const PlanLine* plan = nullptr;  // not written
};

class DxfBuildElem;

class DxfFace : public DxfLine {
 public:
  explicit DxfFace(STEPmodel* m = nullptr);
  void Fill(const PlanFace& f);
  std::string cid;
  DxfBuildElem* has_build_elem = nullptr;
};

class DxfWinDoor : public DxfLine {
 public:
  explicit DxfWinDoor(STEPmodel* m = nullptr);
  void Fill(const PlanWinDoor& w);
  double z0 = 0, h0 = 0;
  bool win = false;
  DxfBuildElem* has_build_elem = nullptr;
  DxfFace* belong_to = nullptr;
  const PlanFace* planFace = nullptr;  // not written
};

class DxfBuildElem : public STEPheader {
 public:
  enum Kind { kUnknown = 0, kConstruction = 1, kCompletion = 2 };
  explicit DxfBuildElem(STEPmodel* m = nullptr);
  std::string sfb, ident;
  int has_type = kUnknown;
};

class DxfSpace : public STEPheader {
 public:
  explicit DxfSpace(STEPmodel* m = nullptr);
  ~DxfSpace() override;
  std::string name;
  int has_type = 0;  // 0 heated, 1 unheated
  DxfBuildElem* has_floor = nullptr;
  DxfBuildElem* has_ceiling = nullptr;
  STEPaggr* has_face;
};

// A model of the schema DXFARCH (error limit 10).
class DxfarchModel : public STEPmodel {
 public:
  explicit DxfarchModel(StepMessageFn message = nullptr);
};

// What loading needs of the program around it. Without hooks: no view (no nodes), a moved
// drawing is not looked for, and messages go nowhere.
struct ArchiveHooks {
  std::vector<PlanNode>* nodes = nullptr;
  // Asked for the new place of a source drawing that cannot be read; "" is cancel.
  std::function<std::string(const std::string& missing)> locate;
  std::function<void(const std::string&)> message;
  StatusSink status;
  // Receives the unit the source drawing was read with, for the status bar.
  std::string* unit = nullptr;
};

// Writes the archive to a new file beside `path`, renamed into place. False when the write
// fails (the previous archive stays whole).
bool SaveArchive(const PlanDocument& doc, const FilterSettings& filter, const std::filesystem::path& path,
                 const std::vector<PlanNode>* nodes = nullptr);

// Reads an archive into an empty document: filter settings, points, the source drawing again,
// centre lines, nodes, building elements (made in `project`), faces, windows and doors, and
// spaces. False when the archive has read errors; nothing is rebuilt then.
bool LoadArchive(PlanDocument& doc, FilterSettings& filter, STEPmodel* project,
                 const std::filesystem::path& path, const ArchiveHooks& hooks = {});

}  // namespace cadora
