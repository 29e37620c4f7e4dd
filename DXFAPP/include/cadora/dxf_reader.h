#pragma once
// Reader of ASCII DXF drawings: blocks, layers and the entity records the plan import uses.
// One reader reads one drawing at a time; its blocks and layers live until the next reset.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadora {

struct FilterSettings;
struct DrawingCheck;

// Progress and error texts of the reader (the program shows them on its status bar).
using StatusSink = std::function<void(const std::string&)>;

enum class DxfValueClass { None = 0, Short = 1, Long = 2, Real = 3, Text = 4, Keyword = 5 };

// Keyword numbers.
enum DxfKeyword {
  kKwUnknown = 0, kKw3DFace = 1, kKw3DLine = 2, kKwAppId = 3, kKwArc = 4, kKwAttDef = 5,
  kKwAttrib = 6, kKwBlock = 7, kKwBlocks = 8, kKwCircle = 9, kKwDimension = 10, kKwDimStyle = 11,
  kKwDwgMgr = 12, kKwEndBlk = 13, kKwEndSec = 14, kKwEndTab = 15, kKwEntities = 16, kKwEof = 17,
  kKwExtMax = 18, kKwExtMin = 19, kKwHeader = 20, kKwInsert = 21, kKwLayer = 22, kKwLimMax = 23,
  kKwLimMin = 24, kKwLine = 25, kKwLwPolyline = 26, kKwLtScale = 27, kKwLType = 28, kKwMenu = 29,
  kKwOne = 30, kKwPoint = 31, kKwPolyline = 32, kKwSection = 33, kKwSeqEnd = 34, kKwShape = 35,
  kKwSolid = 36, kKwStyle = 37, kKwTable = 38, kKwTables = 39, kKwText = 40, kKwTrace = 41,
  kKwUcs = 42, kKwVertex = 43, kKwView = 44, kKwVport = 45, kKwClasses = 46, kKwObjects = 47,
  kKwMInsert = 48, kKwEllipse = 49, kKwSpline = 50, kKwMLine = 51, kKwMesh = 52,
};

// The number of a keyword text (case-insensitive); 0 when it is none of the known ones.
int KeywordNumber(std::string_view text);
// The text of a keyword number ("LINE"); "" for 0 or an unknown number.
const char* KeywordName(int number);

// Why a drawing cannot be read ("it is a folder", "it does not exist", ...); "" when it is a
// file that opens for reading. Pipes and devices are told apart without opening them.
std::string WhyUnreadable(const std::filesystem::path& path);
// True when the file begins as a binary DXF drawing does.
bool IsBinaryDxf(const std::filesystem::path& path);

// The class of the values of a group code.
DxfValueClass ClassOfGroup(int code);

struct DxfToken {
  int16_t code = 0;
  DxfValueClass cls = DxfValueClass::None;
  int16_t shortValue = 0;
  int32_t longValue = 0;
  double realValue = 0;
  int keyword = 0;
  // Text and keyword values: valid until the next read. A text value is UTF-8: decoded from
  // the drawing's code page ($DWGCODEPAGE) before R2007, with its \U+XXXX characters.
  std::string_view text;
  // The value line as written (blanks around it dropped), for messages.
  std::string_view line;
  // False when the group code line is not a decimal number, or when a value of a number class
  // is not written as a number ("12x34", "0x1388", an empty line, "5000,5", "nan").
  bool codeIsNumber = true;
  bool valueIsNumber = true;
  // False when the group code, or a number value, does not fit its class (a group code or a
  // Short beyond 16 bits, a Long beyond 32 bits, a real beyond the largest double): such a value
  // is never wrapped into another one. A group code out of range comes as a Text token.
  bool codeInRange = true;
  bool valueInRange = true;
};

struct DxfLayerEntry {
  std::string name;
};

// A decoded layer name of the naming convention: domain letter, number, information.
struct DxfLayerCode {
  char letter = ' ';
  int domain = 0;  // 1 A, 2 K, 3 V, 4 E, else 0
  int number = 0;
  char info[5] = {'-', '-', '-', '-', 0};
  int category = 0;
};
DxfLayerCode DecodeLayerName(std::string_view name);
// The category of a layer number (a number of 100 or more is divided by 10 first).
int LayerCategory(int number);
// "(ARK 21 X---)": the diagnostic form of a decoded name.
std::string LayerCodeText(const DxfLayerCode& code);

struct DxfPoint3 {
  double x = 0, y = 0, z = 0;
};

struct DxfVertex {
  int flags = 0;
  DxfPoint3 p;
  double bulge = 0;  // of the segment to the next vertex: non-zero for an arc
  // A face record of a polyface mesh: the vertex numbers of its corners (from 1; negative when
  // the edge that begins there is invisible; 0 for none).
  int face[4] = {0, 0, 0, 0};
};

