// Models, instance lists, schema chains and queries; lists, strings and selects.
#include <gtest/gtest.h>

#include <cstring>

#include "toy_schema.h"

namespace {

// Tests the model layer through a toy schema. Instances made while a ToyModel is current join that
// model's head chain in order, and Insert, RmInst, Delete and the destructors keep the chain
// linked. Schema descriptors answer type, name and subtype queries both with and without a hash.
// Chaining a second schema shares one hash while any model uses it. Aggregates, strings, selects
// and the small text helpers are checked at their edges. Members flattens an aggregate's node
// chain into a vector, giving an empty vector for a null aggregate, so that whole sequences
// compare in one assertion.
std::vector<STEPheader*> Members(const STEPaggr* a) {
  std::vector<STEPheader*> v;
  for (STEPlist* l = a ? a->first : nullptr; l; l = l->next) v.push_back(l->value.inst);
  return v;
}

// Walks from Inst() along NextHead(), so the vector holds the model's instances in chain order.
std::vector<STEPheader*> Instances(const STEPmodel& m) {
  std::vector<STEPheader*> v;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) v.push_back(h);
  return v;
}

TEST(Model, InstancesJoinTheCurrentModelAndLeaveOnDelete) {
  ToyModel m;
  // Constructing a ToyModel makes it the current model, which is why the plain ToyPoint
  // constructions below land in m.
  EXPECT_EQ(CurrentModel(), &m);
  auto* a = new ToyPoint;
  auto* b = new ToyPoint;
  auto* c = new ToyPoint(&m);
  EXPECT_EQ(a->Model(), &m);
  EXPECT_EQ(Instances(m), (std::vector<STEPheader*>{a, b, c}));
  delete c;  // the last one: the tail moves back
  // With c gone the tail is b, so {a, b, d} shows that d was linked after b and not after freed
  // memory.
  auto* d = new ToyPoint;
  EXPECT_EQ(Instances(m), (std::vector<STEPheader*>{a, b, d}));
  delete a;
  EXPECT_EQ(Instances(m), (std::vector<STEPheader*>{b, d}));
  // After Delete the model is empty but stays current, so e still joins m.
  m.Delete();
  EXPECT_TRUE(m.IsEmpty());
  auto* e = new ToyPoint;
  EXPECT_EQ(Instances(m), (std::vector<STEPheader*>{e}));
}

TEST(Model, InsertMovesAnInstanceAndClearsItsLink) {
  ToyModel one;
  auto* a = new ToyPoint(&one);
  auto* b = new ToyPoint(&one);
  ToyModel two;
  auto* x = new ToyPoint(&two);
  // The result {x, a} shows that Insert appends at the receiving model's tail and also takes a out
  // of one.
  two.Insert(a);  // a had b after it: that link must not come along
  EXPECT_EQ(Instances(one), (std::vector<STEPheader*>{b}));
  EXPECT_EQ(Instances(two), (std::vector<STEPheader*>{x, a}));
  EXPECT_EQ(a->Model(), &two);
  auto* y = new ToyPoint(&two);
  EXPECT_EQ(Instances(two), (std::vector<STEPheader*>{x, a, y}));
  one.RmInst(b);
  // A second removal of a non-member must leave the already emptied list untouched.
  one.RmInst(b);  // not a member any more: nothing
  EXPECT_TRUE(one.IsEmpty());
  // A detached instance can be inserted again, and it goes to the tail after y.
  two.Insert(b);
  EXPECT_EQ(Instances(two), (std::vector<STEPheader*>{x, a, y, b}));
}

TEST(Model, AutoIdCountsUpAndWraps) {
  ToyModel m;
  // One counter serves every prefix: Room takes 1, then Vertex takes 2 whatever the first argument
  // is.
  EXPECT_STREQ(AutoId(0, "Room"), "Room1");
  EXPECT_STREQ(AutoId(7, "Vertex"), "Vertex2");
  // Calls 3 through 99999 use up the counter, so the next number wraps to 0 and then goes on to 1.
  for (int i = 3; i <= 99999; ++i) AutoId(0, "x");
  EXPECT_STREQ(AutoId(0, "Room"), "Room0");
  EXPECT_STREQ(AutoId(0, "Room"), "Room1");
  m.Delete();
  // After m.Delete() numbering restarts at 1, because the previous call gave 1 and this one gives
  // 1 again. An 80-character prefix is cut to 63.
  EXPECT_STREQ(AutoId(0, std::string(80, 'p').c_str()), (std::string(63, 'p') + "1").c_str());
}

