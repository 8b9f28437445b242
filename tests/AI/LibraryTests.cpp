// The script leaves and the behaviour-tree library through real scripts.
#include <gtest/gtest.h>

#include <string>

#include "AI/BTAction.h"
#include "AI/BTCondition.h"
#include "AI/BTSubtreeLookup.h"
#include "AI/TaskFactoryRegistry.h"
#include "AIFixture.h"
#include "Tools/ScriptManager.h"

namespace tvk::test {
namespace {

// Each function appends to the calls array, in which tests read the order of calls. Run returns
// the global actionResult and Clone returns cloneName, so tests steer both by setting those
// globals; SetParent writes "null" for a null owner.
constexpr const char* kActions = R"(
function Run(name, id, dt) { calls.append("run " + name + " " + id); return actionResult; }
function Clone(name, id) { calls.append("clone " + name + " " + id); return cloneName; }
function Reset(name, id) { calls.append("reset " + name + " " + id); }
function SetParent(name, id, owner) { calls.append("parent " + name + " " + (owner == null ? "null" : owner.getname())); }
)";

// Test always returns 0, which the leaf reports as Success. These scripts define no SetParent.
constexpr const char* kConditions = R"(
function Test(name, id) { calls.append("test " + name + " " + id); return 0; }
function Reset(name, id) { calls.append("condition reset"); }
)";

class LeafTest : public AIFixture {
 protected:
  void SetUp() override {
    AIFixture::SetUp();
    AddCommonScripts(StandardCloneArchetype(), kActions, kConditions);
    // Both globals must exist before any Run or Clone reads them.
    RunScript("actionResult <- 0; cloneName <- \"copy\";");
  }
  BTTask* Leaf(const char* className, const char* name, mrl::Uint32 id) {
    return Library().CreateLeaf(className, name, id);
  }
};

TEST_F(LeafTest, ActionStatusIsTheScriptsNumberTruncated) {
  BTTask* action = Leaf("BTAction", "walk", 1);
  struct Case {
    const char* result;
    int status;
  };
  // The cases give 0 Success, 1 Failure, 2 Running and 3 Break; the fraction is cut off toward
  // zero, so 2.9 gives Running, 1.2 Failure and -0.5 gives 0, Success.
  for (const Case& c : {Case{"2", Running}, Case{"2.9", Running}, Case{"0", Success}, Case{"1.2", Failure},
                        Case{"3", Break}, Case{"-0.5", Success}}) {
    RunScript(std::string("actionResult <- ") + c.result + ";");
    EXPECT_EQ(action->Run(), c.status) << c.result;
  }
}

TEST_F(LeafTest, AResultThatIsNoNumberFailsAndIsLoggedOncePerName) {
  LogCapture log;
  BTTask* action = Leaf("BTAction", "odd", 1);
  // A string that holds a digit is no number either.
  for (const char* result : {"true", "null", "\"2\""}) {
    RunScript(std::string("actionResult <- ") + result + ";");
    EXPECT_EQ(action->Run(), Failure) << result;
  }
  // Three failing runs, one log entry for the name.
  EXPECT_EQ(log.Matching("\"odd\" fails: its function Run returned no number").size(), 1u);
}

TEST_F(LeafTest, TwoActionsOfOneNamePassTheirOwnIds) {
  BTTask* first = Leaf("BTAction", "walk", 1);
  BTTask* second = Leaf("BTAction", "walk", 2);
  first->Run();
  second->Run();
  first->Run();
  // Both leaves call the same script function, each with its own id.
  EXPECT_EQ(JoinArray("calls"), "run walk 1,run walk 2,run walk 1");
}

TEST_F(LeafTest, CloneNamesTheCopyAfterTheScriptsAnswer) {
  BTTask* action = Leaf("BTAction", "walk", 4);
  RunScript("cloneName <- 7;");
  BTTask* copy = Library().CloneTask(*action);
  auto* leaf = dynamic_cast<BTAction*>(copy);
  ASSERT_NE(leaf, nullptr);
  // The number 7 the script returns becomes the copy's name "7"; the id 4 is kept from the
  // original.
  EXPECT_EQ(leaf->GetName(), "7");
  EXPECT_EQ(leaf->GetId(), 4u);
  EXPECT_EQ(JoinArray("calls"), "clone walk 4");
}

