#pragma once
// Koda: the persistence layer of every model. Entity instances derive from STEPheader and
// live in one STEPmodel, which owns them in a singly linked list in creation order (the order
// they are written in). A model carries a chain of schema descriptors (APPobject0), each a
// static table of entity rows that the model library supplies.
//
// Texts are 8-bit (Windows-1252) bytes. Nothing here throws; errors are results and messages.
// Models are used from one thread: the current model and the AutoId buffer are process-wide.
#include <cstddef>
#include <string>

class STEPheader;
class STEPmodel;
class STEPaggr;
class STEPtextAggr;
class STEPselect;
struct STEPlist;
struct STEPcontext;  // per-call read/write context, opaque to callers
struct STEPhash;     // lookup hash of a schema chain, internal
struct STEPlib;      // schema library handle; unused on this platform, always null

// Message callback of a model: receives one finished message text.
using StepMessageFn = void (*)(const char* text);
// Row callbacks. A reader creates a new instance in the current model, reads its attributes
// with the r* / xr* functions in attribute order and returns it. A writer writes the
// attributes of `inst` with the w* / xw* functions in the same order.
using EntityReadFn = STEPheader* (*)(STEPcontext* ctx);
using EntityWriteFn = void (*)(STEPcontext* ctx, STEPheader* inst);

// One row of an entity table.
struct APPentity {
  const char* name;       // entity name as written in files, e.g. "CELL"; null ends a table
  EntityReadFn read;      // null: the entity cannot be read
  EntityWriteFn write;    // null: instances of this type are skipped when writing
  int type;               // entity type number, unique over a chain
  const char* supertype;  // name of the supertype row, or null
};

// Schema descriptor: static data of the model library, one per schema. Aggregate, so a
// schema is declared as a table:
//   static APPentity kRows[] = {{"POINT", ReadPoint, WritePoint, 1, nullptr}, ...,
//                               {nullptr, nullptr, nullptr, -1, nullptr}};
//   APPobject0 toySchema = {nullptr, "TOY", nullptr, nullptr, nullptr, kRows};
// `next`, `lib` and `hash` are written by this library at run time, `message` by the
// model class that attaches the descriptor.
struct APPobject0 {
  APPobject0* next;
  const char* schema;  // schema name: FILE_SCHEMA and the XML root element
  StepMessageFn message;
  STEPlib* lib;
  STEPhash* hash;
  const APPentity* entities;  // ended by a row whose name is null
};

// ---- Instances ------------------------------------------------------------------------
class STEPheader {
 public:
  // Links the instance at the tail of `model`, or of CurrentModel() when null (not linked
  // when there is no model at all). Type -1 until the entity class sets it.
  explicit STEPheader(STEPmodel* model = nullptr);
  // A copy carries type, number, id and model but is linked into no list.
  STEPheader(const STEPheader& other);
  STEPheader& operator=(const STEPheader& other);
  virtual ~STEPheader();  // unlinks from the owning model; never deletes referred instances

  int Type() const { return type; }
  void Type(int t) { type = t; }
  char* Id() { return id; }
  const char* Id() const { return id; }
  void Id(char* text);
  void Id(const char* text);  // at most 63 characters are kept
  STEPmodel* Model() const { return model; }
  STEPheader* NextHead() const { return next; }
  void NextHead(STEPheader* h) { next = h; }
  STEPheader** pNextHead() { return &next; }
  int Number() const { return number; }
  void Number(int n) { number = n; }
  void Changed();                  // marks the owning model changed
  const char* EntityName() const;  // row name of the type; "" without model or row
  bool IsKindOf(int t) const;      // t < 0, the own type, or a supertype of it

 protected:
  friend class STEPmodel;
  STEPheader* next = nullptr;
  STEPheader* prev = nullptr;         // so that unlinking does not walk the model
  STEPmodel* linkedIn = nullptr;      // the model whose list holds the instance, if any
  int type = -1;
  int number = 0;  // instance number of the last write / rid of the XML read
  char id[64] = {};
  STEPmodel* model = nullptr;
};

// ---- Models ---------------------------------------------------------------------------
class STEPmodel {
 public:
  explicit STEPmodel(int limit);  // becomes the current model
  STEPmodel();                    // limit 10; becomes the current model
  // Empty model sharing `other`'s schema chain (secondary: does not own the lookup hash);
  // does not become current.
  explicit STEPmodel(STEPmodel* other);
  STEPmodel(const STEPmodel&) = delete;  // would share the instance list
  STEPmodel& operator=(const STEPmodel&) = delete;
  virtual ~STEPmodel();  // deletes every instance; drops its hold on the lookup hash

  const char* Name() const { return name.c_str(); }
  void Name(const char* path);  // the whole path is kept (no length limit)
  STEPheader* Inst() const { return first; }
  bool IsEmpty() const { return first == nullptr; }

  void Insert(STEPheader* inst);  // moves `inst` from its model (if any) to this one
  void RmInst(STEPheader* inst);  // unlinks without deleting; nothing when not a member
  void Delete();                  // deletes every instance, counter back to 0
  STEPheader* FindFirst(int type) const;  // exact type

