#include "cadora/filter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "cadora/plan.h"
#include "platform/text.h"

namespace cadora {

FilterSettings& TheFilter() {
  static FilterSettings settings;
  return settings;
}

int& FilterSettings::Flag(int i) {
  if (i < 4) return domain[static_cast<size_t>(i)].enabled;
  if (i < 8) return info2[static_cast<size_t>(i - 4)].enabled;
  if (i < 13) return prim[static_cast<size_t>(i - 8)].enabled;
  if (i < 17) return dmIdx[static_cast<size_t>(i - 13)].enabled;
  return compl_[static_cast<size_t>(i - 17)].enabled;
}

int FilterSettings::Flag(int i) const { return const_cast<FilterSettings*>(this)->Flag(i); }

bool FilterSettings::NoFilter() const {
  for (int i = 0; i < kFlagCount; ++i)
    if (Flag(i)) return false;
  return true;
}

namespace {

template <size_t N>
bool Enabled(const std::array<FilterEntry, N>& table, std::string_view key, size_t count = N) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].enabled && key == table[i].key) return true;
  return false;
}

}  // namespace

bool LayerPasses(const DxfLayerCode& code, const FilterSettings& f) {
  if (f.NoFilter()) return true;
  if (!Enabled(f.domain, std::string_view(&code.letter, 1))) return false;
  if (!f.info2[3].enabled && !Enabled(f.info2, std::string_view(&code.info[2], 1), 3)) return false;
  char number[16];
  std::snprintf(number, sizeof number, "%d", code.number);
  if (Enabled(f.prim, number)) return Enabled(f.dmIdx, std::string_view(&code.info[0], 1));
  return Enabled(f.compl_, number);
}

namespace {

// Follows the drawing's structure while the copy is written.
struct StructureCheck {
  DrawingCheck* out;
  int sectionLine = 0;  // the open section's SECTION line, 0 when none is open
  bool unitsNext = false;

  void Problem(const char* fmt, int a, int b = 0) {
    char text[200];
    std::snprintf(text, sizeof text, fmt, a, b);
    out->problems.emplace_back(text);
  }
  void Token(const DxfToken& t, int line) {
    if (out->eof) return;
    if (t.cls == DxfValueClass::Keyword) {
      unitsNext = false;
      if (t.keyword == kKwSection) {
        if (sectionLine) Problem("Line %d: SECTION before the ENDSEC of the section begun on line %d", line, sectionLine);
        sectionLine = line;
        ++out->sections;
      } else if (t.keyword == kKwEndSec) {
        sectionLine = 0;
      } else if (t.keyword == kKwEof) {
        if (sectionLine) Problem("Line %d: EOF before the ENDSEC of the section begun on line %d", line, sectionLine);
        sectionLine = 0;
        out->eof = true;
      }
      return;
    }
    if (t.code == 9) {
      unitsNext = t.cls == DxfValueClass::Text && t.text.size() == 9 &&
                  std::equal(t.text.begin(), t.text.end(), "$INSUNITS",
                             [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    } else if (unitsNext && t.code == 70) {
      if (t.valueIsNumber && t.valueInRange) out->insunits = t.shortValue;
      unitsNext = false;
    }
  }
  void End(const DxfReader& reader) {
    out->lines = reader.LinesRead();
    // Empty lines are told as such: a drawing padded with them is otherwise sound.
    const int empty = reader.EmptyCodes(), other = reader.BadCodes() - empty;
    // Every empty line of those pairs is counted: the group code lines and their values.
    if (empty > 0 && reader.EmptyLines() == 1) Problem("Line %d: an empty line where a group code belongs", reader.EmptyCodeLine());
    else if (empty > 0)
      Problem("Line %d: an empty line where a group code belongs (%d empty lines in all)", reader.EmptyCodeLine(),
              reader.EmptyLines());
    if (other == 1) Problem("Line %d: a group code that is not a number", reader.TextCodeLine());
    else if (other > 1) Problem("Line %d: a group code that is not a number (%d such lines)", reader.TextCodeLine(), other);
    const int range = reader.RangeCodes();
    if (range == 1) Problem("Line %d: a group code beyond the range of group codes (-32768 to 32767)", reader.RangeCodeLine());
    else if (range > 1)
      Problem("Line %d: a group code beyond the range of group codes (-32768 to 32767) (%d such lines)",
              reader.RangeCodeLine(), range);
    if (reader.CutLine() > 0) Problem("Line %d: group code without its value at the end of the file", reader.CutLine());
    if (out->lines == 0) return;
    if (out->sections == 0) {
      Problem("No DXF section recognised in lines 1 to %d", out->lines);
      return;
    }
    if (sectionLine) Problem("Line %d: the file ends in the section begun on line %d (no ENDSEC): it is cut off", out->lines, sectionLine);
    if (!out->eof) Problem("Line %d: the file ends without EOF: it may be cut off", out->lines);
  }
};

}  // namespace

namespace {

// Keywords that go on with the entity before them.
bool ContinuesEntity(int keyword) { return keyword == kKwVertex || keyword == kKwSeqEnd; }

// Keywords that are no entity of a section's list.
bool IsStructural(int keyword) {
  return keyword == kKwSection || keyword == kKwEndSec || keyword == kKwEof || keyword == kKwBlock ||
         keyword == kKwEndBlk || keyword == kKwTable || keyword == kKwEndTab;
}

// Address space an import holds back for what follows it (see ImportDrawing).
constexpr size_t kImportHeadroom = size_t{64} << 20;

// Values that are not numbers are listed one by one up to this many, then counted.
constexpr int kListedBadValues = 20;
// The same for entities at fault, and for the kinds and layers of what was left out.
constexpr size_t kListedFaults = 20;

}  // namespace

int WriteFilteredCopy(DxfReader& reader, const FilterSettings& filter, const CopySpill& spill, DrawingCheck* check) {
  reader.Status("Extracting entities according to the filter..");
  const bool noFilter = filter.NoFilter();
  bool writing = true, inBlock = false;
  std::string copy;
  DrawingCheck local;
  DrawingCheck& out = check ? *check : local;
  out = DrawingCheck{};
  StructureCheck structure{&out};
  char buf[64];
  auto pair = [&](int code, std::string_view value) {
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    copy.append(buf, r.ptr);
    copy += '\n';
    copy.append(value);
    copy += '\n';
  };
  // The entity being copied: where it begins in the copy (npos outside an entity) and in the
  // drawing; an entity with a value that is not a number is taken out again and the rest of it
  // skipped.
  size_t entityStart = std::string::npos, entityKeywords = 0;
  int entityLine = 0;
  bool skipping = false, sectionNameNext = false, inEntitySection = false;
  int badValues = 0;
  // `line` 0: a group code that is not a number (the structure check lists those).
  auto badValue = [&](const DxfToken& t, int line) {
    if (line > 0 && ++badValues <= kListedBadValues) {
      char text[360];
      if (t.valueIsNumber)
        std::snprintf(text, sizeof text, "Line %d: '%.*s' is out of the range of group %d (%s)", line,
                      static_cast<int>(std::min<size_t>(t.line.size(), 80)), t.line.data(), t.code,
                      t.cls == DxfValueClass::Short  ? "-32768 to 32767"
                      : t.cls == DxfValueClass::Long ? "-2147483648 to 2147483647"
                                                     : "a finite real number");
      else
        std::snprintf(text, sizeof text, "Line %d: '%.*s' is not a number", line,
                      static_cast<int>(std::min<size_t>(t.line.size(), 80)), t.line.data());
      if (entityStart != std::string::npos)
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), " (the entity of line %d is skipped)",
                      entityLine);
      out.problems.emplace_back(text);
    }
    if (entityStart == std::string::npos) return;
    copy.resize(entityStart);
    out.keywordLines.resize(entityKeywords);
    entityStart = std::string::npos;
    skipping = true;
    ++out.skippedEntities;
  };
  while (const DxfToken* t = reader.ReadToken()) {
    const int line = reader.TokenLine();
    if (t->cls == DxfValueClass::Keyword && t->codeIsNumber) {
      structure.Token(*t, line);
      writing = true;
      if (skipping && ContinuesEntity(t->keyword)) continue;
      skipping = false;
      sectionNameNext = t->keyword == kKwSection;
      if (t->keyword == kKwSection) inBlock = false;
      else if (t->keyword == kKwBlock) inBlock = true;
      if (!ContinuesEntity(t->keyword)) {
        entityStart = std::string::npos;
        // Only between whole entities does the copy leave memory.
        if (spill && copy.size() >= (1u << 20)) {
          if (!spill(copy)) return 0;
          copy.clear();
        }
        if (inEntitySection && !IsStructural(t->keyword)) {
          entityStart = copy.size();
          entityKeywords = out.keywordLines.size();
          entityLine = line + 1;
        }
      }
      out.keywordLines.push_back(line + 1);  // the keyword's own line
      pair(t->code, t->text);
      if (t->keyword == kKwEof) break;  // what follows the end of the drawing is not read
      continue;
    }
    if (skipping) continue;
    if (!t->codeIsNumber || !t->codeInRange) {
      // A pair without a group code cannot be placed: it and its entity are left out.
      badValue(*t, 0);
      continue;
    }
    structure.Token(*t, line);
    if (sectionNameNext && t->code == 2) {
      const int kw = KeywordNumber(t->text);
      inEntitySection = kw == kKwEntities || kw == kKwBlocks;
    }
    sectionNameNext = false;
    if (t->cls == DxfValueClass::Text) {
      if (!inBlock && t->code == 8 && !noFilter && !LayerPasses(DecodeLayerName(t->text), filter)) writing = false;
      if (writing) pair(t->code, t->text);
      continue;
    }
    if (!writing) continue;
    if (!t->valueIsNumber || !t->valueInRange) {
      badValue(*t, line + 1);
      continue;
    }
    switch (t->cls) {
      case DxfValueClass::Short:
        pair(t->code, std::string_view(buf + 32, static_cast<size_t>(std::to_chars(buf + 32, buf + 64, t->shortValue).ptr - (buf + 32))));
        break;
      case DxfValueClass::Long:
        pair(t->code, std::string_view(buf + 32, static_cast<size_t>(std::to_chars(buf + 32, buf + 64, t->longValue).ptr - (buf + 32))));
        break;
      case DxfValueClass::Real: {
        // The shortest text that reads back as the same number: a plan far from the origin keeps
        // every millimetre. A capital exponent, in the classic notation.
        char* end = buf + 32 + plat::FormatExactReal(buf + 32, t->realValue);
        for (char* c = buf + 32; c < end; ++c)
          if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
        pair(t->code, std::string_view(buf + 32, static_cast<size_t>(end - (buf + 32))));
        break;
      }
      default: break;
    }
  }
  if (badValues > kListedBadValues) {
    char text[160];
    std::snprintf(text, sizeof text, "... and %d more values that are not numbers", badValues - kListedBadValues);
    out.problems.emplace_back(text);
  }
  structure.End(reader);
  copy += "0\nEOF\n";
  if (spill && !spill(copy)) return 0;
  return 1;
}