TEST_F(LeafTest, SetOwnerTellsTheScriptTheOwnerObject) {
  mrl::Object* guard = AIFixture::Make("guard");
  BTTask* sequence = Library().CreateTask("BTSequence");
  Library().AddScriptChild(*sequence, Leaf("BTAction", "walk", 1));
  Library().AddScriptChild(*sequence, Leaf("BTCondition", "see", 2));
  sequence->SetOwner(guard);
  // The conditions script defines no SetParent: the root function the
  // actions script left is the one called.
  EXPECT_EQ(JoinArray("calls"), "parent walk guard,parent see guard");
  sequence->SetOwner(nullptr);
  EXPECT_EQ(JoinArray("calls"), "parent walk guard,parent see guard,parent walk null,parent see null");
}

TEST_F(LeafTest, ActionResetCallsTheScriptAndConditionResetCallsNothing) {
  BTTask* action = Leaf("BTAction", "walk", 1);
  BTTask* condition = Leaf("BTCondition", "see", 2);
  // The conditions script defines Reset, yet resetting a condition calls nothing.
  ResetTree(condition);
  EXPECT_EQ(JoinArray("calls"), "");
  ResetTree(action);
  EXPECT_EQ(JoinArray("calls"), "reset walk 1");
  // Test returns 0, so the condition succeeds.
  EXPECT_EQ(condition->Run(), Success);
  EXPECT_EQ(JoinArray("calls"), "reset walk 1,test see 2");
}

TEST_F(LeafTest, ALeafWithoutScriptOrFunctionFailsAndLogsOnce) {
  LogCapture log;
  // With the resources cleared, the actions script is missing; two runs log once.
  mrl::FileSystem::Instance().ClearResources();
  BTTask* orphan = Leaf("BTAction", "orphan", 1);
  EXPECT_EQ(orphan->Run(), Failure);
  EXPECT_EQ(orphan->Run(), Failure);
  EXPECT_EQ(log.Matching("\"orphan\" fails: its script SCT_BT_CommonActions is missing").size(), 1u);

  AddScript("SCT_BT_CommonConditions", "bt/Other.nut", "function Other() {}");
  // Test is deleted from the root table, where the functions loaded earlier in SetUp still live,
  // so the new conditions script really lacks it.
  bind::Table::Root(VM()).DeleteSlot("Test");
  BTTask* blind = Leaf("BTCondition", "blind", 1);
  EXPECT_EQ(blind->Run(), Failure);
  EXPECT_EQ(blind->Run(), Failure);
  EXPECT_EQ(log.Matching("\"blind\" fails: its script SCT_BT_CommonConditions has no function Test").size(), 1u);
}

TEST_F(LeafTest, SubtreeLookupFetchesItsTreeOnceWithItsOwner) {
  BTTask* stored = Library().CreateLeaf("BTAction", "sub", 9);
  ASSERT_TRUE(Library().AddScriptTree("Sub", stored));
  mrl::Object* guard = AIFixture::Make("guard");
  BTTask* lookup = Library().CreateSubtreeLookup("Sub");
  lookup->SetOwner(guard);
  // The setup calls are cleared so that only the lookup's calls are seen, and the action returns
  // 2, Running.
  RunScript("calls.clear(); actionResult <- 2;");
  EXPECT_EQ(lookup->Run(), Running);
  EXPECT_EQ(lookup->Run(), Running);
  // The first run copies the tree "Sub" once and gives the copy, named "copy", its owner guard;
  // the second run only runs that copy again.
  EXPECT_EQ(JoinArray("calls"), "clone Sub,clone sub 9,parent copy guard,run copy 9,run copy 9");
  ASSERT_EQ(lookup->GetChildren().size(), 1u);
  EXPECT_EQ(lookup->GetChildren()[0]->GetOwner(), guard);
}