TEST(Model, QueriesByTypeAndSubtypes) {
  ToyModel m;
  auto* s = new ToyShape;
  auto* p = new ToyPoint;
  auto* b = new ToyBox;
  auto* s2 = new ToyShape;
  // Each lookup runs twice, once through toySchema's hash and once through a copy whose hash is
  // cleared, so both lookup paths must agree.
  for (bool hashed : {true, false}) {
    APPobject0 copy = toySchema;  // the same rows without a hash
    copy.hash = nullptr;
    APPobject0* chain = hashed ? &toySchema : &copy;
    int set[31];
    ASSERT_EQ(ExtractTypes(chain, TOY_SHAPE, set, 31, 31), 2);
    // A limit of 1 caps the result at one entry, even though SHAPE yields two types.
    EXPECT_EQ(ExtractTypes(chain, TOY_SHAPE, set, 31, 1), 1);
    EXPECT_EQ(ExtractTypes(chain, 99, set, 31, 31), 0);
    // Name lookup ignores case ("box" finds BOX), while type lookup returns the stored upper-case
    // name.
    ASSERT_NE(FindEntity(chain, "box"), nullptr);
    EXPECT_EQ(FindEntity(chain, "box")->type, TOY_BOX);
    EXPECT_EQ(FindEntity(chain, TOY_NOTE)->name, std::string("NOTE"));
    EXPECT_EQ(FindEntity(chain, "CIRCLE"), nullptr);
    // The supertype comes first: BOX is a kind of SHAPE, but not the reverse.
    EXPECT_TRUE(IsKindOf(chain, TOY_SHAPE, TOY_BOX));
    EXPECT_FALSE(IsKindOf(chain, TOY_BOX, TOY_SHAPE));
  }
  // The exact query gives only SHAPE instances, in model order. GetSTEPaggrAll also takes the
  // subtype instance b, in its place between s and s2.
  STEPaggr* exact = m.GetSTEPaggr(TOY_SHAPE, 1);
  EXPECT_EQ(Members(exact), (std::vector<STEPheader*>{s, s2}));
  STEPaggr* all = m.GetSTEPaggrAll(TOY_SHAPE);
  EXPECT_EQ(Members(all), (std::vector<STEPheader*>{s, b, s2}));
  // An unknown type gives an empty aggregate, not a null one.
  STEPaggr* none = m.GetSTEPaggrAll(77);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetMemberCount(), 0);
  // The null member and the point are added so that filtering an existing aggregate must skip
  // both.
  all->Prepend(static_cast<STEPheader*>(nullptr));
  all->Append(p);
  STEPaggr* boxes = m.GetSTEPaggr(all, TOY_BOX, 1);
  EXPECT_EQ(Members(boxes), (std::vector<STEPheader*>{b}));
  STEPlist* chain = m.GetSTEPlist(TOY_POINT, 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->value.inst, p);
  // DeleteSTEPlist frees the whole chain and sets the caller's pointer to null.
  DeleteSTEPlist(&chain);
  EXPECT_EQ(chain, nullptr);
  // The caller owns every query result, so it frees the node chain first and then the aggregate
  // head.
  for (STEPaggr* a : {exact, all, none, boxes}) {
    DeleteSTEPlist(&a->first);
    delete a;
  }
  EXPECT_TRUE(b->IsKindOf(TOY_SHAPE));
  EXPECT_TRUE(b->IsKindOf(-1));
  EXPECT_FALSE(s->IsKindOf(TOY_BOX));
  EXPECT_STREQ(b->EntityName(), "BOX");
  EXPECT_STREQ(m.EntityName(TOY_POINT), "POINT");
  // An unknown type number gives the text "Unknown" rather than null.
  EXPECT_STREQ(m.EntityName(55), "Unknown");
  EXPECT_EQ(m.FindFirst(TOY_BOX), b);
  EXPECT_TRUE(m.IsSchema("toy"));
}