int WriteFilteredCopy(DxfReader& reader, std::string_view source, const FilterSettings& filter,
                      std::string& copy, DrawingCheck* check) {
  reader.SetInput(source);
  copy.clear();
  copy.reserve(source.size() + 16);
  return WriteFilteredCopy(reader, filter, [&copy](std::string_view piece) {
    copy.append(piece);
    return true;
  }, check);
}

DocumentPen PenOfCategory(int category) {
  if (category == 4) return kPenBlack;
  if (category == 5) return kPenGreen;
  return kPenBlue;
}

namespace {

// A placement of a block's points in the drawing: an affine map (drawing units), made of the
// placements of every reference on the way down.
struct Placement {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

  DxfPoint3 Apply(const DxfPoint3& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  // This placement after `inner` (inner applied first).
  Placement After(const Placement& inner) const {
    Placement out;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) {
        double v = j == 3 ? m[i][3] : 0;
        for (int k = 0; k < 3; ++k) v += m[i][k] * inner.m[k][j];
        out.m[i][j] = v;
      }
    return out;
  }
  static Placement Move(double x, double y, double z) {
    Placement p;
    p.m[0][3] = x, p.m[1][3] = y, p.m[2][3] = z;
    return p;
  }
};

bool IsPlusZ(const DxfPoint3& n) { return n.x == 0 && n.y == 0 && n.z > 0; }

// The entity's own coordinate system into the drawing's, by the arbitrary-axis rule: an
// extrusion (0, 0, -1) mirrors x. A direction of no length or not finite counts as +Z.
Placement ObjectSystem(const DxfPoint3& extrusion) {
  Placement out;
  const double len = std::sqrt(extrusion.x * extrusion.x + extrusion.y * extrusion.y + extrusion.z * extrusion.z);
  if (IsPlusZ(extrusion) || !(len > 0) || !std::isfinite(len)) return out;
  const DxfPoint3 n{extrusion.x / len, extrusion.y / len, extrusion.z / len};
  auto cross = [](const DxfPoint3& a, const DxfPoint3& b) {
    return DxfPoint3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [](DxfPoint3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return DxfPoint3{v.x / l, v.y / l, v.z / l};
  };
  constexpr double kNearPole = 1.0 / 64;
  const DxfPoint3 ax = unit(std::fabs(n.x) < kNearPole && std::fabs(n.y) < kNearPole ? cross({0, 1, 0}, n)
                                                                                      : cross({0, 0, 1}, n));
  const DxfPoint3 ay = unit(cross(n, ax));
  const DxfPoint3 cols[3] = {ax, ay, n};
  for (int j = 0; j < 3; ++j) {
    out.m[0][j] = cols[j].x;
    out.m[1][j] = cols[j].y;
    out.m[2][j] = cols[j].z;
  }
  return out;
}

// The placement an INSERT gives one cell of its block (column, row; 0, 0 for a single
// reference): the block's base point to the origin, scale, the cell's offset, rotation, the
// insertion point (raised by the elevation), all in the reference's own coordinate system.
Placement InsertPlacement(const DxfEntity& insert, const DxfPoint3& base, int column, int row) {
  const double r = insert.rotation * 3.14159265358979323846 / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  const double sx = insert.scale.x, sy = insert.scale.y, sz = insert.scale.z;
  const double ox = column * insert.columnSpacing, oy = row * insert.rowSpacing;
  Placement local;
  local.m[0][0] = cs * sx, local.m[0][1] = -sn * sy, local.m[0][2] = 0;
  local.m[1][0] = sn * sx, local.m[1][1] = cs * sy, local.m[1][2] = 0;
  local.m[2][0] = 0, local.m[2][1] = 0, local.m[2][2] = sz;
  const double bx = ox - base.x * sx, by = oy - base.y * sy;
  local.m[0][3] = cs * bx - sn * by + insert.p[0].x;
  local.m[1][3] = sn * bx + cs * by + insert.p[0].y;
  local.m[2][3] = -base.z * sz + insert.p[0].z + insert.elevation;
  return ObjectSystem(insert.extrusion).After(local);
}

// Entities whose points are given in their own coordinate system (the others are in the
// drawing's, the extrusion giving only the direction of their thickness).
bool InObjectSystem(const DxfEntity& e) {
  if (e.kind == kKwLwPolyline || e.kind == kKwSolid) return true;
  // Only a flat polyline: 3D polylines and meshes are in the drawing's system.
  return e.kind == kKwPolyline && !(e.flags & (8 | 16 | 64));
}

// Block references may nest kMaxBlockDepth deep, the walk expands at most kMaxBlockInserts of
// them in all (a block that holds many references of a block that holds many ... grows without
// bound), and adds at most kMaxDrawnLines plan lines (an array of a block of many lines).

// The box of the edges of one entity of the main block, in drawing units.
struct EntityBox {
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  bool Empty() const { return maxX < minX; }
  void Add(double x, double y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  void Add(const EntityBox& b) {
    if (b.Empty()) return;
    Add(b.minX, b.minY);
    Add(b.maxX, b.maxY);
  }
  double Size() const { return Empty() ? 0 : std::max(maxX - minX, maxY - minY); }
};

bool IsLayerZero(const DxfLayerEntry* layer) { return layer && layer->name == "0"; }

struct Walker {
  Walker(PlanDocument& d, const FilterSettings& f, double s)
      : doc(d), filter(f), scale(s), linesAtStart(d.drawing.Count()) {}
  PlanDocument& doc;
  const FilterSettings& filter;
  double scale;
  size_t linesAtStart;
  ExtractCounts counts;
  long long inserts = 0;
  std::vector<const DxfBlock*> stack;  // the blocks being walked, to end a block that inserts itself
  bool measureOnly = false;            // only the boxes below, nothing added
  std::vector<EntityBox>* boxes = nullptr;  // per entity of the main block, when measuring
  size_t top = 0;                            // the main block's entity being walked
  // Counting only: the edges a block's own entities give, its references not followed.
  bool counting = false;
  double counted = 0;
  // What a block holds, all levels down: the references a walk of it would expand (those that
  // close a loop not counted: they are never expanded) and the lines they would draw.
  struct Below {
    double references = 0, lines = 0;
  };
  std::map<const DxfBlock*, Below> below;

  double measured = 0;  // edges measured

  bool Quiet() const { return measureOnly || counting; }
  // No more lines are walked: the plan holds its limit of lines, or the walk met its limit.
  // Measuring stops where the walk will.
  bool Full() const {
    if (measureOnly) return measured >= kMaxWalkedLines;
    return counts.walked >= kMaxWalkedLines || doc.drawing.Count() - linesAtStart >= kMaxDrawnLines;
  }

  bool Rejected(const DxfEntity& e) const {
    return e.layer && !IsLayerZero(e.layer) && !filter.NoFilter() && !LayerPasses(DecodeLayerName(e.layer->name), filter);
  }
  // A reference the walk follows into its block.
  bool Followed(const DxfEntity& e) const {
    return e.kind == kKwInsert && e.block && !e.block->External() && !e.paperSpace && !Rejected(e);
  }

  // The edges a block's own entities give, however the block is placed.
  double OwnLines(const DxfBlock& block) {
    static const DxfLayerEntry inherited{"0"};
    const bool was = counting;
    const double before = counted;
    counting = true;
    stack.push_back(&block);
    Walk(block, Placement{}, &inherited);
    stack.pop_back();
    counting = was;
    const double n = counted - before;
    counted = before;
    return n;
  }

  // Without recursion: a chain of blocks may be any number deep.
  Below Totals(const DxfBlock* root, const std::vector<const DxfBlock*>& path) {
    if (auto it = below.find(root); it != below.end()) return it->second;
    struct Frame {
      const DxfBlock* block;
      size_t next;
      Below sum;
    };
    std::set<const DxfBlock*> on(path.begin(), path.end());
    std::vector<Frame> frames;
    auto add = [](Below& sum, const DxfEntity& e, const Below& child) {
      const double cells = static_cast<double>(std::max(1, e.columns)) * std::max(1, e.rows);
      sum.references += cells * (1 + child.references);
      sum.lines += cells * child.lines;
    };
    on.insert(root);
    frames.push_back({root, 0, {0, OwnLines(*root)}});
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.next == f.block->entities.size()) {
        const Below done = f.sum;
        const DxfBlock* block = f.block;
        below[block] = done;
        on.erase(block);
        frames.pop_back();
        if (!frames.empty()) {
          Frame& parent = frames.back();
          add(parent.sum, parent.block->entities[parent.next++], done);
        }
        continue;
      }
      const DxfEntity& e = f.block->entities[f.next];
      if (!Followed(e) || on.count(e.block)) {
        ++f.next;
        continue;
      }
      if (auto it = below.find(e.block); it != below.end()) {
        add(f.sum, e, it->second);
        ++f.next;
        continue;
      }
      on.insert(e.block);
      const DxfBlock* child = e.block;
      frames.push_back({child, 0, {0, OwnLines(*child)}});
    }
    return below[root];
  }

  // The point at height t of the entity, in its block's coordinates (the entity's own system,
  // when it has one, already applied through `pl` by the walk).
  DxfPoint3 At(const DxfEntity& e, const DxfPoint3& p, double t) const {
    if (InObjectSystem(e)) return {p.x, p.y, p.z + t + e.elevation};
    return {p.x + t * e.extrusion.x, p.y + t * e.extrusion.y, p.z + t * e.extrusion.z + e.elevation};
  }

  void Edge(const Placement& pl, const DxfLayerEntry* layer, const DxfPoint3& p, const DxfPoint3& q) {
    if (counting) {
      counted += 1;
      return;
    }
    if (Full()) {
      if (!measureOnly) counts.linesBeyond += 1;
      return;
    }
    (measureOnly ? measured : counts.walked) += 1;
    const DxfPoint3 a = pl.Apply(p), b = pl.Apply(q);
    const double x0 = a.x / scale, y0 = a.y / scale, x1 = b.x / scale, y1 = b.y / scale;
    // An undefined or absurdly distant end is a fault of the drawing: such a line is left out
    // (and counted) rather than drawn across the plan. Measuring knows no scale yet: it leaves
    // out only what is not finite.
    for (double v : {x0, y0, x1, y1})
      if (!(std::fabs(v) <= (measureOnly ? DBL_MAX : kFarLimit))) {
        ++counts.skippedEdges;
        return;
      }
    if (measureOnly) {
      (*boxes)[top].Add(x0, y0);
      (*boxes)[top].Add(x1, y1);
      return;
    }
    const int pen = PenOfCategory(DecodeLayerName(layer->name).category);
    doc.drawing.AddLine(x0, y0, x1, y1, layer->name, pen);
  }

  // The layer an entity is drawn on: its own, except that entities of a block on layer "0" (or
  // on none) take the layer of the reference that places them.
  const DxfLayerEntry* LayerOf(const DxfEntity& e, const DxfLayerEntry* inherited) const {
    if (!inherited) return e.layer;
    if (!e.layer || IsLayerZero(e.layer)) return inherited;
    return e.layer;
  }

  // Bulged (arc) segments drawn as their chords, by layer.
  std::map<std::string, long long> straightened;
  void Bulge(const DxfLayerEntry* layer, double bulge) {
    if (bulge != 0 && !Quiet()) ++straightened[layer->name];
  }

  void LeftOut(const std::string& kind, const DxfLayerEntry* layer) {
    if (!Quiet()) ++counts.leftOut[{kind, layer->name}];
  }
  // A record at fault is told once, however often references place it.
  std::set<const DxfEntity*> told;
  void Fault(std::vector<const DxfEntity*>& list, const DxfEntity& e) {
    if (!Quiet() && told.insert(&e).second) list.push_back(&e);
  }

  // A polyface mesh: the visible edges of its faces. Its vertex records are the locations, then
  // the face records, which number their corners from 1 (negative: the edge beginning there is
  // hidden). A face naming a vertex the mesh lacks leaves the whole mesh out.
  void Polyface(const DxfEntity& e, const Placement& pl, const DxfLayerEntry* layer) {
    std::vector<const DxfVertex*> at, faces;
    for (const DxfVertex& v : e.vertices) ((v.flags & 128) && !(v.flags & 64) ? faces : at).push_back(&v);
    const long long n = static_cast<long long>(at.size());
    for (const DxfVertex* f : faces)
      for (int k = 0; k < 4; ++k)
        if (std::llabs(f->face[k]) > n) {
          LeftOut("polyface mesh (a face names a vertex the mesh lacks)", layer);
          return;
        }
    for (const DxfVertex* f : faces) {
      int k = 0;
      while (k < 4 && f->face[k] != 0) ++k;
      for (int j = 0; j < k && k >= 2; ++j) {
        const int a = f->face[j], b = f->face[(j + 1) % k];
        if (a > 0)
          Edge(pl, layer, At(e, at[static_cast<size_t>(a - 1)]->p, 0), At(e, at[static_cast<size_t>(std::abs(b) - 1)]->p, 0));
      }
    }
  }

  // A polygon mesh: M rows of N vertices, each joined to the next in its row and in its column
  // (round to the first where that direction is closed: bit 1 for M, bit 32 for N).
  void PolygonMesh(const DxfEntity& e, const Placement& pl, const DxfLayerEntry* layer) {
    const long long m = e.meshM, n = e.meshN;
    if (m < 1 || n < 1 || m * n != static_cast<long long>(e.vertices.size())) {
      LeftOut("polygon mesh (its vertices do not fill its M by N grid)", layer);
      return;
    }
    const bool closedM = e.flags & 1, closedN = e.flags & 32;
    auto v = [&](long long i, long long j) { return At(e, e.vertices[static_cast<size_t>(i * n + j)].p, 0); };
    for (long long i = 0; i < m; ++i)
      for (long long j = 0; j < n; ++j) {
        if (j + 1 < n || closedN) Edge(pl, layer, v(i, j), v(i, (j + 1) % n));
        if (i + 1 < m || closedM) Edge(pl, layer, v(i, j), v((i + 1) % m, j));
      }
  }

  void Walk(const DxfBlock& block, const Placement& blockPlacement, const DxfLayerEntry* inherited, size_t first = 0) {
    const bool main = stack.empty();
    for (size_t index = first; index < block.entities.size(); ++index) {
      const DxfEntity& e = block.entities[index];
      const Placement pl = InObjectSystem(e) && !IsPlusZ(e.extrusion) ? blockPlacement.After(ObjectSystem(e.extrusion))
                                                                      : blockPlacement;
      if (main) top = index;
      const DxfLayerEntry* layer = LayerOf(e, inherited);
      if (!layer) continue;
      // Inside a block its own named layers meet the filter here (the copy passes block
      // definitions whole).
      if (inherited && layer == e.layer && !filter.NoFilter() && !LayerPasses(DecodeLayerName(layer->name), filter))
        continue;
      // A layout's title frame or viewport is no part of the plan.
      if (e.paperSpace) {
        if (!Quiet()) ++counts.paperSpace;
        continue;
      }
      const double t = e.thickness;
      if (e.extrusionOfNoLength) Fault(counts.extrusionsOfNoLength, e);
      switch (e.kind) {
        case kKw3DFace:
          for (int k = 0; k < 4; ++k)
            if (!(e.flags & (1 << k))) Edge(pl, layer, At(e, e.p[k], 0), At(e, e.p[(k + 1) % 4], 0));
          break;
        case kKwLine:
          Edge(pl, layer, At(e, e.p[0], 0), At(e, e.p[1], 0));
          if (t != 0) {
            Edge(pl, layer, At(e, e.p[0], t), At(e, e.p[1], t));
            Edge(pl, layer, At(e, e.p[0], 0), At(e, e.p[0], t));
            Edge(pl, layer, At(e, e.p[1], 0), At(e, e.p[1], t));
          }
          break;
        case kKwLwPolyline: {
          const int n = e.StoredVertices();
          if (e.count != n) Fault(counts.countsDisagree, e);
          auto v = [&](int i) {
            return static_cast<size_t>(i) < e.vertices.size() ? e.vertices[static_cast<size_t>(i)].p : DxfPoint3{};
          };
          auto bulge = [&](int i) {
            return static_cast<size_t>(i) < e.vertices.size() ? e.vertices[static_cast<size_t>(i)].bulge : 0.0;
          };
          if (n >= 2) {
            for (int i = 1; i < n; ++i) {
              Edge(pl, layer, At(e, v(i), 0), At(e, v(i - 1), 0));
              Bulge(layer, bulge(i - 1));
            }
            if (e.flags & 1) {
              Edge(pl, layer, At(e, v(n - 1), 0), At(e, v(0), 0));
              Bulge(layer, bulge(n - 1));
            }
          }
          break;
        }
        case kKwPoint:
          if (t != 0) Edge(pl, layer, At(e, e.p[0], 0), At(e, e.p[0], t));
          break;
        case kKwPolyline: {
          if (e.flags & 64) {
            Polyface(e, pl, layer);
            break;
          }
          if (e.flags & 16) {
            PolygonMesh(e, pl, layer);
            break;
          }
          const auto& v = e.vertices;
          if (v.empty()) break;
          if (t != 0) Edge(pl, layer, At(e, v[0].p, 0), At(e, v[0].p, t));
          for (size_t i = 0; i + 1 < v.size(); ++i) {
            Edge(pl, layer, At(e, v[i].p, 0), At(e, v[i + 1].p, 0));
            Bulge(layer, v[i].bulge);
            if (t != 0) {
              Edge(pl, layer, At(e, v[i].p, t), At(e, v[i + 1].p, t));
              Edge(pl, layer, At(e, v[i + 1].p, 0), At(e, v[i + 1].p, t));
            }
          }
          break;
        }
        case kKwSolid: {
          // The corners go round in the order 0, 1, 3, 2.
          static constexpr int kRound[4] = {0, 1, 3, 2};
          for (int k = 0; k < 4; ++k) {
            const DxfPoint3 &from = e.p[kRound[k]], &to = e.p[kRound[(k + 1) % 4]];
            Edge(pl, layer, At(e, from, 0), At(e, to, 0));
            if (t != 0) {
              Edge(pl, layer, At(e, from, t), At(e, to, t));
              Edge(pl, layer, At(e, from, 0), At(e, from, t));
            }
          }
          break;
        }
        case kKwInsert: {
          if (counting) break;
          if (!e.block) {
            Fault(counts.undefinedBlocks, e);
            break;
          }
          // The lines of another drawing: not in this one.
          if (e.block->External()) {
            LeftOut("external reference '" + e.block->name + "'" +
                        (e.block->xrefPath.empty() ? std::string() : " (" + e.block->xrefPath + ")"),
                    layer);
            break;
          }
          if (std::find(stack.begin(), stack.end(), e.block) != stack.end()) {
            counts.inLoop += 1;
            counts.skippedInserts += 1;
            break;
          }
          // Every cell of the array, row by row.
          const int columns = std::max(1, e.columns), rows = std::max(1, e.rows);
          const double cells = static_cast<double>(columns) * rows;
          double done = 0;
          for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column, ++done) {
              if (static_cast<int>(stack.size()) >= kMaxBlockDepth || inserts >= kMaxBlockInserts) {
                // This cell and the ones left, with every reference their block would expand.
                const double n = (cells - done) * (1 + Totals(e.block, stack).references);
                (inserts >= kMaxBlockInserts ? counts.beyondLimit : counts.tooDeep) += n;
                counts.skippedInserts += n;
                row = rows;
                break;
              }
              if (Full()) {
                // The lines this cell and the ones left would draw.
                if (!measureOnly) counts.linesBeyond += (cells - done) * Totals(e.block, stack).lines;
                row = rows;
                break;
              }
              ++inserts;
              stack.push_back(e.block);
              Walk(*e.block, blockPlacement.After(InsertPlacement(e, e.block->base, column, row)), layer);
              stack.pop_back();
            }
          break;
        }
        case kKwArc:
        case kKwCircle:
        case kKwEllipse:
        case kKwSpline:
        case kKwMLine:
        case kKwMesh:
          LeftOut(KeywordName(e.kind), layer);
          break;
        default: break;
      }
    }
  }
};

