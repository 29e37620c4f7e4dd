/*
 * Imports building-component data from a database into a model. FindDatabase and
 * ResolveRecordedPath settle which file path to use. ImportDatabase then opens the database
 * through the ZanDB handle and fills building elements that have no layers. It computes each
 * construction's U-value, fills finish materials in place, and swaps PV array materials for
 * database ones. For the whole import the model stays current and the global refused-value sink
 * points at the result's problems; both are restored on return. Elements whose CalcResistAndThick
 * gives 0 are counted and explained by DescribeUndefined.
 */
#include "zandb5/import.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/text.h"
#include "zandb5/database.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace zandb {

// Sink for refused-value texts; ImportDatabase points it at its result's problems for one import
// and puts the previous sink back afterwards.
extern std::vector<std::string>* g_refusedValues;

namespace {

// Texts of the import, as the programs show them.
constexpr const char* kOpening = "Opening Stova...";
constexpr const char* kImportingElements = "Importing BuildingElements...";
constexpr const char* kImportingFinishes = "Importing Finishes...";
constexpr const char* kCannotOpen = "Can't Open Stova!";
constexpr const char* kNoneSelected =
    "No building components database selected - use File | Data Base... | Change to select one";
constexpr const char* kListSection = "Stova";
constexpr const char* kListCannotOpen = "Can't Open Data Base";
constexpr const char* kListNoneSelected = "No Data Base Selected";
constexpr const char* kListUndefined = "Undefined";
constexpr const char* kFoundNextToModel =
    "Database recorded in the model was not found at '%s'; using '%s' found next to the model file instead";
constexpr const char* kOptionNotFound = "--database '%s' not found";
// What an undefined element lacks.
constexpr const char* kNoElementRow = "Building element %s: no row in [building_element]";
constexpr const char* kNoLayerRows = "Building element %s '%s': no rows in [layer]";
constexpr const char* kNoMaterialRow = "Building element %s '%s', layer %d: no row in [material] for '%s'";
constexpr const char* kNoMoistureRow =
    "Building element %s '%s', layer %d: no row in [moist_material] for '%s' (%s); moisture in the "
    "constructions needs one for every layer's material";
constexpr const char* kNegativeLayer = "Building element %s '%s', layer %d: negative thickness %lg m";

// Longest path text this platform takes.
constexpr size_t kMaxPath = 4096;

// An empty text is false; the error-code overload turns filesystem errors into false instead of an
// exception.
bool FileExists(const std::string& text) {
  if (text.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(plat::PathFromText(text), ec);
}

// Read permission is checked only after the path is a regular file, so Setup is tried only on a
// file this process can read.
bool Readable(const std::string& text) {
  return FileExists(text) && ::access(plat::PathFromText(text).c_str(), R_OK) == 0;
}

// The model stays the current model while the builders create objects in it.
class CurrentModelScope {
 public:
  // The previous current model is restored by the destructor, on every return path; copying is
  // deleted so the restore happens exactly once.
  explicit CurrentModelScope(STEPmodel* m) : saved_(CurrentModel()) { CurrentModel(m); }
  ~CurrentModelScope() { CurrentModel(saved_); }
  CurrentModelScope(const CurrentModelScope&) = delete;
  CurrentModelScope& operator=(const CurrentModelScope&) = delete;

 private:
  STEPmodel* saved_;
};

// Keeps T and every subclass of T, in the model's instance-chain order.
template <class T>
std::vector<T*> Instances(STEPmodel* model) {
  std::vector<T*> out;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (auto* t = dynamic_cast<T*>(h)) out.push_back(t);
  return out;
}

// Keeps only instances whose Type is exactly T::kType, so subclasses with their own type are left
// out; the static_cast relies on that check.
template <class T>
std::vector<T*> Exact(STEPmodel* model) {
  std::vector<T*> out;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == T::kType) out.push_back(static_cast<T*>(h));
  return out;
}

// Why the database gave `el` no usable layers: the missing rows, in layer order.
void DescribeUndefined(BuildingElement* el, CZanDB* db, bool moisture, std::vector<std::string>& out) {
  const char* sfb = el->Sfb().c_str();
  const char* name = el->Name().c_str();
  STEPaggr* layers = el->ComposedOf();
  // With no layers, a missing [building_element] row is told apart from a row without layers; with
  // no database open, the layer message is used.
  if (!layers || layers->GetMemberCount() == 0) {
    if (db && !db->m_BuildElemSet.FindSfb(sfb))
      out.push_back(plat::Format(kNoElementRow, sfb));
    else
      out.push_back(plat::Format(kNoLayerRows, sfb, name));
    return;
  }
  // Numbers count only Layer members, from 1, so they match the layer order in the messages.
  int number = 0;
  for (STEPlist* n = layers->First(); n; n = n->next) {
    auto* layer = dynamic_cast<Layer*>(n->value.inst);
    if (!layer) continue;
    ++number;
    if (layer->Thickness() < 0) {
      out.push_back(plat::Format(kNegativeLayer, sfb, name, number, layer->Thickness()));
      continue;
    }
    // Layers that already have a material, or whose CheckSfb fails, need no explanation.
    if (layer->MadeOf() || !layer->CheckSfb()) continue;
    const std::string madeOf = layer->Id();
    // A missing material row is always reported. When the material row exists, a message is added
    // only in moisture mode, where the moist_material row must be what is missing.
    if (!db || !db->m_MaterialSet.Select(madeOf, false)) {
      out.push_back(plat::Format(kNoMaterialRow, sfb, name, number, madeOf.c_str()));
    } else if (moisture) {
      // Select left the material set on this row, so its name column names the material in the
      // message.
      const std::string material = db->m_MaterialSet.GetText(CMaterialSet::kName);
      out.push_back(plat::Format(kNoMoistureRow, sfb, name, number, madeOf.c_str(), material.c_str()));
    }
  }
}

}  // namespace

