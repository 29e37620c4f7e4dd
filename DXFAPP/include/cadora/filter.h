#pragma once
// The layer filter of the import, the drawing scale and the storey dimensions, and the two
// stages of the import around the reader: the filtered copy and the extraction of lines.
#include <array>
#include <string>

#include "cadora/dxf_reader.h"

namespace cadora {

class PlanDocument;

struct FilterEntry {
  int enabled = 0;
  const char* key;
};

struct FilterSettings {
  // The five tables, in the order the archive keeps their flags.
  std::array<FilterEntry, 4> domain{{{0, "A"}, {0, "K"}, {0, "V"}, {0, "E"}}};
  std::array<FilterEntry, 4> info2{{{0, "O"}, {0, "I"}, {0, "-"}, {0, "A"}}};
  std::array<FilterEntry, 5> prim{{{0, "21"}, {0, "22"}, {0, "23"}, {0, "24"}, {0, "27"}}};
  std::array<FilterEntry, 4> dmIdx{{{0, "U"}, {0, "L"}, {0, "H"}, {0, "-"}}};
  std::array<FilterEntry, 11> compl_{{{0, "31"}, {0, "312"}, {0, "314"}, {0, "32"}, {0, "321"},
                                      {0, "322"}, {0, "323"}, {0, "324"}, {0, "33"}, {0, "34"},
                                      {0, "35"}}};
  double scale = 1000;      // drawing units per metre
  double delta = 0.01;      // point tolerance, metres
  double floor = 0;         // storey floor level
  double height = 3.2;      // storey height
  double orientation = 0;   // degrees
  double winOffset = 0.7;
  double winHeight = 1.8;
  double doorHeight = 2.1;
  int confirmDel = 1;

  static constexpr int kFlagCount = 28;
  // Flag i of the 28 in archive order (Domain, Info2, Prim, DmIdx, Compl).
  int& Flag(int i);
  int Flag(int i) const;
  bool NoFilter() const;  // every flag off
};

// The program's one set of filter settings.
FilterSettings& TheFilter();

bool LayerPasses(const DxfLayerCode& code, const FilterSettings& filter);

// Copies the tokens of `source` to DXF text, leaving out what follows the group 8 of an entity
// on a rejected layer up to the next keyword; ends with "0\nEOF\n".
int WriteFilteredCopy(DxfReader& reader, std::string_view source, const FilterSettings& filter,
                      std::string& copy);

// Pens of the document's lines.
enum DocumentPen { kPenBlack = 0, kPenGreen, kPenBlue, kPenLightGreen, kPenWindoor, kPenRed, kPenGrey, kPenSelected };
DocumentPen PenOfCategory(int category);

// Walks the main block (and through INSERTs the other blocks) into the drawing list.
void ExtractEntities(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter);

// Reads a drawing into the document as an open of a drawing does: read, extract, free.
// Returns the result of DxfReader::ReadDxfFile (0: the drawing cannot be opened).
int ImportDrawing(const std::filesystem::path& path, PlanDocument& doc, const FilterSettings& filter,
                  StatusSink status = {});

}  // namespace cadora