const struct {
  int code;
  double perMetre;
  const char* name;
} kUnits[] = {
    {1, 1 / 0.0254, "inches"}, {2, 1 / 0.3048, "feet"}, {3, 1 / 1609.344, "miles"}, {4, 1000, "millimetres"},
    {5, 100, "centimetres"},   {6, 1, "metres"},        {7, 0.001, "kilometres"},   {10, 1 / 0.9144, "yards"},
    {14, 10, "decimetres"},
};

std::string Format(const char* fmt, double a, double b = 0) {
  char text[240];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}

}  // namespace

double UnitsPerMetre(int insunits) {
  for (const auto& u : kUnits)
    if (u.code == insunits) return u.perMetre;
  return 0;
}

const char* UnitName(int insunits) {
  for (const auto& u : kUnits)
    if (u.code == insunits) return u.name;
  return "";
}

ExtractCounts ExtractEntities(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter, double scale) {
  const DxfBlock* main = reader.MainBlock();
  if (!main || !(scale > 0)) return {};
  doc.points.delta = filter.delta;
  Walker w(doc, filter, scale);
  // Memory running out ends the walk, not the program: the lines drawn so far stay. While the
  // model has entities not walked yet, the later half of them goes, their room to the lines of
  // the others, and the walk goes on with the entity it stopped in (its lines drawn already are
  // found again, not drawn twice).
  DxfBlock* model = reader.MainBlock();
  for (size_t from = 0;;) {
    try {
      w.Walk(*main, Placement{}, nullptr, from);
      break;
    } catch (const std::bad_alloc&) {
      w.stack.clear();
      w.counting = false;
      w.counted = 0;
      const size_t left = main->entities.size() - std::min(main->entities.size(), w.top + 1);
      if (left < 2) {
        w.counts.outOfMemory = true;
        break;
      }
      const size_t dropped = left - left / 2;
      model->entities.erase(model->entities.end() - static_cast<std::ptrdiff_t>(dropped), model->entities.end());
      model->entities.shrink_to_fit();
      w.counts.entitiesDropped += static_cast<long long>(dropped);
      from = w.top;
    }
  }
  w.counts.straightened = std::move(w.straightened);
  w.counts.walkLimit = w.counts.walked >= kMaxWalkedLines;
  return w.counts;
}

