// Lists, strings and selects.
#include <cstring>

#include "koda/step.h"
#include "platform/text.h"

// ---- STEPaggr -------------------------------------------------------------------------
STEPlist* STEPaggr::Last() {
  // Returns the tail node with last_ as a cache: an empty list yields null and resets the cache. A
  // cache that is null (the deletes clear it when they remove the tail) or whose node has a
  // successor is rebuilt by one walk from first.
  if (!first) return last_ = nullptr;
  if (!last_ || last_->next) {  // cache unknown or stale: find the end once
    last_ = first;
    while (last_->next) last_ = last_->next;
  }
  return last_;
}

// Links a fresh node after the tail, or makes it first when the list is empty. Setting last_ keeps
// the next append from walking the list. The caller fills the node's value.
STEPlist* STEPaggr::AppendNode() {
  STEPlist* node = new STEPlist;
  if (STEPlist* l = Last())
    l->next = node;
  else
    first = node;
  last_ = node;
  return node;
}

// Each appender fills one value field of the new node. Which field is read back later is up to the
// caller.
void STEPaggr::Append(STEPheader* x) { AppendNode()->value.inst = x; }
void STEPaggr::Append(double x) { AppendNode()->value.real = x; }
void STEPaggr::AppendIndex(int i) { AppendNode()->value.index = i; }

// last_ moves only when the list was empty, since a new head never changes an existing tail.
void STEPaggr::Prepend(STEPheader* x) {
  STEPlist* node = new STEPlist;
  node->value.inst = x;
  node->next = first;
  if (!first) last_ = node;
  first = node;
}

void STEPaggr::Prepend(double x) {
  STEPlist* node = new STEPlist;
  node->value.real = x;
  node->next = first;
  if (!first) last_ = node;
  first = node;
}

// Matches the first node whose instance pointer equals at, by identity. When that node was the
// cached tail, the cache moves to the new node. Nothing is allocated when at is absent.
bool STEPaggr::InsertAfter(STEPheader* at, STEPheader* x) {
  for (STEPlist* l = first; l; l = l->next) {
    if (l->value.inst != at) continue;
    STEPlist* node = new STEPlist;
    node->value.inst = x;
    node->next = l->next;
    l->next = node;
    if (last_ == l) last_ = node;
    return true;
  }
  return false;
}

// Walking pointers to links lets an insert before the head rewrite first with no special case. The
// tail never changes, so last_ is left as it is.
bool STEPaggr::InsertBefore(STEPheader* at, STEPheader* x) {
  for (STEPlist** link = &first; *link; link = &(*link)->next) {
    if ((*link)->value.inst != at) continue;
    STEPlist* node = new STEPlist;
    node->value.inst = x;
    node->next = *link;
    *link = node;
    return true;
  }
  return false;
}

// Only the first node holding x is unlinked. Removing the tail clears the cache, so the next
// Last() walks the list again.
bool STEPaggr::Delete(STEPheader* x) {
  for (STEPlist** link = &first; *link; link = &(*link)->next) {
    if ((*link)->value.inst != x) continue;
    STEPlist* gone = *link;
    *link = gone->next;
    if (last_ == gone) last_ = nullptr;
    delete gone;
    return true;
  }
  return false;
}

// Matches by node address, for callers that hold the node itself. ResolveRefs uses it to drop a
// failed pending member. A node not in this list is left alone and false is returned.
bool STEPaggr::DeleteNode(STEPlist* node) {
  for (STEPlist** link = &first; *link; link = &(*link)->next) {
    if (*link != node) continue;
    *link = node->next;
    if (last_ == node) last_ = nullptr;
    delete node;
    return true;
  }
  return false;
}

// Zero-based position. For members a,b,c and i = 2, the loop advances twice to the link of c and
// removes c. A negative i or one past the end returns false.
bool STEPaggr::Delete(int i) {
  if (i < 0) return false;
  STEPlist** link = &first;
  for (; *link && i > 0; --i) link = &(*link)->next;
  if (!*link) return false;
  STEPlist* gone = *link;
  *link = gone->next;
  if (last_ == gone) last_ = nullptr;
  delete gone;
  return true;
}

// Zero-based position of the first node holding x, or -1.
int STEPaggr::IsMember(STEPheader* x) const {
  int i = 0;
  for (STEPlist* l = first; l; l = l->next, ++i)
    if (l->value.inst == x) return i;
  return -1;
}

int STEPaggr::GetMemberCount() const {
  int n = 0;
  for (STEPlist* l = first; l; l = l->next) ++n;
  return n;
}

// Null members, as kept by lists that allow nulls, are skipped before Type() is called.
STEPheader* STEPaggr::FindFirst(int type) const {
  for (STEPlist* l = first; l; l = l->next)
    if (l->value.inst && l->value.inst->Type() == type) return l->value.inst;
  return nullptr;
}

// Null when x is the last member, is absent, or is followed by a null member.
STEPheader* STEPaggr::Successor(STEPheader* x) const {
  for (STEPlist* l = first; l; l = l->next)
    if (l->value.inst == x) return l->next ? l->next->value.inst : nullptr;
  return nullptr;
}