struct DxfBlock;

struct DxfEntity {
  // keyword number: 1 3DFACE, 21 INSERT, 25 LINE, 26 LWPOLYLINE, 31 POINT, 32 POLYLINE, 36 SOLID;
  // 4 ARC, 9 CIRCLE, 49 ELLIPSE, 50 SPLINE, 51 MLINE and 52 MESH are kept only to tell what the
  // plan lacks.
  int kind = 0;
  DxfLayerEntry* layer = nullptr;
  bool paperSpace = false;  // group 67 = 1: drawn on a layout, not in the model
  double elevation = 0;
  double thickness = 0;
  // Of length 1 once the entity is read; a direction of no length (or not finite) is +Z and
  // marked.
  DxfPoint3 extrusion{0, 0, 1};
  bool extrusionOfNoLength = false;
  int flags = 0;
  // 3DFACE and SOLID: four corners; LINE: start and end; POINT and INSERT: the first.
  DxfPoint3 p[4];
  bool fourthCorner = false;  // 3DFACE and SOLID: a fourth corner given (else it is the third)
  // INSERT: the block is looked up by its name when the whole drawing is read (a block may
  // insert one defined after it).
  std::string blockName;
  DxfBlock* block = nullptr;
  DxfPoint3 scale{1, 1, 1};
  double rotation = 0;
  // INSERT and MINSERT: the array of columns and rows, and its spacing (before the rotation).
  int columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  bool multiple = false;  // written as MINSERT
  // LWPOLYLINE: the count its group 90 announces (0 when none), and the index of the last vertex
  // begun. Every vertex the file holds is kept, whatever the count says.
  int32_t count = 0;
  int lastIndex = -1;
  // POLYLINE of a polygon mesh: its vertex counts in the M and N directions (groups 71, 72).
  int meshM = 0, meshN = 0;
  // Which keyword of the parsed text began the entity (0 the first), for telling the user.
  int keywordIndex = -1;
  std::vector<DxfVertex> vertices;  // LWPOLYLINE vertices, POLYLINE chain
  // The vertices held: for an LWPOLYLINE those begun by a group 10.
  int StoredVertices() const;
};

struct DxfBlock {
  std::string name;
  DxfLayerEntry* layer = nullptr;
  int flags = 0;         // group 70: 4 an external reference, 8 an overlaid one
  std::string xrefPath;  // group 1 of an external reference: the drawing it names
  bool External() const { return (flags & (4 | 8)) != 0; }
  DxfPoint3 base;
  double elevation = 0;
  // In pieces: a drawing of a million entities never needs its list twice over to grow it.
  std::deque<DxfEntity> entities;
};

// A POLYLINE that the drawing does not end with SEQEND: it ends at the next keyword.
struct DxfUnendedPolyline {
  int keywordIndex = -1;     // of the POLYLINE
  int endKeywordIndex = -1;  // of the keyword that ends it
  std::string endKeyword;    // "LINE", "ENDSEC", ...
  std::string layer;         // "" when it has none
};

class DxfReader {
 public:
  explicit DxfReader(StatusSink status = {});
  ~DxfReader();
  DxfReader(const DxfReader&) = delete;
  DxfReader& operator=(const DxfReader&) = delete;

  // Reads a drawing through a filtered private copy: 0 when the drawing cannot be opened, 1
  // when the copy cannot be made, else the result of ParseSections (-1 after a whole copy).
  // `check`, when given, receives what the copy found of the drawing's structure.
  int ReadDxfFile(const std::filesystem::path& path, const FilterSettings& filter, DrawingCheck* check = nullptr);

  // Parses DXF text: -1 at an EOF keyword or when a section reader fails; at the end of the
  // text 1 without counted errors, 0 with.
  int ParseSections(std::string_view text);
  // The same on a stream, read in pieces.
  int ParseSections(std::istream& in);

  void ResetBlocks(bool withMainBlock);
  void FreeLayers();

  // The first block is the main block when it was asked for.
  const std::vector<std::unique_ptr<DxfBlock>>& Blocks() const { return blocks_; }
  DxfBlock* MainBlock() const { return blocks_.empty() ? nullptr : blocks_.front().get(); }
  const std::vector<std::unique_ptr<DxfLayerEntry>>& Layers() const { return layers_; }
  DxfBlock* FindBlock(std::string_view name) const;
  DxfLayerEntry* FindOrAddLayer(std::string_view name);