namespace {

// The box of every entity of the main block, in drawing units.
std::vector<EntityBox> MeasureEntities(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter) {
  std::vector<EntityBox> boxes;
  const DxfBlock* main = reader.MainBlock();
  if (!main) return boxes;
  boxes.resize(main->entities.size());
  Walker w(doc, filter, 1.0);
  w.measureOnly = true;
  w.boxes = &boxes;
  w.Walk(*main, Placement{}, nullptr);
  return boxes;
}

// The boxes an extraction at `scale` keeps: those within the far limit.
std::vector<EntityBox> WithinLimit(std::vector<EntityBox> boxes, double scale) {
  const double limit = kFarLimit * scale;
  for (EntityBox& b : boxes)
    if (!b.Empty() && std::max({std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY)}) > limit)
      b = EntityBox{};
  return boxes;
}

// The union of the boxes an extraction at `scale` keeps, without a copy of them.
EntityBox UnionWithin(const std::vector<EntityBox>& boxes, double scale) {
  const double limit = kFarLimit * scale;
  EntityBox all;
  for (const EntityBox& b : boxes)
    if (b.Empty() || std::max({std::fabs(b.minX), std::fabs(b.maxX), std::fabs(b.minY), std::fabs(b.maxY)}) <= limit)
      all.Add(b);
  return all;
}