// A second schema for chaining; its rows name a supertype of the first schema.
const APPentity kExtraRows[] = {
    {"CUBE", nullptr, nullptr, 40, "BOX"},
    {nullptr, nullptr, nullptr, -1, nullptr},
};
// The next and hash fields start null. Chaining in ChainModel sets toySchema.next to this
// descriptor, and the shared hash then resolves CUBE (type 40) under toySchema.
APPobject0 extraSchema = {nullptr, "EXTRA", nullptr, nullptr, nullptr, kExtraRows};

class ExtraModel : public STEPmodel {
 public:
  ExtraModel() { AppObj(&extraSchema); }
};

class ChainModel : public ToyModel {
 public:
  // The sub-model is chained and deleted right away, and the chain outlives it, as the test below
  // shows. CurrentModel(this) puts this model back as current after the ExtraModel work.
  ChainModel() {
    ExtraModel* sub = new ExtraModel;
    AddModel(sub);
    CurrentModel(this);
    delete sub;
  }
  using STEPmodel::AddModel;
};

TEST(Model, ChainedSchemasShareOneHashWhileAnyModelUsesIt) {
  {
    ChainModel a;
    EXPECT_EQ(toySchema.next, &extraSchema);
    ASSERT_NE(toySchema.hash, nullptr);
    EXPECT_TRUE(IsKindOf(&toySchema, TOY_SHAPE, 40));  // across schemas, through the hash
    ExtraModel again;
    // Chaining an already chained schema returns 1 and must not link extraSchema to itself.
    EXPECT_EQ(a.AddModel(&again), 1);  // already chained: unchanged
    EXPECT_EQ(extraSchema.next, nullptr);
    {
      ChainModel b;
      // A secondary model built on b does not take over as current, and it frees its point when
      // the scope closes.
      STEPmodel secondary(&b);
      EXPECT_EQ(CurrentModel(), &b);
      new ToyPoint(&secondary);
    }  // b and the secondary model go: the hash stays for a
    ASSERT_NE(toySchema.hash, nullptr);
    EXPECT_EQ(FindEntity(&toySchema, "cube")->type, 40);
    STEPmodel empty;
    // Adding a model to a model that has no schema returns 0.
    EXPECT_EQ(empty.AddModel(&a), 0);
  }
  // Once the last model using the chain is gone, the hash is freed. Resetting next leaves
  // toySchema unchained for later tests.
  EXPECT_EQ(toySchema.hash, nullptr);
  toySchema.next = nullptr;
}

TEST(Model, ReadClearsChangedAndRestoresTheCurrentModel) {
  ToyModel other;
  ToyModel m(ToyCollect);
  m.SetChanged(true);
  CurrentModel(&other);
  ToyMessages().clear();
  // A failed Read returns -1. It still clears Changed and the lock, and it puts back the model
  // that was current before. Two messages arrive: one for the text attempt and one for the XML
  // attempt.
  EXPECT_EQ(m.Read(false, "/nonexistent/model"), -1);  // XML fallback cannot open it either
  EXPECT_FALSE(m.Changed());
  EXPECT_FALSE(m.Locked());
  EXPECT_EQ(CurrentModel(), &other);
  ASSERT_EQ(ToyMessages().size(), 2u);
  EXPECT_EQ(ToyMessages()[0], "STEP error: /nonexistent/model.stp (1) [Read]File not found");
  // After ErrShow(2) and a failing read, the argument-less query answers true twice and then
  // false.
  m.ErrShow(2);
  m.Read(false, "/nonexistent/model");
  EXPECT_TRUE(m.ErrShow());
  EXPECT_TRUE(m.ErrShow());
  EXPECT_FALSE(m.ErrShow());
  // The 400-character directory must come back whole from Name().
  std::string longPath = "/nonexistent/" + std::string(400, 'd') + "/model.zan";
  m.Name(longPath.c_str());
  EXPECT_EQ(std::string(m.Name()), longPath);  // a project path is never cut
}

