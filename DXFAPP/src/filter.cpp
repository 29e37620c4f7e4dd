#include "cadora/filter.h"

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

int WriteFilteredCopy(DxfReader& reader, std::string_view source, const FilterSettings& filter,
                      std::string& copy) {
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
  while (const DxfToken* t = reader.ReadToken()) {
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
  copy += "0\nEOF\n";
  return 1;
}

DocumentPen PenOfCategory(int category) {
  if (category == 4) return kPenBlack;
  if (category == 5) return kPenGreen;
  return kPenBlue;
}

namespace {

struct Placement {
  DxfPoint3 base, insertion, scale{1, 1, 1};
  double cosine = 1, sine = 0;
};

struct Walker {
  PlanDocument& doc;
  const FilterSettings& filter;
  int depth = 0;
  // An INSERT inside a block is placed as if it stood in the main drawing, so walking it again
  // with the same layer adds nothing: each is walked once, which also ends blocks that insert
  // themselves and keeps nested inserts from multiplying.
  std::set<std::pair<const DxfEntity*, const DxfLayerEntry*>> walked;

  DxfPoint3 At(const DxfEntity& e, const DxfPoint3& p, double t) const {
    return {p.x + t * e.extrusion.x, p.y + t * e.extrusion.y, p.z + t * e.extrusion.z + e.elevation};
  }

  void Edge(const Placement& pl, const DxfLayerEntry* layer, const DxfPoint3& p, const DxfPoint3& q) {
    auto place = [&](const DxfPoint3& v, double& x, double& y) {
      const double ux = (v.x - pl.base.x) * pl.scale.x, uy = (v.y - pl.base.y) * pl.scale.y;
      x = (ux * pl.cosine - uy * pl.sine + pl.insertion.x) / filter.scale;
      y = (ux * pl.sine + uy * pl.cosine + pl.insertion.y) / filter.scale;
    };
    double x0, y0, x1, y1;
    place(p, x0, y0);
    place(q, x1, y1);
    const int pen = PenOfCategory(DecodeLayerName(layer->name).category);
    doc.drawing.AddLine(x0, y0, x1, y1, layer->name, pen);
  }

  void Walk(const DxfBlock& block, const Placement& pl, const DxfLayerEntry* override) {
    for (const DxfEntity& e : block.entities) {
      const DxfLayerEntry* layer = override ? override : e.layer;
      if (!layer) continue;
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
          const DxfLayerEntry* innerLayer = override ? override : e.layer;
          if (depth > 0 && !walked.insert({&e, innerLayer}).second) break;
          if (depth >= 64) break;
          Placement inner;
          inner.base = e.block->base;
          inner.insertion = e.p[0];
          inner.insertion.z += e.elevation;
          inner.scale = e.scale;
          const double r = e.rotation * 3.14159265358979323846 / 180.0;
          inner.cosine = std::cos(r);
          inner.sine = std::sin(r);
          ++depth;
          Walk(*e.block, inner, innerLayer);
          --depth;
          break;
        }
        default: break;
      }
    }
  }
};

}  // namespace

void ExtractEntities(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter) {
  const DxfBlock* main = reader.MainBlock();
  if (!main || !(filter.scale > 0)) return;
  doc.points.delta = filter.delta;
  Walker w{doc, filter, 0, {}};
  w.Walk(*main, Placement{}, nullptr);
}

int ImportDrawing(const std::filesystem::path& path, PlanDocument& doc, const FilterSettings& filter,
                  StatusSink status) {
  DxfReader reader(std::move(status));
  reader.FreeLayers();
  reader.ResetBlocks(true);
  const int result = reader.ReadDxfFile(path, filter);
  if (result != 0) ExtractEntities(reader, doc, filter);
  reader.FreeLayers();
  reader.ResetBlocks(false);
  return result;
}

}  // namespace cadora
