// The process table: the main process consuming the building's materials, the processes of
// the life-cycle database it reaches, the cycle check, the expansion into the life cycle
// inventory, the names of its items and the environmental effects.
#include <algorithm>
#include <cmath>

#include "lca.h"

namespace lca {

namespace {
// Index of the synthetic main process. InitProcessTable creates it, PopulateProcessTable reads no
// database rows for it (its products come from the inventory), and MainProcess looks it up by this
// index.
constexpr const char* kMain = "<MainProc>";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

// Entries are unique by name, so the first reason recorded for a name is kept and later ones are
// dropped. The amount text is filled only when the inventory entry of a material is given.
void LcaCalculation::LeaveOut(const std::string& name, const std::string& reason, const InventoryItem* material) {
  for (const LeftOutItem& l : leftOut)
    if (l.name == name) return;
  std::string amount;
  if (material) amount = FormatFixed2(material->total) + " " + KeyUnit(material->key);
  leftOut.push_back({name, reason, amount});
}

// For example, two entries A and B give "Left out: 2 materials (A; B)".
std::string LcaCalculation::LeftOutText() const {
  if (leftOut.empty()) return "Left out: nothing";
  std::string names;
  for (const LeftOutItem& l : leftOut) names += (names.empty() ? "" : "; ") + l.name;
  return "Left out: " + std::to_string(leftOut.size()) + (leftOut.size() == 1 ? " material (" : " materials (") + names + ")";
}

// FindCycles leaves every process it reaches at visit 2, and ExpandInventory skips any process
// already at 2. These marks must therefore be cleared between the cycle check and the expansion,
// or nothing would be expanded.
void LcaCalculation::ResetVisits() {
  for (LcaProcess& p : processes) p.visit = 0;
}

// Linear search that returns the first process with the index. The pointer stays valid while that
// process remains in the list, because std::list never moves its elements.
LcaProcess* LcaCalculation::Find(const std::string& index) {
  for (LcaProcess& p : processes)
    if (p.index == index) return &p;
  return nullptr;
}

// databasePath is set only by InitProcessTable after it finds a non-empty inventory, so later
// stages fail fatally if that stage stopped early.
bool LcaCalculation::NeedDatabase(LcaLog& log, int& status) {
  if (!databasePath.empty()) return true;
  log.Add("ECORB database not specified. Aborting.", 3, 5);
  status = -1;
  return false;
}

// Any failure is fatal (status -1). The stage4 flag only picks the wording of the logged message,
// and the reader's own explanation, when it gives one, follows as a second line.
bool LcaCalculation::ReadTables(LcaTables& t, std::initializer_list<Table> tables, LcaLog& log, int& status, bool stage4) {
  bool openError = false;
  std::string why;
  if (t.Read(databasePath, tables, openError, &why)) return true;
  const char* word = stage4 ? "ocurred" : "occured";
  log.Add(std::string("An error ") + word +
              (openError ? " while opening the ECORB database. Aborting." : " while creating recordsets. Aborting."),
          3, 5);
  if (!why.empty()) log.Add(why, 3, 5);
  status = -1;
  return false;
}

// An empty material list is only a partial failure (status 0). Otherwise this stores the paths,
// reads the units table, and rebuilds the process table as a single main process. That process has
// one product exchange per material, in material order, and PopulateProcessTable relies on this
// order. Each exchange starts without an index, so ResolveSfbIndices can fill it in.
bool LcaCalculation::InitProcessTable(const std::string& output, const std::string& styleSheet,
                                      const std::string& database, LcaLog& log, int& status) {
  if (materials.empty()) {
    log.Add("Inventory list is empty.", 3, 5);
    status = 0;
    return false;
  }
  outputPath = output;
  styleSheetPath = styleSheet;
  PathParts parts;
  if (SplitPath(styleSheet, parts)) styleSheetName = parts.name + "." + parts.extension;
  databasePath = database;
  if (SplitPath(database, parts)) databaseFolder = parts.folder;
  LcaTables t;
  if (!ReadTables(t, {kNamesUnits}, log, status, false)) return false;
  // main_ is cleared with the list, since a cached pointer would dangle once the old processes are
  // gone.
  processes.clear();
  main_ = nullptr;
  LcaProcess& main = processes.emplace_back();
  main.index = kMain;
  main.amount = 1.0;
  main.unit = 9;
  for (const InventoryItem& m : materials) {
    LcaExchange e;
    e.sfb = KeySfb(m.key);
    e.amount = m.total;
    const std::string unit = KeyUnit(m.key);
    // A material whose unit text matches no row keeps unit 0.
    for (const UnitRow& u : t.units)
      if (u.name == unit) e.unit = u.index;  // the last matching row
    main.products.push_back(std::move(e));
  }
  units.BuildFactors();
  // Every one of the kUnits names must have a database row, or the run stops fatally. ready is set
  // only after all of them are found.
  for (int i = 0; i < kUnits; ++i) {
    const UnitRow* found = nullptr;
    for (const UnitRow& u : t.units)
      if (u.name == kUnitNames[i]) {
        found = &u;
        break;
      }
    if (!found) {
      log.Add(std::string("Could not find index for the unit \"") + kUnitNames[i] + "\". Aborting.", 3, 5);
      status = -1;
      return false;
    }
    units.index[i] = found->index;
  }
  units.ready = true;
  return true;
}

// Each product exchange still lacking an index gets the index of the first Proces row with the
// same SfB code. Each unresolved code is logged once. Materials carrying such a code are left out
// with their yearly amount, and the stage ends as a partial failure.
bool LcaCalculation::ResolveSfbIndices(LcaLog& log, int& status) {
  if (!NeedDatabase(log, status)) return false;
  LcaTables t;
  if (!ReadTables(t, {kProces}, log, status, false)) return false;
  std::vector<std::string> missing;
  for (LcaProcess& p : processes)
    for (LcaExchange& e : p.products) {
      if (e.hasIndex) continue;
      const auto row = std::find_if(t.proces.begin(), t.proces.end(), [&](const ProcesRow& r) { return r.sfb == e.sfb; });
      if (row != t.proces.end()) {
        e.index = row->index;
        e.hasIndex = true;
      } else if (std::find(missing.begin(), missing.end(), e.sfb) == missing.end()) {
        missing.push_back(e.sfb);
      }
    }
  if (missing.empty()) return true;
  for (const InventoryItem& m : materials)
    if (std::find(missing.begin(), missing.end(), KeySfb(m.key)) != missing.end())
      LeaveOut(KeyName(m.key), "not in the life-cycle database", &m);
  log.Add("The following SfB indices could not be resolved:", 3, 5);
  for (const std::string& m : missing) log.Add(m, 4, 5);
  status = 0;
  return false;
}

// Each consumption row of this process adds a product exchange. A row that names a transport also
// adds a transport exchange, whose amount is the row amount converted to the product's unit, times
// that product's weight, times the distance. For example, amount 2, factor 1, weight 3 and
// distance 50 give 300. An unconvertible unit is reported to the host, and the remaining rows are
// not read.
bool LcaCalculation::ReadProductConsumption(LcaProcess& p, const LcaTables& t) {
  for (const ConsumptionRow& r : t.products) {
    if (r.index != p.index) continue;
    p.products.push_back({r.item, true, "", "", r.amount, 0, r.unit, ""});
    if (r.transIndex.empty()) continue;
    const ProcesRow* own = t.FirstProces(r.item);
    const double f = own ? units.Convert(r.unit, own->unit) : 0.0;
    if (f == 0) {
      if (host_)
        host_->Message("Can not convert from " + units.Name(r.unit) + " to " +
                       (own ? units.Name(own->unit) : std::string("(not available)")) + ".");
      return false;
    }
    p.products.push_back({r.transIndex, true, "", "", f * r.amount * own->weight * r.transDist, 0, 8, ""});
  }
  return true;
}

// This mirrors the product case, but takes the weight from the first raw-material name row with
// the item's key. An unconvertible unit is logged and is fatal.
bool LcaCalculation::ReadRawMaterialConsumption(LcaProcess& p, const LcaTables& t, LcaLog& log, int& status) {
  for (const ConsumptionRow& r : t.raw) {
    if (r.index != p.index) continue;
    p.raw.push_back({r.item, true, "", "", r.amount, 0, r.unit, ""});
    if (r.transIndex.empty()) continue;
    const NameRow* name = nullptr;
    for (const NameRow& n : t.rawNames)
      if (n.key == r.item) {
        name = &n;
        break;
      }
    const double f = name ? units.Convert(r.unit, name->unit) : 0.0;
    if (f == 0) {
      log.Add("Error when processing product " + Quoted(p.index) + ": Can not convert from unit " +
                  Quoted(units.Name(r.unit)) + " to unit " +
                  Quoted(name ? units.Name(name->unit) : std::string("(not available)")) + ". Aborting.",
              3, 5);
      status = -1;
      return false;
    }
    p.products.push_back({r.transIndex, true, "", "", f * r.amount * name->weight * r.transDist, 0, 8, ""});
  }
  return true;
}

// The loop walks the list while appending the processes that products and energy lead to.
// std::list keeps the iterator valid, so the new processes are read in turn until every reachable
// index has a process.
bool LcaCalculation::PopulateProcessTable(LcaLog& log, int& status) {
  if (!NeedDatabase(log, status)) return false;
  LcaTables t;
  if (!ReadTables(t, {kProces, kProductCons, kNamesRaw, kRawCons, kEnergyCons, kEmissions, kNamesEffects, kEffectFactors},
                  log, status, true))
    return false;
  std::vector<std::string> sources, noData;
  for (auto it = processes.begin(); it != processes.end(); ++it) {
    LcaProcess& p = *it;
    if (p.index != kMain) {
      ReadProductConsumption(p, t);
      // The status check also catches a fatal status left by an earlier call.
      if (!ReadRawMaterialConsumption(p, t, log, status) || status == -1) return false;
      for (const ConsumptionRow& r : t.energy)
        if (r.index == p.index) p.energy.push_back({r.item, true, "", "", r.amount, 0, r.unit, ""});
      for (const ConsumptionRow& r : t.emissions)
        if (r.index == p.index) p.emissions.push_back({r.item, true, "", "", r.amount, 0, r.unit, ""});
      // A process with no rows of any kind is an energy source if some energy row consumes it, and
      // otherwise has no data.
      if (p.products.empty() && p.raw.empty() && p.energy.empty() && p.emissions.empty()) {
        const bool source = std::any_of(t.energy.begin(), t.energy.end(), [&](const ConsumptionRow& r) { return r.item == p.index; });
        (source ? sources : noData).push_back(p.index);
      }
    }
    for (const ExchangeList* list : {&p.products, &p.energy})
      for (const LcaExchange& e : *list) {
        // Exchanges without an index, or whose process already exists, need no new entry.
        if (!e.hasIndex || Find(e.index)) continue;
        const ProcesRow* row = t.FirstProces(e.index);
        if (!row) {
          log.Add("The \"Proces\" table in the ECORB database does not contain any information about the product or "
                  "energy source with index " + Quoted(e.index) + ". Aborting.",
                  3, 5);
          status = -1;
          return false;
        }
        LcaProcess& n = processes.emplace_back();
        n.index = row->index;
        // A new process's reference amount and unit are those of its Proces row.
        n.amount = row->weight;
        n.unit = row->unit;
      }
  }
  auto isSource = [&](const std::string& i) { return std::find(sources.begin(), sources.end(), i) != sources.end(); };
  // Energy sources are dropped from the table. Energy exchanges that name them move to the direct
  // list, so they are not expanded further but are carried up as direct energy.
  processes.remove_if([&](const LcaProcess& p) { return isSource(p.index); });
  // The cached main pointer is cleared, so MainProcess looks it up again after the removal.
  main_ = nullptr;
  for (LcaProcess& p : processes) {
    ExchangeList keep;
    for (LcaExchange& e : p.energy) (e.hasIndex && isSource(e.index) ? p.direct : keep).push_back(std::move(e));
    p.energy = std::move(keep);
  }
  effects.clear();
  // Effects start at zero with no contributions. AssessImpact adds to them.
  for (const EffectRow& r : t.effects) effects.push_back({r.index, r.name, r.unit, 0, r.normal, r.weight, {}});
  factors.clear();
  for (const FactorRow& r : t.factors) factors.push_back({r.effect, r.index, r.type, r.factor, r.normal, r.weight});
  if (noData.empty()) return true;
  // The main process's products follow the materials one for one.
  for (const std::string& i : noData) {
    bool material = false;
    const ExchangeList& bought = processes.front().products;
    // k is bounded by both sizes, so extra products beyond the materials are never matched to a
    // material.
    for (size_t k = 0; k < bought.size() && k < materials.size(); ++k)
      if (bought[k].hasIndex && bought[k].index == i) {
        LeaveOut(KeyName(materials[k].key), "no figures in the life-cycle database", &materials[k]);
        material = true;
      }
    // A product that is not a material is named by its Proces row when that row has a name, and
    // otherwise by its index.
    if (!material) {
      const ProcesRow* row = t.FirstProces(i);
      LeaveOut(row && !row->name.empty() ? row->name : i, "no figures in the life-cycle database", nullptr);
    }
  }
  log.Add("The ECORB database does not contain environmental data for the following products:", 3, 5);
  for (const std::string& i : noData) log.Add(i, 4, 5);
  // The table is complete at this point, but the missing data makes the stage a partial failure.
  status = 0;
  return false;
}

// Depth-first search with visit 1 meaning the process is on the current path and 2 meaning it is
// finished. Reaching a process at 1 again means a cycle, and the search returns false. After
// finding a cycle the search still explores the remaining branches. Only a product with no process
// aborts the search.
bool LcaCalculation::FindCycles(LcaProcess* p, LcaLog& log, int& status) {
  if (p->visit == 1) return false;
  if (p->visit == 2) return true;
  p->visit = 1;
  bool result = true;
  for (const ExchangeList* list : {&p->products, &p->energy})
    for (const LcaExchange& e : *list) {
      if (!e.hasIndex) continue;
      LcaProcess* d = Find(e.index);
      if (!d) {
        log.Add("Could not find header for the product " + Quoted(e.index) + ". Aborting.", 3, 5);
        status = -1;
        return false;
      }
      if (!FindCycles(d, log, status)) result = false;
      if (status == -1) return false;
    }
  p->visit = 2;
  return result;
}

// Looks up the main process once and caches the pointer. If no main process exists, the status
// becomes fatal and the result is null.
LcaProcess* LcaCalculation::MainProcess(LcaLog& log, int& status) {
  if (!main_) main_ = Find(kMain);
  if (!main_) {
    log.Add("Could not find main proces in proces table.", 3, 5);
    status = -1;
  }
  return main_;
}

// Adds each exchange of from, scaled by x, into to. A new index is appended in the source unit. An
// existing one is converted into its own unit. For example, 2 in one unit plus 500 of another,
// with x 2 and conversion factor 0.001, gives 3. An unconvertible pair sets the fatal status but
// the loop continues, and false is returned at the end.
bool LcaCalculation::MergeExchanges(ExchangeList& to, const ExchangeList& from, double x, LcaLog& log, int& status) {
  for (const LcaExchange& s : from) {
    auto t = std::find_if(to.begin(), to.end(), [&](const LcaExchange& e) { return e.index == s.index; });
    if (t == to.end()) {
      LcaExchange c = s;
      c.amount = x * s.amount;
      to.push_back(std::move(c));
      continue;
    }
    const double g = units.Convert(s.unit, t->unit);
    if (g == 0) {
      log.Add("Error when processing product, resource or energy source " + Quoted(s.index) +
                  ": Can not convert from unit " + Quoted(units.Name(s.unit)) + " to unit " + Quoted(units.Name(t->unit)) +
                  ". Aborting.",
              3, 5);
      status = -1;
      continue;
    }
    t->amount += g * x * s.amount;
  }
  return status != -1;
}

// Post-order expansion: each consumed process is expanded first, then its raw materials, emissions
// and direct energy are merged in, scaled by the consumed amount in that process's unit. The
// product and energy lists themselves are only followed. A process is marked finished only after
// its loop, so a cycle would recurse without end; FindCycles must rule cycles out first.
bool LcaCalculation::ExpandInventory(LcaProcess* p, LcaLog& log, int& status) {
  if (p->visit == 2) return true;
  // Every exchange is expanded once: copies, since merging may grow the lists being walked.
  for (const ExchangeList* list : {&p->products, &p->energy})
    for (size_t k = 0; k < list->size(); ++k) {
      const LcaExchange e = (*list)[k];
      if (!e.hasIndex) continue;
      LcaProcess* d = Find(e.index);
      if (!d) {
        log.Add("Producing product " + Quoted(p->index) + " requires the product or energy source " + Quoted(e.index) +
                    ", however, this product was not found in the process table. Aborting.",
                3, 5);
        status = -1;
        return false;
      }
      // The return value is not used here; a fatal status is caught on the next line.
      ExpandInventory(d, log, status);
      if (status == -1) return false;
      const double f = units.Convert(e.unit, d->unit);
      if (f == 0) {
        log.Add("Error when processing product " + Quoted(p->index) + ": Can not convert from unit " +
                    Quoted(units.Name(e.unit)) + " to unit " + Quoted(units.Name(d->unit)) + ". Aborting.",
                3, 5);
        status = -1;
        return false;
      }
      const double x = f * e.amount;
      if (!MergeExchanges(p->raw, d->raw, x, log, status) || !MergeExchanges(p->emissions, d->emissions, x, log, status) ||
          !MergeExchanges(p->direct, d->direct, x, log, status))
        return false;
    }
  p->visit = 2;
  return true;
}

// Among the units reachable by a power-of-ten factor, including the unit itself with factor 1,
// this picks the one giving the smallest absolute amount that is still at least 1. For example,
// factors 1, 1000 and 1e6 applied to 0.002 give 0.002, 2 and 2000, so the factor 1000 is chosen.
// An unknown unit, or no candidate reaching 1, leaves both values unchanged.
void LcaCalculation::ReadableUnit(double& amount, int& unit) const {
  const int a = units.Position(unit);
  if (a < 0) return;
  int best = -1;
  double bestValue = 0;
  for (int t = 0; t < kUnits; ++t) {
    const double f = units.f[a][t];
    if (f == 0) continue;
    const double l = std::fabs(std::log10(f));
    if (l - std::floor(l) > 1e-14) continue;
    const double v = std::fabs(f * amount);
    if (v >= 1 && (best < 0 || v < bestValue)) best = t, bestValue = v;
  }
  if (best < 0) return;
  amount *= units.f[a][best];
  unit = units.index[best];
}

namespace {
// Names each exchange from the first matching row, then makes its amount readable.
template <class Match>
void NameList(LcaCalculation& c, ExchangeList& list, const LcaTables& t, Match&& match) {
  // Name and type are reset first, so an exchange that no row matches shows "(not available)" with
  // type 0. The unit name is looked up after rescaling so that it matches the new unit.
  for (LcaExchange& e : list) {
    e.name = "(not available)";
    e.type = 0;
    match(e);
    c.ReadableUnit(e.amount, e.unit);
    e.unitName = "(not available)";
    for (const UnitRow& u : t.units)
      if (u.index == e.unit) {
        e.unitName = u.name;
        break;
      }
  }
}
}  // namespace

// Only the main process's expanded raw list is named, using the first name row with the same key.
bool LcaCalculation::NameRawMaterials(LcaLog& log, int& status) {
  if (!NeedDatabase(log, status)) return false;
  LcaTables t;
  if (!ReadTables(t, {kNamesRaw, kNamesUnits}, log, status, false)) return false;
  LcaProcess* main = MainProcess(log, status);
  if (!main) return false;
  NameList(*this, main->raw, t, [&](LcaExchange& e) {
    for (const NameRow& n : t.rawNames)
      if (n.key == e.index) {
        e.name = n.name;
        e.type = n.type;
        return;
      }
  });
  return true;
}

bool LcaCalculation::NameEnergySources(LcaLog& log, int& status) {
  if (!NeedDatabase(log, status)) return false;
  LcaTables t;
  if (!ReadTables(t, {kProces, kNamesUnits}, log, status, false)) return false;
  LcaProcess* main = MainProcess(log, status);
  if (!main) return false;
  // Every direct energy exchange found in the Proces table is given type 30. Unmatched exchanges
  // keep type 0.
  NameList(*this, main->direct, t, [&](LcaExchange& e) {
    if (const ProcesRow* r = t.FirstProces(e.index)) {
      e.name = r->name;
      e.type = 30;
    }
  });
  return true;
}

// Names the main process's emissions from the first emission name row with the same key.
bool LcaCalculation::NameEmissions(LcaLog& log, int& status) {
  if (!NeedDatabase(log, status)) return false;
  LcaTables t;
  if (!ReadTables(t, {kNamesEmissions, kNamesUnits}, log, status, false)) return false;
  LcaProcess* main = MainProcess(log, status);
  if (!main) return false;
  NameList(*this, main->emissions, t, [&](LcaExchange& e) {
    for (const NameRow& n : t.emissionNames)
      if (n.key == e.index) {
        e.name = n.name;
        e.type = n.type;
        return;
      }
  });
  return true;
}

// The four lists count as kinds 1 to 4. A factor of type 1 applies only to emissions, and a factor
// of type 2 applies only to raw materials, energy and direct energy. The amount is converted to
// database unit 1, or failing that to unit 11, and otherwise the run stops. A type 1 contribution
// is factor times amount, and a type 2 contribution is weight times amount divided by normal.
// Contributions point into the main process's lists, so those lists must not change afterwards.
bool LcaCalculation::AssessImpact(LcaLog& log, int& status) {
  LcaProcess* main = MainProcess(log, status);
  if (!main) return false;
  const ExchangeList* lists[4] = {&main->raw, &main->energy, &main->direct, &main->emissions};
  for (int kind = 1; kind <= 4; ++kind)
    for (const LcaExchange& q : *lists[kind - 1])
      for (const LcaEffectFactor& f : factors) {
        if (f.index != q.index) continue;
        if (!((f.type == 1 && kind == 4) || (f.type == 2 && kind <= 3))) continue;
        bool found = false;
        for (LcaEffect& e : effects) {
          if (e.index != f.effect) continue;
          found = true;
          double d = q.unit == 1 ? 1.0 : units.Convert(q.unit, 1);
          if (d == 0) d = q.unit == 11 ? 1.0 : units.Convert(q.unit, 11);
          if (d == 0) {
            log.Add("Can not convert value from " + Quoted(units.Name(q.unit)) + " to " + Quoted(units.Name(1)) + " or " +
                        Quoted(units.Name(11)) + ". Aborting.",
                    3, 5);
            status = -1;
            return false;
          }
          d *= q.amount;
          const double c = f.type == 1 ? f.factor * d : f.weight * d / f.normal;
          e.contributions.insert(e.contributions.begin(), {f, &q, c, 0});
        }
        // A factor whose effect index names no effect is fatal.
        if (!found) {
          log.Add("Can not find an environmental effect with index " + Quoted(f.effect) + ". Aborting.", 3, 5);
          status = -1;
          return false;
        }
      }
  // Every contribution to an effect must have the type of the first one. Shares are percentages of
  // the sum; for example, contributions 3 and 1 give 75 and 25. A type 1 total is scaled by the
  // effect's weight over its normal, and a type 2 total is the plain sum.
  for (LcaEffect& e : effects) {
    e.value = 0;
    if (e.contributions.empty()) continue;
    const int type = e.contributions.front().factor.type;
    double sum = 0;
    for (const LcaContribution& c : e.contributions) {
      if (c.factor.type != type) {
        log.Add("Contributions to environmental effect " + Quoted(e.name) + " are not of the same type. Aborting.", 3, 5);
        status = -1;
        return false;
      }
      sum += c.amount;
    }
    // A sum of 0 leaves every share at 0 rather than dividing by it.
    for (LcaContribution& c : e.contributions) c.percent = sum != 0 ? c.amount * 100 / sum : 0;
    e.value = type == 1 ? sum * e.weight / e.normal : sum;
  }
  return true;
}

// Shows the first 14 effects in rows 1 to 14; rows beyond the effect count are not touched. A zero
// value shows "-" with no unit. The left-out line follows the rows.
void LcaCalculation::ShowMainResults() {
  if (!host_) return;
  int n = 0;
  for (const LcaEffect& e : effects) {
    if (++n > 14) break;
    const bool shown = e.value != 0;
    host_->ResultRow(n, e.name, shown ? FormatExp2(e.value) : "-",
                     shown && !e.unit.empty() ? EffectUnitText(e.unit) : std::string());
  }
  host_->ShowLeftOut(LeftOutText());
}

}  // namespace lca
