/*
 * Exercises the script manager against files in the fixture's scratch folder: scripts are
 * registered as resources, loaded by hashed id or by file, run, reloaded and unloaded, and each
 * outcome is read back from root table slots and from captured log lines. Scripts loaded by id and
 * by path are listed apart, and a Script reached through Share() stays usable after it leaves the
 * list until its last holder releases it. A second fixture clears known globals first, then checks
 * what Initialise builds: the _resources table, the class scripts under scripts/classes and the
 * constant tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptManagerFixture.h"

namespace tvk::test {
namespace {

using ScriptManagerTest = ScriptManagerFixture;

TEST_F(ScriptManagerTest, LoadingAnIdTwiceCompilesOnceAndUnloadingRemovesIt) {
  const std::string path = AddScript("SCT_Counter", "_counterRuns <- (\"_counterRuns\" in getroottable()) ? _counterRuns + 1 : 1;");
  LogCapture log;
  Script* first = mScripts->Load(mrl::Hash("SCT_Counter"));
  ASSERT_NE(first, nullptr);
  // A second Load of the same id hands back the listed object and logs no second "script loaded."
  // line.
  EXPECT_EQ(mScripts->Load(mrl::Hash("SCT_Counter")), first);
  EXPECT_EQ(mScripts->GetScriptCount(), 1u);
  const auto loaded = log.Matching("script loaded.");
  ASSERT_EQ(loaded.size(), 1u);
  // The loaded line has the form "<id>(<path>)  script loaded.", with two spaces before "script",
  // at level LOG_NONE.
  EXPECT_EQ(loaded[0].text, "SCT_Counter(" + path + ")  script loaded.");
  EXPECT_EQ(loaded[0].level, mrl::LOG_NONE);
  EXPECT_EQ(mScripts->Get(mrl::Hash("SCT_Counter")), first);
  EXPECT_EQ(first->GetPath(), path);

  mScripts->Unload(mrl::Hash("SCT_Counter"));
  EXPECT_EQ(mScripts->GetScriptCount(), 0u);
  EXPECT_TRUE(log.Contains("SCT_Counter script unloaded.", mrl::LOG_NONE));
  log.Clear();
  // Once the entry is gone, a further Unload of the id only warns and changes nothing.
  mScripts->Unload(mrl::Hash("SCT_Counter"));
  EXPECT_TRUE(log.Contains("SCT_Counter script not loaded.", mrl::LOG_WARNING));
  EXPECT_EQ(mScripts->Get(mrl::Hash("SCT_Counter")), nullptr);
}

TEST_F(ScriptManagerTest, FailedLoadsGiveNullAndLeaveTheMapAlone) {
  const std::string missingPath = (mFolder / "scripts/gone.nut").string();
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SCT_Gone"), missingPath);
  AddScript("SCT_Broken", "local x = ;");
  struct Case {
    const char* id;
    std::string message;
  };
  // With the empty id, nothing appears between "ID" and the full stop. The other cases are an
  // unregistered id, an id whose file is absent and a file that does not compile. None of them
  // adds an entry.
  const Case cases[] = {
      {"", "Invalid script resource ID ."},
      {"SCT_Unknown", "Invalid script resource ID SCT_Unknown."},
      {"SCT_Gone", "Script file not found: " + missingPath},
      {"SCT_Broken", "Script error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LogCapture log;
    EXPECT_EQ(mScripts->Load(mrl::Hash(c.id)), nullptr);
    EXPECT_TRUE(log.Contains(c.message, mrl::LOG_ERROR));
    EXPECT_EQ(mScripts->GetScriptCount(), 0u);
  }
  LogCapture log;
  // LoadFile on a missing path logs its own message, different from the "Script file not found"
  // that Load gives.
  EXPECT_EQ(mScripts->LoadFile(mrl::FileInfo(missingPath)), nullptr);
  EXPECT_TRUE(log.Contains("Script file does not exist.", mrl::LOG_ERROR));
  mScripts->Unload(static_cast<Script*>(nullptr));
  EXPECT_TRUE(log.Contains("Invalid script pointer.", mrl::LOG_WARNING));
}

TEST_F(ScriptManagerTest, ScriptsByPathAndByIdAreKeptApart) {
  const std::string path = AddScript("SCT_Shared", "_sharedRuns <- 1;");
  LogCapture log;
  Script* byPath = mScripts->LoadFile(mrl::FileInfo(path));
  ASSERT_NE(byPath, nullptr);
  // A script loaded by path is logged with the path alone, without an id in front.
  EXPECT_TRUE(log.Contains(path + " script loaded."));
  EXPECT_EQ(mScripts->LoadFile(mrl::FileInfo(path)), byPath);
  // Get by id does not find a script that was loaded by path; it returns null and warns.
  EXPECT_EQ(mScripts->Get(mrl::Hash("SCT_Shared")), nullptr) << "loaded by path only";
  EXPECT_TRUE(log.Contains("SCT_Shared script not loaded.", mrl::LOG_WARNING));

  Script* byId = mScripts->Load(mrl::Hash("SCT_Shared"));
  ASSERT_NE(byId, nullptr);
  // Loading the same file by id makes a second object, so both the path entry and the id entry are
  // counted.
  EXPECT_NE(byId, byPath);
  EXPECT_EQ(mScripts->GetScriptCount(), 2u);
  // Removing the path entry leaves the id entry in place.
  mScripts->Unload(byPath);
  EXPECT_EQ(mScripts->GetScriptCount(), 1u);
  EXPECT_EQ(mScripts->Get(mrl::Hash("SCT_Shared")), byId);
}

TEST_F(ScriptManagerTest, ReloadChangesCodeButNotTables) {
  AddScript("SCT_Rules", "function RuleValue() { return 1; }\n");
  Script* rules = mScripts->Load(mrl::Hash("SCT_Rules"));
  ASSERT_NE(rules, nullptr);
  rules->Run();
  ASSERT_TRUE(RunScript("_store <- { kept = 5 };"));
  EXPECT_EQ(Evaluate<int>("RuleValue()"), 1);

  AddScript("SCT_Rules", "function RuleValue() { return 2; }\n");
  LogCapture log;
  // ReloadAll recompiles but runs nothing, so RuleValue keeps returning 1 until the next Run,
  // while _store keeps its value throughout.
  mScripts->ReloadAll();
  EXPECT_TRUE(log.Contains("Reloading scripts."));
  EXPECT_TRUE(log.Contains("Scripts reloaded."));
  EXPECT_EQ(Evaluate<int>("RuleValue()"), 1) << "a reload runs nothing";
  rules->Run();
  EXPECT_EQ(Evaluate<int>("RuleValue()"), 2);
  EXPECT_EQ(Evaluate<int>("_store.kept"), 5);
}

TEST_F(ScriptManagerTest, FailedReloadLeavesTheScriptWithoutCodeUntilALaterOneWorks) {
  AddScript("SCT_Flaky", "_flakyRuns <- (\"_flakyRuns\" in getroottable()) ? _flakyRuns + 1 : 1;");
  Script* flaky = mScripts->Load(mrl::Hash("SCT_Flaky"));
  ASSERT_NE(flaky, nullptr);
  // Sets a known baseline, so that the later checks depend only on the runs made in this test.
  ASSERT_TRUE(RunScript("_flakyRuns <- 0;"));
  AddScript("SCT_Flaky", "this is no script");
  // A failed reload drops the old code, so the Run that follows changes nothing and _flakyRuns
  // stays 0.
  EXPECT_FALSE(flaky->Reload());
  EXPECT_FALSE(flaky->IsCompiled());
  flaky->Run();
  EXPECT_EQ(Evaluate<int>("_flakyRuns"), 0);
  AddScript("SCT_Flaky", "_flakyRuns <- _flakyRuns + 1;");
  // A later reload that compiles brings the script back; one run then gives 1.
  EXPECT_TRUE(flaky->Reload());
  flaky->Run();
  EXPECT_EQ(Evaluate<int>("_flakyRuns"), 1);
}

TEST_F(ScriptManagerTest, RunWithInitCommonCallsItAfterTheScript) {
  AddScript("SCT_Common", "_order <- [\"script\"];\nfunction InitCommon() { _order.append(\"common\"); }\n");
  Script* common = mScripts->Load(mrl::Hash("SCT_Common"));
  ASSERT_NE(common, nullptr);
  common->RunWithInitCommon();
  // "script,common" shows that the file's body runs first and InitCommon is called afterwards.
  EXPECT_EQ(JoinArray("_order"), "script,common");
  // Removes the InitCommon this test defined, so it is not left in the root table.
  ASSERT_TRUE(RunScript("delete InitCommon;"));
}

TEST_F(ScriptManagerTest, RunStringNamesInlineAndKeepsNothing) {
  LogCapture log;
  mScripts->RunString("_ranInline <- 7;");
  EXPECT_EQ(RootValue<int>("_ranInline"), 7);
  mScripts->RunString("\n\nlocal broken = ;");
  EXPECT_TRUE(log.Contains("(inline:3)", mrl::LOG_ERROR));
  EXPECT_EQ(mScripts->GetScriptCount(), 0u);
}

TEST_F(ScriptManagerTest, ScriptClassesLoadRunAndUnloadFromScripts) {
  AddScript("SCT_FromScript", "_fromScriptRuns <- (\"_fromScriptRuns\" in getroottable()) ? _fromScriptRuns + 1 : 1;");
  ASSERT_TRUE(RunScript("_fromScriptRuns <- 0;"));
  mScripts->BindServices();
  // BindServices registers the ScriptManager and tvkScript classes under tvk, and it also sets the
  // _scripts global that the script below uses.
  EXPECT_TRUE(Evaluate<bool>("\"ScriptManager\" in tvk && \"tvkScript\" in tvk"));
  ASSERT_TRUE(RunScript("_loaded <- _scripts.load(\"SCT_FromScript\"); _loaded.run(); _loaded.run();"));
  EXPECT_TRUE(Evaluate<bool>("_loaded instanceof tvk.tvkScript"));
  EXPECT_EQ(Evaluate<int>("_fromScriptRuns"), 2);
  // From script, an unknown id gives null and not an error.
  EXPECT_TRUE(Evaluate<bool>("_scripts.load(\"SCT_NoSuchScript\") == null"));

  ASSERT_TRUE(RunScript("_scripts.unload(\"SCT_FromScript\");"));
  EXPECT_EQ(mScripts->GetScriptCount(), 0u);
  LogCapture log;
  // After the unload the script-side instance fails with a "was destroyed" error, and the counter
  // stays at 2.
  EXPECT_FALSE(RunScript("_loaded.run();")) << "the unloaded script's instance is stale";
  EXPECT_TRUE(log.Contains("was destroyed", mrl::LOG_ERROR));
  EXPECT_EQ(Evaluate<int>("_fromScriptRuns"), 2);
  // Drops the stale instance from the root table.
  ASSERT_TRUE(RunScript("_loaded <- null;"));
}

TEST_F(ScriptManagerTest, AScriptUnloadedWhileHeldLivesUntilItsHolderLetsGo) {
  // The script unloads itself while it runs, as an object's event handler
  // may; its holder (an extension, a state, a UI handler) runs it again.
  AddScript("SCT_Held",
            "_heldRuns <- (\"_heldRuns\" in getroottable()) ? _heldRuns + 1 : 1;"
            "_scripts.unload(\"SCT_Held\");");
  mScripts->BindServices();
  ASSERT_TRUE(RunScript("_heldRuns <- 0;"));
  Script* script = mScripts->Load(mrl::Hash("SCT_Held"));
  ASSERT_NE(script, nullptr);
  // Share gives a shared_ptr to the same object the manager lists.
  std::shared_ptr<Script> holder = script->Share();
  ASSERT_EQ(holder.get(), script);
  ASSERT_TRUE(RunScript("_held <- _scripts.load(\"SCT_Held\");"));

  LogCapture log;
  // This run unloads the script from its own body, so the list is empty afterwards while holder
  // still keeps the object.
  holder->Run();
  EXPECT_EQ(mScripts->GetScriptCount(), 0u);
  EXPECT_TRUE(log.Contains("SCT_Held script unloaded."));
  // The script is still whole here; its own unload call now only warns, because it is no longer
  // listed.
  holder->Run();  // not listed any more, and still whole
  EXPECT_EQ(Evaluate<int>("_heldRuns"), 2);
  EXPECT_TRUE(log.Contains("SCT_Held script not loaded.", mrl::LOG_WARNING));
  // The script-side instance still runs while holder lives, which makes _heldRuns 3.
  EXPECT_TRUE(RunScript("_held.run();")) << "the instance answers while a holder keeps the script";
  EXPECT_EQ(Evaluate<int>("_heldRuns"), 3);

  // A newer script of the same id is not taken for the old one.
  Script* newer = mScripts->Load(mrl::Hash("SCT_Held"));
  ASSERT_NE(newer, nullptr);
  EXPECT_NE(newer, holder.get());
  // holder no longer points to a listed object, so Unload warns and leaves the newer entry alone.
  mScripts->Unload(holder.get());
  EXPECT_TRUE(log.Contains("Invalid script pointer.", mrl::LOG_WARNING));
  EXPECT_EQ(mScripts->Get(mrl::Hash("SCT_Held")), newer);

  // Released by its last holder: deleted, and its instance is stale.
  holder.reset();
  log.Clear();
  EXPECT_FALSE(RunScript("_held.run();"));
  EXPECT_TRUE(log.Contains("was destroyed", mrl::LOG_ERROR));
  ASSERT_TRUE(RunScript("_held <- null;"));
}

TEST_F(ScriptManagerTest, AScriptRunFromScriptMayUnloadItself) {
  AddScript("SCT_Gone", "_scripts.unload(\"SCT_Gone\"); _goneAfter <- true;");
  mScripts->BindServices();
  // The rest of the body still runs after the script removes itself, which sets _goneAfter.
  EXPECT_TRUE(RunScript("_scripts.load(\"SCT_Gone\").run();"));
  EXPECT_TRUE(Evaluate<bool>("_goneAfter"));
  EXPECT_EQ(mScripts->GetScriptCount(), 0u);
}

TEST_F(ScriptManagerTest, ShutdownDeletesEveryKeptScript) {
  AddScript("SCT_One", "");
  AddScript("SCT_Two", "");
  ASSERT_NE(mScripts->Load(mrl::Hash("SCT_One")), nullptr);
  ASSERT_NE(mScripts->Load(mrl::Hash("SCT_Two")), nullptr);
  // Shutdown empties the list whatever was loaded, so Get on a known id returns null afterwards.
  mScripts->Shutdown();
  EXPECT_EQ(mScripts->GetScriptCount(), 0u);
  EXPECT_EQ(mScripts->Get(mrl::Hash("SCT_One")), nullptr);
}

// Initialise makes "_resources", runs the class scripts and fills the
// constant tables, in that order.
class ScriptManagerInitialiseTest : public ScriptManagerFixture {
 protected:
  void SetUp() override {
    ScriptManagerFixture::SetUp();
    // Removes the globals these tests inspect, so every value checked comes from this test's
    // Initialise.
    ASSERT_TRUE(RunScript("foreach (name in [\"_resources\", \"g_pause\", \"g_IF\", \"g_phys\", \"_classSaw\"])"
                          " if (name in getroottable()) delete getroottable()[name];"));
  }
};

TEST_F(ScriptManagerInitialiseTest, ResourcesMapEveryValidIdToItsText) {
  AddScript("SCT_Alpha", "");
  AddScript("TEX_Beta_2", "");
  AddScript("9Lives", "");
  // An id that contains a quote followed by script text is refused with "is no script identifier",
  // and the code it carries never runs.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("bad id\"; _injected <- 1; //"), Write("odd.nut", ""));
  LogCapture log;
  mScripts->Initialise();
  EXPECT_EQ(Evaluate<std::string>("_resources.SCT_Alpha"), "SCT_Alpha");
  EXPECT_EQ(Evaluate<std::string>("_resources.TEX_Beta_2"), "TEX_Beta_2");
  // Only the two valid ids make it in. "9Lives" starts with a digit, so its slot fails to compile
  // and is logged as a script error.
  EXPECT_EQ(Evaluate<int>("_resources.len()"), 2);
  EXPECT_FALSE(Evaluate<bool>("\"9Lives\" in _resources", true));
  EXPECT_TRUE(log.Contains("Script error: ", mrl::LOG_ERROR)) << "the id with a leading digit does not compile";
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_injected"));
  EXPECT_TRUE(log.Contains("is no script identifier", mrl::LOG_ERROR));
}

TEST_F(ScriptManagerInitialiseTest, ConstantTables) {
  mScripts->Initialise();
  struct Case {
    const char* expression;
    int expected;
  };
  // The pause flags are single bits, 1 to 32. ALL_SYSTEMS is 63, all six bits; ALL_EXCEPT_ANIM is
  // 63 - 4 = 59 and ALL_EXCEPT_STATES is 63 - 32 = 31. The fallback -1 marks a slot that is
  // missing.
  const Case cases[] = {
      {"g_pause.OBJECTS", 1},         {"g_pause.PHYSICS", 2},          {"g_pause.ANIMATIONS", 4},
      {"g_pause.MESSAGES", 8},        {"g_pause.SCRIPTED_EVENTS", 16}, {"g_pause.ALL_SYSTEMS", 63},
      {"g_pause.ALL_EXCEPT_ANIM", 59}, {"g_pause.ALL_EXCEPT_STATES", 31}, {"g_pause.len()", 8},
      {"g_IF.FILTER_GAME", 0},        {"g_IF.FILTER_CUTSCENE", 1},     {"g_IF.FILTER_UI", 2},
      {"g_IF.FILTER_LOADING", 3},     {"g_IF.len()", 4},               {"g_phys.BitTypes.len()", 10},
      {"svc.len()", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluate<int>(c.expression, -1), c.expected) << c.expression;
  }
  EXPECT_EQ(JoinArray("g_phys.BitTypes"),
            "Boundary,Door,Enemy,EnemyAbility,EnemyTrigger,Particle,Player,PlayerUnit,Trigger,Wall");
}

TEST_F(ScriptManagerInitialiseTest, ClassScriptsRunOnceBeforeTheConstantsExist) {
  Write("scripts/classes/b_second.nut",
        "_classSaw.append(\"second\");\nclass SecondForTest { function bits() { return g_pause.ALL_SYSTEMS; } }\n");
  // The files are written out of name order. The expected "first,no constants,second" shows they
  // run in name order and before g_pause exists.
  Write("scripts/classes/a_first.nut",
        "_classSaw <- [\"first\", (\"g_pause\" in getroottable()) ? \"constants\" : \"no constants\"];\n");
  Write("scripts/classes/c_broken.nut", "class {");
  LogCapture log;
  mScripts->Initialise();
  EXPECT_EQ(JoinArray("_classSaw"), "first,no constants,second");
  // Method bodies are looked up when they are called, so SecondForTest sees the constants that
  // Initialise filled in afterwards.
  EXPECT_EQ(Evaluate<int>("SecondForTest().bits()"), 63) << "later calls see the constants";
  // The file that does not compile is logged by name, and the other class scripts still run.
  EXPECT_TRUE(log.Contains("c_broken.nut", mrl::LOG_ERROR));
  EXPECT_EQ(mScripts->GetScriptCount(), 0u) << "class scripts are not kept";
}

}  // namespace
}  // namespace tvk::test
