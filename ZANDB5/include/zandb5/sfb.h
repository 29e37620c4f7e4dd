#pragma once
// SfB classification: proposing the next free SfB text of a group, the fixed basic tables
// the element and material pages show as trees, and the kind of material a text names.
#include <string>
#include <string_view>
#include <vector>

#include "zandb5/api.h"

// Used numbers of one element group or material class, as ascending runs.
class ZANDB5_API SfbNumberSet {
 public:
  struct Run {
    int subgroup;  // 0 for materials
    int first;
    int last;
  };
  enum Kind { kNone = 0, kElements = 1, kMaterials = 2 };

  void Clear();
  void AddElement(const char* text);
  void AddMaterial(const char* text);
  // Extends the run at the end of the first unbroken stretch by one; null when empty.
  const Run* ClaimNext();
  // The proposed SfB text of a new entry ("%02d.%02d.%02d" or "%c%02d"); claims it.
  const char* NextText();
  // Skips non-digits, reads a decimal number; the position after the character that ended
  // the digits, or null when the text ended first (then `number` is untouched when no digit
  // was found).
  static const char* ParseNumber(const char* text, int& number);

  int key = -1;  // group number, or the class character
  int kind = kNone;
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  void Insert(int subgroup, int number);
  std::vector<Run> runs_;
  std::string text_;
};

// One entry of an SfB basic table: its text and its sub-entries (empty for a leaf).
struct SfbEntry {
  const char* text;
  std::vector<const char*> sub;
};
struct SfbTable {
  const char* title;
  std::vector<SfbEntry> entries;
};
// "SfB Basic Table 1" (building elements) and "SfB Basic Table 3" (materials).
ZANDB5_API const SfbTable& SfbBasicTable1();
ZANDB5_API const SfbTable& SfbBasicTable3();
// The class prefix a tree item stands for: its text up to the first ".", at most 15 characters.
ZANDB5_API std::string SfbClassPrefix(std::string_view itemText);

// What the first character of a material's SfB text makes of it.
enum class MaterialKind { Glazing, Frame, Finish, Pv, Construction, None };
ZANDB5_API MaterialKind MaterialKindOf(std::string_view sfb);
