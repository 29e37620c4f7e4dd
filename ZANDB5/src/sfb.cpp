/*
 * SfbNumberSet collects the numbers already used under one key as runs of consecutive numbers and
 * hands out the next free SfB code. The caller sets key and kind, adds existing codes through
 * AddElement ("key.subgroup.number") or AddMaterial (class character plus digits), then calls
 * NextText. Each code it returns is claimed, so the next call gives a later one. The file also
 * holds the static SfB classification tables and MaterialKindOf, which sorts a material code by
 * its first character.
 */
#include "zandb5/sfb.h"

#include <cstdio>

void SfbNumberSet::Clear() {
  runs_.clear();
  key = -1;
  kind = kNone;
}

// Skips to the first digit; with none, number stays unchanged and nullptr comes back. Digits stop
// adding once the value reaches 100000000, which keeps it inside an int. The return skips the one
// separator after the number: for "21.10.01" number is 21 and the result points at "10.01".
const char* SfbNumberSet::ParseNumber(const char* text, int& number) {
  if (!text) return nullptr;
  while (*text && (*text < '0' || *text > '9')) ++text;
  if (!*text) return nullptr;
  long v = 0;
  while (*text >= '0' && *text <= '9') {
    if (v < 100000000) v = v * 10 + (*text - '0');
    ++text;
  }
  number = static_cast<int>(v);
  return *text ? text + 1 : nullptr;
}

// Runs of one subgroup are kept ascending; a number next to a run's end extends it and may
// join it with the following run.
void SfbNumberSet::Insert(int subgroup, int number) {
  // Runs are ordered by subgroup, then by first number. Inserting 6 into runs 3..5 and 7..9 of one
  // subgroup extends the first to 3..6 and then merges it into 3..9.
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& r = runs_[i];
    if (r.subgroup < subgroup) continue;
    if (r.subgroup > subgroup) {
      runs_.insert(runs_.begin() + static_cast<long>(i), Run{subgroup, number, number});
      return;
    }
    if (number > r.first && r.last == number - 1) {
      r.last = number;
      if (i + 1 < runs_.size() && runs_[i + 1].subgroup == subgroup && runs_[i + 1].first <= number + 1) {
        r.last = runs_[i + 1].last;
        runs_.erase(runs_.begin() + static_cast<long>(i) + 1);
      }
      return;
    }
    if (number < r.first) {
      runs_.insert(runs_.begin() + static_cast<long>(i), Run{subgroup, number, number});
      return;
    }
  }
  runs_.push_back(Run{subgroup, number, number});
}

void SfbNumberSet::AddElement(const char* text) {
  // Up to three numbers are read; v stays -1 when ParseNumber finds no digits. "21.10.01" with key
  // 21 inserts number 1 into subgroup 10; a different first number, or a missing subgroup or
  // number, adds nothing.
  int n[3] = {-1, -1, -1};
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    int v = -1;
    const char* next = ParseNumber(p, v);
    if (v < 0 && i == 0) return;  // no first number
    n[i] = v;
    if (!next) break;
    p = next;
  }
  if (n[0] != key || n[1] < 0 || n[2] < 0) return;
  Insert(n[1], n[2]);
}

// Only the digits right after the class character count, all in subgroup 0: "f71" inserts 71, "f"
// inserts 0.
void SfbNumberSet::AddMaterial(const char* text) {
  if (!text || !*text) return;
  int number = 0;
  const char* p = text + 1;
  // The number is the one the text carries right after its class character.
  long v = 0;
  bool any = false;
  while (*p >= '0' && *p <= '9') {
    if (v < 100000000) v = v * 10 + (*p - '0');
    any = true;
    ++p;
  }
  if (any) number = static_cast<int>(v);
  Insert(0, number);
}

// Moves past each run that the next run touches or overlaps, then claims the number after the
// current run's end. With 1..3 and 5..6 it claims 4 (run 1..4); the next call steps past it and
// claims 7.
const SfbNumberSet::Run* SfbNumberSet::ClaimNext() {
  if (runs_.empty()) return nullptr;
  size_t i = 0;
  while (i + 1 < runs_.size() && runs_[i + 1].first < runs_[i].last + 2) ++i;
  runs_[i].last += 1;
  return &runs_[i];
}

// For elements the key is the two-digit group; for materials it is the class character. An empty
// set yields "KK.00.00" or "k00" and records it, so the following call continues from number 1.
// With key 21 and run 10:1..3 the result is "21.10.04". Any other kind yields an empty text. The
// pointer stays valid until text_ changes.
const char* SfbNumberSet::NextText() {
  char buf[48];
  buf[0] = 0;
  if (kind == kElements) {
    const Run* r = ClaimNext();
    if (!r) {
      std::snprintf(buf, sizeof buf, "%02d.00.00", key);
      text_ = buf;
      AddElement(buf);
      return text_.c_str();
    }
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", key, r->subgroup, r->last);
  } else if (kind == kMaterials) {
    const Run* r = ClaimNext();
    if (!r) {
      std::snprintf(buf, sizeof buf, "%c00", static_cast<char>(key));
      text_ = buf;
      AddMaterial(buf);
      return text_.c_str();
    }
    std::snprintf(buf, sizeof buf, "%c%02d", static_cast<char>(key), r->last);
  }
  text_ = buf;
  return text_.c_str();
}

