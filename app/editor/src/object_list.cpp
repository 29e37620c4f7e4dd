/*
 * Keeps a singly linked list of entries, each pairing a key with two untyped pointers. Lookups go
 * by key or by either pointer. Add appends only when no matching entry is already present, and
 * Remove and RemoveAll delete the entries they unlink.
 */
#include "editor/object_list.h"

ObjectList::Entry* ObjectList::Add(STEPheader* key, void* a, void* b, bool keyOnly) {
  if (!key) return nullptr;
  Entry* last = nullptr;
  for (Entry* e = first_; e; e = e->next) {
    // With keyOnly, a matching key alone makes a duplicate; otherwise a and b must match too, so
    // one key can appear several times with different pointer pairs.
    if (e->key == key && (keyOnly || (e->a == a && e->b == b))) return e;
    last = e;
  }
  // The new entry goes at the tail (or becomes the head of an empty list), so iteration follows
  // insertion order.
  Entry* e = new Entry;
  e->key = key;
  e->a = a;
  e->b = b;
  (last ? last->next : first_) = e;
  return e;
}

ObjectList::Entry* ObjectList::Find(const STEPheader* key) const {
  for (Entry* e = first_; e; e = e->next)
    if (e->key == key) return e;
  return nullptr;
}

ObjectList::Entry* ObjectList::FindValue(const void* pointer) const {
  for (Entry* e = first_; e; e = e->next)
    if (e->a == pointer || e->b == pointer) return e;
  return nullptr;
}

void ObjectList::Remove(const STEPheader* key) {
  for (Entry** link = &first_; *link; link = &(*link)->next) {
    if ((*link)->key != key) continue;
    Entry* gone = *link;
    *link = gone->next;
    delete gone;
    return;
  }
}

void ObjectList::RemoveAll() {
  while (first_) {
    Entry* e = first_;
    first_ = e->next;
    delete e;
  }
}

int ObjectList::Count() const {
  int n = 0;
  for (Entry* e = first_; e; e = e->next) ++n;
  return n;
}
