/*
 * Each model change is kept as a pair of undo and redo closures, and the redo runs as the change
 * is recorded. Entities made and entities marked deleted are listed alongside, so that an editor
 * can commit, roll everything back, or briefly show a recorder the model as it was. Steps are
 * undone newest first and redone oldest first. A list attribute is kept as a snapshot of its
 * members, not as single operations. List heads made by the journal itself are tracked, so that
 * one left out of its slot after an undo is freed at destruction.
 */
#include "journal.h"

#include <algorithm>

namespace zed {
namespace {

std::vector<STEPheader*> Members(const STEPaggr* list) {
  std::vector<STEPheader*> out;
  if (list)
    for (STEPlist* n = list->First(); n; n = n->next) out.push_back(n->value.inst);
  return out;
}

void Rebuild(STEPaggr* head, const std::vector<STEPheader*>& members) {
  head->Clear();
  for (STEPheader* h : members) head->Append(h);
}

}  // namespace

ModelJournal::~ModelJournal() {
  for (const Head& h : heads_) {
    // A head still in its slot belongs to the model; only heads that a rollback took out of their
    // slot are freed here.
    if (*h.slot == h.head) continue;
    h.head->Clear();
    delete h.head;
  }
}

void ModelJournal::change(std::function<void()> undo, std::function<void()> redo) {
  redo();
  steps_.push_back({std::move(undo), std::move(redo)});
}

void ModelJournal::assign(STEPstring& slot, const std::string& value) {
  if (value == slot.c_str()) return;
  std::string old = slot.c_str();
  STEPstring* p = &slot;
  change([p, old] { *p = old.c_str(); }, [p, value] { *p = value.c_str(); });
}

void ModelJournal::setId(STEPheader* entity, const std::string& id) {
  if (!entity) return;
  std::string old = entity->Id();
  entity->Id(id.c_str());
  std::string now = entity->Id();  // as kept (at most 63 characters)
  // Compared as kept, so a rename that is cut back to the current id records nothing.
  if (now == old) return;
  steps_.push_back({[entity, old] { entity->Id(old.c_str()); }, [entity, now] { entity->Id(now.c_str()); }});
}

void ModelJournal::editList(STEPaggr** slot, const std::function<void(STEPaggr&)>& edit) {
  const bool had = *slot != nullptr;
  const std::vector<STEPheader*> before = Members(*slot);
  if (!had) {
    *slot = new STEPaggr;
    heads_.push_back({slot, *slot});
  }
  STEPaggr* head = *slot;
  edit(*head);
  std::vector<STEPheader*> after = Members(head);
  // A list the journal has just created is recorded even when the edit left it empty, so that undo
  // can put the slot back to null.
  if (had && after == before) return;
  steps_.push_back({[slot, head, had, before] {
                      Rebuild(head, before);
                      *slot = had ? head : nullptr;
                    },
                    [slot, head, after] {
                      Rebuild(head, after);
                      *slot = head;
                    }});
}

void ModelJournal::created(STEPheader* entity) {
  if (entity) created_.push_back(entity);
}

void ModelJournal::destroy(STEPheader* entity) {
  if (!entity || isDeleted(entity)) return;
  deleted_.insert(entity);
  deletedOrder_.push_back(entity);
}

void ModelJournal::commit() {
  // Marked entities are deleted only here, in the order they were marked.
  for (STEPheader* h : deletedOrder_) delete h;
  steps_.clear();
  created_.clear();
  deleted_.clear();
  deletedOrder_.clear();
}

void ModelJournal::rollback() {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) it->undo();
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) delete *it;
  steps_.clear();
  created_.clear();
  deleted_.clear();
  deletedOrder_.clear();
}

void ModelJournal::recordBefore(const std::function<void()>& record) {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) it->undo();
  std::vector<std::pair<STEPmodel*, STEPheader*>> unlinked;
  // Made entities are unlinked so the recorder sees the model without them; entities marked
  // deleted were never unlinked and so appear as before.
  for (STEPheader* h : created_) {
    if (STEPmodel* m = h->Model()) {
      m->RmInst(h);
      unlinked.emplace_back(m, h);
    }
  }
  record();
  for (auto& [m, h] : unlinked) m->Insert(h);
  for (Step& s : steps_) s.redo();
}

}  // namespace zed
