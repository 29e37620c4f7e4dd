#pragma once
// A small singly linked list of model objects keyed by identity, with two user pointers and
// two user values per entry. The editor and the exports gather objects with it while they walk
// the model; it never owns the objects it lists.

class STEPheader;

class ObjectList {
 public:
  struct Entry {
    Entry* next = nullptr;
    STEPheader* key = nullptr;  // never null
    void* a = nullptr;
    void* b = nullptr;
    double value1 = 0;
    double value2 = 0;
  };

  ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;
  ~ObjectList() { RemoveAll(); }

  // keyOnly: the entry of the key, when listed; otherwise the entry of the (key, a, b) triple.
  // Appends a new entry when none matches. Null for a null key.
  Entry* Add(STEPheader* key, void* a = nullptr, void* b = nullptr, bool keyOnly = true);
  Entry* Find(const STEPheader* key) const;
  Entry* FindValue(const void* pointer) const;  // by a or b
  void Remove(const STEPheader* key);            // the first entry of the key only
  void RemoveAll();

  Entry* First() const { return first_; }
  bool IsEmpty() const { return first_ == nullptr; }
  int Count() const;

 private:
  Entry* first_ = nullptr;
};
