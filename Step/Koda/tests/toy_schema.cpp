/*
 * Defines a small test schema over the Koda library: for each entity a reader and a writer pass
 * the attributes by name to the library's typed calls, and a row table ties each entity name to
 * its type code, those two functions and, for BOX, its supertype. The schema object holds that
 * table and the message hook that ToyModel fills in when it attaches the schema. Tests build a
 * sample with BuildToyModel, write and read it through the library, and compare DumpModel texts,
 * which print references as positions in model order so that two models with different pointers
 * can still match.
 */
#include "toy_schema.h"

#include <cstdio>

// Indexed by the kind value: kind 0 writes ".ROUND." and BuildToyModel's kind 2 writes ".STAR.".
const char* const kToyKinds[3] = {".ROUND.", ".SQUARE.", ".STAR."};

// The aggregates are created here, so a constructed shape never has them null; ToyBox's
// constructor sets its own type after this one has run.
ToyShape::ToyShape(STEPmodel* m) : STEPheader(m), points(new STEPaggr), weights(new STEPaggr), tags(new STEPtextAggr) {
  Type(TOY_SHAPE);
}

// Each list's nodes are freed before the aggregate that heads them.
ToyShape::~ToyShape() {
  for (STEPaggr* a : {points, weights}) {
    DeleteSTEPlist(&a->first);
    delete a;
  }
  delete tags;
}

ToyNote::ToyNote(STEPmodel* m) : STEPheader(m), levels(new STEPaggr) { Type(TOY_NOTE); }
ToyNote::~ToyNote() {
  DeleteSTEPlist(&levels->first);
  delete levels;
}

ToyGroup::ToyGroup(STEPmodel* m) : STEPheader(m), members(new STEPaggr) { Type(TOY_GROUP); }
ToyGroup::~ToyGroup() {
  DeleteSTEPlist(&members->first);
  delete members;
}

