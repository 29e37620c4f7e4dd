#pragma once
// The layer filter of the import, the drawing scale and the storey dimensions, and the two
// stages of the import around the reader: the filtered copy and the extraction of lines.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What the copy found out about the drawing's own text (line numbers are the drawing's).
struct DrawingCheck {
  int lines = 0;       // lines read
  int sections = 0;    // SECTION keywords before the EOF
  bool eof = false;    // an EOF keyword ends the drawing
  int insunits = -1;   // the header's $INSUNITS, -1 when it has none
  bool binary = false; // a binary DXF drawing (not read)
  // Faults of the structure, each naming its line: missing ENDSEC or EOF, group codes that
  // are no number, values that are no number, a group without its value, nothing recognised.
  std::vector<std::string> problems;
  // Entities left out of the copy because a value or group code in them is not a number.
  long long skippedEntities = 0;
  // The drawing's line of each keyword written to the copy, in order (an entity's
  // `keywordIndex` after the copy is parsed picks its line here).
  std::vector<int> keywordLines;
  // The line of the keyword that began the entity, or 0 when unknown.
  int LineOf(int keywordIndex) const {
    return keywordIndex >= 0 && static_cast<size_t>(keywordIndex) < keywordLines.size()
               ? keywordLines[static_cast<size_t>(keywordIndex)] : 0;
  }
};

// Copies the tokens of `source` to DXF text, leaving out what follows the group 8 of an entity
// on a rejected layer up to the next keyword; ends with "0\nEOF\n". `check`, when given,
// receives what the drawing's text shows of its structure.
// The copy stops at the drawing's EOF keyword. Pairs whose group code is not a number are left
// out, and so is every entity holding one or holding a value that is not a number; `check`
// names their lines.
int WriteFilteredCopy(DxfReader& reader, std::string_view source, const FilterSettings& filter,
                      std::string& copy, DrawingCheck* check = nullptr);
// The same from the reader's current input, handing the copy to `spill` piece by piece (false
// from it stops the copy).
using CopySpill = std::function<bool(std::string_view piece)>;
int WriteFilteredCopy(DxfReader& reader, const FilterSettings& filter, const CopySpill& spill,
                      DrawingCheck* check = nullptr);

// Pens of the document's lines.
enum DocumentPen { kPenBlack = 0, kPenGreen, kPenBlue, kPenLightGreen, kPenWindoor, kPenRed, kPenGrey, kPenSelected };
DocumentPen PenOfCategory(int category);

// What an extraction left out: edges with an end that is not a finite number or lies farther
// than kFarLimit metres from the origin, block references beyond the nesting or the expansion
// limit, lines beyond the limit of lines drawn, and entities of paper space.
inline constexpr double kFarLimit = 1e8;
// References are counted with all the references their blocks hold (a count that may exceed
// any integer, hence a double).
struct ExtractCounts {
  long long skippedEdges = 0;
  double skippedInserts = 0;  // in all
  double tooDeep = 0;         // nested deeper than the limit
  double inLoop = 0;          // a block reached again inside itself
  double beyondLimit = 0;     // past the limit of expanded references
  // Lines that would have been drawn past kMaxDrawnLines or walked past kMaxWalkedLines (each
  // edge of an entity, however often references place it).
  double linesBeyond = 0;
  // The lines the walk met, drawn or not (a line over one already drawn, or shorter than the
  // point tolerance, adds nothing), and whether the walk stopped at kMaxWalkedLines.
  double walked = 0;
  bool walkLimit = false;
  long long paperSpace = 0;   // entities of a layout (group 67 = 1)
  bool outOfMemory = false;   // the walk ended when memory ran out
  // Entities of the model left out unwalked when memory ran out, so that the lines of those
  // before them had room (the last ones of the model).
  long long entitiesDropped = 0;
  // Curved (bulged) polyline segments drawn as straight lines, by layer.
  std::map<std::string, long long> straightened;
  // Entities not drawn, by kind and layer: arcs, circles, ellipses, splines, multilines, MESH
  // entities, references of external drawings, and meshes whose vertices do not make their
  // faces or grid (each time a reference places them).
  std::map<std::pair<std::string, std::string>, long long> leftOut;
  // Entity records met by the walk whose data is at fault, each once: a reference to a block
  // the drawing does not define, a light polyline whose vertex count disagrees with its
  // vertices, an extrusion direction of no length.
  std::vector<const DxfEntity*> undefinedBlocks, countsDisagree, extrusionsOfNoLength;
};
inline constexpr int kMaxBlockDepth = 64;
inline constexpr long long kMaxBlockInserts = 1000000;
// The plan lines one drawing may add: a few kilobytes of block arrays can describe billions.
inline constexpr size_t kMaxDrawnLines = 1000000;
// The lines one drawing's walk may meet, drawn or not: what a drawing costs to open is bounded
// even when its lines fall on one another or shrink to points.
inline constexpr double kMaxWalkedLines = 4000000;

// Walks the main block (and through INSERTs the other blocks, each placed through all its
// parents) into the drawing list. `scale` is the drawing units per metre.
ExtractCounts ExtractEntities(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter,
                              double scale);
inline ExtractCounts ExtractEntities(const DxfReader& reader, PlanDocument& doc, const FilterSettings& filter) {
  return ExtractEntities(reader, doc, filter, filter.scale);
}

// Drawing units per metre of a $INSUNITS code; 0 for none or an unknown code.
double UnitsPerMetre(int insunits);
// "millimetres", ... ("" for none or an unknown code).
const char* UnitName(int insunits);

// A building's plan measures between these, in metres: a drawing outside them at its scale
// has a wrong scale or lines far from the building.
inline constexpr double kSmallestPlan = 2.0, kLargestPlan = 2000.0;

// What an import found, for the user: `refused` when the drawing is empty, cannot be read,
// is binary, or holds nothing recognisable or nothing to import (the document then does not
// open); `problems` lists faults of the drawing, each naming its line; `notes` says what was
// taken or left out (the drawing's unit, skipped entities, implausible extents and what
// makes them so).
struct ImportReport {
  int result = 0;  // DxfReader::ReadDxfFile's
  bool refused = false;
  bool warn = false;  // a note the user should see at once (lines left out, an implausible size)
  double scale = 0;  // drawing units per metre used
  std::string unit;  // the unit used, for the status bar ("metres ($INSUNITS 6)")
  std::vector<std::string> problems;
  std::vector<std::string> notes;
};

// Asked when the drawing names its unit and the unit makes no building's size while the
// filter's scale would: the question names both; true keeps the drawing's unit.
using UnitQuestion = std::function<bool(const std::string& question)>;

// Reads a drawing into the document as an open of a drawing does: read, extract, free.
// Returns the result of DxfReader::ReadDxfFile (0: the drawing cannot be opened). Each problem
// and note of the report also goes to `status`. Without `ask` the drawing's unit is kept and
// the disagreement is a warning note.
int ImportDrawing(const std::filesystem::path& path, PlanDocument& doc, const FilterSettings& filter,
                  StatusSink status = {}, ImportReport* report = nullptr, const UnitQuestion& ask = {});

}  // namespace cadora