TEST_F(LeafTest, ASubtreeLookupOfAnUnknownTreeFailsAndLogsOnce) {
  LogCapture log;
  BTTask* lookup = Library().CreateSubtreeLookup("Nowhere");
  // An unknown tree fails on every run but is logged only once, as an error.
  EXPECT_EQ(lookup->Run(), Failure);
  EXPECT_EQ(lookup->Run(), Failure);
  EXPECT_EQ(log.Matching("No behaviour tree named \"Nowhere\"").size(), 1u);
  EXPECT_EQ(log.Matching("No behaviour tree named \"Nowhere\"")[0].level, mrl::LOG_ERROR);
}

// A tree that looks itself up, and two trees that look each other up, would
// copy trees until the stack overflows: the lookup that closes the cycle
// fails, logged once with the trees, and its tree goes on failing.
TEST_F(LeafTest, SubtreeLookupsInACycleFailAndNameTheTrees) {
  // "Self" looks itself up; "Ping" and "Pong" look each other up.
  ASSERT_TRUE(Library().AddScriptTree("Self", Library().CreateSubtreeLookup("Self")));
  ASSERT_TRUE(Library().AddScriptTree("Ping", Library().CreateSubtreeLookup("Pong")));
  ASSERT_TRUE(Library().AddScriptTree("Pong", Library().CreateSubtreeLookup("Ping")));
  struct Case {
    const char* tree;
    const char* cycle;
  };
  // The log names the trees in lookup order, closing back on the first.
  for (const Case& c : {Case{"Self", "(\"Self\" -> \"Self\")"}, Case{"Ping", "(\"Ping\" -> \"Pong\" -> \"Ping\")"}}) {
    LogCapture log;
    BTTask* lookup = Library().CreateSubtreeLookup(c.tree);
    EXPECT_EQ(lookup->Run(), Failure) << c.tree;
    EXPECT_EQ(lookup->Run(), Failure) << c.tree;
    const auto refusals = log.Matching("refused: the trees look each other up in a cycle");
    ASSERT_EQ(refusals.size(), 1u) << c.tree;
    EXPECT_NE(refusals[0].text.find(c.cycle), std::string::npos) << refusals[0].text;
    EXPECT_EQ(refusals[0].level, mrl::LOG_ERROR);
  }
}

class LibraryTest : public AIFixture {
 protected:
  void SetUp() override {
    AIFixture::SetUp();
    // The library is bound as _btlib so that archetype and test scripts can create and store
    // tasks.
    bind::Table::Root(VM()).SetValue("_btlib", &Library());
  }
  void TearDown() override {
    bind::Table::Root(VM()).DeleteSlot("_btlib");
    AIFixture::TearDown();
  }
  // Paths are relative to scripts/bt/.
  void WriteScript(const std::string& relativePath, const std::string& text) { Write("scripts/bt/" + relativePath, text); }
  // A script line that appends the text to calls.
  static std::string Logs(const char* text) { return "calls.append(\"" + std::string(text) + "\");\n"; }
};

TEST_F(LibraryTest, StartUpRunsResourcesThenFoldersThenArchetypesInOrder) {
  LogCapture log;
  AddCommonScripts(Logs("common") + "function InitCommon() { calls.append(\"init\"); }\n", Logs("actions"),
                   Logs("conditions"), Logs("tags"));
  WriteScript("utility/u1.nut", Logs("u1"));
  WriteScript("utility/deeper/skipped.nut", Logs("not listed"));
  WriteScript("actions/a2.nut", Logs("a2"));
  WriteScript("actions/a1.nut", Logs("a1"));
  WriteScript("actions/sub/a3.nut", Logs("a3"));
  WriteScript("conditions/c1.nut", "this is no script (");
  WriteScript("conditions/c2.nut", Logs("c2"));
  WriteScript("archetypes/sub_behaviors/s1.nut", Logs("s1"));
  WriteScript("archetypes/Guard.nut", Logs("guard top") + "function CreateTree(name) { calls.append(\"create \" + name); }");
  StartLibrary();
  // Common's top level and the archetype's top level each run twice, and InitCommon runs once
  // after common. Folder files run in name order (a1 before a2, though a2 was written first).
  // actions/sub is entered but utility/deeper is not. The broken c1 is skipped and logged, s1 runs
  // before Guard, and CreateTree gets the file's name "Guard".
  EXPECT_EQ(JoinArray("calls"),
            "common,common,init,actions,conditions,tags,u1,a1,a2,a3,c2,s1,guard top,guard top,create Guard");
  EXPECT_FALSE(log.Matching("c1.nut").empty());
}

