/*
 * Tests the firing rules of DelegateList through a table of cases, in which each Listener records
 * its letter and the list's firing index and may add or remove one entry from inside its call. The
 * other cases cover the remaining behaviour: six arguments passed on, a new list being empty and
 * idle, equality of delegates by object and method, the delegate's memory layout, a firing started
 * from inside another firing, and the skipping of a default delegate. After every firing, a firing
 * index of -1 means the list is idle.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>

#include "mrl/Delegate.h"

namespace {

// A listener writes its letter and the list's firing index when it is called,
// and may change the list once from inside the call.
struct Listener {
  enum class Action { None, AddOther, RemoveOther };

  char letter = '?';
  DelegateList<int>* list = nullptr;
  std::string* trace = nullptr;
  Action action = Action::None;
  Listener* other = nullptr;

  // Appends the letter, then the index the list is firing at, so "B1" means B was called while
  // index 1 fired.
  void OnFire(int) {
    *trace += letter;
    *trace += std::to_string(list->GetFiringIndex());
    // The action is cleared before it is applied, so a listener called again in the same firing,
    // such as one added twice, changes the list only once.
    Action pending = action;
    action = Action::None;
    // Add and Remove match by object and method together, so the target is found by its Listener
    // pointer and OnFire.
    if (pending == Action::AddOther) list->Add<Listener, &Listener::OnFire>(other);
    if (pending == Action::RemoveOther) list->Remove<Listener, &Listener::OnFire>(other);
  }
};

struct FiringCase {
  const char* name;
  const char* initial;       // letters added before firing, in order
  const char* removedFirst;  // letters removed before firing, in order
  char actor;                // listener that changes the list during the firing ('-' none)
  Listener::Action action;
  // Letter of the listener that the actor adds or removes; used only when actor is not '-'.
  char target;
  const char* expectedTrace;  // letter and firing index of every call
  size_t expectedSize;        // entries left after the firing
};

// Lets GoogleTest print a failing case by its name rather than by its bytes.
void PrintTo(const FiringCase& c, std::ostream* out) { *out << c.name; }

// Reading two rows. Under self-removal, B at index 1 removes itself, C moves into index 1 and is
// called there, which gives A0B1C1. Under removing before, B removes A, C moves to index 1, and
// the firing goes on at index 2, which is empty, so C is skipped.
const FiringCase kFiringCases[] = {
    {"Empty list calls nothing", "", "", '-', Listener::Action::None, '-', "", 0},
    {"Entries are called in order of addition", "ABC", "", '-', Listener::Action::None, '-', "A0B1C2", 3},
    {"Added while firing is called last in the same firing", "ABC", "", 'A', Listener::Action::AddOther, 'D',
     "A0B1C2D3", 4},
    {"Self-removal calls the entry moving into its place next", "ABC", "", 'B', Listener::Action::RemoveOther, 'B',
     "A0B1C1", 2},
    {"Only entry removing itself ends the firing", "A", "", 'A', Listener::Action::RemoveOther, 'A', "A0", 0},
    {"Removing an entry behind skips it", "ABC", "", 'A', Listener::Action::RemoveOther, 'C', "A0B1", 2},
    {"Removing an entry before skips the one after the current", "ABC", "", 'B', Listener::Action::RemoveOther, 'A',
     "A0B1", 2},
    {"Removing a pair never added changes nothing", "AB", "C", '-', Listener::Action::None, '-', "A0B1", 2},
    {"A pair added twice is called twice", "ABA", "", '-', Listener::Action::None, '-', "A0B1A2", 3},
    {"Removing a pair added twice removes the first only", "ABA", "A", '-', Listener::Action::None, '-', "B0A1", 2},
};

class DelegateListFiring : public ::testing::TestWithParam<FiringCase> {};

TEST_P(DelegateListFiring, CallsAndIndexFollowTheFiringRule) {
  const FiringCase& c = GetParam();
  DelegateList<int> list;
  std::string trace;
  std::array<Listener, 4> listeners;
  // Four listeners, A to D. D is never in an initial list and is only reachable as the target of
  // AddOther.
  for (size_t i = 0; i < listeners.size(); ++i) listeners[i] = Listener{static_cast<char>('A' + i), &list, &trace};
  auto byLetter = [&](char letter) { return &listeners[static_cast<size_t>(letter - 'A')]; };

  for (const char* l = c.initial; *l; ++l) list.Add<Listener, &Listener::OnFire>(byLetter(*l));
  for (const char* l = c.removedFirst; *l; ++l) list.Remove<Listener, &Listener::OnFire>(byLetter(*l));
  if (c.actor != '-') {
    byLetter(c.actor)->action = c.action;
    byLetter(c.actor)->other = byLetter(c.target);
  }

  // The argument 7 is ignored by OnFire. Only the calls and the indices are checked.
  list.Fire(7);

  EXPECT_EQ(trace, c.expectedTrace);
  EXPECT_EQ(list.Size(), c.expectedSize);
  EXPECT_EQ(list.IsEmpty(), c.expectedSize == 0);
  EXPECT_EQ(list.GetFiringIndex(), -1);
}

// Test names may hold only letters, digits and underscores, so each case name keeps just its
// alphanumeric characters, e.g. "Empty list calls nothing" becomes "Emptylistcallsnothing".
INSTANTIATE_TEST_SUITE_P(Cases, DelegateListFiring, ::testing::ValuesIn(kFiringCases),
                         [](const ::testing::TestParamInfo<FiringCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

struct SixArguments {
  int sum = 0;
  float last = 0.0f;
  void OnResolution(int a, int b, int c, int d, int e, float f) {
    sum = a + b + c + d + e;
    last = f;
  }
};

struct Counter {
  int calls = 0;
  void Hit() { ++calls; }
  void Other() {}
};

TEST(DelegateList, HandsEveryArgumentOnByValue) {
  DelegateList<int, int, int, int, int, float> onResolution;
  SixArguments target;
  onResolution.Add<SixArguments, &SixArguments::OnResolution>(&target);
  onResolution.Fire(1, 2, 3, 4, 5, 1.5f);
  EXPECT_EQ(target.sum, 15);
  EXPECT_EQ(target.last, 1.5f);
}

TEST(DelegateList, NewListIsIdleAndEmpty) {
  DelegateList<> list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.GetFiringIndex(), -1);
}

// Two delegates are equal only when both the object pointer and the bound method match.
TEST(Delegate, EqualOnlyWhenObjectAndMethodMatch) {
  Counter first, second;
  auto hitFirst = Delegate<>::FromMethod<Counter, &Counter::Hit>(&first);
  EXPECT_EQ(hitFirst, (Delegate<>::FromMethod<Counter, &Counter::Hit>(&first)));
  EXPECT_NE(hitFirst, (Delegate<>::FromMethod<Counter, &Counter::Hit>(&second)));
  EXPECT_NE(hitFirst, (Delegate<>::FromMethod<Counter, &Counter::Other>(&first)));
  EXPECT_EQ(hitFirst.object, &first);

  // Removing by another method of the same object leaves the entry.
  DelegateList<> list;
  list.Add(hitFirst);
  // Same object but a different method: nothing matches, so Hit is still called once.
  list.Remove<Counter, &Counter::Other>(&first);
  list.Fire();
  EXPECT_EQ(first.calls, 1);
}

// Two pointers with object first and stub second, checked at compile time.
TEST(Delegate, LayoutIsObjectThenStub) {
  static_assert(sizeof(Delegate<int>) == 2 * sizeof(void*));
  static_assert(offsetof(Delegate<int>, object) == 0);
  static_assert(offsetof(Delegate<int>, stub) == sizeof(void*));
}

struct Refirer {
  DelegateList<>* list = nullptr;
  std::string* trace = nullptr;
  char letter = '?';
  bool refire = false;
  void OnFire() {
    *trace += letter;
    if (!refire) return;
    refire = false;
    list->Fire();
  }
};

// B fires the list again once from its own call. The inner firing calls A, B and C, then the outer
// firing resumes after B with C, which gives ABABCC.
TEST(DelegateList, FiringFromInsideADelegateResumesTheOuterFiring) {
  DelegateList<> list;
  std::string trace;
  Refirer a{&list, &trace, 'A'}, b{&list, &trace, 'B', true}, c{&list, &trace, 'C'};
  list.Add<Refirer, &Refirer::OnFire>(&a);
  list.Add<Refirer, &Refirer::OnFire>(&b);
  list.Add<Refirer, &Refirer::OnFire>(&c);
  list.Fire();
  // The inner firing runs in full, then the outer one goes on after B.
  EXPECT_EQ(trace, "ABABCC");
  EXPECT_EQ(list.GetFiringIndex(), -1);
}

TEST(DelegateList, DefaultDelegateIsSkippedWhenFired) {
  DelegateList<> list;
  Counter counter;
  // A default-constructed delegate stays in the list but is passed over, so only the counter's
  // entry runs.
  list.Add(Delegate<>{});
  list.Add<Counter, &Counter::Hit>(&counter);
  list.Fire();
  EXPECT_EQ(counter.calls, 1);
}

}  // namespace