// When x is the first member there is no previous node, so the result is null.
STEPheader* STEPaggr::Predecessor(STEPheader* x) const {
  STEPlist* prev = nullptr;
  for (STEPlist* l = first; l; prev = l, l = l->next)
    if (l->value.inst == x) return prev ? prev->value.inst : nullptr;
  return prev ? prev->value.inst : nullptr;
}

// Frees every node and resets the tail cache.
void STEPaggr::Clear() {
  DeleteSTEPlist(&first);
  last_ = nullptr;
}

// The list owns the copy made by STEPdupText. It is freed in Clear.
void STEPtextAggr::Append(const char* text) { AppendNode()->value.text = STEPdupText(text); }

// The texts must be freed before the base Clear deletes the nodes that hold their pointers.
void STEPtextAggr::Clear() {
  for (STEPlist* l = first; l; l = l->next) {
    STEPfreeText(l->value.text);
    l->value.text = nullptr;
  }
  STEPaggr::Clear();
}

// Saves each successor before deleting its node and leaves *p null at the end. A null p is
// ignored.
void DeleteSTEPlist(STEPlist** p) {
  if (!p) return;
  while (*p) {
    STEPlist* n = (*p)->next;
    delete *p;
    *p = n;
  }
}

// ---- STEPstring -----------------------------------------------------------------------
namespace {
// One shared zero byte that every empty STEPstring points at, so an empty string allocates
// nothing. Delete never frees it and AssignCopy never writes into it.
char g_emptyBuffer[1] = {0};
}

// Frees nothing. Callers that hold a buffer release it first, as Empty does.
void STEPstring::Init() {
  buffer = g_emptyBuffer;
  length = capacity = 0;
}

void STEPstring::Delete(char* p) {
  if (p != g_emptyBuffer) delete[] p;
}

void STEPstring::Empty() {
  Delete(buffer);
  Init();
}

// Allocates n + 1 bytes so the terminator fits. length is set to n at once, so the caller must
// write those n bytes. An n of zero or less falls back to the shared empty buffer. The old buffer
// is not freed here.
void STEPstring::AllocBuffer(int n) {
  if (n <= 0) {
    Init();
    return;
  }
  buffer = new char[n + 1];
  buffer[0] = 0;
  buffer[n] = 0;
  length = capacity = n;
}

// Copies length + 1 bytes so the terminator comes along.
void STEPstring::AllocCopy(STEPstring& dst) const {
  if (length == 0) {
    dst.Init();
    return;
  }
  dst.AllocBuffer(length);
  std::memcpy(dst.buffer, buffer, static_cast<size_t>(length) + 1);
}

// A null s is taken as the empty string.
STEPstring::STEPstring(const char* s) {
  int n = s ? static_cast<int>(std::strlen(s)) : 0;
  AllocBuffer(n);
  if (n) std::memcpy(buffer, s, static_cast<size_t>(n) + 1);
}

STEPstring::STEPstring(const STEPstring& s) { s.AllocCopy(*this); }

// Reuses the buffer when its capacity suffices: with capacity 10, assigning "abc" keeps the block
// and sets length to 3. memmove allows s to point into this string's own buffer.
void STEPstring::AssignCopy(const char* s) {
  if (!s) s = "";
  int n = static_cast<int>(std::strlen(s));
  if (n == 0 && buffer == g_emptyBuffer) return;  // the shared buffer is never written
  if (capacity < n) {
    Delete(buffer);
    AllocBuffer(n);
  }
  std::memmove(buffer, s, static_cast<size_t>(n) + 1);
  length = n;
}

// True for the empty string and for spaces only. A tab counts as a non-blank character.
bool STEPstring::IsBlank() const {
  for (const char* p = buffer; *p; ++p)
    if (*p != ' ') return false;
  return true;
}

// A null s compares as the empty string. The strcmp result is narrowed to -1, 0 or 1.
int STEPstring::Compare(const char* s) const {
  int r = std::strcmp(buffer, s ? s : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int STEPstring::CompareNoCase(const char* s) const { return plat::CompareNoCase(buffer, s ? s : ""); }

// Changes the text in place, one character at a time through plat::AsciiUpper.
void STEPstring::MakeUpper() {
  for (char* p = buffer; *p; ++p) *p = plat::AsciiUpper(*p);
}

void STEPstring::MakeLower() {
  for (char* p = buffer; *p; ++p) *p = plat::AsciiLower(*p);
}

// ---- STEPselect -----------------------------------------------------------------------
STEPselect::~STEPselect() { Release(); }

// Only a SEL_TEXT value owns its pointer, so only that kind is freed. Objects are not owned by the
// select.
void STEPselect::Release() {
  if (kind == SEL_TEXT) STEPfreeText(value.text);
  value.obj = nullptr;
  kind = SEL_NONE;
}

void STEPselect::SetInt(int v) {
  Release();
  value.i = v;
  kind = SEL_INT;
}

void STEPselect::SetReal(double v) {
  Release();
  value.r = v;
  kind = SEL_REAL;
}

// Takes ownership of text. Setting the pointer already held returns early, since Release would
// free the very text being stored.
void STEPselect::SetCharPtr(char* text) {
  if (kind == SEL_TEXT && value.text == text) return;
  Release();
  value.text = text;
  kind = SEL_TEXT;
}

// The object is not owned, so Release later drops only the pointer.
void STEPselect::SetSTEPobj(STEPheader* obj) {
  Release();
  value.obj = obj;
  kind = SEL_OBJ;
}
