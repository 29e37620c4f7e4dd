// Engine object base and the engine's singly linked lists.
#include "qorn5/simobject.h"

SimObject::~SimObject() = default;

int SimList::Count() const {
  int n = 0;
  for (SimNode* p = first; p; p = p->next) ++n;
  return n;
}

SimNode* SimList::Add(SimObject* obj, STEPheader* item, STEPheader* item2) {
  auto* n = new SimNode{first, obj, item, item2};
  first = n;
  return n;
}

SimNode* SimList::Append(SimObject* obj, STEPheader* item, STEPheader* item2) {
  auto* n = new SimNode{nullptr, obj, item, item2};
  SimNode** p = &first;
  while (*p) p = &(*p)->next;
  *p = n;
  return n;
}

void SimList::RemoveAll() {
  while (first) {
    SimNode* n = first;
    first = n->next;
    delete n;
  }
}

bool SimList::Remove(SimObject* obj) {
  for (SimNode** p = &first; *p; p = &(*p)->next) {
    if ((*p)->obj == obj) {
      SimNode* n = *p;
      *p = n->next;
      delete n;
      return true;
    }
  }
  return false;
}

SimNode* SimList::Find(SimObject* obj) const {
  for (SimNode* p = first; p; p = p->next)
    if (p->obj == obj) return p;
  return nullptr;
}

SimNode* SimList::FindKey(STEPheader* item) const {
  if (!item) return nullptr;
  for (SimNode* p = first; p; p = p->next)
    if (p->item == item || p->item2 == item) return p;
  return nullptr;
}

// Stable insertion by type code: a node goes in front of the first node with a larger code.
void SimList::SortByType() {
  SimNode* sorted = nullptr;
  while (first) {
    SimNode* n = first;
    first = n->next;
    n->next = nullptr;
    int code = n->obj ? n->obj->type : 0;
    SimNode** p = &sorted;
    while (*p && ((*p)->obj ? (*p)->obj->type : 0) <= code) p = &(*p)->next;
    n->next = *p;
    *p = n;
  }
  first = sorted;
}

void SimList::Reverse() {
  SimNode* prev = nullptr;
  while (first) {
    SimNode* n = first;
    first = n->next;
    n->next = prev;
    prev = n;
  }
  first = prev;
}
