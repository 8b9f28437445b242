// The Behavior component: its trees from the library, the active behaviour,
// the state bits and their timers, its file form and damaged input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AIFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "ObjectComponents/Behavior.h"
#include "mrl/FileInfo.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {
namespace {

// Each action logs its runs and resets to "calls". Clone returns the action's name, so a clone
// shows up as "clone walk". destroyOnRun lets one test destroy the object from inside its own
// leaf.
constexpr const char* kActions = R"(
function Run(name, id, dt) { calls.append("run " + name); if (destroyOnRun) destroyobject(_obj); return actionResult; }
function Reset(name, id) { calls.append("reset " + name); }
function Clone(name, id) { calls.append("clone " + name); return name; }
)";

// The decision tree's only leaf. The tests set dagResult to 1 to make it fail.
constexpr const char* kConditions = R"(
function Test(name, id) { return dagResult; }
)";

class BehaviorTest : public AIFixture {
 protected:
  void SetUp() override {
    AIFixture::SetUp();
    // _btlib must be bound before the script below builds trees through it.
    bind::Table::Root(VM()).SetValue("_btlib", &Library());
    AddCommonScripts(StandardCloneArchetype(), kActions, kConditions);
    // Three library trees: "Dag" holds condition "dag", "Walker" holds action "walk" and "Other"
    // holds action "other". calls is emptied so each test sees only what it causes.
    RunScript(R"(
      actionResult <- 2; dagResult <- 0; destroyOnRun <- false;
      _btlib.addtree("Dag", _btlib.createcondition("dag", 0));
      _btlib.addtree("Walker", _btlib.createaction("walk", 1));
      _btlib.addtree("Other", _btlib.createaction("other", 2));
      calls.clear();)");
  }
  void TearDown() override {
    bind::Table::Root(VM()).DeleteSlot("_btlib");
    AIFixture::TearDown();
  }

  // "walk" and "stroll" both name the Walker tree, which lets the tests check sharing.
  static constexpr const char* kTrees =
      "<BehaviorDAG>Dag</BehaviorDAG>"
      "<BehaviorTree name=\"walk\">Walker</BehaviorTree>"
      "<BehaviorTree name=\"stroll\">Walker</BehaviorTree>"
      "<BehaviorTree name=\"run\">Other</BehaviorTree>";

  // Returns null when the object cannot be made. The scripts below reach the component as
  // _obj.getBehavior().
  OC::Behavior* MakeBehavior(const std::string& members = kTrees) {
    mrl::Object* object = AIFixture::Make("unit", "<Object><Component type=\"Behavior\">" + members + "</Component></Object>");
    if (!object) return nullptr;
    Expose(object);
    return object->GetComponents().Get<OC::Behavior>();
  }
  // A frame of 0.25 s: the game holds the time, the component update set
  // ticks the components.
  void Frame() {
    // The game clock has to advance before the update handler reads it.
    mGame->Tick(0.25);
    mrl::Services::Get<OCUpdateDrawHandler>()->Update(mGame->GetGameTime());
  }
};

TEST_F(BehaviorTest, TwoNamesOnOneTreeShareACopyAndSwitchingBetweenThemResetsNothing) {
  OC::Behavior* behavior = MakeBehavior();
  ASSERT_NE(behavior, nullptr);
  // Walker is cloned only once, although two names use it.
  EXPECT_EQ(JoinArray("calls"), "clone Dag,clone Walker,clone walk,clone Other,clone other");
  RunScript("calls.clear();");
  EXPECT_TRUE(behavior->SetBehavior("walk"));
  BTTask* walkTree = behavior->GetActiveTree();
  EXPECT_TRUE(behavior->SetBehavior("stroll"));
  // Both names hand out the same tree, so switching between them is only a change of name.
  EXPECT_EQ(behavior->GetActiveTree(), walkTree);
  EXPECT_EQ(behavior->GetActiveName(), "stroll");
  EXPECT_EQ(JoinArray("calls"), "");
  // An unknown name returns false and leaves the active name unchanged.
  EXPECT_FALSE(behavior->SetBehavior("fly"));
  EXPECT_EQ(behavior->GetActiveName(), "stroll");
}