  // Instances of `type` and its subtypes down to `depth` levels (1: the type alone) in
  // model order. GetSTEPlist: a node chain or null. GetSTEPaggr: a new head (empty when
  // none). The caller frees the nodes with DeleteSTEPlist and deletes the head.
  STEPlist* GetSTEPlist(int type, int depth) const;
  STEPaggr* GetSTEPaggr(int type, int depth) const;
  STEPaggr* GetSTEPaggr(STEPaggr* from, int type, int depth) const;
  STEPaggr* GetSTEPaggrAll(int type) const { return GetSTEPaggr(type, 31); }
  STEPaggr* GetSTEPaggrAll(STEPaggr* from, int type) const { return GetSTEPaggr(from, type, 31); }

  const char* EntityName(int type) const;  // "Unknown" when no row has the type
  bool IsSchema(const char* schemaName) const;
  APPobject0* Schema() const { return schema; }
  int AddModel(STEPmodel* other);  // 0 when this model has no schema, else 1

  // A mark for whole-model lookups of the schema's own objects (which element a face stands
  // for, which space a cell stands for): while a mark is set, answers found once may be kept,
  // since the caller promises not to re-link such objects until EndLookupMark. 0: none set.
  unsigned long long LookupMark() const { return lookupMark; }
  void BeginLookupMark() { lookupMark = ++lookupMarks; }
  void EndLookupMark() { lookupMark = 0; }
  bool Changed() const { return changed; }
  void SetChanged(bool c) { changed = c; }
  bool Locked() const { return locked; }
  void SetLocked(bool l) { locked = l; }
  int ErrShow();  // nonzero while messages may still be shown in this read/write
  void ErrShow(int n) { limit = n; }
  int GetEntId();  // 1 .. 99999, then 0, 1, ...
  // The model's own message callback. When set it wins over the callbacks of the schema
  // chain, so two models sharing descriptors keep their messages apart; null (the default)
  // leaves the chain's.
  void Message(StepMessageFn fn) { message = fn; }
  StepMessageFn Message() const { return message; }
  int Counter() const { return counter; }

  // File entry points. Read: text form, then the XML form when no instance was read; the
  // model is current during the call; returns the error count of the last reader (negative
  // when an XML parse failed). ReadXml: `text` is an XML document in memory, or null to read
  // the file named by Name(). Write/WriteXml: to `path` (Name() when null) with `text` as the
  // header text; return the number of instances written or -1.
  int Read(bool checkSchema, const char* path = nullptr);
  int ReadXml(const char* text = nullptr);
  int Write(const char* path = nullptr, const char* text = nullptr);
  int WriteXml(const char* path = nullptr, const char* text = nullptr);
  // Either form to exactly `path`: a name without extension keeps none.
  int WriteExact(const char* path, bool xml, const char* text = nullptr);

  void SetLib(STEPlib* lib);
  STEPlib* GetLib(const char* schemaName) const;

 protected:
  friend class STEPheader;
  void AddInst(STEPheader* inst);  // append at the tail; clears the instance's next link
  void AppObj(APPobject0* s) { schema = s; }
  void PrepareHash();
  void RemoveHash();

 private:
  std::string name;
  STEPheader* first = nullptr;
  STEPheader** tail = &first;
  STEPheader* last = nullptr;
  APPobject0* schema = nullptr;
  bool changed = false;
  bool locked = false;
  bool secondary = false;
  bool holdsHash = false;  // this model counts among the users of its chain's hash
  int budget = 0;
  int limit = 10;
  int counter = 0;
  unsigned long long lookupMark = 0;
  unsigned long long lookupMarks = 0;
  StepMessageFn message = nullptr;
};

// ---- Plain functions ------------------------------------------------------------------
STEPmodel* CurrentModel();
void CurrentModel(STEPmodel* m);
// Prefix (at most 63 characters) followed by the current model's next identifier number, in
// a process-wide buffer that the next call overwrites. The integer is not used.
const char* AutoId(int type, const char* prefix);
char* Copy(char* dst, const char* src, int n);  // at most n characters, always terminated
// Type set: `type` and its subtypes down to `depth` levels, at most `max` numbers.
int ExtractTypes(APPobject0* schema, int type, int* out, int max, int depth);
void DeleteSTEPlist(STEPlist** p);
const char* STEPversion();  // "7, 7, 10, 29"

// Row lookups along a chain (by the chain's hash when built); case-insensitive by name.
const APPentity* FindEntity(const APPobject0* schema, const char* name);
const APPentity* FindEntity(const APPobject0* schema, int type);
// The reference test of the readers: expected < 0, equal, or a supertype of `actual`.
bool IsKindOf(const APPobject0* schema, int expected, int actual);

// Default message callback: a modal "STEP error" message box (headless: standard error).
void ShowStepError(const char* text);

// Texts held by text lists and text selects are allocated and freed with these.
char* STEPdupText(const char* text);
void STEPfreeText(char* text);

#include "koda/stepaggr.h"
