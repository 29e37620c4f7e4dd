#pragma once
// Lists, strings and selects: the attribute value types of entity classes besides numbers
// and instance pointers. Included by koda/step.h.
#include <cstddef>

class STEPheader;

// One list node. Lists hold instances (null allowed), reals, owned texts (text lists) or
// enumeration indexes.
struct STEPlist {
  STEPlist* next = nullptr;
  union {
    STEPheader* inst;
    double real;
    char* text;
    int index;
  } value{};
};

// List head. The chain belongs to the head's owner; the list never owns the instances it
// holds. `first` may be walked directly; change the chain only through these operations (the
// head keeps its last node, so appending does not walk).
class STEPaggr {
 public:
  STEPaggr() = default;
  STEPaggr(const STEPaggr&) = delete;  // would share the node chain
  STEPaggr& operator=(const STEPaggr&) = delete;
  ~STEPaggr() = default;  // the owner frees the nodes first (DeleteSTEPlist or Clear)

  STEPlist* First() const { return first; }
  void Append(STEPheader* x);
  void Append(double x);
  void AppendIndex(int i);
  void Prepend(STEPheader* x);
  void Prepend(double x);
  bool InsertAfter(STEPheader* at, STEPheader* x);
  bool InsertBefore(STEPheader* at, STEPheader* x);
  bool Delete(STEPheader* x);  // first node holding x
  bool Delete(int i);          // node at position i
  bool DeleteNode(STEPlist* node);  // that very node
  int IsMember(STEPheader* x) const;
  int GetMemberCount() const;
  STEPheader* FindFirst(int type) const;
  STEPheader* Successor(STEPheader* x) const;
  STEPheader* Predecessor(STEPheader* x) const;  // last member when x is not a member
  void Clear();  // frees every node (not what they hold)
  // Appends a node and returns it (readers store forward references into its value).
  STEPlist* AppendNode();

  STEPlist* first = nullptr;

 protected:
  STEPlist* Last();
  STEPlist* last_ = nullptr;  // cache of the last node; valid while first is not null
};

// List of texts; every text is owned by the list and freed with it.
class STEPtextAggr : public STEPaggr {
 public:
  STEPtextAggr() = default;
  ~STEPtextAggr() { Clear(); }
  void Append(const char* text);  // a copy
  void Clear();                   // frees every text and node
};

// Frees every node of the chain at *p and sets *p to null (the members are not touched).
// For a head: DeleteSTEPlist(&head->first), then delete head.
void DeleteSTEPlist(STEPlist** p);

// Owned 8-bit text. The empty text shares one static buffer.
class STEPstring {
 public:
  STEPstring() { Init(); }
  STEPstring(const char* s);
  STEPstring(const STEPstring& s);
  ~STEPstring() { Delete(buffer); }
  STEPstring& operator=(const STEPstring& s) {
    if (this != &s) AssignCopy(s.buffer);
    return *this;
  }
  STEPstring& operator=(const char* s) {
    AssignCopy(s);
    return *this;
  }
  operator char*() { return buffer; }
  operator const char*() const { return buffer; }
  const char* c_str() const { return buffer; }
  int GetLength() const { return length; }
  int GetCapacity() const { return capacity; }
  bool IsEmpty() const { return buffer[0] == 0; }
  bool IsBlank() const;
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;  // ASCII letters only
  void MakeUpper();
  void MakeLower();
  void AssignCopy(const char* s);  // reuses the buffer when it is large enough

 protected:
  void Empty();
  void Init();
  void AllocBuffer(int n);
  void AllocCopy(STEPstring& dst) const;
  static void Delete(char* p);

  char* buffer;
  int length;
  int capacity;
};

enum SelType { SEL_NONE = 0, SEL_INT = 1, SEL_REAL = 2, SEL_TEXT = 3, SEL_OBJ = 4 };

// Value of a select type: nothing, an integer, a real, an owned text or an instance.
class STEPselect {
 public:
  STEPselect() { value.obj = nullptr; }
  STEPselect(const STEPselect&) = delete;  // would share an owned text
  STEPselect& operator=(const STEPselect&) = delete;
  ~STEPselect();

  void SetInt(int v);
  void SetReal(double v);
  void SetCharPtr(char* text);  // takes over a text from STEPdupText
  void SetSTEPobj(STEPheader* obj);
  int GetInt() const { return kind == SEL_INT ? value.i : 0; }
  double GetReal() const { return kind == SEL_REAL ? value.r : 0.0; }
  char* GetCharPtr() const { return kind == SEL_TEXT ? value.text : nullptr; }
  STEPheader* GetSTEPobj() const { return kind == SEL_OBJ ? value.obj : nullptr; }
  STEPheader** GetSTEPObjAddr() { return &value.obj; }
  SelType Type() const { return kind; }

 private:
  void Release();  // frees a held text
  union {
    int i;
    double r;
    char* text;
    STEPheader* obj;
  } value;
  SelType kind = SEL_NONE;
};