// Drive-letter and rooted paths are returned unchanged. A relative one is joined to the model
// file's folder, made absolute and normalized, so ".." parts collapse. Any failure or overlong
// result returns the recorded text.
std::string ResolveRecordedPath(const std::string& recorded, const std::string& modelFile) {
  if (recorded.empty() || modelFile.empty()) return recorded;
  if (recorded.size() >= 2 && std::isalpha(static_cast<unsigned char>(recorded[0])) && recorded[1] == ':')
    return recorded;
  if (recorded[0] == '\\' || recorded[0] == '/') return recorded;
  const std::string joined = plat::SplitPath(modelFile).folder + recorded;
  // The +1 leaves room for a terminating zero within kMaxPath.
  if (joined.size() + 1 > kMaxPath) return recorded;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(plat::PathFromText(joined), ec);
  if (ec) return recorded;
  const std::string text = plat::TextFromPath(full.lexically_normal());
  if (text.empty() || text.size() + 1 > kMaxPath) return recorded;
  return text;
}

// Tries the recorded path first, then a file with the same name and extension in the model's
// folder, then the option. Each step returns true at its first existing file. With no option,
// false comes without a message.
bool FindDatabase(DatabaseSearch& s) {
  auto line = [&](const std::string& t) {
    if (s.line) s.line(t);
  };
  if (FileExists(s.database)) return true;
  const plat::PathParts recorded = plat::SplitPath(s.database);
  const std::string name = recorded.name + recorded.extension;
  const std::string joined = plat::SplitPath(s.modelFile).folder + name;
  if (!name.empty() && FileExists(joined)) {
    // The note is shown only when the file found is not the recorded path (compared ignoring
    // case).
    if (!plat::EqualNoCase(joined, s.database))
      line(plat::Format(kFoundNextToModel, s.database.c_str(), joined.c_str()));
    s.database = joined;
    return true;
  }
  if (!s.option.empty()) {
    if (FileExists(s.option)) {
      s.database = s.option;
      return true;
    }
    line(plat::Format(kOptionNotFound, s.option.c_str()));
    return false;
  }
  return false;
}

// A null model is ignored; a model without a building is left as it is.
void RemoveDatabaseParts(STEPmodel* model) {
  if (!model) return;
  // The removal is model-wide; any building of the model does it.
  if (auto* b = static_cast<Building*>(model->FindFirst(Building::kType))) b->RemoveDBElements();
}