bool Plausible(double metres) { return metres >= kSmallestPlan && metres <= kLargestPlan; }

// The entities that make the drawing larger than `limit` (drawing units): taken away from its
// outside, each time the group at one side of the box whose going shrinks the box most, until
// the rest fits. Empty when the drawing fits, or when most of it would have to go (a large
// drawing, not strays).
struct Strays {
  std::vector<size_t> entities;
  double restSize = 0;
};
Strays FindStrays(const std::vector<EntityBox>& boxes, double limit) {
  Strays out;
  std::vector<size_t> alive;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (!boxes[i].Empty()) alive.push_back(i);
  const size_t drawn = alive.size();
  auto unionOf = [&](const std::vector<size_t>& ids, const std::vector<char>* leave) {
    EntityBox u;
    for (size_t k = 0; k < ids.size(); ++k)
      if (!leave || !(*leave)[k]) u.Add(boxes[ids[k]]);
    return u;
  };
  std::vector<size_t> removed;
  for (int step = 0; step < 8; ++step) {
    const EntityBox all = unionOf(alive, nullptr);
    if (all.Size() <= limit) break;
    // A group whose going makes the rest fit is taken before one that does not, and of those
    // the one that holds least of the drawing (a stray line, not the building beside it); else
    // the one whose going shrinks the box most.
    std::vector<char> best;
    bool bestFits = false;
    double bestSize = DBL_MAX, bestHeld = DBL_MAX;
    for (int side = 0; side < 4; ++side) {
      std::vector<char> group(alive.size(), 0);
      size_t n = 0;
      double held = 0;
      for (size_t k = 0; k < alive.size(); ++k) {
        const EntityBox& b = boxes[alive[k]];
        const bool at = side == 0 ? b.minX == all.minX : side == 1 ? b.maxX == all.maxX : side == 2 ? b.minY == all.minY
                                                                                                  : b.maxY == all.maxY;
        if (at) group[k] = 1, ++n, held += b.Size();
      }
      if (n == 0 || n * 2 > alive.size()) continue;
      const double size = unionOf(alive, &group).Size();
      const bool fits = size <= limit;
      const bool better = fits != bestFits ? fits : fits ? held < bestHeld : size < bestSize;
      if (best.empty() || better) best = group, bestFits = fits, bestSize = size, bestHeld = held;
    }
    if (best.empty()) return out;
    std::vector<size_t> rest;
    for (size_t k = 0; k < alive.size(); ++k) (best[k] ? removed : rest).push_back(alive[k]);
    alive.swap(rest);
  }
  const EntityBox rest = unionOf(alive, nullptr);
  if (removed.empty() || rest.Size() > limit || removed.size() * 2 > drawn) return out;
  out.entities = removed;
  out.restSize = rest.Size();
  return out;
}

