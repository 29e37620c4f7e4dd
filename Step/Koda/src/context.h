#pragma once
// The per-call context of one read or write, with its instance table and the references
// that wait for instances read later.
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "koda/stepio.h"

enum Token {
  T_EOF_IN_TOKEN = 0, T_INST = 1, T_INT = 2, T_REAL = 3, T_TEXT = 4, T_NAME = 5, T_ENUM = 6,
  T_NULL = 8, T_EQ = 9, T_OPEN = 10, T_CLOSE = 11, T_COMMA = 12, T_SEMI = 13, T_EOF = 14,
};

enum Section { S_START = 0, S_HEADER = 1, S_DATA = 2, S_ENDSEC = 3, S_END = 4, S_OTHER = 5 };

constexpr int kGroupStart = 10;  // writer state: nothing written yet in the current group
constexpr int kMaxToken = 256;

struct XmlAttribute {
  std::string name;
  std::string text;
  bool hasText = false;
};

struct PendingRef {
  int number;
  int expected;
  STEPheader** slot;
  STEPaggr* list = nullptr;  // the list whose node holds `slot`, when it is a list member
  bool keepNull = false;     // the list takes nulls: a failed member stays as a null node
  // Where the reference is written, so that a fault found at the end names its place.
  int line = 0;
  char entity[64] = {};
};

// An identifier the model kept only in part, with the place it was read at.
struct CutId {
  STEPheader* inst = nullptr;
  int number = 0;
  int line = 0;
  char entity[64] = {};
};

struct STEPcontext {
  // Output (both writers).
  std::FILE* file = nullptr;
  std::string out;  // the current line, flushed per instance

  int line = 1;
  int errors = 0;
  bool parseFailed = false;  // the XML document could not be parsed
  std::string path;

  // Text-form input.
  const char* in = nullptr;
  const char* inEnd = nullptr;
  union {
    long long i;
    double r;
    const char* s;
  } token{};
  int pushback = -1;
  STEPtextAggr* schemas = nullptr;
  // The file's texts carry the escapes of StepTextEscape (its header holds kEscapesMark); texts
  // of files without the mark are taken byte for byte, as they were written.
  bool escapes = false;

  std::vector<PendingRef> pending;
  std::vector<XmlAttribute> attributes;  // XML: attribute elements of the entity being read
  size_t attributeCount = 0;            // entries of `attributes` in use (storage is reused)
  std::unordered_map<int, STEPheader*> ids;

  int count = 0;
  int state = -1;
  char text[kMaxToken + 1] = {};
  char entity[64] = {};
  StepMessageFn message = nullptr;
  APPobject0* schema = nullptr;
  bool xml = false;
  // A read reports in file order: references are resolved at its end, so its messages wait
  // here (line, text) until the context is freed.
  bool deferReports = false;
  std::vector<std::pair<int, std::string>> reports;
  int current = 0;  // the instance number being read (0 between instances)
  char readingId[64] = {};  // reading: the identifier of the instance being read
  // Reading: the instances whose identifier the model could not hold whole.
  std::vector<CutId> cutIds;
  // Writing: the instance being written, and whether a text of it cannot be read back.
  const STEPheader* writing = nullptr;
  bool textLost = false;

  ~STEPcontext();
};

// Makes `c` the read that identifiers set while it runs are told to (STEPheader::Id).
class ReadingScope {
 public:
  explicit ReadingScope(STEPcontext* c);
  ~ReadingScope();
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  STEPcontext* saved_;
};
// Tells the read in progress, if any, the identifier `inst` was given: `kept` bytes of `text`.
void NoteReadId(STEPheader* inst, const char* text, size_t kept);
// After a read: refuses each cut identifier that another instance of its entity already has.
void CheckCutIds(STEPcontext* c);

// Applies the default extension rule to `path`.
std::string WithDefaultExtension(const char* path);
// The file a read opens: `path` itself when a file has that name, else with the default extension.
std::string ReadPathOf(const char* path);
STEPcontext* CreateContext(const char* path, StepMessageFn message, APPobject0* schema, bool xml);
void FreeContext(STEPcontext* c);
// The callback of the model being read or written when it has its own, else the first one
// along the schema chain, else the default display.
StepMessageFn MessageOf(const APPobject0* schema);
// Makes a model's own callback the one of the reads and writes within its lifetime.
class ModelMessageScope {
 public:
  explicit ModelMessageScope(StepMessageFn own);
  ~ModelMessageScope();
  ModelMessageScope(const ModelMessageScope&) = delete;
  ModelMessageScope& operator=(const ModelMessageScope&) = delete;

 private:
  StepMessageFn saved_;
};
void SetEntity(STEPcontext* c, const char* name);

// Instance table.
STEPheader** NewEntry(STEPcontext* c, int number);  // the entry's instance slot
STEPheader** FindEntry(STEPcontext* c, int number);  // null when there is none
void QueueRef(STEPcontext* c, int number, int expected, STEPheader** slot, STEPaggr* list = nullptr,
              bool keepNull = false);
// An instance number as read (text "#n" or XML rid): true with `out` set when it fits the
// table's numbers, else the error is counted.
bool InstanceNumber(STEPcontext* c, long long n, int* out);
void ResolveRefs(STEPcontext* c);
// Whether a reference to instance `n` (its table entry, null when there is none) finds an
// instance of the expected kind; a fault is reported naming what was found and what was due.
bool CheckRef(STEPcontext* c, int n, int expected, STEPheader** entry);
// The character an escape of a text-form text stands for at the start of `rest`: '\n', '\r' or
// '\\' for "\X\0A", "\X\0D" and "\X\5C"; -1 when `rest` starts with no escape. Each escape is
// five characters long.
int StepTextEscape(std::string_view rest);
// The FILE_DESCRIPTION text by which the text-form writer marks the files whose texts carry
// those escapes. Readers that do not know it skip it with the rest of the header.
inline constexpr const char* kEscapesMark = "Text escapes X0A X0D X5C";
void ReportStepErrorF(STEPcontext* c, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A message told as it is (not counted, no place added), in its turn among the others.
void TellStep(STEPcontext* c, const char* text);

// Text form, shared by the reader and the attribute readers.
int NextToken(STEPcontext* c);
int NextAttributeToken(STEPcontext* c);
void SkipValue(STEPcontext* c, int t);
// XML attribute lookup of the current entity; null when absent.
const XmlAttribute* FindAttribute(STEPcontext* c, const char* name);
// Numbering on first write or reference.
int NumberOf(STEPcontext* c, STEPheader* inst);