TEST_F(BehaviorTest, SetBehaviorTwiceResetsNothingAndSwitchingResetsOnce) {
  OC::Behavior* behavior = MakeBehavior();
  RunScript("calls.clear();");
  EXPECT_TRUE(Evaluate<bool>("_obj.getBehavior().SetBehavior(\"walk\")"));
  EXPECT_TRUE(Evaluate<bool>("_obj.getBehavior().SetBehavior(\"walk\")"));
  EXPECT_EQ(JoinArray("calls"), "");
  EXPECT_TRUE(Evaluate<bool>("_obj.getBehavior().SetBehavior(\"run\")"));
  // Choosing the same name again resets nothing. Switching to another tree resets the old one
  // once.
  EXPECT_EQ(JoinArray("calls"), "reset walk");
  Frame();
  EXPECT_EQ(JoinArray("calls"), "reset walk,run other");
  // A name that is not active, or that is unknown, leaves the active behaviour running.
  RunScript("_obj.getBehavior().TerminateIfActive(\"walk\"); _obj.getBehavior().TerminateIfActive(\"nothing\");");
  EXPECT_EQ(behavior->GetActiveName(), "run");
  // Ending the active behaviour resets its tree and leaves no active tree.
  RunScript("_obj.getBehavior().TerminateIfActive(\"run\");");
  EXPECT_EQ(behavior->GetActiveTree(), nullptr);
  EXPECT_EQ(JoinArray("calls"), "reset walk,run other,reset other");
}

TEST_F(BehaviorTest, AFailingDecisionTreeKeepsNoActiveBehaviour) {
  OC::Behavior* behavior = MakeBehavior();
  behavior->SetBehavior("walk");
  RunScript("dagResult <- 1; calls.clear();");
  Frame();
  Frame();
  EXPECT_EQ(behavior->GetActiveTree(), nullptr);
  EXPECT_EQ(behavior->GetActiveName(), "");
  // Only one reset shows over the two frames: once the failure has cleared the behaviour, nothing
  // is left to reset.
  EXPECT_EQ(JoinArray("calls"), "reset walk");
}

TEST_F(BehaviorTest, AFinishedBehaviourIsResetAndRunsAgain) {
  OC::Behavior* behavior = MakeBehavior();
  behavior->SetBehavior("walk");
  RunScript("actionResult <- 0; calls.clear();");
  Frame();
  Frame();
  // An action that returns 0 is reset after each run, yet its name stays active.
  EXPECT_EQ(JoinArray("calls"), "run walk,reset walk,run walk,reset walk");
  EXPECT_EQ(behavior->GetActiveName(), "walk");
}

TEST_F(BehaviorTest, StimulateSetsTheBitAfterTheThresholdAndClearsItAfterTheDuration) {
  OC::Behavior* behavior = MakeBehavior();
  Frame();
  // Below the 0.5 threshold the call returns false. After one more frame it returns true.
  EXPECT_FALSE(Evaluate<bool>("_obj.getBehavior().Stimulate(3, 0.5, 2)"));
  Frame();
  EXPECT_TRUE(Evaluate<bool>("_obj.getBehavior().Stimulate(3, 0.5, 2)"));
  int updates = 0;
  while (behavior->GetBitVal(3) && updates < 20) {
    Frame();
    ++updates;
  }
  // A duration of 2 s at 0.25 s a frame clears the bit after 8 frames.
  EXPECT_EQ(updates, 8);

  // The two-argument form sets the bit at once, and a timed call can later clear it: 0.5 s is 2
  // frames.
  RunScript("_obj.getBehavior().Stimulate(4, true);");
  EXPECT_TRUE(behavior->GetBitVal(4));
  EXPECT_TRUE(Evaluate<bool>("_obj.getBehavior().Stimulate(4, 0.5, 0.5)"));
  Frame();
  EXPECT_TRUE(behavior->GetBitVal(4));
  Frame();
  EXPECT_FALSE(behavior->GetBitVal(4));
}