// "LINE on layer 'A21' (line 40)" or "INSERT of block 'Room' on layer 'A21' (line 40)".
std::string Describe(const DxfEntity& e, const DrawingCheck& check) {
  std::string text = KeywordName(e.kind);
  if (e.kind == kKwInsert && !e.blockName.empty()) text += " of block '" + e.blockName + "'";
  if (e.layer) text += " on layer '" + e.layer->name + "'";
  if (const int line = check.LineOf(e.keywordIndex)) text += " (line " + std::to_string(line) + ")";
  return text;
}

std::string Metres(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.4g m", v);
  return text;
}

std::string Scale(double perMetre) {
  char text[60];
  std::snprintf(text, sizeof text, perMetre == 1 ? "%.6g unit a metre" : "%.6g units a metre", perMetre);
  return text;
}

// Why the drawing measures more than a building: its strays, named; "" when none stand out.
std::string StraysText(const Strays& strays, const DxfBlock& main, const DrawingCheck& check, double scale) {
  if (strays.entities.empty()) return {};
  std::string text = "This comes from ";
  const size_t named = std::min<size_t>(strays.entities.size(), 3);
  for (size_t k = 0; k < named; ++k) {
    if (k) text += k + 1 == named && strays.entities.size() == named ? " and " : ", ";
    text += Describe(main.entities[strays.entities[k]], check);
  }
  if (strays.entities.size() > named) text += " and " + std::to_string(strays.entities.size() - named) + " more entities";
  text += ", far from the rest of the drawing, which measures " + Metres(strays.restSize / scale) +
          " across. Remove them from the drawing, or leave their layers out (View > DXF Filter).";
  return text;
}

