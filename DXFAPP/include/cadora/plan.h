#pragma once
// The plan of one storey: points merged within a tolerance, drawing lines, centre lines, faces,
// windows and doors, and spaces made of faces. Coordinates in metres.
#include <array>
#include <cstddef>
#include <deque>
#include <list>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class BuildingElement;

namespace cadora {

class PlanDocument;

struct PlanPoint {
  PlanPoint* next = nullptr;  // in its bucket
  int number = 0;
  double x = 0, y = 0;
  PlanPoint* nearNext = nullptr;  // in its square of the tolerance's size (the table's index)
};

class PlanPointTable {
 public:
  explicit PlanPointTable(PlanDocument* doc = nullptr) : doc_(doc) { buckets_.fill(nullptr); }
  PlanPointTable(const PlanPointTable&) = delete;
  PlanPointTable& operator=(const PlanPointTable&) = delete;

  static int Bucket(double x, double y);
  PlanPoint* FindOrAdd(double x, double y);
  // Takes back the point FindOrAdd added last (one that no line uses): a line that turns out
  // to join a point to itself leaves no point behind.
  void RemoveNewest(PlanPoint* p);
  void Extents(double& minX, double& minY, double& maxX, double& maxY) const;
  void Clear();
  PlanPoint* First(int bucket) const { return buckets_[static_cast<size_t>(bucket)]; }
  size_t Count() const { return points_.size(); }

  double delta = 0.01;  // merge tolerance, metres

 private:
  void Reindex();
  void Index(PlanPoint* p);
  void RoomForOneMore();
  PlanPoint* NearHead(unsigned long long key) const;

  PlanDocument* doc_;
  std::array<PlanPoint*, 256> buckets_;
  std::deque<PlanPoint> points_;
  int nextNumber_ = 0;
  // Points by bucket and by a square of the tolerance's size, so that a lookup tests only
  // the points near the position; the answer is the one the bucket's walk would find. An
  // open table of squares, each slot the newest point of its square (the square's key follows
  // from it) at the head of a chain through the points' `nearNext`: a few bytes a point, as a
  // plan may hold a million lines.
  double cell_ = 0;
  std::vector<PlanPoint*> squares_;
  size_t squaresUsed_ = 0;  // slots taken, by a square or by one emptied
  bool KeyOf(const PlanPoint& p, unsigned long long& key) const;
  std::vector<PlanPoint*> unindexed_;
};

enum PlanLineKind { kDrawingLine = 0, kCenterLine = 1, kFace = 2, kWinDoor = 3 };

// The name of a plan line: one shared copy of each text, as the lines of a drawing share the
// names of a few layers.
class PlanName {
 public:
  PlanName();
  PlanName& operator=(std::string_view text);
  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  const char* c_str() const { return text_->c_str(); }
  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }
  friend bool operator==(const PlanName& a, std::string_view b) { return *a.text_ == b; }
  friend std::string operator+(const PlanName& a, std::string_view b) {
    std::string out = *a.text_;
    out += b;
    return out;
  }
  friend std::ostream& operator<<(std::ostream& out, const PlanName& n) { return out << *n.text_; }

 private:
  const std::string* text_;
};

class PlanLine {
 public:
  virtual ~PlanLine() = default;
  void UpdateEquation();
  double SignedDistance(const PlanPoint& p) const { return a * p.x + b * p.y + c; }
  bool NotParallel(const PlanLine& other) const;
  // This line from A to B against the segment P..Q (see the plan's rules).
  bool Intersect(const PlanPoint& p, const PlanPoint& q, double* s = nullptr, double* t = nullptr) const;
  void SetName(std::string_view text);  // at most 31 characters

  int number = 0;
  int kind = kDrawingLine;
  double value = 0;
  int pen = 0;
  PlanName name;
  PlanPoint* p0 = nullptr;
  PlanPoint* p1 = nullptr;
  double dx = 0, dy = 0, a = 0, b = 0, c = 0, length = 0;
};

class PlanFace : public PlanLine {
 public:
  void SetCid(std::string_view text);  // at most 31 characters
  std::string cid;
  BuildingElement* element = nullptr;
};

class PlanWinDoor : public PlanLine {
 public:
  int window = 1;
  double offset = 0;
  double height = 0;
  PlanFace* face = nullptr;
  BuildingElement* element = nullptr;
};

// The intersection of two infinite lines, merged into the table; null when nearly parallel.
PlanPoint* CrossPoint(PlanPointTable& table, const PlanLine& l1, const PlanLine& l2);
double DegToRad(double degrees);
double Distance(const PlanPoint& a, const PlanPoint& b);

// Answers the question whether to add a second window or door over an existing one.
using YesNoAsker = bool (*)(const char* question);

class PlanLineList {
 public:
  PlanLineList(PlanPointTable& points, PlanDocument* doc) : points_(points), doc_(doc) {}
  ~PlanLineList() { Clear(); }
  PlanLineList(const PlanLineList&) = delete;
  PlanLineList& operator=(const PlanLineList&) = delete;