// ---- Lists -----------------------------------------------------------------------------
TEST(Aggr, EditingOperations) {
  ToyModel m;
  auto* a = new ToyPoint;
  auto* b = new ToyPoint;
  auto* c = new ToyPoint;
  auto* x = new ToyBox;
  STEPaggr l;
  l.Append(a);
  // A null member is stored and counted like any other.
  l.Append(static_cast<STEPheader*>(nullptr));
  l.Append(c);
  EXPECT_EQ(l.GetMemberCount(), 3);
  EXPECT_EQ(l.FindFirst(TOY_POINT), a);
  // IsMember gives a zero-based index, so c is 2 and a missing member is -1.
  EXPECT_EQ(l.IsMember(c), 2);
  EXPECT_EQ(l.IsMember(b), -1);
  EXPECT_TRUE(l.InsertBefore(a, b));  // before the first: the new first
  EXPECT_TRUE(l.InsertAfter(c, x));   // after the last: appending goes on from there
  l.Append(a);
  EXPECT_EQ(Members(&l), (std::vector<STEPheader*>{b, a, nullptr, c, x, a}));
  // Using a non-member as the anchor makes InsertAfter fail and leaves the list unchanged.
  EXPECT_FALSE(l.InsertAfter(reinterpret_cast<STEPheader*>(&l), a));
  EXPECT_EQ(l.Successor(x), a);
  EXPECT_EQ(l.Successor(b), a);
  EXPECT_EQ(l.Predecessor(b), nullptr);
  EXPECT_EQ(l.Predecessor(c), nullptr);  // the member before c is the null member
  // For a non-member, Predecessor gives the last member, which here is the appended a.
  EXPECT_EQ(l.Predecessor(reinterpret_cast<STEPheader*>(&l)), a);  // not a member: the last
  EXPECT_TRUE(l.Delete(a));  // the first node holding a
  EXPECT_EQ(Members(&l), (std::vector<STEPheader*>{b, nullptr, c, x, a}));
  // Index 4 is the sixth-turned-fifth node a. Once it is gone, index 4 is past the end and the
  // call fails, as does a negative index.
  EXPECT_TRUE(l.Delete(4));
  EXPECT_FALSE(l.Delete(4));
  EXPECT_FALSE(l.Delete(-1));
  l.Append(c);
  EXPECT_EQ(Members(&l), (std::vector<STEPheader*>{b, nullptr, c, x, c}));
  EXPECT_EQ(l.Successor(l.Predecessor(nullptr)), nullptr);  // last member is c
  l.Clear();
  EXPECT_EQ(l.GetMemberCount(), 0);
  l.Append(a);
  // Deleting index 0 empties a one-node list. The second call finds nothing, and Predecessor on an
  // empty list gives null.
  EXPECT_TRUE(l.Delete(0));
  EXPECT_FALSE(l.Delete(0));
  EXPECT_EQ(l.Predecessor(a), nullptr);
  // Real values use the same nodes: the two prepends give 1.5, 2.5, and the append gives 3.5.
  l.Prepend(2.5);
  l.Prepend(1.5);
  l.Append(3.5);
  EXPECT_EQ(l.first->value.real, 1.5);
  EXPECT_EQ(l.first->next->next->value.real, 3.5);
  DeleteSTEPlist(&l.first);  // the owner frees the chain directly; the head is reusable
  l.Append(b);
  EXPECT_EQ(Members(&l), (std::vector<STEPheader*>{b}));
  l.Clear();
}

TEST(Text, SharedEmptyBufferAndReuse) {
  STEPstring s("");
  STEPstring t;
  EXPECT_EQ(static_cast<const char*>(s), static_cast<const char*>(t));  // one empty buffer
  // The buffer grows to exactly 3 here, and the shorter "xy" reuses it without reallocating.
  s = "abc";
  EXPECT_EQ(s.GetCapacity(), 3);
  const char* buf = s;
  s = "xy";
  EXPECT_EQ(static_cast<const char*>(s), buf);
  EXPECT_EQ(s.GetLength(), 2);
  // A copy gets its own buffer, and self-assignment keeps the text.
  STEPstring copy(s);
  EXPECT_STREQ(copy, "xy");
  EXPECT_NE(static_cast<const char*>(copy), buf);
  copy = copy;
  EXPECT_STREQ(copy, "xy");
  EXPECT_TRUE(STEPstring("   ").IsBlank());
  EXPECT_FALSE(STEPstring(" a").IsBlank());
  EXPECT_TRUE(STEPstring().IsBlank());
  EXPECT_EQ(STEPstring("abc").Compare("abd"), -1);
  EXPECT_EQ(STEPstring("Caf\xc9").CompareNoCase("cAF\xc9"), 0);
  EXPECT_NE(STEPstring("\xc9").CompareNoCase("\xe9"), 0);  // ASCII letters only
  STEPstring u("MiXed");
  u.MakeUpper();
  EXPECT_STREQ(u, "MIXED");
  u.MakeLower();
  EXPECT_STREQ(u, "mixed");
  // Assigning a null pointer yields an empty string.
  u = static_cast<const char*>(nullptr);
  EXPECT_TRUE(u.IsEmpty());
}

