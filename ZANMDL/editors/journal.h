#pragma once
// Every change an editor makes to the model, kept so that the editor can take it back.
//
// The sheets edit the model in place while they are open. Each change goes through here with
// the value it replaces; entities made are remembered, entities deleted stay linked (hidden
// from the editors' lists) until the editor closes. Cancel from the main program takes every
// change back, leaving the model as it was written; OK keeps them, and can first hand the
// model as it stood before the editor opened to an undo recorder.
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "koda/koda.h"

namespace zed {

class ModelJournal {
 public:
  ModelJournal() = default;
  ~ModelJournal();
  ModelJournal(const ModelJournal&) = delete;
  ModelJournal& operator=(const ModelJournal&) = delete;

  // Runs `redo` now; `undo` takes it back.
  void change(std::function<void()> undo, std::function<void()> redo);

  template <class T>
  void assign(T& slot, T value) {
    if (slot == value) return;
    T old = slot;
    T* p = &slot;
    change([p, old] { *p = old; }, [p, value] { *p = value; });
  }
  void assign(STEPstring& slot, const std::string& value);
  void setId(STEPheader* entity, const std::string& id);

  // A list attribute about to change: `edit` changes it (it may create the list head).
  void editList(STEPaggr** slot, const std::function<void(STEPaggr&)>& edit);

  // An entity made by the editor (already linked into its model).
  void created(STEPheader* entity);
  // An entity the editor deletes: it stays in the model, hidden, until the editor closes.
  void destroy(STEPheader* entity);
  bool isDeleted(const STEPheader* entity) const { return deleted_.count(entity) != 0; }

  bool changed() const { return !steps_.empty() || !created_.empty() || !deleted_.empty(); }

  // The changes stay; deleted entities go for good.
  void commit();
  // Every change is taken back, made entities are deleted.
  void rollback();
  // Calls `record` with the model as it stood before the first change, then restores the edits.
  void recordBefore(const std::function<void()>& record);

 private:
  struct Step {
    std::function<void()> undo, redo;
  };
  struct Head {
    STEPaggr** slot;
    STEPaggr* head;
  };
  std::vector<Step> steps_;
  std::vector<STEPheader*> created_;
  std::unordered_set<const STEPheader*> deleted_;
  std::vector<STEPheader*> deletedOrder_;
  std::vector<Head> heads_;  // list heads the editor made
};

}  // namespace zed