// An archetype file that stores a root of the class, tagged with the bit,
// under the name "Same".
std::string SameNameArchetype(const char* className, int bit) {
  return std::string("function CreateTree(name) { local root = _btlib.createtask(\"") + className +
         "\"); root.SetTagBit(" + std::to_string(bit) + "); _btlib.addtree(\"Same\", root); }";
}

TEST_F(LibraryTest, ArchetypesOfOneNameKeepTheFirstListedAndDamagedFilesLoadTheRest) {
  LogCapture log;
  AddCommonScripts(StandardCloneArchetype(), kActions, kConditions);
  // Only the common script is registered again, so the tags script is missing and is logged.
  mrl::FileSystem::Instance().ClearResources();  // the tags resource goes missing
  AddScript("SCT_BT_Common", "bt/Common.nut", StandardCloneArchetype());
  WriteScript("archetypes/a.nut", SameNameArchetype("BTSelector", 1));
  WriteScript("archetypes/b.nut", SameNameArchetype("BTSequence", 2));
  WriteScript("archetypes/c.nut", "// builds nothing\n");
  WriteScript("archetypes/d.nut", "function CreateTree(name) { _btlib.addtree(name, _btlib.createtask(\"BTSelector\")); }");
  WriteScript("archetypes/e.nut", "function CreateTree(name) { syntax error here");
  StartLibrary();
  ASSERT_NE(Library().FindArchetype("Same"), nullptr);
  // a.nut is listed first, so its root with tag bit 1 keeps the name; b.nut's is refused with a
  // warning.
  EXPECT_EQ(Library().FindArchetype("Same")->GetTags(), 1u << 1);
  EXPECT_NE(Library().FindArchetype("d"), nullptr);
  // "Same" and "d": c.nut builds nothing and e.nut does not parse.
  EXPECT_EQ(Library().GetTreeCount(), 2u);
  EXPECT_TRUE(log.Contains("a tree named \"Same\" exists already", mrl::LOG_WARNING));
  EXPECT_FALSE(log.Matching("c.nut: no function CreateTree").empty());
  EXPECT_FALSE(log.Matching("SCT_BT_BehaviorTags").empty());
  EXPECT_FALSE(log.Matching("e.nut").empty());
}

TEST_F(LibraryTest, ScriptClassesRefuseWhatWouldBreakATree) {
  AddCommonScripts(StandardCloneArchetype());
  StartLibrary();
  struct Case {
    const char* script;
    bool succeeds;
  };
  RunScript(R"(
    root <- _btlib.createtask("BTSelector");
    child <- _btlib.createtask("BTSequence");
    grandchild <- _btlib.createtask("BTInverter");
    child.addchild(grandchild);
    root.addchild(child);
    stored <- _btlib.createtask("BTSelector");
    _btlib.addtree("Stored", stored);)");
  // The refusals are: a task as its own child, a cycle through the grandchild, a child that
  // already has a parent, a stored tree as a child, null, and tag bits outside 0..31. A stored
  // tree may still take children.
  for (const Case& c : {Case{"root.addchild(root);", false}, Case{"grandchild.addchild(root);", false},
                        Case{"root.addchild(grandchild);", false}, Case{"root.addchild(stored);", false},
                        Case{"root.addchild(null);", false}, Case{"root.SetTagBit(32);", false},
                        Case{"root.SetTagBit(-1);", false}, Case{"root.SetTagBit(31);", true},
                        Case{"root.addchild(_btlib.createtask(\"BTSelector\"));", true},
                        Case{"stored.addchild(_btlib.createaction(\"walk\", 3));", true}}) {
    LogCapture log;
    EXPECT_EQ(RunScript(c.script), c.succeeds) << c.script;
  }
  EXPECT_EQ(Evaluate<bool>("_btlib.createtask(\"NoSuchTask\") == null"), true);
  EXPECT_EQ(Evaluate<int>("root.clonetask() != null ? 1 : 0"), 1);
  // A tree that is already stored, and a task that has a parent, are both refused as new trees.
  RunScript("_btlib.addtree(\"Other\", stored); _btlib.addtree(\"Kid\", child);");
  EXPECT_EQ(Library().FindArchetype("Other"), nullptr);
  EXPECT_EQ(Library().FindArchetype("Kid"), nullptr);
  BTTask* root = RootValue<BTTask*>("root");
  ASSERT_NE(root, nullptr);
  // child, plus the selector added by the passing case.
  EXPECT_EQ(root->GetChildren().size(), 2u);
  // Only bit 31, since 32 and -1 were refused.
  EXPECT_EQ(root->GetTags(), 1u << 31);
  EXPECT_EQ(Library().FindArchetype("Stored")->GetChildren().size(), 1u);
  // root was never stored as a tree, so the library counts it as loose.
  EXPECT_TRUE(Library().IsLoose(root));
  // root, its clone and their children are loose: freed by Shutdown (the
  // leak checker watches).
  for (const char* slot : {"root", "child", "grandchild", "stored"}) bind::Table::Root(VM()).DeleteSlot(slot);
}

