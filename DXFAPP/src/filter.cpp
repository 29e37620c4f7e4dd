#include "cadora/filter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "cadora/plan.h"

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
      out->insunits = t.shortValue;
      unitsNext = false;
    }
  }
  void End(const DxfReader& reader) {
    out->lines = reader.LinesRead();
    if (reader.BadCodes() > 0)
      Problem("Line %d: a group code that is not a number (%d such lines)", reader.BadCodeLine(), reader.BadCodes());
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

int WriteFilteredCopy(DxfReader& reader, std::string_view source, const FilterSettings& filter,
                      std::string& copy, DrawingCheck* check) {
  reader.Status("Extracting entities according to the filter..");
  const bool noFilter = filter.NoFilter();
  bool writing = true, inBlock = false;
  copy.clear();
  copy.reserve(source.size() + 16);
  reader.SetInput(source);
  char buf[64];
  auto pair = [&](int code, std::string_view value) {
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    copy.append(buf, r.ptr);
    copy += '\n';
    copy.append(value);
    copy += '\n';
  };
  if (check) *check = DrawingCheck{};
  StructureCheck structure{check};
  while (const DxfToken* t = reader.ReadToken()) {
    if (check) structure.Token(*t, reader.TokenLine());
    switch (t->cls) {
      case DxfValueClass::Keyword:
        writing = true;
        if (t->keyword == kKwSection) inBlock = false;
        else if (t->keyword == kKwBlock) inBlock = true;
        pair(t->code, t->text);
        break;
      case DxfValueClass::Text:
        if (!inBlock && t->code == 8 && !noFilter && !LayerPasses(DecodeLayerName(t->text), filter))
          writing = false;
        if (writing) pair(t->code, t->text);
        break;
      case DxfValueClass::Short:
        if (writing) pair(t->code, std::string_view(buf + 32, static_cast<size_t>(std::to_chars(buf + 32, buf + 64, t->shortValue).ptr - (buf + 32))));
        break;
      case DxfValueClass::Long:
        if (writing) pair(t->code, std::string_view(buf + 32, static_cast<size_t>(std::to_chars(buf + 32, buf + 64, t->longValue).ptr - (buf + 32))));
        break;
      case DxfValueClass::Real:
        if (writing) {
          // Six significant digits with a capital exponent, in the classic notation.
          char* end = std::to_chars(buf + 32, buf + 64, t->realValue, std::chars_format::general, 6).ptr;
          for (char* c = buf + 32; c < end; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
          pair(t->code, std::string_view(buf + 32, static_cast<size_t>(end - (buf + 32))));
        }
        break;
      default: break;
    }
  }
  if (check) structure.End(reader);
  copy += "0\nEOF\n";
  return 1;
}

DocumentPen PenOfCategory(int category) {
  if (category == 4) return kPenBlack;
  if (category == 5) return kPenGreen;
  return kPenBlue;
}

namespace {

// A placement of a block's points in the drawing: x' = a x + b y + tx, y' = c x + d y + ty
// (drawing units), made of the placements of every reference on the way down.
struct Placement {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // This placement applied after the one an INSERT gives its block: the block's base point
  // to the origin, scale, rotation, the insertion point.
  Placement Then(const DxfEntity& insert, const DxfPoint3& base) const {
    const double r = insert.rotation * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    const double ia = cs * insert.scale.x, ib = -sn * insert.scale.y;
    const double ic = sn * insert.scale.x, id = cs * insert.scale.y;
    const double itx = insert.p[0].x - (ia * base.x + ib * base.y);
    const double ity = insert.p[0].y - (ic * base.x + id * base.y);
    Placement out;
    out.a = a * ia + b * ic;
    out.b = a * ib + b * id;
    out.c = c * ia + d * ic;
    out.d = c * ib + d * id;
    out.tx = a * itx + b * ity + tx;
    out.ty = c * itx + d * ity + ty;
    return out;
  }
};

// Block references may nest this deep, and the walk expands at most this many of them in all
// (a block that holds many references of a block that holds many ... grows without bound).
constexpr int kMaxDepth = 64;
constexpr long long kMaxInserts = 1000000;

bool IsLayerZero(const DxfLayerEntry* layer) { return layer && layer->name == "0"; }

struct Walker {
  PlanDocument& doc;
  const FilterSettings& filter;
  double scale;
  ExtractCounts counts;
  long long inserts = 0;
  std::vector<const DxfBlock*> stack;  // the blocks being walked, to end a block that inserts itself
  bool measureOnly = false;            // only the extents below, nothing added
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;  // of the edges taken

  DxfPoint3 At(const DxfEntity& e, const DxfPoint3& p, double t) const {
    return {p.x + t * e.extrusion.x, p.y + t * e.extrusion.y, p.z + t * e.extrusion.z + e.elevation};
  }

  void Edge(const Placement& pl, const DxfLayerEntry* layer, const DxfPoint3& p, const DxfPoint3& q) {
    const double x0 = (pl.a * p.x + pl.b * p.y + pl.tx) / scale, y0 = (pl.c * p.x + pl.d * p.y + pl.ty) / scale;
    const double x1 = (pl.a * q.x + pl.b * q.y + pl.tx) / scale, y1 = (pl.c * q.x + pl.d * q.y + pl.ty) / scale;
    // An undefined or absurdly distant end is a fault of the drawing: such a line is left out
    // (and counted) rather than drawn across the plan.
    for (double v : {x0, y0, x1, y1})
      if (!(std::fabs(v) <= kFarLimit)) {
        ++counts.skippedEdges;
        return;
      }
    minX = std::min({minX, x0, x1});
    minY = std::min({minY, y0, y1});
    maxX = std::max({maxX, x0, x1});
    maxY = std::max({maxY, y0, y1});
    if (measureOnly) return;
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

  void Walk(const DxfBlock& block, const Placement& pl, const DxfLayerEntry* inherited) {
    for (const DxfEntity& e : block.entities) {
      const DxfLayerEntry* layer = LayerOf(e, inherited);
      if (!layer) continue;
      // Inside a block its own named layers meet the filter here (the copy passes block
      // definitions whole).
      if (inherited && layer == e.layer && !filter.NoFilter() && !LayerPasses(DecodeLayerName(layer->name), filter))
        continue;
      const double t = e.thickness;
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
          // Vertices begun before the count arrived hold no values: they stand at the origin.
          auto v = [&](int i) {
            return static_cast<size_t>(i) < e.vertices.size() ? e.vertices[static_cast<size_t>(i)].p : DxfPoint3{};
          };
          if (n >= 2) {
            for (int i = 1; i < n; ++i) Edge(pl, layer, At(e, v(i), 0), At(e, v(i - 1), 0));
            if (e.flags & 1) Edge(pl, layer, At(e, v(n - 1), 0), At(e, v(0), 0));
          }
          break;
        }
        case kKwPoint:
          if (t != 0) Edge(pl, layer, At(e, e.p[0], 0), At(e, e.p[0], t));
          break;
        case kKwPolyline: {
          const auto& v = e.vertices;
          if (v.empty()) break;
          if (t != 0) Edge(pl, layer, At(e, v[0].p, 0), At(e, v[0].p, t));
          for (size_t i = 0; i + 1 < v.size(); ++i) {
            Edge(pl, layer, At(e, v[i].p, 0), At(e, v[i + 1].p, 0));
            if (t != 0) {
              Edge(pl, layer, At(e, v[i].p, t), At(e, v[i + 1].p, t));
              Edge(pl, layer, At(e, v[i + 1].p, 0), At(e, v[i + 1].p, t));
            }
          }
          break;
        }
        case kKwSolid:
          for (int k = 0; k < 4; ++k) {
            Edge(pl, layer, At(e, e.p[k], 0), At(e, e.p[(k + 1) % 4], 0));
            if (t != 0) {
              Edge(pl, layer, At(e, e.p[k], t), At(e, e.p[(k + 1) % 4], t));
              Edge(pl, layer, At(e, e.p[k], 0), At(e, e.p[k], t));
            }
          }
          break;
        case kKwInsert: {
          if (!e.block) break;
          if (static_cast<int>(stack.size()) >= kMaxDepth || inserts >= kMaxInserts ||
              std::find(stack.begin(), stack.end(), e.block) != stack.end()) {
            ++counts.skippedInserts;
            break;
          }
          ++inserts;
          stack.push_back(e.block);
          Walk(*e.block, pl.Then(e, e.block->base), layer);
          stack.pop_back();
          break;
        }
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
  Walker w{doc, filter, scale, {}, 0, {}};
  w.Walk(*main, Placement{}, nullptr);
  return w.counts;
}

namespace {

// The largest side of the drawing's extents in drawing units (0 when it has no edge).
double DrawingSize(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter) {
  const DxfBlock* main = reader.MainBlock();
  if (!main) return 0;
  Walker w{doc, filter, 1.0, {}, 0, {}};
  w.measureOnly = true;
  w.Walk(*main, Placement{}, nullptr);
  return w.maxX >= w.minX ? std::max(w.maxX - w.minX, w.maxY - w.minY) : 0;
}

// A building's plan measures between these, in metres.
constexpr double kSmallestPlan = 2.0, kLargestPlan = 2000.0;
bool Plausible(double metres) { return metres >= kSmallestPlan && metres <= kLargestPlan; }

}  // namespace

int ImportDrawing(const std::filesystem::path& path, PlanDocument& doc, const FilterSettings& filter,
                  StatusSink status, ImportReport* report) {
  ImportReport local;
  ImportReport& out = report ? *report : local;
  out = ImportReport{};
  DxfReader reader(status);
  reader.FreeLayers();
  reader.ResetBlocks(true);
  DrawingCheck check;
  const int result = reader.ReadDxfFile(path, filter, &check);
  out.result = result;
  auto note = [&](std::vector<std::string>& list, std::string text) {
    if (status) status(text);
    list.push_back(std::move(text));
  };
  if (result == 0) {
    out.refused = true;
    note(out.problems, "The drawing cannot be read");
  } else if (check.lines == 0) {
    out.refused = true;
    note(out.problems, "The drawing is empty");
  } else {
    for (std::string& p : check.problems) note(out.problems, std::move(p));
    if (check.sections == 0) out.refused = true;
  }
  if (!out.refused) {
    // The drawing's own unit decides its scale, unless the plan would then measure like no
    // building while the filter's scale gives it a building's size (a unit left at a default).
    out.scale = filter.scale;
    const double size = DrawingSize(reader, doc, filter);
    if (const double perMetre = UnitsPerMetre(check.insunits); perMetre > 0) {
      if (Plausible(size / perMetre) || !Plausible(size / filter.scale)) {
        out.scale = perMetre;
        note(out.notes, std::string("Drawing units: ") + UnitName(check.insunits) + " ($INSUNITS " +
                            std::to_string(check.insunits) + ")");
      } else {
        note(out.notes, Format("The drawing's unit would make it %.3g m across: its scale of %g units a metre is kept",
                               size / perMetre, filter.scale));
      }
    }
    const ExtractCounts counts = ExtractEntities(reader, doc, filter, out.scale);
    out.warn = counts.skippedEdges > 0 || counts.skippedInserts > 0;
    if (counts.skippedEdges > 0)
      note(out.notes, Format("%.0f lines skipped: a coordinate is not a number or lies beyond %.0e m",
                             static_cast<double>(counts.skippedEdges), kFarLimit));
    if (counts.skippedInserts > 0)
      note(out.notes, Format("%.0f block references skipped: nested too deep, in a loop or too many",
                             static_cast<double>(counts.skippedInserts)));
    if (size > 0 && size / out.scale < kSmallestPlan) {
      out.warn = true;
      note(out.notes, Format("The drawing measures only %.3g m across: check its scale (%g drawing units a metre)",
                             size / out.scale, out.scale));
    }
  }
  reader.FreeLayers();
  reader.ResetBlocks(false);
  return result;
}

}  // namespace cadora