TEST_F(BehaviorTest, StateBitsReadAsOneNumberAndBitNumbersAreChecked) {
  MakeBehavior();
  RunScript("_obj.getBehavior().SetStateBit(0, true); _obj.getBehavior().SetStateBit(3, true);");
  // Bits 0 and 3 read as 1 + 8 = 9.
  EXPECT_EQ(Evaluate<int>("_obj.getBehavior().GetStateVal()"), 9);
  EXPECT_TRUE(Evaluate<bool>("_obj.getBehavior().GetBitVal(3)"));
  RunScript("_obj.getBehavior().SetStateBit(31, true);");
  // Bit 31 is the sign bit of the int, so the value turns negative.
  EXPECT_LT(Evaluate<int>("_obj.getBehavior().GetStateVal()"), 0);
  for (const char* call : {"GetBitVal(32)", "GetBitVal(-1)", "SetStateBit(32, true)", "Stimulate(-1, 0.5, 1.0)",
                           "Stimulate(40, true)"}) {
    LogCapture log;
    // A bit number outside 0 to 31 makes the script call fail. The capture keeps its log lines.
    EXPECT_FALSE(RunScript(std::string("_obj.getBehavior().") + call + ";")) << call;
  }
}

TEST_F(BehaviorTest, DamagedMembersAreSkippedWithALogLineAndTheRestLoads) {
  LogCapture log;
  // The members are damaged in turn: a missing DAG, a tree without a name, an empty tree and an
  // unknown tree. The last member is well formed.
  OC::Behavior* behavior = MakeBehavior(
      "<BehaviorDAG>NoSuchDag</BehaviorDAG>"
      "<BehaviorTree>Walker</BehaviorTree>"
      "<BehaviorTree name=\"empty\"></BehaviorTree>"
      "<BehaviorTree name=\"lost\">NoSuchTree</BehaviorTree>"
      "<BehaviorTree name=\"run\">Other</BehaviorTree>");
  ASSERT_NE(behavior, nullptr);
  EXPECT_EQ(behavior->GetDecisionTree(), nullptr);
  EXPECT_TRUE(behavior->SetBehavior("run"));
  EXPECT_FALSE(behavior->SetBehavior("empty"));
  EXPECT_FALSE(behavior->SetBehavior("lost"));
  EXPECT_EQ(log.Matching("BehaviorTree skipped").size(), 3u);
  EXPECT_EQ(log.Matching("BehaviorDAG skipped").size(), 1u);
  for (const mrl::LogMessage& message : log.Matching("skipped")) EXPECT_EQ(message.level, mrl::LOG_ERROR);
  EXPECT_EQ(log.Matching("has no decision tree").size(), 1u);
  // Without a decision tree the active behaviour runs alone.
  RunScript("calls.clear();");
  Frame();
  EXPECT_EQ(JoinArray("calls"), "run other");
}

TEST_F(BehaviorTest, TheFileFormHasTheRootComponentAndIsRead) {
  // Even with no members, the written file has the Component root.
  OC::Behavior* behavior = MakeBehavior("");
  const std::string written = (mFolder / "written.xml").string();
  behavior->Serialise(mrl::FileInfo(written));
  std::stringstream text;
  text << std::ifstream(written).rdbuf();
  EXPECT_NE(text.str().find("<Component"), std::string::npos);
  const std::string path = Write("behavior.xml", std::string("<Component>") + kTrees + "</Component>");
  behavior->Deserialise(mrl::FileInfo(path));
  EXPECT_NE(behavior->GetDecisionTree(), nullptr);
  EXPECT_TRUE(behavior->SetBehavior("stroll"));
}

TEST_F(BehaviorTest, ALeafThatDestroysItsObjectLeavesNothingDangling) {
  // Bound as a native script function. It is deleted at the end because the fixture's TearDown
  // removes only its own fixed list of slots.
  bind::Table::Root(VM()).Func("destroyobject",
                               [](mrl::Object* object) { mrl::ObjectManager::Instance().Destroy(object); });
  OC::Behavior* behavior = MakeBehavior();
  ASSERT_NE(behavior, nullptr);
  behavior->SetBehavior("walk");
  RunScript("destroyOnRun <- true; actionResult <- 0;");
  // The object is gone after its own leaf destroys it mid-frame.
  Frame();
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("unit")), nullptr);
  // A further frame must not reach the destroyed component.
  Frame();
  bind::Table::Root(VM()).DeleteSlot("destroyobject");
}

}  // namespace
}  // namespace tvk::test