TEST_F(LibraryTest, ARefusedTreeUnderATakenNameIsDestroyedAndItsInstancesGoStale) {
  AddCommonScripts(StandardCloneArchetype());
  RunScript("_btlib.addtree(\"T\", _btlib.createtask(\"BTSelector\")); late <- _btlib.createtask(\"BTSequence\");");
  LogCapture log;
  // T is taken, so late is refused and destroyed.
  RunScript("_btlib.addtree(\"T\", late);");
  EXPECT_TRUE(log.Contains("a tree named \"T\" exists already", mrl::LOG_WARNING));
  // The script's handle to late is now stale, so using it fails.
  EXPECT_FALSE(RunScript("late.SetTagBit(1);"));
  // The destroyed task is no longer counted as loose.
  EXPECT_EQ(Library().GetLooseCount(), 0u);
  bind::Table::Root(VM()).DeleteSlot("late");
}

TEST_F(LibraryTest, GetTreeNeverHandsOutTheArchetype) {
  struct Case {
    const char* common;
    bool copied;
  };
  // Whether CloneArchetype copies, hands back the tree itself or is absent, GetTree still returns
  // a copy; only a non-task answer (5) gives null.
  for (const Case& c : {Case{StandardCloneArchetype(), true}, Case{"function CloneArchetype(name, tree) { return tree; }", true},
                        Case{"// no CloneArchetype", true}, Case{"function CloneArchetype(name, tree) { return 5; }", false}}) {
    // The previous case's CloneArchetype is deleted from the root table so that a case without one
    // does not inherit it.
    bind::Table::Root(VM()).DeleteSlot("CloneArchetype");
    AddCommonScripts(c.common);
    mrl::Services::Get<ScriptManager>()->Unload(mrl::Hash("SCT_BT_Common"));
    BTTask* archetype = Library().FindArchetype("Tree");
    // The archetype outlives the loop, so it is stored only on the first case.
    if (!archetype) {
      RunScript("_btlib.addtree(\"Tree\", _btlib.createtask(\"BTSelector\"));");
      archetype = Library().FindArchetype("Tree");
    }
    ASSERT_NE(archetype, nullptr);
    BTTask* copy = Library().GetTree("Tree");
    EXPECT_EQ(copy != nullptr, c.copied) << c.common;
    // Even when CloneArchetype returns the tree itself, GetTree hands out something other than the
    // archetype.
    EXPECT_NE(copy, archetype) << c.common;
    // A tree from GetTree is not loose; DeleteTree frees it.
    EXPECT_FALSE(Library().IsLoose(copy));
    DeleteTree(copy);
  }
  LogCapture log;
  EXPECT_EQ(Library().GetTree("Unknown"), nullptr);
  // An unknown name gives null and an error log.
  EXPECT_TRUE(log.Contains("No behaviour tree named \"Unknown\".", mrl::LOG_ERROR));
}

}  // namespace
}  // namespace tvk::test