  PlanLine* AddLine(double x0, double y0, double x1, double y1, std::string_view name, int pen);
  PlanLine* AddCenterLine(double x0, double y0, double x1, double y1, double thickness, int pen);
  PlanFace* AddFace(PlanPoint* a, PlanPoint* b, double thickness, int pen);
  PlanWinDoor* AddWinDoor(PlanPoint* a, PlanPoint* b, int pen, int window, YesNoAsker ask = nullptr);
  PlanLine* FindLine(const PlanPoint* a, const PlanPoint* b) const;
  PlanLine* FindLineAt(const PlanPoint* p) const;
  PlanFace* FindFaceThrough(const PlanPoint& a, const PlanPoint& b) const;
  bool ReplacePoint(PlanPoint* oldPoint, PlanPoint* newPoint);
  void RemoveLine(PlanLine* line);
  void RemoveCenterLines();
  void RemoveWinDoorsOf(const PlanFace* face);
  void Clear();

  // Lines in list order.
  const std::list<PlanLine*>& Lines() const { return lines_; }
  size_t Count() const { return lines_.size(); }
  int Counter() const { return counter_; }

 private:
  // Room in the index for one more line (may throw; nothing changes then).
  void RoomForOneMore();
  void Index(PlanLine* l);  // after RoomForOneMore: never fails
  void Unindex(PlanLine* l);
  void Modified();

  PlanPointTable& points_;
  PlanDocument* doc_;
  std::list<PlanLine*> lines_;  // owned
  // Lines by their two ends: an open table of the lines themselves (the ends are the key), a
  // slot taken back marked as such.
  std::vector<PlanLine*> byEnds_;
  size_t byEndsUsed_ = 0;  // slots holding a line or marked taken back
  int counter_ = 0;
};

// A list of references used as a set, a key-to-value map or a list sorted by number. Newer
// entries come first. It owns nothing it refers to.
class ObjectMap {
 public:
  struct Entry {
    const void* key;
    void* value;
    double number;
  };
  Entry& Add(const void* key);
  Entry& AddMapped(const void* key, void* value, double number);
  Entry& AddSorted(const void* key, double number);
  Entry* Find(const void* key);
  bool Remove(const void* key);
  size_t Count() const { return entries_.size(); }
  void Clear() { entries_.clear(); }
  const std::list<Entry>& Entries() const { return entries_; }

 private:
  std::list<Entry> entries_;
};

struct PlanSpace {
  std::string name;
  int type = 0;  // 0 heated, 1 unheated
  BuildingElement* floorElement = nullptr;
  BuildingElement* ceilingElement = nullptr;
  ObjectMap faces;  // PlanFace references
  int faceCount = 0;
  double centreX = 0, centreY = 0;
  int label[4] = {0, 0, 0, 0};  // left, top, right, bottom in view coordinates

  std::vector<PlanFace*> Faces() const;  // in set order
  void SetLabelRect(int left, int top, int right, int bottom);
};

class PlanSpaceList {
 public:
  explicit PlanSpaceList(PlanDocument* doc) : doc_(doc) {}
  ~PlanSpaceList() { Clear(); }
  PlanSpaceList(const PlanSpaceList&) = delete;
  PlanSpaceList& operator=(const PlanSpaceList&) = delete;

  PlanSpace* AddSpace(std::string_view name, int type);
  void SetCurrent(PlanSpace* space);
  PlanSpace* Current() const { return current_; }
  PlanSpace* SpaceAt(int x, int y) const;
  static int UpdateCentre(PlanSpace& space);
  static double Area(const PlanSpace& space);
  void RemoveFaceFromSpaces(const PlanFace* face);
  void RemoveSpace(PlanSpace* space);
  bool AllSpacesClosed() const;
  void Clear();
  // Spaces in list order (the newest first).
  const std::list<PlanSpace*>& Spaces() const { return spaces_; }

  int normalPen = 0;

 private:
  PlanDocument* doc_;
  std::list<PlanSpace*> spaces_;  // owned
  PlanSpace* current_ = nullptr;
};

// A node of the view: a point where two centre lines meet.
struct PlanNode {
  PlanPoint* point = nullptr;
  PlanLine* line0 = nullptr;
  PlanLine* line1 = nullptr;
};

// The plan part of a document: its point table, its two line lists and its spaces.
class PlanDocument {
 public:
  PlanDocument() : points(this), drawing(points, this), faces(points, this), spaces(this) {}
  void Clear();
  void SetModified(bool m = true) { modified = m; }

  PlanPointTable points;
  PlanLineList drawing;  // drawing lines and centre lines
  PlanLineList faces;    // faces, windows and doors
  PlanSpaceList spaces;
  bool modified = false;
  std::string basePath;  // the source drawing without its extension
  double extents[4] = {0, 0, 0, 0};
  // Drawing units per metre the drawing was read with (0: not read yet). Set before a read, it
  // is the scale the read must use (an archive's work was made at it).
  double scale = 0;
  YesNoAsker ask = nullptr;  // no asker: the answer is No
};

}  // namespace cadora