ImportResult ImportDatabase(STEPmodel* model, ZanDB& db, std::string& path, const ImportHost& host) {
  ImportResult r;
  if (!model) return r;
  CurrentModelScope scope(model);
  auto status = [&](const std::string& t) {
    // A runner gets no status texts.
    if (!host.runner && host.status) host.status(t);
  };
  auto simulationList = [&]() { return !host.runner && host.simulationList && host.simulationList() && host.listLine; };

  // The pending message is cleared at the start and set to the failure text later, when the
  // document has a path.
  if (!host.runner && host.pending) host.pending("");
  if (!FileExists(path)) {
    if (host.runner) return r;
    if (host.documentHasPath && host.checkDatabase) host.checkDatabase(path);
  }
  // A handle open on another file is closed, so the import always reads from path.
  if (db.IsOpen() && !plat::EqualNoCase(db.FileName(), path)) db.Close();
  if (!db.IsOpen()) {
    status(kOpening);
    if (Readable(path)) db.Setup(path, host.parent, host.showCommand);
    if (!db.IsOpen()) {
      if (host.runner) return r;
      const bool exists = FileExists(path);
      // An existing file that would not open is told apart from a missing or unselected one.
      const std::string msg = exists ? kCannotOpen : kNoneSelected;
      if (simulationList())
        host.listLine(nullptr, kListSection, exists ? kListCannotOpen : kListNoneSelected);
      else
        status(msg);
      if (host.documentHasPath && host.pending) host.pending(msg);
      if (host.beep) host.beep(plat::MB_ICONWARNING);
      return r;
    }
  }
  // From here the result counts as opened, even if no element gets data.
  r.opened = true;
  // A refused value (a record no material has) is a problem of the import: the element that
  // needed the record would otherwise run without it as if nothing were wrong.
  struct RefusedScope {
    explicit RefusedScope(std::vector<std::string>* sink) : saved(g_refusedValues) { g_refusedValues = sink; }
    ~RefusedScope() { g_refusedValues = saved; }
    std::vector<std::string>* saved;
  } refused(&r.problems);
  // The runner's import reads in one transaction (one lock of the file for all its queries);
  // a window's import leaves the connection free for the edits its messages may allow.
  CZanDB* source = db.Window() ? db.Window()->Database() : nullptr;
  std::optional<plat::db::ReadTransaction> reading;
  if (source && host.runner) reading.emplace(source->Connection());

  // The removal works on the whole model; once is enough however many buildings it has.
  if (model->FindFirst(Building::kType)) RemoveDatabaseParts(model);

  status(kImportingElements);
  // Moisture layers are used only when the host asks for them and the database has a moisture
  // table; otherwise thermal layers.
  const bool moisture = host.moistureLayers && db.MoistureProperties();
  const auto aspect = moisture ? ZanDB::MoistureLayers : ZanDB::ThermalLayers;
  for (BuildingElement* el : Instances<BuildingElement>(model)) {
    // Elements that already have layers keep them; only empty ones are filled from the database.
    if (!el->ComposedOf() || el->ComposedOf()->GetMemberCount() == 0) db.Get(el, aspect);
    // A result of 0 counts as undefined, whether the element got no layers or its layers lack
    // materials.
    if (el->CalcResistAndThick() == 0) {
      ++r.undefined;
      if (simulationList()) host.listLine(el, kListUndefined, "");
      DescribeUndefined(el, db.Window() ? db.Window()->Database() : nullptr, moisture, r.problems);
    }
  }
  // The diagnosis moved the shared cursors.
  if (r.undefined > 0 && db.Window()) db.Window()->m_bStale = true;

  {
    // A finish's surface resistance asks which space the cell it faces stands for: one walk of
    // the model answers every cell, where each question alone would walk it again.
    zanmdl::LinkLookupScope links(model);
    // LinkLookupScope stays alive across every CalcUValue call and ends before the finishes are
    // read.
    for (Construction* c : Instances<Construction>(model)) c->CalcUValue();
  }

  status(kImportingFinishes);
  // A finish without a material is skipped; FinishMat fills the material object in place.
  for (Finish* f : Exact<Finish>(model))
    if (f->MadeOf()) db.Get(f->MadeOf(), ZanDB::FinishMat);

  if (db.PvProperties()) {
    const std::vector<PvArray*> arrays = Exact<PvArray>(model);
    std::vector<PvMaterial*> replaced;
    for (PvArray* a : arrays) {
      if (!a->MadeOf()) continue;
      // Only arrays whose material the database knows are switched; the old material is remembered
      // for the clean-up below.
      if (auto* m = static_cast<PvMaterial*>(db.Get(a->MadeOf(), ZanDB::PvMat))) {
        replaced.push_back(a->MadeOf());
        a->MadeOf(m);
      }
    }
    // A replaced material that no array uses any more would pile up with every import.
    std::unordered_set<PvMaterial*> used;
    for (PvArray* a : arrays) used.insert(a->MadeOf());
    std::unordered_set<PvMaterial*> deleted;
    for (PvMaterial* m : replaced)
      if (!used.count(m) && deleted.insert(m).second && m->Model() == model) delete m;
  }
  return r;
}

int ImportDatabaseElements(STEPmodel* model, ZanDB& db, std::string& path, const ImportHost& host) {
  ImportHost h = host;
  h.runner = false;
  const ImportResult r = ImportDatabase(model, db, path, h);
  // Returns the undefined-element count, or 1 when the database did not open, so a failed open and
  // one undefined element give the same value.
  return r.opened ? r.undefined : 1;
}

bool ImportDatabaseElements(STEPmodel* model, ZanDB& db, const std::string& path, plat::WindowHandle parent,
                            int showCommand) {
  ImportHost h;
  h.runner = true;
  h.parent = parent;
  h.showCommand = showCommand;
  // A copy, because ImportDatabase takes the path by non-const reference and the caller's path is
  // const.
  std::string p = path;
  const ImportResult r = ImportDatabase(model, db, p, h);
  // True only when the database opened and every element got usable layers.
  return r.opened && r.undefined == 0;
}

}  // namespace zandb