// Each table is a function-local static, built on the first call; every item text starts with its
// class code before the first '.'.
const SfbTable& SfbBasicTable1() {
  static const SfbTable t = {
      "SfB Basic Table 1",
      {{"2x. Structure",
        {"20. Site structures", "21. Walls, external walls", "22. Internal walls, partitions", "23. Floors, galleries",
         "24. Stairs, ramps", "27. Roofs", "29. Summary structure"}},
       {"3x. Completion",
        {"30. Site enclosures", "31. External walls completion", "32. Internal walls completion",
         "33. Floors, galleries completion", "34. Stairs, ramps completion", "35. Suspendes ceilings",
         "37. Roofs completion", "39. Summary completion"}}}};
  return t;
}

const SfbTable& SfbBasicTable3() {
  static const SfbTable t = {
      "SfB Basic Table 3",
      {{"a. Glazing units", {}},
       {"b. Frames", {}},
       {"c. Panels", {}},
       {"e. Natural stone",
        {"e0. General", "e1. Granite, Basalt, other igneous", "e2. Marble", "e3. Limestone", "e4. Sandstone",
         "e5. Slate", "e9. Other formed natural stone materials"}},
       {"f. Precast elements",
        {"f0. General", "f1. Sandlime Concrete (precast)", "f2. All-in aggregate concrete", "f3. Terrazzo",
         "f4. Leightweight, cellular concrete", "f5. Leightweight aggregate concrete", "f6. Asbestos-based materials",
         "f7. Gypsum", "f8. Magnesian materials", "f9. Other materials pre-cast with binder"}},
       {"g. Brick, clay",
        {"g0. General", "g1. Dried clay", "g2. Fired clay, unglazed fired clay", "g3. Glazed fired clay, vitrified clay",
         "g6. Refractory materials, heat resistant materials", "g9. Other dried or fired clays"}},
       {"h. Metals",
        {"h0. General", "h1. Cast iron, wrought iron", "h2. Steel, mild steel", "h3. Steel alloy", "h4. Alluminium",
         "h5. Copper", "h6. Copper alloys", "h7. Zinc", "h8. Lead", "h9. Other metals"}},
       {"i. Wood",
        {"i0. General", "i1. Timber", "i2. Soft wood", "i3. Hardwood", "i4. Wood laminates", "i5. Wood veneers",
         "i9. Other wood materials"}},
       {"j. Organic materials",
        {"j0. General", "j1. Wood fibres", "j2. Paper, corrugated paper", "j3. Vegetable fibres", "j5. Bark, cork",
         "j6. Animal fibres, leather", "j7. Wood particles", "j8. Wood wool-cement",
         "j9. Other formed vegetables and animal materials"}},
       {"k. Soil materials", {}},
       {"m. Inorganic materials",
        {"m0. General", "m1. Mineral wool/fibres, glass wool etc.", "m2. Asbestos wool/fibres",
         "m9. Other formed inorganic fibrous materials"}},
       {"n. Rubber, plastics etc.",
        {"n0. General", "n1. Asphalt", "n2. Impregnated fibre and flet", "n4. Lenoleum", "n5. Rubbers",
         "n6. Plastics, synthetic fibres", "n7. Celluar plastics", "n9. Other rubber rubber, plastics etc."}},
       {"o. Glass materials", {}},
       {"p. Aggregates, loose fills",
        {"p0. General", "p1. Natural fills, aggregates", "p2. Artificial aggregates in general", "p3. Artificial granular",
         "p4. Artificial ash", "p5. Shavings", "p6. Powder", "p7. Fibres", "p9. Other aggregates, loose fills"}},
       {"s. Bituminous materials",
        {"s0. General", "s1. Bitumen, pitch, tar, asphalt", "s4. Mastic asphalt", "s5. Stone/bitumen mixes",
         "s9. Other bituminous materials"}},
       {"v. Permeable materials", {}},
       {"0. Metallics", {}},
       {"1. Paints", {}},
       {"2. Wood surfaces", {}},
       {"3. Stone surfaces", {}},
       {"4. Glass surfaces", {}},
       {"5. Coatings", {}},
       {"9. Pv materials", {}}}};
  return t;
}

// The text before the first '.', or the whole text when it has none, cut to 15 characters: "21.
// Walls, external walls" gives "21", "e1. Granite, ..." gives "e1".
std::string SfbClassPrefix(std::string_view itemText) {
  const size_t dot = itemText.find('.');
  std::string_view p = itemText.substr(0, dot);
  if (p.size() > 15) p = p.substr(0, 15);
  return std::string(p);
}

// Upper-case letters are lowered first, so "A03" is glazing. Digits 0 to 8 are finishes ("303"), 9
// is PV, and any other letter is a construction material.
MaterialKind MaterialKindOf(std::string_view sfb) {
  if (sfb.empty()) return MaterialKind::None;
  char c = sfb[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c == 'a') return MaterialKind::Glazing;
  if (c == 'b' || c == 'c') return MaterialKind::Frame;
  if (c >= '0' && c <= '8') return MaterialKind::Finish;
  if (c == '9') return MaterialKind::Pv;
  if (c >= 'a' && c <= 'z') return MaterialKind::Construction;
  return MaterialKind::None;
}
