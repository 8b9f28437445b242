/*
 * Tests the manager's named object groups. An ObjectNameList is an insertion-ordered set of names,
 * and groups are created and looked up by name. DestroyObjectsInList must destroy each listed
 * object exactly once, and a destroyed object must leave every list. Members are made with
 * MakeMember, whose GroupMember component adds its object's name to the group when constructed and
 * removes it when deleted. EventCounter journals each OnObjectDestroy call so counts and order can
 * be checked. Groups live in the singleton manager and outlast a test, so TearDown empties the
 * lists these tests fill.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestTypes.h"

namespace objtest {
namespace {

using Lines = std::vector<std::string>;

// Copies each name's text in walk order so a list compares with a plain vector; a list filled with
// c, a, b gives {"c", "a", "b"}.
Lines NamesOf(const mrl::ObjectNameList& list) {
  Lines names;
  for (const mrl::Hash& name : list) names.push_back(name.GetText());
  return names;
}

class ObjectGroupsTest : public ObjectTest {
 protected:
  void TearDown() override {
    // Get gives null for a group never created, hence the check; without the Clear, names from one
    // test would still be listed in the next.
    for (const char* group : {"Scratch", "Crates"})
      if (mrl::ObjectNameList* list = mManager.GetGroups().Get(group)) list->Clear();
    ObjectTest::TearDown();
  }
  // An initialised object in the member group (its tag joins on creation,
  // leaves on deletion).
  mrl::Object* MakeMember(const char* name) {
    mrl::Object* object = Make(name);
    // Adding GroupMember already puts the name in the group; InitialiseObject then runs its
    // Initialise, which journals "init GroupMember@<name>".
    object->GetComponents().AddUninitialised<GroupMember>();
    mManager.InitialiseObject(object);
    return object;
  }
  // Dereferences Get unchecked, so it may be called only once the group exists; GroupMember's
  // constructor creates it.
  mrl::ObjectNameList& Members() { return *mManager.GetGroups().Get(GroupMember::sGroupName); }
  // Counts exact matches, so "event A" is not counted for "event AB".
  size_t Count(const std::string& line) const { return std::count(Journal().begin(), Journal().end(), line); }
};

class EventCounter {
 public:
  explicit EventCounter(mrl::ObjectManager& manager) : mManager(manager) {
    mManager.OnObjectDestroy.Add<EventCounter, &EventCounter::OnDestroy>(this);
  }
  ~EventCounter() { mManager.OnObjectDestroy.Remove<EventCounter, &EventCounter::OnDestroy>(this); }
  void OnDestroy(mrl::Object* object) {
    Journal().push_back("event " + object->GetName().GetText());
    // The hook runs after the journal line, so an object destroyed by the hook has its event
    // journaled after the one that caused it.
    if (mHook) mHook(object);
  }
  mrl::ObjectManager& mManager;
  std::function<void(mrl::Object*)> mHook;
};

TEST_F(ObjectGroupsTest, GroupsAreCreatedOnceAndAbsentOnesAreNull) {
  auto& groups = mManager.GetGroups();
  EXPECT_EQ(groups.Get("NeverCreated"), nullptr);
  mrl::ObjectNameList* scratch = groups.Create("Scratch");
  ASSERT_NE(scratch, nullptr);
  scratch->Add("One");
  // Create on an existing name returns the same list with its names kept, here still holding
  // "One".
  EXPECT_EQ(groups.Create("Scratch"), scratch);  // creating again keeps the list
  EXPECT_EQ(groups.Get("Scratch"), scratch);
  EXPECT_EQ(scratch->Size(), 1u);
}

TEST_F(ObjectGroupsTest, NameListIsAnOrderedSetOfNames) {
  mrl::ObjectNameList list;
  EXPECT_TRUE(list.Add("c"));
  EXPECT_TRUE(list.Add("a"));
  EXPECT_TRUE(list.Add("b"));
  // Duplicates and the empty name are refused with false and leave the list unchanged.
  EXPECT_FALSE(list.Add("a"));
  EXPECT_FALSE(list.Add(""));
  EXPECT_EQ(NamesOf(list), (Lines{"c", "a", "b"}));
  EXPECT_EQ(list.Begin()->GetText(), "c");

  EXPECT_TRUE(list.Remove("a"));
  EXPECT_FALSE(list.Remove("a"));
  EXPECT_TRUE(list.Add("a"));  // back at the end
  EXPECT_EQ(NamesOf(list), (Lines{"c", "b", "a"}));

  EXPECT_TRUE(list.Rename("c", "z"));  // keeps its place
  EXPECT_EQ(NamesOf(list), (Lines{"z", "b", "a"}));
  EXPECT_TRUE(list.Rename("z", "b"));  // the new name is listed already: the old one just goes
  EXPECT_EQ(NamesOf(list), (Lines{"b", "a"}));
  EXPECT_FALSE(list.Rename("missing", "q"));
  EXPECT_TRUE(list.Contains("b"));
  EXPECT_FALSE(list.Contains("z"));
  EXPECT_EQ(list.Size(), 2u);
}

TEST_F(ObjectGroupsTest, RemovingOtherNamesKeepsAWalkValid) {
  mrl::ObjectNameList list;
  for (const char* name : {"a", "b", "c", "d"}) list.Add(name);
  Lines seen;
  for (auto it = list.Begin(); it != list.End(); ++it) {
    seen.push_back(it->GetText());
    // Removing a name other than the current one mid-walk is allowed; the walk then skips it,
    // giving a, b, d.
    if (it->GetText() == "a") list.Remove("c");
  }
  EXPECT_EQ(seen, (Lines{"a", "b", "d"}));
}

TEST_F(ObjectGroupsTest, DestroyObjectsInListFiresOncePerMemberWhenAHandlerDestroysAnother) {
  EventCounter counter(mManager);
  for (const char* name : {"A", "B", "C", "D"}) MakeMember(name);
  mrl::Object* outsider = Make("Outsider");
  // Destroying A takes C with it, from inside the event.
  counter.mHook = [this](mrl::Object* object) {
    // Hash comparison, so the hook fires only for A's event and destroys C while the group walk is
    // under way.
    if (object->GetName() == mrl::Hash("A")) mManager.Destroy("C");
  };
  Journal().clear();
  mManager.GetGroups().DestroyObjectsInList(GroupMember::sGroupName);

  for (const char* name : {"A", "B", "C", "D"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Count(std::string("event ") + name), 1u);
    EXPECT_EQ(Count(std::string("shutdown GroupMember@") + name), 1u);
    EXPECT_EQ(Count(std::string("delete GroupMember@") + name), 1u);
    EXPECT_EQ(mManager.Get(name), nullptr);
  }
  // Keeps only the event lines, because shutdown and delete lines interleave with them.
  const Lines events = [] {
    Lines found;
    std::copy_if(Journal().begin(), Journal().end(), std::back_inserter(found),
                 [](const std::string& line) { return line.rfind("event ", 0) == 0; });
    return found;
  }();
  // C's event follows A's because A's handler destroyed it; the walk then reaches B and D and does
  // not fire C again, so each name has exactly one event.
  EXPECT_EQ(events, (Lines{"event A", "event C", "event B", "event D"}));
  EXPECT_TRUE(Members().IsEmpty());
  // Only listed objects are destroyed; an object outside the group is left.
  EXPECT_EQ(mManager.Get("Outsider"), outsider);
}

TEST_F(ObjectGroupsTest, MembersLeavingTheGroupDuringTheWalkAreSkippedSafely) {
  for (const char* name : {"A", "B", "C"}) MakeMember(name);
  // B's shutdown empties the group and destroys C: the walk goes on from its copy.
  auto* b = static_cast<GroupMember*>(mManager.Get("B")->GetComponents().Get("GroupMember"));
  b->mOnShutdown = [this] {
    Members().Clear();
    mManager.Destroy("C");
  };
  mManager.GetGroups().DestroyObjectsInList(GroupMember::sGroupName);
  // All three are gone: A and B by the walk, C by B's hook.
  EXPECT_EQ(mManager.GetObjectCount(), 0u);
  EXPECT_EQ(Count("delete GroupMember@C"), 1u);
}

TEST_F(ObjectGroupsTest, NamesWithoutObjectsAndMissingGroupsDoNothing) {
  mrl::ObjectNameList* scratch = mManager.GetGroups().Create("Scratch");
  scratch->Add("Ghost");
  scratch->Add("Real");
  Make("Real");
  Make("Bystander");
  // Made after the objects, and the journal is still empty here because creating without a
  // resource journals nothing.
  EventCounter counter(mManager);
  mManager.GetGroups().DestroyObjectsInList("NoSuchGroup");
  EXPECT_TRUE(Journal().empty());
  mManager.GetGroups().DestroyObjectsInList("Scratch");
  // Ghost has no object and is skipped; Real was never initialised and has no components, so its
  // event is the only line.
  EXPECT_EQ(Journal(), (Lines{"event Real"}));
  EXPECT_NE(mManager.Get("Bystander"), nullptr);
}

TEST_F(ObjectGroupsTest, DestroyedObjectsLeaveEveryGroup) {
  Make("Box");
  Make("Crate");
  mrl::ObjectNameList* crates = mManager.GetGroups().Create("Crates");
  mrl::ObjectNameList* scratch = mManager.GetGroups().Create("Scratch");
  for (mrl::ObjectNameList* list : {crates, scratch}) {
    list->Add("Box");
    list->Add("Crate");
  }
  // Destroying by name removes it from both lists, keeping the remaining names in place.
  mManager.Destroy("Box");
  EXPECT_EQ(NamesOf(*crates), (Lines{"Crate"}));
  EXPECT_EQ(NamesOf(*scratch), (Lines{"Crate"}));
}

}  // namespace
}  // namespace objtest