TEST(Select, KindsAndOwnedText) {
  ToyModel m;
  auto* p = new ToyPoint;
  STEPselect s;
  EXPECT_EQ(s.Type(), SEL_NONE);
  s.SetReal(2.5);
  // A select holding a real answers 0 or null when read as another kind.
  EXPECT_EQ(s.GetInt(), 0);
  EXPECT_EQ(s.GetSTEPobj(), nullptr);
  EXPECT_EQ(s.GetReal(), 2.5);
  s.SetCharPtr(STEPdupText("text"));
  EXPECT_STREQ(s.GetCharPtr(), "text");
  // Each SetCharPtr takes ownership of text made by STEPdupText.
  s.SetCharPtr(STEPdupText("other"));  // the earlier text is freed (checked under the sanitizer)
  s.SetSTEPobj(p);
  EXPECT_EQ(s.GetSTEPobj(), p);
  EXPECT_EQ(*s.GetSTEPObjAddr(), p);
  s.SetInt(3);
  EXPECT_EQ(s.GetInt(), 3);
  // Switching to an int drops the text view.
  EXPECT_EQ(s.GetCharPtr(), nullptr);
}

TEST(Functions, CopyAndVersion) {
  char buf[8];
  // Copy writes at most n characters plus the terminator, so 7 fits buf[8]. A null source yields
  // "".
  EXPECT_STREQ(Copy(buf, "abcdefghij", 7), "abcdefg");
  EXPECT_STREQ(Copy(buf, nullptr, 7), "");
  EXPECT_STREQ(STEPversion(), "7, 7, 10, 29");
  char root[64];
  EXPECT_EQ(FormatRootAttributes(root, sizeof root, 1, "7.10.2.13"), 31);
  EXPECT_STREQ(root, " format=\"1\" version=\"7.10.2.13\"");
  // An empty version leaves out the version attribute, giving 11. Format 0 writes nothing and
  // returns 0, and so does a null buffer.
  EXPECT_EQ(FormatRootAttributes(root, sizeof root, 2, ""), 11);
  EXPECT_EQ(FormatRootAttributes(root, sizeof root, 0, "x"), 0);
  EXPECT_STREQ(root, "");
  EXPECT_EQ(FormatRootAttributes(nullptr, 5, 1, "x"), 0);
}

}  // namespace

namespace {
// Collects the messages meant for model b and its secondary model, apart from ToyMessages.
std::vector<std::string> g_ownMessages;
void OwnCollect(const char* text) { g_ownMessages.push_back(text); }
}  // namespace

TEST(Model, OwnMessageCallbackWinsOverTheSharedDescriptor) {
  // Two models of one schema: the later construction rewrites the descriptor's callback,
  // but each model's reads report to its own.
  ToyModel a(ToyCollect);
  a.Message(ToyCollect);
  ToyModel b(OwnCollect);
  b.Message(OwnCollect);
  // The secondary model's failing Write reports to b's callback, which is the third message.
  STEPmodel secondary(&b);
  ToyMessages().clear();
  g_ownMessages.clear();
  a.Read(false, "/nonexistent/a");
  EXPECT_EQ(ToyMessages().size(), 2u);
  EXPECT_TRUE(g_ownMessages.empty());
  ToyMessages().clear();
  b.Read(false, "/nonexistent/b");
  secondary.Write("/nonexistent/dir/c.stp");
  EXPECT_TRUE(ToyMessages().empty());
  ASSERT_EQ(g_ownMessages.size(), 3u);
  EXPECT_NE(g_ownMessages[2].find("Can't create file"), std::string::npos);
  // Without an own callback the descriptor's (the last constructed) is used.
  ToyModel c(nullptr);
  // Model c has no callback of its own, so its read falls back to the descriptor's message field.
  toySchema.message = OwnCollect;
  g_ownMessages.clear();
  c.Read(false, "/nonexistent/c");
  EXPECT_EQ(g_ownMessages.size(), 2u);
  toySchema.message = nullptr;
}
