#pragma once
// The parameters of an hourly log grouped by the model object they belong to: one
// ParmObjectList per object text (the part of an identifier inside "(...)"), one ParmObject
// per parameter. Both levels keep their newest node in front.
#include <string>

#include "qorn5/api.h"

class ParmObjectList;

class QORN5_API ParmObject {
 public:
  explicit ParmObject(int pos) : pos_(pos) {}
  virtual ~ParmObject();
  ParmObject(const ParmObject&) = delete;
  ParmObject& operator=(const ParmObject&) = delete;

  const char* Id() const { return id_.c_str(); }
  void Id(const char* text) { id_ = text ? text : ""; }
  int Pos() const { return pos_; }
  void Pos(int n) { pos_ = n; }
  int Group() const { return group_; }
  void Group(int n) { group_ = n; }
  ParmObject* Next() const { return next_; }
  const char* ParentId() const;

 private:
  friend class ParmObjectList;
  ParmObject* next_ = nullptr;
  ParmObjectList* owner_ = nullptr;
  std::string id_;
  int pos_ = 0;
  int group_ = 0;
};

class QORN5_API ParmObjectList {
 public:
  ParmObjectList() = default;
  ~ParmObjectList();
  ParmObjectList(const ParmObjectList&) = delete;
  ParmObjectList& operator=(const ParmObjectList&) = delete;

  void Add(ParmObject* parm);  // takes ownership, puts it in front
  ParmObject* First() const { return first_; }
  ParmObjectList* Next() const { return next_; }
  const char* Id() const { return id_.c_str(); }
  void Id(const char* text) { id_ = text ? text : ""; }
  int Groups() const { return groups_; }
  void Groups(int n) {
    if (n > groups_) groups_ = n;
  }

 private:
  friend class ParmList;
  ParmObjectList* next_ = nullptr;
  ParmObject* first_ = nullptr;
  std::string id_;
  int groups_ = 0;
};

class QORN5_API ParmList {
 public:
  static constexpr std::size_t kMaxObjectText = 127;

  ParmList() = default;
  ~ParmList() { Delete(); }
  ParmList(const ParmList&) = delete;
  ParmList& operator=(const ParmList&) = delete;

  void Insert(const char* id, int pos, int group);
  ParmObject* Find(const char* id) const;
  ParmObject* FindPath(const char* logName) const;
  void Add(ParmObjectList* object);  // takes ownership, puts it in front
  ParmObjectList* First() const { return first_; }
  void Delete();

 private:
  ParmObjectList* first_ = nullptr;
};