  // Token layer over a text, or over a stream read in pieces (memory does not grow with it).
  void SetInput(std::string_view text);
  void SetInput(std::istream& in);
  const DxfToken* ReadToken();  // null at the end of the input
  void UngetToken() { pushedBack_ = true; }
  const DxfToken& Token() const { return token_; }
  // The line of the current token's group code (from 1), and what the token layer met since
  // SetInput: the first group code line that is no number and how many there were, and the
  // line of a group code whose value line the input lacks (0: none).
  int TokenLine() const { return tokenLine_; }
  int LinesRead() const { return line_; }
  int BadCodeLine() const { return badCodeLine_; }
  int BadCodes() const { return badCodes_; }
  int CutLine() const { return cutLine_; }
  // Of those group code lines, the empty ones: the first and how many.
  int EmptyCodeLine() const { return emptyCodeLine_; }
  int EmptyCodes() const { return emptyCodes_; }
  int TextCodeLine() const { return textCodeLine_; }  // the first that is not empty
  // Empty lines in the pairs of those empty group code lines: the code lines and the value
  // lines that are empty as well.
  int EmptyLines() const { return emptyLines_; }
  // Group code lines whose number does not fit 16 bits: the first and how many.
  int RangeCodeLine() const { return rangeCodeLine_; }
  int RangeCodes() const { return rangeCodes_; }
  // Every kind of entity the drawing's ENTITIES section holds, read or not, with its count.
  const std::map<std::string, long long>& EntityKinds() const { return entityKinds_; }
  // Polylines without their SEQEND, in the order read (since the last ResetBlocks).
  const std::vector<DxfUnendedPolyline>& UnendedPolylines() const { return unended_; }
  // Memory ran out while parsing (since the last ResetBlocks): the rest was not read.
  bool OutOfMemory() const { return outOfMemory_; }
  // Keyword tokens read since SetInput.
  int KeywordsRead() const { return keywords_; }
  int SkipToKeyword(int keyword);
  const DxfToken* SkipToNextKeyword();
  // Each token as "%d " / "%ld " / "%lf " / "'%s' " ..., as a diagnostic listing.
  std::string DumpTokens(std::string_view text);

  // A text repeated at once is shown once: a damaged file repeats its fault line after line.
  void Status(const std::string& text) const {
    if (!status_ || text == lastStatus_) return;
    lastStatus_ = text;
    status_(text);
  }

 private:
  bool ReadValueLine(bool keepBlanks);
  // The current text value as UTF-8 (see DxfToken::text), and what the header says of it.
  std::string_view DecodeText(std::string_view raw);
  void NoteHeader(const DxfToken& t);
  bool More() { return pos_ < end_ || Refill(); }
  bool Refill();
  int ParseInput();
  int ParseAndResolve();
  int ReadTables();
  int ReadLayerTable();
  int ReadBlocks();
  int ReadBlock();
  int ReadEntities(DxfBlock* block);
  int ReadEntity(DxfBlock* block, int keyword);
  int ReadPolyline(DxfEntity& e);
  void StoreGroup(DxfEntity& e);
  void FinishEntity(DxfEntity& e);
  void ResolveBlocks();
  DxfBlock* NewBlock(std::string_view name);

  StatusSink status_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::istream* in_ = nullptr;
  std::vector<char> buffer_;
  // 254 characters of a value at most; a character of UTF-8 may take up to four bytes.
  static constexpr size_t kValueCharacters = 254, kValueBytes = 4 * kValueCharacters;
  char value_[kValueBytes + 1] = {};
  size_t valueLength_ = 0;
  char raw_[256] = {};
  size_t rawLength_ = 0;
  bool trailing_ = false;  // text after the first word of a value line
  DxfToken token_;
  int line_ = 0, tokenLine_ = 0;
  int badCodeLine_ = 0, badCodes_ = 0, cutLine_ = 0, keywords_ = 0;
  int emptyCodeLine_ = 0, emptyCodes_ = 0, textCodeLine_ = 0, emptyLines_ = 0;
  int rangeCodeLine_ = 0, rangeCodes_ = 0;
  std::map<std::string, long long> entityKinds_;
  std::vector<DxfUnendedPolyline> unended_;
  bool outOfMemory_ = false;
  // Text decoding: off for the program's own copy, which is UTF-8 already.
  bool decodeText_ = true;
  int headerVariable_ = 0;    // 1 after $ACADVER, 2 after $DWGCODEPAGE
  bool utf8Drawing_ = false;  // R2007 and later
  std::string codePage_;      // the header's $DWGCODEPAGE ("" when none: Windows-1252)
  std::string decoded_;
  void* converter_ = nullptr;  // of codePage_ (iconv), opened on first use
  std::string converterFor_;
  mutable std::string lastStatus_;
  bool pushedBack_ = false;
  bool haveToken_ = false;
  std::vector<std::unique_ptr<DxfBlock>> blocks_;
  std::vector<std::unique_ptr<DxfLayerEntry>> layers_;
  std::unordered_map<std::string, DxfLayerEntry*> layerIndex_;  // lower-case name
};

}  // namespace cadora
