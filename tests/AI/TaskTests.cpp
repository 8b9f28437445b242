// The composites and decorators over stub leaves, the registry and the
// shuffle of the random kinds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AI/BTParallelSelector.h"
#include "AI/BTRandomComposite.h"
#include "AI/BTRandomSelector.h"
#include "AI/BTSelector.h"
#include "AI/TaskFactoryRegistry.h"
#include "AIFixture.h"
#include "ObjectComponents/Behavior.h"
#include "mrl/Random.h"

namespace tvk::test {
namespace {

// Short names let the table rows below hold status lists compactly.
constexpr int S = Success, F = Failure, R = Running, B = Break;

// Gives nullptr for any name the BTTask registry lacks, the abstract BTTask itself included.
BTTask* Make(const char* className) { return TaskFactoryRegistry<BTTask>::Instance().Create(className); }

// The root goes to DeleteTree rather than plain delete. The stub children are handed to AddChild
// as raw new pointers and are never deleted on their own.
struct TreeDeleter {
  void operator()(BTTask* task) const { DeleteTree(task); }
};
using Tree = std::unique_ptr<BTTask, TreeDeleter>;

// One case: a parent of the class over stub children (label, results), the
// statuses of successive Runs without reset and the journal of child runs
// and resets ("a" a run of child a, "ra" a reset of it).
struct TickCase {
  const char* name;
  const char* parent;
  std::vector<std::pair<std::string, std::vector<int>>> children;
  std::vector<int> statuses;
  std::string journal;
};

// Test listings name a case by its name, not by its bytes.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TickTable : public ::testing::TestWithParam<TickCase> {};

// The parent is built from its class name, and the stubs share one journal. Run is called once per
// expected status with no reset in between, so each composite's saved index carries over from run
// to run.
TEST_P(TickTable, RunsGiveTheStatusesAndTickTheChildren) {
  const TickCase& c = GetParam();
  std::string journal;
  Tree parent(Make(c.parent));
  ASSERT_NE(parent, nullptr) << c.parent;
  for (const auto& [label, results] : c.children) parent->AddChild(new StubTask(label, results, &journal));
  std::vector<int> statuses;
  for (size_t i = 0; i < c.statuses.size(); ++i) statuses.push_back(parent->Run());
  EXPECT_EQ(statuses, c.statuses);
  EXPECT_EQ(journal, c.journal);
}

// Traced examples: a selector keeps its index, so after a fails and b runs, the second run goes
// straight to b ("abb"); once all fail it runs nothing more. A prioritized list starts from a each
// run ("abab"). The indefinite filter runs then resets its child after every status except Running
// and Break ("a", "ra" per restart). The until decorators reset and report Running until their
// ending status. A task reference passes any status, even 9.
INSTANTIATE_TEST_SUITE_P(
    Composites, TickTable,
    ::testing::Values(
        TickCase{"SelectorFailingThenRunning", "BTSelector", {{"a", {F}}, {"b", {R}}}, {R, R}, "abb"},
        TickCase{"SelectorAllFailingStaysFailed", "BTSelector", {{"a", {F}}, {"b", {F}}}, {F, F}, "ab"},
        TickCase{"SelectorWithoutChildren", "BTSelector", {}, {F}, ""},
        TickCase{"SelectorPassesBreak", "BTSelector", {{"a", {F}}, {"b", {B}}}, {B, B}, "abb"},
        TickCase{"SelectorSucceededChildRunsAgain", "BTSelector", {{"a", {S}}}, {S, S}, "aa"},
        TickCase{"SequenceAllSucceedingStaysDone", "BTSequence", {{"a", {S}}, {"b", {S}}}, {S, S}, "ab"},
        TickCase{"SequenceStopsAtFailure", "BTSequence", {{"a", {S}}, {"b", {F}}}, {F, F}, "abb"},
        TickCase{"SequenceWithoutChildren", "BTSequence", {}, {S}, ""},
        TickCase{"ParallelSelectorIndexWalk", "BTParallelSelector", {{"a", {R}}, {"b", {R, S}}}, {R, S, R, R}, "ababa"},
        TickCase{"ParallelSelectorAllFail", "BTParallelSelector", {{"a", {F}}, {"b", {R, F}}}, {R, F}, "abb"},
        TickCase{"ParallelSelectorWithoutChildren", "BTParallelSelector", {}, {R, R}, ""},
        TickCase{"ParallelSequence", "BTParallelSequence", {{"a", {S}}, {"b", {R, S}}}, {R, S}, "abb"},
        TickCase{"ParallelSequenceFailsAtOnce", "BTParallelSequence", {{"a", {F}}, {"b", {R}}}, {F, R}, "ab"},
        TickCase{"PrioritizedListFromTheTopEachTick", "BTPrioritizedList", {{"a", {F}}, {"b", {R}}}, {R, R}, "abab"},
        TickCase{"PrioritizedListAllFail", "BTPrioritizedList", {{"a", {F}}}, {F, F}, "aa"},
        TickCase{"Inverter", "BTInverter", {{"a", {S, F, R, B}}}, {F, S, R, B}, "aaaa"},
        TickCase{"FailFilter", "BTFailFilter", {{"a", {F, B, S}}}, {S, B, S}, "aaa"},
        TickCase{"IndefiniteFilterRestarts", "BTIndefiniteFilter", {{"a", {S, F, 7, R, B}}}, {R, R, R, R, B},
                 "araaraaraaa"},
        TickCase{"UntilFail", "BTUntilFail", {{"a", {S, S, F}}}, {R, R, F}, "araaraa"},
        TickCase{"UntilSucceed", "BTUntilSucceed", {{"a", {F, S}}}, {R, S}, "araa"},
        TickCase{"DecoratorRunsOnlyItsFirstChild", "BTInverter", {{"a", {S}}, {"b", {F}}}, {F}, "a"},
        TickCase{"DecoratorWithoutChild", "BTInverter", {}, {F}, ""},
        TickCase{"TaskReferenceWithoutChild", "BTTaskReference", {}, {F}, ""},
        TickCase{"TaskReferencePasses", "BTTaskReference", {{"a", {R, 9}}}, {R, 9}, "aa"}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// Each run the sequence succeeds through a and b. The filter then resets the whole subtree, and
// the reset reaches both stubs ("ra", "rb"), so the next run starts again from a.
TEST(TaskTreeTest, IndefiniteFilterRestartsASequenceFromItsFirstChild) {
  std::string journal;
  Tree filter(Make("BTIndefiniteFilter"));
  BTTask* sequence = Make("BTSequence");
  sequence->AddChild(new StubTask("a", {S}, &journal));
  sequence->AddChild(new StubTask("b", {S}, &journal));
  filter->AddChild(sequence);
  EXPECT_EQ(filter->Run(), Running);
  EXPECT_EQ(filter->Run(), Running);
  EXPECT_EQ(journal, "abrarbabrarb");
}

// Break stops at once: the journal holds no reset and b is not run again.
TEST(TaskTreeTest, BreakPassesThroughASelectorAndAnIndefiniteFilterWithoutReset) {
  std::string journal;
  Tree filter(Make("BTIndefiniteFilter"));
  BTTask* selector = Make("BTSelector");
  selector->AddChild(new StubTask("a", {F}, &journal));
  selector->AddChild(new StubTask("b", {B}, &journal));
  filter->AddChild(selector);
  EXPECT_EQ(filter->Run(), Break);
  EXPECT_EQ(journal, "ab");
}

// After one run the selector sits at index 1, since a failed and b is running. The clone carries
// that index and tag bit 5, with new children whose parent is the clone. ResetTree puts the
// original back to index 0 and journals the stubs' resets after the "ab" run.
TEST(TaskTreeTest, ResetTreeResetsChildrenFirstAndCloneCopiesDeeplyWithoutOwner) {
  std::string journal;
  Tree selector(Make("BTSelector"));
  selector->AddChild(new StubTask("a", {F}, &journal));
  selector->AddChild(new StubTask("b", {R}, &journal));
  selector->SetTagBit(5);
  selector->Run();
  Tree copy(selector->Clone());
  EXPECT_EQ(dynamic_cast<BTSelector&>(*copy).GetIndex(), 1u);
  EXPECT_EQ(copy->GetTags(), 1u << 5);
  ASSERT_EQ(copy->GetChildren().size(), 2u);
  EXPECT_NE(copy->GetChildren()[0], selector->GetChildren()[0]);
  EXPECT_EQ(copy->GetChildren()[0]->GetParent(), copy.get());
  ResetTree(selector.get());
  EXPECT_EQ(dynamic_cast<BTSelector&>(*selector).GetIndex(), 0u);
  EXPECT_EQ(journal, "abrarb");
}

// Each Make gives a new object. Registering BTSelector again is refused, and the first factory
// stays: a third Make still gives an object, where the refused factory would give nullptr.
TEST(TaskRegistryTest, CreatesNewObjectsByNameAndKeepsTheFirstRegistration) {
  Tree first(Make("BTSelector"));
  Tree second(Make("BTSelector"));
  EXPECT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(dynamic_cast<BTSelector*>(first.get()), nullptr);
  EXPECT_EQ(Make("BTTask"), nullptr);
  EXPECT_EQ(Make("NoSuchTask"), nullptr);
  for (const char* name : {"BTAction", "BTCondition", "BTFailFilter", "BTIndefiniteFilter", "BTInverter",
                           "BTParallelSelector", "BTParallelSequence", "BTPrioritizedList", "BTRandomSelector",
                           "BTRandomSequence", "BTSelector", "BTSequence", "BTSubtreeLookup", "BTTaskReference",
                           "BTUntilFail", "BTUntilSucceed"})
    EXPECT_TRUE(TaskFactoryRegistry<BTTask>::Instance().IsRegistered(name)) << name;
  auto& registry = TaskFactoryRegistry<BTTask>::Instance();
  EXPECT_FALSE(registry.Register(mrl::Hash("BTSelector"), [] { return static_cast<BTTask*>(nullptr); }));
  Tree third(Make("BTSelector"));
  EXPECT_NE(third, nullptr);
}

// Its RegistryBase is itself, so TaskFactoryRegistry<Unregistered> is a registry of its own that
// no class has entered.
struct Unregistered {
  using RegistryBase = Unregistered;
};

TEST(TaskRegistryTest, AFamilyWithoutRegistrationsCreatesNothing) {
  EXPECT_EQ(TaskFactoryRegistry<Unregistered>::Instance().Create("Default"), nullptr);
}

// The order the shuffle loop gives from the generator's next draws.
std::vector<int> ExpectedOrder(int count) {
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  for (int k = 1; k < count; ++k) std::swap(order[k], order[(mrl::Random::Next() & 0x7FFF) % (k + 1)]);
  return order;
}

std::string Labels(const std::vector<int>& order) {
  std::string text;
  for (int i : order) text += static_cast<char>('a' + i);
  return text;
}

// The three orders are computed from seed 1234 ahead of time, then the seed is set again. The
// archetype's Run takes the same draws as the first order, and with every child failing each runs
// once in shuffled order. The copies shuffle on their own runs with the following draws, so they
// do not share the archetype's order.
TEST(RandomCompositeTest, OrderIsTheShuffleLoopsAndCopiesShuffleIndependently) {
  constexpr int kChildren = 6;
  mrl::Random::Seed(1234);
  const std::string first = Labels(ExpectedOrder(kChildren));
  const std::string second = Labels(ExpectedOrder(kChildren));
  const std::string third = Labels(ExpectedOrder(kChildren));
  // Without distinct orders, copies reusing one shuffle would pass unnoticed.
  ASSERT_NE(first, second);

  std::string journal;
  Tree archetype(Make("BTRandomSelector"));
  for (int i = 0; i < kChildren; ++i)
    archetype->AddChild(new StubTask(std::string(1, static_cast<char>('a' + i)), {F}, &journal));
  Tree copyA(archetype->Clone());
  Tree copyB(archetype->Clone());
  mrl::Random::Seed(1234);
  EXPECT_EQ(archetype->Run(), Failure);
  EXPECT_EQ(journal, first);

  journal.clear();
  copyA->Run();
  EXPECT_EQ(journal, second);
  journal.clear();
  copyB->Run();
  EXPECT_EQ(journal, third);
}

// 40000 entries exceed the 32768 values of a 15-bit draw. The fake pointers 1 to 40000 are only
// counted, never dereferenced. The checks are that every value appears exactly once and that the
// last one has moved.
TEST(RandomCompositeTest, ShuffleWidensTheDrawForLongLists) {
  std::vector<BTTask*> order(40000, nullptr);
  for (size_t i = 0; i < order.size(); ++i) order[i] = reinterpret_cast<BTTask*>(i + 1);
  mrl::Random::Seed(7);
  BTRandomComposite::Shuffle(order);
  std::vector<bool> seen(order.size() + 1, false);
  for (BTTask* entry : order) seen[reinterpret_cast<size_t>(entry)] = true;
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 40000);
  EXPECT_NE(order.back(), reinterpret_cast<BTTask*>(40000));
}

// After succeeding, a second run calls no child. Only ResetTree starts it over.
TEST(RandomCompositeTest, RandomSequenceSucceedsWhenEveryChildSucceeds) {
  std::string journal;
  Tree sequence(Make("BTRandomSequence"));
  sequence->AddChild(new StubTask("a", {S}, &journal));
  sequence->AddChild(new StubTask("b", {S}, &journal));
  EXPECT_EQ(sequence->Run(), Success);
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_EQ(sequence->Run(), Success);
  EXPECT_EQ(journal.size(), 2u);
  ResetTree(sequence.get());
  EXPECT_EQ(sequence->Run(), Success);
  EXPECT_EQ(journal.size(), 8u);  // then two resets ("ra", "rb") and two runs
}

class TagTest : public AIFixture {};

// The stub tagged with bit 3 is skipped while the owner's Behavior state lacks that bit, so u
// runs. Once the bit is set, t, higher in the list, runs and reports Running, so u is not reached.
TEST_F(TagTest, PrioritizedListSkipsATaskWhoseTagIsNotInTheOwnersState) {
  mrl::Object* object = AIFixture::Make("tagged", "<Object><Component type=\"Behavior\"/></Object>");
  ASSERT_NE(object, nullptr);
  auto* behavior = object->GetComponents().Get<OC::Behavior>();
  ASSERT_NE(behavior, nullptr);
  std::string journal;
  Tree list(TaskFactoryRegistry<BTTask>::Instance().Create("BTPrioritizedList"));
  auto* tagged = new StubTask("t", {R}, &journal);
  tagged->SetTagBit(3);
  list->AddChild(tagged);
  list->AddChild(new StubTask("u", {R}, &journal));
  list->SetOwner(object);
  EXPECT_EQ(list->Run(), Running);
  EXPECT_EQ(journal, "u");
  behavior->SetStateBit(3, true);
  list->Run();
  EXPECT_EQ(journal, "ut");
}

// An untagged task qualifies with no owner. A tagged one fails both with no owner and with an
// owner that has no Behavior component.
TEST_F(TagTest, WithoutOwnerOrBehaviorOnlyATaskWithoutTagsQualifies) {
  StubTask plain("p", {S}, nullptr);
  StubTask tagged("t", {S}, nullptr);
  tagged.SetTagBit(0);
  EXPECT_TRUE(plain.TagsSatisfied());
  EXPECT_FALSE(tagged.TagsSatisfied());
  mrl::Object* bare = AIFixture::Make("bare");
  tagged.SetOwner(bare);
  EXPECT_FALSE(tagged.TagsSatisfied());
}

}  // namespace
}  // namespace tvk::test
