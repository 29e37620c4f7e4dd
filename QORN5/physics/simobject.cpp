// Engine object base and the engine's singly linked lists.
#include "qorn5/simobject.h"

#include <unordered_map>

// SimObject declares its destructor here with the default body, so destroying through a SimObject
// pointer runs each subclass's destructor.
SimObject::~SimObject() = default;

namespace {
// Shorter lists are searched by walking them.
constexpr int kIndexFrom = 32;
}  // namespace

// The first node (from the front) of each key.
struct SimList::KeyIndex {
  // Maps each non-null item or item2 key to the node nearest the front that carries it.
  std::unordered_map<const STEPheader*, SimNode*> first;
  // Overwrites existing entries, because a node added at the front now comes before every node
  // that shares its keys.
  void Front(SimNode* n) {
    if (n->item) first[n->item] = n;
    if (n->item2) first[n->item2] = n;
  }
  // Uses emplace so existing entries stay; an appended node is first only for keys no earlier node
  // has. This keeps the first-from-front rule when the index is built in list order.
  void Back(SimNode* n) {
    if (n->item) first.emplace(n->item, n);
    if (n->item2) first.emplace(n->item2, n);
  }
};

SimList::SimList() = default;
// Deletes every node and drops the index.
SimList::~SimList() { RemoveAll(); }

int SimList::Count() const {
  int n = 0;
  for (SimNode* p = first; p; p = p->next) ++n;
  return n;
}

SimNode* SimList::Add(SimObject* obj, STEPheader* item, STEPheader* item2) {
  auto* n = new SimNode{first, obj, item, item2};
  first = n;
  if (keys_) keys_->Front(n);
  return n;
}

SimNode* SimList::Append(SimObject* obj, STEPheader* item, STEPheader* item2) {
  auto* n = new SimNode{nullptr, obj, item, item2};
  SimNode** p = &first;
  while (*p) p = &(*p)->next;
  *p = n;
  if (keys_) keys_->Back(n);
  return n;
}

void SimList::RemoveAll() {
  // The index holds pointers to nodes that are about to be deleted, so it goes first. FindKey
  // builds it again when it is next needed.
  keys_.reset();
  while (first) {
    SimNode* n = first;
    first = n->next;
    delete n;
  }
}

bool SimList::Remove(SimObject* obj) {
  // Walks by pointer-to-pointer so the head and inner nodes unlink the same way. Only the first
  // node holding obj is removed.
  for (SimNode** p = &first; *p; p = &(*p)->next) {
    if ((*p)->obj == obj) {
      // Removal can change which node is first for a key, so the whole index is dropped.
      keys_.reset();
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

// A null key matches nothing.
SimNode* SimList::FindKey(STEPheader* item) const {
  if (!item) return nullptr;
  // Without an index, up to 32 nodes are walked. If the list ends within them, the walk's answer
  // stands. If it is longer, the index is built from the whole list, so a key at node 35 is found
  // through the map.
  if (!keys_) {
    int n = 0;
    SimNode* p = first;
    for (; p && n < kIndexFrom; p = p->next, ++n)
      if (p->item == item || p->item2 == item) return p;
    if (!p) return nullptr;
    keys_ = std::make_unique<KeyIndex>();
    for (SimNode* q = first; q; q = q->next) keys_->Back(q);
  }
  const auto hit = keys_->first.find(item);
  return hit == keys_->first.end() ? nullptr : hit->second;
}

// Stable insertion by type code: a node goes in front of the first node with a larger code.
void SimList::SortByType() {
  // Reordering leaves the index's first nodes wrong, so it is dropped.
  keys_.reset();
  SimNode* sorted = nullptr;
  while (first) {
    SimNode* n = first;
    first = n->next;
    n->next = nullptr;
    // A node with no object sorts as code 0.
    int code = n->obj ? n->obj->type : 0;
    SimNode** p = &sorted;
    while (*p && ((*p)->obj ? (*p)->obj->type : 0) <= code) p = &(*p)->next;
    n->next = *p;
    *p = n;
  }
  first = sorted;
}

void SimList::Reverse() {
  // Reversal changes which node comes first for each key, so the index is dropped.
  keys_.reset();
  SimNode* prev = nullptr;
  while (first) {
    SimNode* n = first;
    first = n->next;
    n->next = prev;
    prev = n;
  }
  first = prev;
}