namespace {

STEPheader* ReadPoint(STEPcontext* c) {
  auto* p = new ToyPoint;
  p->Id(rSTEPtext(c, "id"));
  p->x = rSTEPreal(c, "x");
  p->y = rSTEPreal(c, "y");
  p->z = rSTEPreal(c, "z");
  return p;
}

void WritePoint(STEPcontext* c, STEPheader* h) {
  auto* p = static_cast<ToyPoint*>(h);
  wSTEPtext(c, "id", p->Id());
  wSTEPreal(c, "x", p->x);
  wSTEPreal(c, "y", p->y);
  wSTEPreal(c, "z", p->z);
}

// Shared by SHAPE and BOX: a box reads the shape's attributes first and then depth, in the same
// order WriteShapeAttributes and WriteBox write them, which the positional text form relies on.
void ReadShapeAttributes(STEPcontext* c, ToyShape* s) {
  s->Id(rSTEPtext(c, "id"));
  s->name = rSTEPtext(c, "name");
  s->count = rSTEPint(c, "count");
  s->visible = rSTEPbool(c, "visible");
  s->kind = rSTEPenum(c, "kind", kToyKinds, 3);
  xrSTEPaggr(c, "points", &s->points, TOY_POINT, true);
  xrSTEPaggrPrim(c, "weights", &s->weights);
  xrSTEPtextAggr(c, "tags", &s->tags);
  // The reference must lead to a point.
  xrSTEPref(c, "anchor", &s->anchor, TOY_POINT);
}

void WriteShapeAttributes(STEPcontext* c, ToyShape* s) {
  wSTEPtext(c, "id", s->Id());
  wSTEPtext(c, "name", s->name);
  wSTEPint(c, "count", s->count);
  wSTEPbool(c, "visible", s->visible);
  wSTEPenum(c, "kind", s->kind, kToyKinds, 3);
  xwSTEPaggr(c, "points", s->points);
  xwSTEPaggrPrim(c, "weights", s->weights);
  xwSTEPtextAggr(c, "tags", s->tags);
  xwSTEPref(c, "anchor", s->anchor);
}

STEPheader* ReadShape(STEPcontext* c) {
  auto* s = new ToyShape;
  ReadShapeAttributes(c, s);
  return s;
}

void WriteShape(STEPcontext* c, STEPheader* h) { WriteShapeAttributes(c, static_cast<ToyShape*>(h)); }

STEPheader* ReadBox(STEPcontext* c) {
  auto* b = new ToyBox;
  ReadShapeAttributes(c, b);
  b->depth = rSTEPreal(c, "depth");
  return b;
}

void WriteBox(STEPcontext* c, STEPheader* h) {
  auto* b = static_cast<ToyBox*>(h);
  WriteShapeAttributes(c, b);
  wSTEPreal(c, "depth", b->depth);
}

STEPheader* ReadNote(STEPcontext* c) {
  auto* n = new ToyNote;
  n->Id(rSTEPtext(c, "id"));
  n->state = rSTEPlog(c, "state");
  rSTEPsel(c, "value", &n->value);
  xrSTEPaggrEnum(c, "levels", &n->levels, kToyKinds, 3);
  // scale falls back to 1.0 when the value is absent.
  n->scale = rSTEPrealDef(c, "scale", 1.0);
  // The spare value is read and dropped; WriteNote writes it as null.
  rSTEPrealDef(c, "spare", 0.0);
  return n;
}

void WriteNote(STEPcontext* c, STEPheader* h) {
  auto* n = static_cast<ToyNote*>(h);
  wSTEPtext(c, "id", n->Id());
  wSTEPlog(c, "state", n->state);
  wSTEPsel(c, "value", &n->value);
  xwSTEPaggrEnum(c, "levels", n->levels, kToyKinds, 3);
  wSTEPreal(c, "scale", n->scale);
  wSTEPnull(c, "spare");
}

STEPheader* ReadGroup(STEPcontext* c) {
  auto* g = new ToyGroup;
  g->Id(rSTEPtext(c, "id"));
  xrSTEPset(c, "members", &g->members, TOY_SHAPE, false);  // a group holds each shape once
  return g;
}

void WriteGroup(STEPcontext* c, STEPheader* h) {
  auto* g = static_cast<ToyGroup*>(h);
  wSTEPtext(c, "id", g->Id());
  xwSTEPaggr(c, "members", g->members);
}

// BOX names SHAPE as its supertype; LABEL has neither reader nor writer, so its instances are
// passed over, and the row with a null name and type -1 ends the table.
const APPentity kToyRows[] = {
    {"POINT", ReadPoint, WritePoint, TOY_POINT, nullptr},
    {"SHAPE", ReadShape, WriteShape, TOY_SHAPE, nullptr},
    {"BOX", ReadBox, WriteBox, TOY_BOX, "SHAPE"},
    {"NOTE", ReadNote, WriteNote, TOY_NOTE, nullptr},
    {"GROUP", ReadGroup, WriteGroup, TOY_GROUP, nullptr},
    {"LABEL", nullptr, nullptr, TOY_LABEL, nullptr},  // neither read nor written
    {nullptr, nullptr, nullptr, -1, nullptr},
};

// Gives a null reference as "$" and an instance as "#" with its zero-based position in the model,
// found by walking the model from its start; an instance not in the model gives "#?".
std::string Ref(STEPmodel* m, const STEPheader* h) {
  if (!h) return "$";
  int i = 0;
  for (STEPheader* p = m->Inst(); p; p = p->NextHead(), ++i)
    if (p == h) return "#" + std::to_string(i);
  return "#?";
}

// Six significant digits: 0.1234567 gives "0.123457", 1e-7 gives "1e-07", 100000.0 stays "100000"
// and 1e6 gives "1e+06".
std::string Real(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

// The message slot stays null until a ToyModel sets it.
APPobject0 toySchema = {nullptr, "TOY", nullptr, nullptr, nullptr, kToyRows};

// The schema is one global object, so each ToyModel replaces the message hook for every model made
// before it too.
ToyModel::ToyModel(StepMessageFn message) : STEPmodel(10) {
  toySchema.message = message;
  AppObj(&toySchema);
  PrepareHash();
}

// A function-local static, created on first use and shared by every test in the process.
std::vector<std::string>& ToyMessages() {
  static std::vector<std::string> messages;
  return messages;
}

void ToyCollect(const char* text) { ToyMessages().emplace_back(text); }

// The other fields are zeroed first; as in std::tm, tm_mon counts from 0 and tm_year from 1900.
void ToyClock(std::tm* t) {
  *t = {};
  t->tm_mday = 13;
  t->tm_mon = 4;
  t->tm_year = 124;
  t->tm_hour = 9;
  t->tm_min = 7;
}

// Values are picked to try the writers' escapes and forms: quotes, '<' and '&' in texts, bytes
// above 0x7F, reals that need an exponent, a null aggregate member, a select of each kind, all
// three logical states and a group holding a subtype.
void BuildToyModel(STEPmodel* m) {
  auto* shape = new ToyShape(m);
  shape->Id("Shape1");
  shape->name = "O'Brien's <plan> & co";
  shape->count = -42;
  shape->visible = true;
  shape->kind = 2;
  shape->weights->Append(0.1234567);
  shape->weights->Append(1e-7);
  shape->weights->Append(100000.0);
  shape->weights->Append(1e6);
  shape->tags->Append("first");
  shape->tags->Append("it's");
  shape->tags->Append("a<b & c>d");
  auto* box = new ToyBox(m);
  box->Id("Box\xe9");
  box->name = "caf\xe9 \x80";
  box->depth = 2.5;
  auto* p1 = new ToyPoint(m);
  p1->Id("P1");
  p1->x = 1;
  p1->y = -2.5;
  p1->z = 3e-5;
  auto* p2 = new ToyPoint(m);
  p2->Id("P2");
  // Forward references: the shape refers to points written after it.
  shape->points->Append(p1);
  // A null member, which points allows.
  shape->points->Append(static_cast<STEPheader*>(nullptr));
  shape->points->Append(p2);
  shape->anchor = p2;
  box->anchor = p1;
  auto* note = new ToyNote(m);
  note->Id("Note");
  note->state = 1;
  // The note refers to the box, which was made before it.
  note->value.SetSTEPobj(box);
  note->levels->AppendIndex(1);
  note->levels->AppendIndex(0);
  note->scale = 0.5;
  auto* n2 = new ToyNote(m);
  n2->Id("N2");
  n2->state = -1;
  n2->value.SetReal(2.25);
  auto* n3 = new ToyNote(m);
  n3->Id("N3");
  n3->state = 0;
  n3->value.SetInt(7);
  auto* n4 = new ToyNote(m);
  n4->Id("N4");
  // n4 keeps the default state -1 and holds a text select.
  n4->value.SetCharPtr(STEPdupText("42 apples"));
  auto* g = new ToyGroup(m);
  g->Id("G");
  g->members->Append(shape);
  g->members->Append(box);
}

// Prints one line per instance in model order: type code, id, then the fields of its kind, each
// aggregate in parentheses with a space after every member.
std::string DumpModel(STEPmodel* m) {
  std::string out;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) {
    out += std::to_string(h->Type()) + " '" + h->Id() + "'";
    switch (h->Type()) {
      case TOY_POINT: {
        auto* p = static_cast<ToyPoint*>(h);
        out += " " + Real(p->x) + " " + Real(p->y) + " " + Real(p->z);
        break;
      }
      case TOY_SHAPE:
      // A box prints as a shape with its depth added at the end.
      case TOY_BOX: {
        auto* s = static_cast<ToyShape*>(h);
        out += " '" + std::string(s->name) + "' " + std::to_string(s->count) + (s->visible ? " T " : " F ") +
               std::to_string(s->kind) + " (";
        // A null aggregate prints as "()".
        for (STEPlist* l = s->points ? s->points->first : nullptr; l; l = l->next) out += Ref(m, l->value.inst) + " ";
        out += ") (";
        for (STEPlist* l = s->weights ? s->weights->first : nullptr; l; l = l->next) out += Real(l->value.real) + " ";
        out += ") (";
        for (STEPlist* l = s->tags ? s->tags->first : nullptr; l; l = l->next) out += "'" + std::string(l->value.text) + "' ";
        out += ") " + Ref(m, s->anchor);
        if (h->Type() == TOY_BOX) out += " " + Real(static_cast<ToyBox*>(h)->depth);
        break;
      }
      case TOY_NOTE: {
        auto* n = static_cast<ToyNote*>(h);
        // The select's type code follows "sel"; a type not listed below prints nothing after the
        // colon.
        out += " " + std::to_string(n->state) + " sel" + std::to_string(n->value.Type()) + ":";
        switch (n->value.Type()) {
          case SEL_INT: out += std::to_string(n->value.GetInt()); break;
          case SEL_REAL: out += Real(n->value.GetReal()); break;
          case SEL_TEXT: out += n->value.GetCharPtr(); break;
          case SEL_OBJ: out += Ref(m, n->value.GetSTEPobj()); break;
          default: break;
        }
        out += " (";
        for (STEPlist* l = n->levels ? n->levels->first : nullptr; l; l = l->next) out += std::to_string(l->value.index) + " ";
        out += ") " + Real(n->scale);
        break;
      }
      case TOY_GROUP: {
        auto* g = static_cast<ToyGroup*>(h);
        out += " (";
        for (STEPlist* l = g->members ? g->members->first : nullptr; l; l = l->next) out += Ref(m, l->value.inst) + " ";
        out += ")";
        break;
      }
      default: break;
    }
    out += "\n";
  }
  return out;
}