// The same of the boxes an extraction at `scale` keeps, or "" when memory runs out on the way:
// the size is still told, without its strays.
std::string StraysOrNone(const std::vector<EntityBox>& measured, double limit, const DxfBlock& main, const DrawingCheck& check,
                         double scale) {
  try {
    return StraysText(FindStrays(WithinLimit(measured, scale), limit), main, check, scale);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string Count(double n) {
  char text[60];
  if (n < 1e15) std::snprintf(text, sizeof text, "%.0f", n);
  else std::snprintf(text, sizeof text, "%.3g", n);
  return text;
}

}  // namespace

int ImportDrawing(const std::filesystem::path& path, PlanDocument& doc, const FilterSettings& filter,
                  StatusSink status, ImportReport* report, const UnitQuestion& ask) {
  ImportReport local;
  ImportReport& out = report ? *report : local;
  out = ImportReport{};
  // Address space held back through the import and given back at its end, or as soon as
  // memory runs out: the report, and the program showing the plan, find room after a drawing
  // that took all the rest. Never touched, it costs no memory of the machine.
  std::unique_ptr<char[]> reserve;
  for (size_t size = kImportHeadroom; !reserve && size >= (1u << 20); size /= 2)
    reserve.reset(new (std::nothrow) char[size]);
  DxfReader reader(status);
  reader.FreeLayers();
  reader.ResetBlocks(true);
  DrawingCheck check;
  const size_t linesBefore = doc.drawing.Count();
  auto note = [&](std::vector<std::string>& list, std::string text) {
    list.push_back(std::move(text));
    if (status) status(list.back());
  };
  int result = 0;
  bool walkRanOut = false;
  try {
    result = reader.ReadDxfFile(path, filter, &check);
    out.result = result;
    const bool readRanOut = reader.OutOfMemory();
    size_t readNote = 0;
    if (readRanOut) {
      // What the reader kept is still drawn, as far as room for its lines goes: a line of the plan
      // takes about as much as an entity read, so the plan takes the first two fifths of the
      // drawing's own entities, and the room of the rest goes to their lines. The report says
      // where reading stopped, and (below) what the plan kept.
      size_t kept = 0;
      for (const auto& b : reader.Blocks()) kept += b->entities.size();
      std::string text = "Out of memory while reading the drawing: only its first " + Count(static_cast<double>(kept)) +
                         (kept == 1 ? " entity is" : " entities are") + " read, the rest is left out";
      if (DxfBlock* model = reader.MainBlock(); model && model->entities.size() >= 10) {
        auto& list = model->entities;
        const size_t taken = list.size() * 2 / 5;
        text += "; to make room for their lines the plan takes the first " + Count(static_cast<double>(taken)) + " of the " +
                Count(static_cast<double>(list.size())) + " entities of the model";
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(taken), list.end());
        list.shrink_to_fit();
      }
      out.warn = true;
      readNote = out.problems.size();
      note(out.problems, std::move(text));
    }
    if (check.binary) {
      out.refused = true;
      note(out.problems, "This is a binary DXF drawing, which is not read: save the drawing as a DXF text (ASCII) file "
                         "and open that");
    } else if (result == 0) {
      out.refused = true;
      const std::string why = WhyUnreadable(path);
      note(out.problems, "The drawing cannot be read" + (why.empty() ? std::string() : ": " + why));
    } else if (readRanOut && reader.MainBlock() && reader.MainBlock()->entities.empty()) {
      out.refused = true;
    } else if (check.lines == 0) {
      out.refused = true;
      note(out.problems, "The drawing is empty");
    } else {
      for (std::string& p : check.problems) note(out.problems, std::move(p));
      if (check.sections == 0) out.refused = true;
    }
    const DxfBlock* main = reader.MainBlock();
    if (!out.refused && main) {
      if (check.skippedEntities > 0) {
        out.warn = true;
        note(out.notes, Count(static_cast<double>(check.skippedEntities)) +
                            (check.skippedEntities == 1 ? " entity skipped" : " entities skipped") +
                            ": a value or group code in it is not a number, or is out of its range");
      }
      // The drawing's own unit decides its scale. Where it would give no building's size while
      // the filter's scale would, the user decides (or, asked by no one, is warned).
      // Without memory for the measure (or after memory ran out while reading, when the plan needs
      // all there is) the drawing's size goes untold.
      std::vector<EntityBox> measured;
      try {
        if (!readRanOut) measured = MeasureEntities(reader, doc, filter);
      } catch (const std::bad_alloc&) {
        std::vector<EntityBox>().swap(measured);
        out.warn = true;
        note(out.problems, "Out of memory while measuring the drawing: its size is not checked");
      }
      const double forced = doc.scale;
      const double declared = forced > 0 ? 0 : UnitsPerMetre(check.insunits);
      out.scale = forced > 0 ? forced : declared > 0 ? declared : filter.scale;
      out.unit = forced > 0     ? Scale(forced) + " (as the archive was made)"
                 : declared > 0 ? std::string(UnitName(check.insunits)) + " ($INSUNITS " + std::to_string(check.insunits) + ")"
                                : Scale(filter.scale) + " (no unit in the drawing; the filter's Units/m)";
      bool sizeTold = false;
      const double sizeAtDeclared = declared > 0 ? UnionWithin(measured, declared).Size() : 0;
      const double sizeAtFilter = UnionWithin(measured, filter.scale).Size();
      if (declared > 0 && sizeAtDeclared > 0 && !Plausible(sizeAtDeclared / declared) && Plausible(sizeAtFilter / filter.scale)) {
        const double size = sizeAtDeclared;
        const std::string strays = StraysOrNone(measured, kLargestPlan * declared, *main, check, declared);
        const std::string question =
            "The drawing says its unit is " + std::string(UnitName(check.insunits)) + " ($INSUNITS " +
            std::to_string(check.insunits) + "): at " + Scale(declared) + " it measures " + Metres(size / declared) +
            " across. At the filter's scale of " + Scale(filter.scale) + " it would measure " +
            Metres(sizeAtFilter / filter.scale) + " across." + (strays.empty() ? "" : "\n" + strays);
        sizeTold = true;
        if (ask) {
          if (!ask(question + "\n\nUse the drawing's unit (" + UnitName(check.insunits) + ")? No takes " +
                   Scale(filter.scale) + ".")) {
            out.scale = filter.scale;
            out.unit = Scale(filter.scale) + " (chosen in place of the drawing's " + UnitName(check.insunits) + ")";
          }
        } else {
          out.warn = true;
          note(out.notes, question + " The drawing's unit is used.");
        }
      }
      if (declared > 0 || out.scale != filter.scale) note(out.notes, "Drawing units: " + out.unit);
      const double before = static_cast<double>(doc.drawing.Count());
      const ExtractCounts counts = ExtractEntities(reader, doc, filter, out.scale);
      doc.scale = out.scale;
      walkRanOut = counts.outOfMemory || counts.entitiesDropped > 0;
      // The boxes of the entities left out go with them.
      if (measured.size() > main->entities.size()) measured.resize(main->entities.size());
      // The plan is what the program keeps: the room held back goes to the report and the rest.
      if (walkRanOut) reserve.reset();
      if (counts.skippedEdges > 0) {
        out.warn = true;
        note(out.notes, Count(static_cast<double>(counts.skippedEdges)) +
                            (counts.skippedEdges == 1 ? " line skipped" : " lines skipped") +
                            Format(": a coordinate lies beyond %.0e m or is not finite", kFarLimit));
      }
      const std::pair<double, const char*> inserts[] = {
          {counts.inLoop, "in a loop: a block reached again inside itself"},
          {counts.tooDeep, "nested more than 64 deep"},
          {counts.beyondLimit, "beyond the limit of 1000000 expanded references"},
      };
      for (const auto& [n, why] : inserts)
        if (n > 0) {
          out.warn = true;
          note(out.notes, Count(n) + (n == 1 ? " block reference skipped: " : " block references skipped: ") + why);
        }
      const double drawn = static_cast<double>(doc.drawing.Count()) - before;
      if (readRanOut && readNote < out.problems.size())
        out.problems[readNote] += "; the plan keeps " + Count(drawn) + (drawn == 1 ? " line" : " lines");
      if (counts.linesBeyond > 0 && counts.walkLimit) {
        // Lines that fall on one another cost the walk as much as any: the bound is on the walk.
        const double idle = counts.walked - drawn;
        out.warn = true;
        note(out.notes, Count(counts.linesBeyond) + (counts.linesBeyond == 1 ? " line" : " lines") +
                            " left out: the drawing expands to more than the limit of " + Count(kMaxWalkedLines) +
                            " lines walked (" + Count(idle) + " of those walked " + (idle == 1 ? "adds" : "add") +
                            " nothing to the plan: " + (idle == 1 ? "it lies" : "they lie") +
                            " on a line already drawn or " + (idle == 1 ? "is" : "are") +
                            " shorter than the point tolerance)");
      } else if (counts.linesBeyond > 0) {
        out.warn = true;
        note(out.notes, Count(counts.linesBeyond) + (counts.linesBeyond == 1 ? " line" : " lines") +
                            " left out: the drawing expands to more than the limit of " +
                            Count(static_cast<double>(kMaxDrawnLines)) + " plan lines");
      }
      if (counts.outOfMemory) {
        out.warn = true;
        note(out.problems, "Out of memory while drawing the plan: the plan keeps its first " + Count(drawn) +
                               (drawn == 1 ? " line" : " lines") + ", the lines after them are left out");
      } else if (counts.entitiesDropped > 0) {
        const double n = static_cast<double>(counts.entitiesDropped);
        out.warn = true;
        note(out.problems, "Out of memory while drawing the plan: the last " + Count(n) +
                               (n == 1 ? " entity" : " entities") + " of the model " + (n == 1 ? "is" : "are") +
                               " left out, to make room for the lines of those before; the plan keeps " + Count(drawn) +
                               (drawn == 1 ? " line" : " lines"));
      }
      if (counts.paperSpace > 0) {
        out.warn = true;
        note(out.notes, Count(static_cast<double>(counts.paperSpace)) +
                            (counts.paperSpace == 1 ? " paper-space entity is" : " paper-space entities are") +
                            " left out of the plan: they belong to a layout, not to the model");
      }
      if (!counts.straightened.empty()) {
        long long n = 0;
        std::string layers;
        for (const auto& [layer, k] : counts.straightened) {
          n += k;
          layers += (layers.empty() ? "'" : ", '") + layer + "'";
        }
        out.warn = true;
        note(out.notes, Count(static_cast<double>(n)) +
                            (n == 1 ? " curved polyline segment is drawn as a straight line between its ends ("
                                    : " curved polyline segments are drawn as straight lines between their ends (") +
                            (counts.straightened.size() == 1 ? "layer " : "layers ") + layers + ")");
      }
      if (!counts.leftOut.empty()) {
        long long n = 0;
        std::string list;
        bool curves = false, meshes = false, external = false;
        size_t listed = 0;
        for (const auto& [key, k] : counts.leftOut) {
          n += k;
          for (int kind : {kKwArc, kKwCircle, kKwEllipse, kKwSpline, kKwMLine}) curves = curves || key.first == KeywordName(kind);
          meshes = meshes || key.first == KeywordName(kKwMesh);
          external = external || key.first.rfind("external reference", 0) == 0;
          if (++listed <= kListedFaults)
            list += (list.empty() ? "" : ", ") + Count(static_cast<double>(k)) + " " + key.first + " on layer '" + key.second + "'";
        }
        if (listed > kListedFaults) list += " and " + std::to_string(listed - kListedFaults) + " more kinds and layers";
        out.warn = true;
        note(out.notes, Count(static_cast<double>(n)) + (n == 1 ? " entity is" : " entities are") +
                            " left out of the plan: " + list + "." +
                            (curves ? " Arcs, circles, ellipses, splines and multilines are not read: to import them, "
                                      "draw them as lines or polylines." : "") +
                            (meshes ? " MESH entities are not read: to import them, explode them into 3D faces." : "") +
                            (external ? " External references are not read: bind them into the drawing, or open the "
                                        "drawing they name." : ""));
      }
      // Records at fault, each with its line.
      auto faults = [&](const std::vector<const DxfEntity*>& list, const auto& says) {
        std::vector<std::pair<int, std::string>> lines;
        for (const DxfEntity* e : list) lines.emplace_back(check.LineOf(e->keywordIndex), says(*e));
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < lines.size() && i < kListedFaults; ++i)
          note(out.problems, (lines[i].first ? "Line " + std::to_string(lines[i].first) + ": " : std::string()) + lines[i].second);
        if (lines.size() > kListedFaults)
          note(out.problems, "... and " + std::to_string(lines.size() - kListedFaults) + " more such entities");
      };
      auto what = [](const DxfEntity& e) {
        std::string text = KeywordName(e.kind);
        if (e.layer) text += " on layer '" + e.layer->name + "'";
        return text;
      };
      // Polylines without SEQEND end at the next keyword; each is told with its line.
      const auto& unended = reader.UnendedPolylines();
      for (size_t i = 0; i < unended.size() && i < kListedFaults; ++i) {
        const DxfUnendedPolyline& u = unended[i];
        const int line = check.LineOf(u.keywordIndex), end = check.LineOf(u.endKeywordIndex);
        note(out.problems, (line ? "Line " + std::to_string(line) + ": " : std::string()) + "POLYLINE" +
                               (u.layer.empty() ? std::string() : " on layer '" + u.layer + "'") +
                               " has no SEQEND: it ends at the " + u.endKeyword +
                               (end ? " of line " + std::to_string(end) : std::string()));
      }
      if (unended.size() > kListedFaults)
        note(out.problems, "... and " + std::to_string(unended.size() - kListedFaults) + " more polylines without SEQEND");
      if (!unended.empty()) out.warn = true;
      faults(counts.undefinedBlocks, [&](const DxfEntity& e) {
        return e.blockName.empty() ? what(e) + " names no block: left out"
                                   : what(e) + " inserts block '" + e.blockName + "', which the drawing does not define: left out";
      });
      if (!counts.undefinedBlocks.empty()) out.warn = true;
      faults(counts.countsDisagree, [&](const DxfEntity& e) {
        const std::string held = std::to_string(e.vertices.size()) + (e.vertices.size() == 1 ? " vertex" : " vertices");
        return e.count <= 0 ? what(e) + " has no vertex count (group 90): the " + held + " it holds " +
                                  (e.vertices.size() == 1 ? "is" : "are") + " taken"
                            : what(e) + " gives its vertex count (group 90) as " + std::to_string(e.count) + " and holds " +
                                  held + ": all of them are taken";
      });
      faults(counts.extrusionsOfNoLength, [&](const DxfEntity& e) {
        return what(e) + " has an extrusion direction of no length (groups 210, 220, 230): it is taken as +Z";
      });
      const double size = UnionWithin(measured, out.scale).Size();
      const double metres = size / out.scale;
      if (static_cast<double>(doc.drawing.Count()) == before) {
        // Nothing to work with: the document opens empty, and says why.
        out.warn = true;
        std::string found;
        for (const auto& [kind, n] : reader.EntityKinds()) found += (found.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
        note(out.notes, "Nothing in the drawing can be imported: it has no line, polyline, 3D face, solid or block "
                        "reference with lines" + std::string(filter.NoFilter() ? "" : " on the layers the filter lets through") +
                            (found.empty() ? "" : " (the drawing holds: " + found + ")"));
      } else if (size > 0 && metres < kSmallestPlan) {
        out.warn = true;
        note(out.notes, Format("The drawing measures only %.3g m across: check its scale (", metres) + Scale(out.scale) +
                            "; set it at Units/m in View > DXF Filter)");
      } else if (metres > kLargestPlan && !sizeTold) {
        const std::string strays = StraysOrNone(measured, kLargestPlan * out.scale, *main, check, out.scale);
        out.warn = true;
        note(out.notes, "The drawing measures " + Metres(metres) + " across, more than a building. " +
                            (strays.empty() ? "Check its scale (" + Scale(out.scale) + ")." : strays));
      }
    }
  } catch (const std::bad_alloc&) {
    // What the reader holds goes first: it makes the room to say so.
    reserve.reset();
    reader.FreeLayers();
    reader.ResetBlocks(false);
    out.warn = true;
    const double drawn = static_cast<double>(doc.drawing.Count()) - static_cast<double>(linesBefore);
    try {
      note(out.problems, "Out of memory while making the report: what it would say after this is left out; the plan "
                         "keeps " + Count(drawn) + (drawn == 1 ? " line" : " lines") +
                         (walkRanOut ? ", the lines after them are left out" : ""));
    } catch (const std::bad_alloc&) {
    }
  }
  reader.FreeLayers();
  reader.ResetBlocks(false);
  return result;
}

}  // namespace cadora
