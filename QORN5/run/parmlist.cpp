// Parameter tree of an hourly log.
#include "qorn5/parmlist.h"

#include <cstring>

#include "platform/text.h"

ParmObject::~ParmObject() = default;

// Returns the owning list's id, or an empty string when the object was never added to a list
// through Add.
const char* ParmObject::ParentId() const { return owner_ ? owner_->Id() : ""; }

// The list owns its objects: it deletes every object in the chain, so an object must not be in two
// lists or be deleted elsewhere.
ParmObjectList::~ParmObjectList() {
  while (first_) {
    ParmObject* next = first_->next_;
    delete first_;
    first_ = next;
  }
}

// Prepends the object, so a list holds its objects newest first; a null object is ignored. Add
// also sets the owner that ParentId reads.
void ParmObjectList::Add(ParmObject* parm) {
  if (!parm) return;
  parm->next_ = first_;
  parm->owner_ = this;
  first_ = parm;
}

void ParmList::Add(ParmObjectList* object) {
  if (!object) return;
  object->next_ = first_;
  first_ = object;
}

void ParmList::Delete() {
  while (first_) {
    ParmObjectList* next = first_->next_;
    delete first_;
    first_ = next;
  }
}

// The list key is the text after the first '(' that follows the first '@' (or the start of the
// id), up to the next ')' or the end, cut to kMaxObjectText. For example "a@b(c)d" gives the key
// "c". An id without '(' inserts nothing. The first parameter with a new key creates its list.
void ParmList::Insert(const char* id, int pos, int group) {
  if (!id) return;
  const char* start = std::strchr(id, '@');
  start = start ? start + 1 : id;
  const char* open = std::strchr(start, '(');
  if (!open) return;
  const char* text = open + 1;
  const char* close = std::strchr(text, ')');
  std::size_t length = close ? static_cast<std::size_t>(close - text) : std::strlen(text);
  std::string object(text, length < kMaxObjectText ? length : kMaxObjectText);
  ParmObjectList* list = first_;
  while (list && list->id_ != object) list = list->next_;
  if (!list) {
    list = new ParmObjectList;
    list->id_ = object;
    Add(list);
  }
  auto* parm = new ParmObject(pos);
  parm->Id(id);
  parm->Group(group);
  list->Add(parm);
  list->Groups(group);
}

// An exact, case-sensitive match on the whole id. Lists and objects are both searched newest
// first, so a duplicate id returns the later insert.
ParmObject* ParmList::Find(const char* id) const {
  if (!id) return nullptr;
  for (ParmObjectList* list = first_; list; list = list->Next())
    for (ParmObject* p = list->First(); p; p = p->Next())
      if (std::strcmp(p->Id(), id) == 0) return p;
  return nullptr;
}

// Compares only the part of each id before its first '@', ignoring case. Ids without '@' never
// match.
ParmObject* ParmList::FindPath(const char* logName) const {
  if (!logName) return nullptr;
  for (ParmObjectList* list = first_; list; list = list->Next())
    for (ParmObject* p = list->First(); p; p = p->Next()) {
      const char* at = std::strchr(p->Id(), '@');
      if (at && plat::EqualNoCase(std::string_view(p->Id(), static_cast<std::size_t>(at - p->Id())), logName))
        return p;
    }
  return nullptr;
}
