/*
 * Exercises the level manager: loading by name, the frame-by-frame build with its pause counts,
 * the order of its events, loads asked for during a load, grid and property limits, saving,
 * damaged files, level scripts and light transitions. The fixture replaces the build clock with a
 * counter that moves 0.4 s on each read, which makes the build's steps repeatable. It also records
 * the begin-load, load and unload events in one ordered list. Tests write XML under levels/ and
 * advance a build by calling Draw until IsBuilding is false. LightTransitionTest adds a preset
 * file and advances transitions through Update instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Core/GlobalLighting.h"
#include "Core/LevelManager.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Core/PauseSystem.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_LevelObject.h"
#include "ObjectComponents/Type_Nosave.h"
#include "Core/ScriptState.h"
#include "mrl/GameStateManager.h"
#include "vlm/Input/KeyboardManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

// Records the level events in the order they arrive.
struct EventLog {
  // Entries have the form "begin:name", "load:name" and "unload", so a whole run can be compared
  // as one vector. A build with no level name records "load:".
  std::vector<std::string> events;
  void BeginLoad(const char* name) { events.push_back(std::string("begin:") + name); }
  void Load(const char* name) { events.push_back(std::string("load:") + name); }
  void Unload() { events.push_back("unload"); }
};

// Whether the level's first object still existed when the unload was heard.
struct UnloadWatcher {
  bool objectAlive = false;
  // The check runs inside the unload event. True means listeners are called while the level's
  // objects still exist.
  void Unload() { objectAlive = mrl::ObjectManager::Instance().Get(mrl::Hash("obj0")) != nullptr; }
};

// Only X of the position varies. Object i is placed at x = i, so a reloaded obj3 is expected at x
// 3.
std::string ObjectXml(const std::string& name, float x) {
  std::ostringstream text;
  text << "<Object name=\"" << name << "\"><Component type=\"Transform\"><Vector3 name=\"Position\">"
       << "<Float32 name=\"X\">" << x << "</Float32><Float32 name=\"Y\">0</Float32><Float32 name=\"Z\">0</Float32>"
       << "</Vector3></Component></Object>";
  return text.str();
}

class LevelManagerTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mLevels = mrl::Services::Get<LevelManager>();
    mPause = mrl::Services::Get<PauseSystem>();
    ASSERT_NE(mLevels, nullptr);
    ASSERT_NE(mPause, nullptr);
    // Every look at the clock is 0.4 s later: three objects a build step.
    mLevels->SetBuildClock([this] { return mNow += 0.4; });
    mLevels->OnLevelBeginLoad.Add<EventLog, &EventLog::BeginLoad>(&mEvents);
    mLevels->OnLevelLoad.Add<EventLog, &EventLog::Load>(&mEvents);
    mLevels->OnLevelUnload.Add<EventLog, &EventLog::Unload>(&mEvents);
    // GlobalLighting::Current is shared across tests, so it is reset to defaults before each one.
    GlobalLighting::Current() = GlobalLighting();
    // What the script manager binds when the game initialises.
    bind::Table::Root(VM()).SetValue("_levels", mLevels);
  }
  // The listeners come off before the closing Unload, so that unload is not recorded. Game states
  // are cleared afterwards, which removes any persistent level-script state.
  void TearDown() override {
    mLevels->OnLevelBeginLoad.Remove<EventLog, &EventLog::BeginLoad>(&mEvents);
    mLevels->OnLevelLoad.Remove<EventLog, &EventLog::Load>(&mEvents);
    mLevels->OnLevelUnload.Remove<EventLog, &EventLog::Unload>(&mEvents);
    mLevels->Unload();
    mrl::GameStateManager::Instance().Clear();
    bind::Table::Root(VM()).DeleteSlot("_levels");
    ComponentFixture::TearDown();
  }

  // Objects are named obj0 up to objN−1. properties goes inside Properties as written, and extra
  // is placed before Objects, where the tests put Scripts.
  void WriteLevel(const std::string& name, int objectCount, const std::string& properties = "",
                  const std::string& extra = "") {
    std::string objects;
    for (int i = 0; i < objectCount; ++i) objects += ObjectXml("obj" + std::to_string(i), static_cast<float>(i));
    Write("levels/" + name + ".xml",
          "<Level><Properties>" + properties + "</Properties>" + extra + "<Objects>" + objects + "</Objects></Level>");
  }

  // The build advances inside Draw, not Update.
  void Frame() { mLevels->Draw(mrl::GameTime(0.0, 1.0 / 60.0)); }
  // Draws until the build ends; the number of frames it took.
  int FinishBuild(int limit = 100) {
    // The frame limit keeps a build that never finishes from hanging the run. The checks that
    // follow then report it.
    int frames = 0;
    while (mLevels->IsBuilding() && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  int PauseCount(int bit) const { return mPause->GetCount(bit); }
  // Every pause bit must be back to zero. A build or interrupted load that leaves any bit set
  // fails here.
  bool AllPausesLifted() const {
    for (int bit = 0; bit < PauseSystem::sBitCount; ++bit)
      if (PauseCount(bit) != 0) return false;
    return true;
  }
  static bool Exists(const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)) != nullptr; }

  LevelManager* mLevels = nullptr;
  PauseSystem* mPause = nullptr;
  double mNow = 0.0;
  EventLog mEvents;
  LogCapture mLog;
};

TEST_F(LevelManagerTest, EveryFormOfTheNameReadsTheSameFile) {
  WriteLevel("intro", 1);
  // Directory and extension are dropped, so "sub/intro.nut" still reads levels/intro.xml and the
  // current level is "intro".
  for (const char* name : {"intro", "intro.xml", "sub/intro.nut"}) {
    SCOPED_TRACE(name);
    mLevels->Load(name);
    FinishBuild();
    EXPECT_EQ(mLevels->GetCurrentLevel(), "intro");
    EXPECT_TRUE(Exists("obj0"));
  }
  EXPECT_TRUE(mLevels->LevelExists("x/intro.nut"));
  EXPECT_FALSE(mLevels->LevelExists("outro"));
}

TEST_F(LevelManagerTest, AMissingLevelStillBuildsEmptyAndFiresBothLoadEvents) {
  mLevels->CreateDefaultCamera();
  ASSERT_NE(mLevels->GetDefaultCamera(), nullptr);
  mLevels->Load("nowhere");
  EXPECT_TRUE(mLog.Contains("Level levels/nowhere.xml does not exist.", mrl::LOG_ERROR));
  FinishBuild();
  // The missing file is logged, yet the build still runs. Listeners hear the begin with the
  // asked-for name and then a load with an empty name.
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"begin:nowhere", "load:"}));
  EXPECT_EQ(mLevels->GetCurrentLevel(), "");
  EXPECT_TRUE(AllPausesLifted());
  EXPECT_TRUE(mrl::Services::Get<OCUpdateDrawHandler>()->mEnabled);
  // The default camera survives the unload and looks at the scene.
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), mLevels->GetDefaultCamera());
  EXPECT_NE(mLevels->GetDefaultCamera(), nullptr);
}

TEST_F(LevelManagerTest, TheBuildRunsOverFramesInItsOrder) {
  WriteLevel("five", 5, "<Uint32 name=\"GridWidth\">8</Uint32>");
  mLevels->Load("five");
  // Load itself takes pause bit 0 once and hides the render passes before any frame is drawn.
  EXPECT_EQ(PauseCount(0), 1);
  EXPECT_FALSE(mrl::Services::Get<RenderPassManager>()->mVisible);
  Frame();  // first countdown frame
  // The first frame still shows the default 32-wide grid; the level's width of 8 arrives on the
  // second.
  EXPECT_EQ(mLevels->mSystem.GetWidth(), 32u);
  Frame();  // second: the grid
  EXPECT_EQ(mLevels->mSystem.GetWidth(), 8u);
  EXPECT_EQ(mLevels->GetBuild().GetCreatedCount(), 0u);

  // Three objects a step (the clock moves 0.4 s a look), creation first, then initialisation.
  const std::vector<std::pair<size_t, size_t>> steps = {{3, 0}, {5, 0}, {5, 3}, {5, 5}};
  // Creation finishes before any initialisation starts: 3 then 5 created, then 3 then 5
  // initialised. Each step does at most three because the clock moves 0.4 s per read.
  for (const auto& [created, initialised] : steps) {
    Frame();
    EXPECT_EQ(mLevels->GetBuild().GetCreatedCount(), created);
    EXPECT_EQ(mLevels->GetBuild().GetInitialisedCount(), initialised);
    EXPECT_TRUE(mEvents.events.back().rfind("begin:", 0) == 0) << "OnLevelLoad came early";
  }
  // Bit 5 is held once while the steps run and is released with the others when the build ends.
  EXPECT_EQ(PauseCount(5), 1);
  Frame();  // the step after the last initialisation finishes
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"begin:five", "load:five"}));
  EXPECT_FALSE(mLevels->IsBuilding());
  EXPECT_TRUE(AllPausesLifted());
  EXPECT_TRUE(mrl::Services::Get<RenderPassManager>()->mVisible);
  // After the build the level manager is updated but not drawn.
  EXPECT_TRUE(mLevels->mEnabled);
  EXPECT_FALSE(mLevels->mVisible);
  const mrl::ObjectNameList* group =
      mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash(LevelManager::sLevelObjectGroup));
  ASSERT_NE(group, nullptr);
  // All five objects are in the level object group.
  EXPECT_EQ(group->Size(), 5u);
}

TEST_F(LevelManagerTest, ASecondLoadMidBuildWaitsForTheFirstAndThePauseCountsStayBalanced) {
  WriteLevel("first", 5);
  WriteLevel("second", 2);
  // Asked for in the countdown, during creation and during initialisation.
  for (int framesBeforeInterrupt : {0, 1, 3, 5}) {
    SCOPED_TRACE(framesBeforeInterrupt);
    mLevels->Unload();
    mEvents.events.clear();
    mLevels->Load("first");
    for (int i = 0; i < framesBeforeInterrupt; ++i) Frame();
    mLevels->Load("second");
    // The second request adds no pause of its own; bit 0 stays at a count of 1.
    EXPECT_EQ(PauseCount(0), 1);
    FinishBuild();
    EXPECT_TRUE(AllPausesLifted());
    EXPECT_EQ(mLevels->GetCurrentLevel(), "second");
    // The first level was built whole before the second replaced it.
    EXPECT_EQ(mEvents.events,
              (std::vector<std::string>{"begin:first", "load:first", "unload", "begin:second", "load:second"}));
    // "second" has only obj0 and obj1. A remaining obj2 would show that "first" had not been
    // unloaded.
    EXPECT_FALSE(Exists("obj2"));
    EXPECT_TRUE(Exists("obj1"));
  }
}

// Loads asked for from inside a load: from a level script's start, from an
// object's OnLevelLoad, from an object's Initialise and from the unload of
// the level before. Each level asked for is built whole, each of its objects
// initialised once, and OnLevelLoad fires once for each.
TEST_F(LevelManagerTest, ALoadAskedForFromInsideALoadRunsOnceThatLoadHasFinished) {
  // Every object of these levels records its initialisation.
  AddScript("SCT_Init", "function Initialise(obj, id) { ::calls.append(\"init \" + obj.getname()); }");
  // The object asks for "target" from its own Initialise, in the middle of the build.
  AddScript("SCT_LoadOnInit",
            "function Initialise(obj, id) { ::calls.append(\"init \" + obj.getname()); ::_levels.load(\"target\"); }");
  AddScript("SCT_LoadOnLevelLoad",
            "function Initialise(obj, id) { obj.getScriptExtension().reglevelload(id); }\n"
            "function OnLevelLoad(obj, level) { ::calls.append(\"heard \" + level); "
            "if (level == \"start\") ::_levels.load(\"target\"); }");
  AddScript("SCT_LoadOnUnload",
            "function Initialise(obj, id) { obj.getScriptExtension().reglevelunload(id); }\n"
            "function OnLevelUnload(obj) { ::_levels.load(\"target\"); }");
  // Each object carries only a ScriptExtension that runs the named script.
  const auto object = [](const std::string& name, const std::string& script) {
    return "<Object name=\"" + name + "\"><Component type=\"ScriptExtension\"><Script>" + script +
           "</Script></Component></Object>";
  };
  const auto level = [this](const std::string& name, const std::string& objects, const std::string& scripts) {
    Write("levels/" + name + ".xml",
          "<Level><Properties/><Scripts>" + scripts + "</Scripts><Objects>" + objects + "</Objects></Level>");
  };
  // The target: three level scripts and two objects.
  for (const char* script : {"t1", "t2", "t3"})
    Write(std::string("levels/scripts/target/") + script + ".nut",
          std::string("function Activate(state) { ::calls.append(\"activate ") + script + "\"); }");
  level("target", object("t0", "SCT_Init") + object("t1", "SCT_Init"),
        "<Script>t1</Script><Script>t2</Script><Script>t3</Script>");
  // Objects are initialised in file order, and then the level scripts activate in their listed
  // order.
  const std::string targetBuilt = "init t0,init t1,activate t1,activate t2,activate t3";
  // Two level scripts, the first of which loads the target as it starts.
  Write("levels/scripts/start/loader.nut", "function Activate(state) { ::_levels.load(\"target\"); }");
  Write("levels/scripts/start/quiet.nut", "function Activate(state) { ::calls.append(\"activate quiet\"); }");
  Write("levels/scripts/plain/none.nut", "function Activate(state) {}");

  struct Case {
    const char* what;
    std::string objects;
    const char* scripts;
    std::string calls;  // before the target's own
  };
  // In the first case, "loader" asks for the target before "quiet" activates, yet "quiet" still
  // runs. In the third case, s1 asks during its Initialise, yet s2 and s3 are still initialised.
  // The load asked for waits until the level under way has finished.
  const std::vector<Case> cases = {
      {"a level script's Activate", object("s0", "SCT_Init"), "<Script>loader</Script><Script>quiet</Script>",
       "init s0,activate quiet,"},
      {"an object's OnLevelLoad", object("s0", "SCT_LoadOnLevelLoad"), "<Script>none</Script>", "heard start,"},
      {"an object's Initialise mid-build", object("s0", "SCT_Init") + object("s1", "SCT_LoadOnInit") +
       object("s2", "SCT_Init") + object("s3", "SCT_Init"), "<Script>none</Script>",
       "init s0,init s1,init s2,init s3,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    level("start", c.objects, c.scripts);
    mLevels->Unload();
    RunScript("::calls <- [];");
    mEvents.events.clear();
    mLevels->Load("start");
    FinishBuild();
    EXPECT_FALSE(mLevels->IsBuilding());
    EXPECT_EQ(mLevels->GetCurrentLevel(), "target");
    EXPECT_EQ(mEvents.events,
              (std::vector<std::string>{"begin:start", "load:start", "unload", "begin:target", "load:target"}));
    EXPECT_EQ(JoinArray("calls"), c.calls + targetBuilt);
    // Only the target's three level scripts remain as states; the start level's are gone.
    EXPECT_EQ(mLevels->GetLevelScriptStateNames().size(), 3u);
    EXPECT_TRUE(AllPausesLifted());
  }

  // Heard while the level before is unloaded by a load of its own: the
  // load under way finishes first, then the one asked for.
  WriteLevel("other", 1);
  // s0 asks for "target" from inside the unload that the load of "other" starts.
  level("start", object("s0", "SCT_LoadOnUnload"), "<Script>none</Script>");
  mLevels->Load("start");
  FinishBuild();
  RunScript("::calls <- [];");
  mEvents.events.clear();
  mLevels->Load("other");
  FinishBuild();
  EXPECT_EQ(mLevels->GetCurrentLevel(), "target");
  // "other" is built whole before the requested load unloads it again.
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"unload", "begin:other", "load:other", "unload",
                                                      "begin:target", "load:target"}));
  EXPECT_EQ(JoinArray("calls"), targetBuilt);
  EXPECT_TRUE(AllPausesLifted());
  // The "calls" global is shared VM state, so it is removed here.
  bind::Table::Root(VM()).DeleteSlot("calls");
}

TEST_F(LevelManagerTest, AGridBeyondTheSizeLimitIsRefusedAndTheGameGoesOn) {
  WriteLevel("good", 1, "<Uint32 name=\"GridWidth\">8</Uint32>");
  Write("levels/scripts/huge/none.nut", "function Activate(state) {}");
  struct Case {
    const char* properties;
    const char* logged;
  };
  // The limit is 1048576 cells. The cases are: 4000000000 × 32; 32 × 4294967295 (the largest
  // Uint32); 2048 × 1024 = 2097152; and 1048577 × 1, one cell over.
  const std::vector<Case> cases = {
      {"<Uint32 name=\"GridWidth\">4000000000</Uint32>", "GridWidth 4000000000 by GridHeight 32"},
      {"<Uint32 name=\"GridHeight\">4294967295</Uint32>", "GridWidth 32 by GridHeight 4294967295"},
      {"<Uint32 name=\"GridWidth\">2048</Uint32><Uint32 name=\"GridHeight\">1024</Uint32>",
       "GridWidth 2048 by GridHeight 1024"},
      {"<Uint32 name=\"GridWidth\">1048577</Uint32><Uint32 name=\"GridHeight\">1</Uint32>",
       "GridWidth 1048577 by GridHeight 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    // A good level is loaded first, so every refused load begins by unloading it.
    mLevels->Load("good");
    FinishBuild();
    // The refused level also lists a script, which must not run.
    WriteLevel("huge", 2, c.properties, "<Scripts><Script>none</Script></Scripts>");
    mLog.Clear();
    mEvents.events.clear();
    mLevels->Load("huge");
    FinishBuild();
    EXPECT_TRUE(mLog.Contains("Level levels/huge.xml not loaded: its grid of " + std::string(c.logged) +
                                  " is beyond the limit of 1048576 cells.",
                              mrl::LOG_ERROR));
    // Not loaded: an empty build on the default grid, as for a missing file.
    EXPECT_EQ(mEvents.events, (std::vector<std::string>{"unload", "begin:huge", "load:"}));
    EXPECT_EQ(mLevels->GetCurrentLevel(), "");
    EXPECT_FALSE(Exists("obj0"));
    // The grid falls back to the 32 × 32 default, not to the previous level's width of 8.
    EXPECT_EQ(mLevels->mSystem.GetWidth(), 32u);
    EXPECT_EQ(mLevels->mSystem.GetHeight(), 32u);
    EXPECT_EQ(mLevels->GetLevelScriptCount(), 0u);
    EXPECT_TRUE(AllPausesLifted());
  }
  mLevels->Load("good");
  FinishBuild();
  EXPECT_EQ(mLevels->GetCurrentLevel(), "good");
  EXPECT_EQ(mLevels->mSystem.GetWidth(), 8u);
}

TEST_F(LevelManagerTest, UnloadFiresBeforeTheObjectsGoAndEventsComeInOrder) {
  WriteLevel("a", 1);
  WriteLevel("b", 1);
  mLevels->Load("a");
  FinishBuild();
  UnloadWatcher watcher;
  mLevels->OnLevelUnload.Add<UnloadWatcher, &UnloadWatcher::Unload>(&watcher);
  mLevels->Load("b");
  FinishBuild();
  mLevels->OnLevelUnload.Remove<UnloadWatcher, &UnloadWatcher::Unload>(&watcher);
  // The unload listener saw "a"'s obj0 still alive while "b" was loading.
  EXPECT_TRUE(watcher.objectAlive);
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"begin:a", "load:a", "unload", "begin:b", "load:b"}));
}

TEST_F(LevelManagerTest, SaveAsThenLoadRoundTripsPropertiesAndObjects) {
  WriteLevel("source", 4,
             "<Uint32 name=\"GridWidth\">10</Uint32><Uint32 name=\"GridHeight\">12</Uint32>"
             "<Float32 name=\"SquareSize\">2</Float32>"
             "<Colour name=\"AmbientIntensity\">0.25</Colour>"
             "<Vector3 name=\"DirLightDir\"><Float32 name=\"X\">1</Float32></Vector3>");
  // DirLightDir gives only X.
  mLevels->Load("source");
  FinishBuild();
  // One object that is not saved and one destroyed: both left out.
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  // Type_Nosave keeps obj1 out of the saved file, and the destroyed obj2 is not there to save.
  objects.Get(mrl::Hash("obj1"))->GetComponents().Add<OC::Type_Nosave>();
  objects.Destroy(mrl::Hash("obj2"));
  mLevels->SaveAs("copy");
  EXPECT_TRUE(mLog.Contains("Level file saved: levels/copy.xml"));

  mLevels->Load("copy");
  FinishBuild();
  EXPECT_EQ(mLevels->GetCurrentLevel(), "copy");
  EXPECT_EQ(mLevels->mSystem.GetWidth(), 10u);
  EXPECT_EQ(mLevels->mSystem.GetHeight(), 12u);
  EXPECT_EQ(mLevels->mSystem.GetSquareSize(), 2.0f);
  EXPECT_EQ(GlobalLighting::Current().AmbientIntensity, 0.25f);
  // The direction is kept as read: {1, −1, 0} has length √2 and is not normalised.
  EXPECT_EQ(GlobalLighting::Current().DirLightDir, (mrl::Vector3<float>{1.0f, -1.0f, 0.0f}));
  ASSERT_TRUE(Exists("obj0"));
  EXPECT_FALSE(Exists("obj1"));
  EXPECT_FALSE(Exists("obj2"));
  ASSERT_TRUE(Exists("obj3"));
  const auto* transform = objects.Get(mrl::Hash("obj3"))->GetComponents().Get<OC::Transform>();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->mPosition, (mrl::Vector3<float>{3.0f, 0.0f, 0.0f}));
  // Objects loaded from a level carry Type_LevelObject.
  EXPECT_NE(objects.Get(mrl::Hash("obj3"))->GetComponents().Get<OC::Type_LevelObject>(), nullptr);
}

TEST_F(LevelManagerTest, SaveWritesTheLoadedLevelsOwnFileAfterASaveAs) {
  // With no level loaded there is no file name to write to, so Save only logs an error.
  mLevels->Save();
  EXPECT_TRUE(mLog.Contains("Level not saved. No previous file loaded.", mrl::LOG_ERROR));
  WriteLevel("own", 1);
  mLevels->Load("own");
  FinishBuild();
  mLevels->SaveAs("b");
  // SaveAs does not change the current level, so the next Save writes own.xml, not b.xml.
  EXPECT_EQ(mLevels->GetCurrentLevel(), "own");
  mLog.Clear();
  mLevels->Save();
  EXPECT_TRUE(mLog.Contains("Level file overwritten: levels/own.xml"));
  EXPECT_TRUE(mLog.Contains("Level file saved: levels/own.xml"));
}

TEST_F(LevelManagerTest, ALevelWithoutObjectsSavesAndLoadsAgain) {
  WriteLevel("empty", 0);
  mLevels->Load("empty");
  FinishBuild();
  mLevels->SaveAs("empty2");
  std::ifstream saved("levels/empty2.xml");
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  // The Objects element is written even when it has no children, so the reload finds it.
  EXPECT_NE(text.find("<Objects"), std::string::npos);
  mLog.Clear();
  mLevels->Load("empty2");
  FinishBuild();
  EXPECT_EQ(mLevels->GetCurrentLevel(), "empty2");
  EXPECT_TRUE(mLog.Matching("Error loading level").empty());
}

TEST_F(LevelManagerTest, DamagedLevelFilesLoadWhatCanBeLoaded) {
  struct Case {
    const char* what;
    std::string text;
    const char* logged;        // a fragment of the line that reports the damage
    const char* survivor;      // an object that still loads, or null
    mrl::Uint32 gridWidth;
  };
  const std::string good = ObjectXml("good", 1.0f);
  const std::vector<Case> cases = {
      {"truncated", "<Level><Properties><Uint32 name=\"GridWidth\">8</Uint32></Properties><Objects>" + good,
       "Error loading level: damaged", nullptr, 32},
      {"object without a name", "<Level><Properties/><Objects><Object/>" + good + "</Objects></Level>",
       "Object without a name skipped (levels/damaged.xml", "good", 32},
      {"zero grid", "<Level><Properties><Uint32 name=\"GridWidth\">0</Uint32></Properties><Objects>" + good +
           "</Objects></Level>",
       "Invalid level property GridWidth in levels/damaged.xml: 0 is not at least 1. Using 32 instead.", "good", 32},
      {"negative grid", "<Level><Properties><Uint32 name=\"GridHeight\">-4</Uint32></Properties><Objects>" + good +
           "</Objects></Level>",
       "levels/damaged.xml", "good", 32},
      {"unknown component", "<Level><Properties/><Objects><Object name=\"good\"><Component type=\"NoSuchThing\"/>"
                            "</Object></Objects></Level>",
       "NoSuchThing", "good", 32},
      {"no properties", "<Level><Objects>" + good + "</Objects></Level>", "Level properties not found in level file.",
       "good", 32},
      {"no level element", "<Other/>", "Error loading level: damaged", nullptr, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("levels/damaged.xml", c.text);
    mLog.Clear();
    mLevels->Load("damaged");
    FinishBuild();
    EXPECT_FALSE(mLog.Matching(c.logged).empty());
    if (c.survivor) {
      EXPECT_TRUE(Exists(c.survivor));
    }
    EXPECT_EQ(mLevels->mSystem.GetWidth(), c.gridWidth);
    EXPECT_TRUE(AllPausesLifted());
  }
}

// Every property out of its range is replaced by its default, with a
// warning naming the file and the property, and the level still loads on a
// grid whose sizes are finite. At a square size of 3e38 a side of 32 squares
// was infinite, and the waypoint's snap to its cell turned that into an
// index.
TEST_F(LevelManagerTest, ThePropertiesAreCheckedAsTheyAreRead) {
  struct Case {
    const char* what;
    std::string properties;
    // Each case starts from a default LevelProperties and changes only the fields it expects to
    // differ.
    std::function<void(LevelProperties&)> expected;  // from the defaults
    const char* property;                           // the one reported, or null
  };
  const auto f32 = [](const char* name, const char* value) {
    return std::string("<Float32 name=\"") + name + "\">" + value + "</Float32>";
  };
  const auto colour = [](const char* name, const char* red) {
    return std::string("<Colour name=\"") + name + "\"><Float32 name=\"R\">" + red + "</Float32></Colour>";
  };
  // Used by the cases whose value is rejected or ignored, so every field must stay at its default.
  const auto same = [](LevelProperties&) {};
  const std::vector<Case> cases = {
      {"only the width", "<Uint32 name=\"GridWidth\">7</Uint32>", [](LevelProperties& p) { p.GridWidth = 7; },
       nullptr},
      {"intensity as Float32 is not found", f32("AmbientIntensity", "0.5"), same, nullptr},
      {"intensity as Colour", "<Colour name=\"AmbientIntensity\">0.5</Colour>",
       [](LevelProperties& p) { p.AmbientIntensity = 0.5f; }, nullptr},
      {"smallest square", f32("SquareSize", "0.00048828125"),
       [](LevelProperties& p) { p.SquareSize = 0.00048828125f; }, nullptr},
      {"largest square", f32("SquareSize", "1024"), [](LevelProperties& p) { p.SquareSize = 1024.0f; }, nullptr},
      {"bright lights", colour("DirLightDiffuse", "100") + f32("DirLightIntensity", "100"),
       [](LevelProperties& p) {
         p.DirLightDiffuse.r = 100.0f;
         p.DirLightIntensity = 100.0f;
       },
       nullptr},
      {"zero width", "<Uint32 name=\"GridWidth\">0</Uint32>", same, "GridWidth"},
      {"zero height", "<Uint32 name=\"GridHeight\">0</Uint32>", same, "GridHeight"},
      {"negative width", "<Uint32 name=\"GridWidth\">-4</Uint32>", same, "GridWidth"},
      {"square 3e38", f32("SquareSize", "3.0e38"), same, "SquareSize"},
      {"square past the limit", f32("SquareSize", "1025"), same, "SquareSize"},
      {"square past a float", f32("SquareSize", "1e39"), same, "SquareSize"},
      {"square inf", f32("SquareSize", "inf"), same, "SquareSize"},
      {"square nan", f32("SquareSize", "nan"), same, "SquareSize"},
      {"square too small", f32("SquareSize", "0.0004"), same, "SquareSize"},
      {"square zero", f32("SquareSize", "0"), same, "SquareSize"},
      {"square negative", f32("SquareSize", "-2"), same, "SquareSize"},
      {"height 3e38", f32("LevelHeight", "3e38"), same, "LevelHeight"},
      {"ambient intensity 3e38", "<Colour name=\"AmbientIntensity\">3e38</Colour>", same, "AmbientIntensity"},
      {"negative intensity", f32("DirLightIntensity", "-1"), same, "DirLightIntensity"},
      {"intensity past the limit", f32("DirLightIntensity", "101"), same, "DirLightIntensity"},
      {"negative light", colour("AmbientLight", "-1"), same, "AmbientLight"},
      {"light 3e38", colour("DirLightDiffuse", "3e38"), same, "DirLightDiffuse"},
      {"direction 3e38", "<Vector3 name=\"DirLightDir\">" + f32("Y", "-3e38") + "</Vector3>", same, "DirLightDir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLevel("props", 0, c.properties);
    mLog.Clear();
    mLevels->Load("props");
    LevelProperties expected;
    c.expected(expected);
    // The properties are read during Load itself, before any frame is drawn.
    const LevelProperties& read = mLevels->GetProperties();
    EXPECT_EQ(read.GridWidth, expected.GridWidth);
    EXPECT_EQ(read.GridHeight, expected.GridHeight);
    EXPECT_EQ(read.SquareSize, expected.SquareSize);
    EXPECT_EQ(read.LevelHeight, expected.LevelHeight);
    EXPECT_EQ(read.AmbientLight, expected.AmbientLight);
    EXPECT_EQ(read.AmbientIntensity, expected.AmbientIntensity);
    EXPECT_EQ(read.DirLightDiffuse, expected.DirLightDiffuse);
    EXPECT_EQ(read.DirLightDir, expected.DirLightDir);
    EXPECT_EQ(read.DirLightIntensity, expected.DirLightIntensity);
    size_t warnings = 0;
    bool named = false;
    for (const mrl::LogMessage& message : mLog.Messages()) {
      if (message.level != mrl::LOG_WARNING) continue;
      ++warnings;
      named = named || (c.property && message.text.find("levels/props.xml") != std::string::npos &&
                        message.text.find(c.property) != std::string::npos);
    }
    // A rejected property gives exactly one warning, and a valid file gives none.
    EXPECT_EQ(warnings, c.property ? 1u : 0u);
    EXPECT_EQ(named, c.property != nullptr) << "the warning names the file and the property";
    FinishBuild();
    // A waypoint snaps to its cell centre as it starts.
    WriteLevel("props", 0, c.properties,
               "<Objects><Object name=\"Post\"><Component type=\"Type_Waypoint\"><Vector3 name=\"Position\">" +
                   f32("X", "1e30") + "</Vector3></Component><Component type=\"Type_GridObject\"/></Object></Objects>");
    mLevels->Load("props");
    FinishBuild();
    const LevelSystem& grid = mLevels->mSystem;
    EXPECT_EQ(grid.GetSquareSize(), expected.SquareSize);
    // The origin sits half the grid's world width along x. With the defaults that is 32 × square
    // size × 0.5.
    EXPECT_EQ(grid.GetOriginX(), static_cast<float>(grid.GetWidth()) * grid.GetSquareSize() * 0.5f);
    // The largest case is the cell limit of 2^20 cells, times the largest square of 2^10, halved:
    // 2^29.
    EXPECT_LE(grid.GetOriginX(), 536870912.0f) << "2^29 at most";
  }
}

TEST_F(LevelManagerTest, LevelScriptsRunAsPersistentStatesWhileTheLevelIsLoaded) {
  WriteLevel("scripted", 1, "", "<Scripts><Script>act</Script><Script>missing.nut</Script></Scripts>");
  WriteLevel("plain", 0);
  // Each time the script body runs, it increments g_runs. g_calls is created only on the first
  // run.
  Write("levels/scripts/scripted/act.nut", R"(
    ::g_runs <- ("g_runs" in getroottable()) ? g_runs + 1 : 1;
    if (!("g_calls" in getroottable())) ::g_calls <- [];
    function Activate(state) { g_calls.append("activate:" + g_runs); state.reglevelunload(); state.regkeyclick(1); }
    function OnKeyClick(state, key, modifiers) { g_calls.append("key:" + key); }
    function Deactivate(state) { g_calls.append("deactivate:" + g_runs); }
    function OnLevelUnload(state) { g_calls.append("unload:" + g_runs); }
  )");
  // The input layers the game sets up when it initialises.
  vlm::KeyboardManager::Filter& keys = mrl::Services::Get<vlm::KeyboardManager>()->GetFilter();
  // The keyboard filter is resized to the full number of layers, so the state's registration on
  // layer 1 has a layer to attach to.
  if (keys.Size() < vlm::kFilterLayerCount) keys.Resize(vlm::kFilterLayerCount);
  mLevels->Load("scripted");
  // The missing script is dropped as the level is read, leaving one.
  EXPECT_EQ(mLevels->GetLevelScriptCount(), 1u);
  FinishBuild();
  const std::string stateName = "LEVEL_SCRIPT_STATE_levels/scripts/scripted/act.nut";
  EXPECT_EQ(mLevels->GetLevelScriptStateNames(), std::vector<std::string>{stateName});
  mrl::GameStateManager& states = mrl::GameStateManager::Instance();
  auto* state = dynamic_cast<ScriptState*>(states.GetPersistent(mrl::Hash(stateName)));
  ASSERT_NE(state, nullptr);
  // Heard on the layer it registered on, not on another, and not while paused.
  const auto click = [&keys](size_t layer, int key) {
    keys.GetLayer(layer).events->OnKeyClick.Fire(static_cast<vlm::Key::Code>(key), 0);
  };
  click(0, 10);
  click(1, 11);
  mPause->set(PauseSystem::SCRIPT_STATES);
  EXPECT_FALSE(state->IsRunning());
  click(1, 12);
  mPause->unset(PauseSystem::SCRIPT_STATES);
  EXPECT_TRUE(state->IsRunning());

  // Heard after the state's own delegate: the objects must still be there.
  UnloadWatcher watcher;
  mLevels->OnLevelUnload.Add<UnloadWatcher, &UnloadWatcher::Unload>(&watcher);
  mLevels->Load("plain");
  mLevels->OnLevelUnload.Remove<UnloadWatcher, &UnloadWatcher::Unload>(&watcher);
  EXPECT_TRUE(watcher.objectAlive);
  // The state is removed during the Load call, before any frame is drawn.
  EXPECT_EQ(states.GetPersistent(mrl::Hash(stateName)), nullptr);
  // Every call ran the script's top level first.
  const int activateRun = Evaluate<int>("g_runs") - 3;
  EXPECT_EQ(JoinArray("g_calls"), "activate:" + std::to_string(activateRun) + ",key:11,unload:" +
                                      std::to_string(activateRun + 2) + ",deactivate:" +
                                      std::to_string(activateRun + 3));
  // A level without "Scripts" keeps the scripts, which start again with it.
  FinishBuild();
  EXPECT_EQ(mLevels->GetLevelScriptStateNames(), std::vector<std::string>{stateName});
  for (const char* slot : {"g_runs", "g_calls"}) bind::Table::Root(VM()).DeleteSlot(slot);
}

// The sample level, and copies of it cut short or with damaged parts.
TEST_F(LevelManagerTest, TheSampleLevelAndDamagedCopiesOfItLoadWithoutHarm) {
  // The shipped levels and object files are copied into the working directory, so the sample loads
  // as it does in the game.
  std::filesystem::copy(std::string(TVK_GAME_DIR) + "/levels", "levels", std::filesystem::copy_options::recursive);
  std::filesystem::copy(std::string(TVK_GAME_DIR) + "/objects", "objects", std::filesystem::copy_options::recursive);
  mLevels->Load("level01");
  FinishBuild();
  EXPECT_EQ(mLevels->GetCurrentLevel(), "level01");
  EXPECT_EQ(mLevels->mSystem.GetWidth(), 24u);
  EXPECT_TRUE(Exists("Wall02"));
  EXPECT_EQ(mLevels->GetLevelScriptCount(), 2u);

  std::ifstream file("levels/level01.xml");
  const std::string sample((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> damaged;
  // Every cut falls before the closing tag: a copy that keeps "</Level>" whole
  // and loses only the last line break is no damaged file.
  const size_t closingTag = sample.rfind("</Level>");
  // Cuts are taken every closingTag / 17 characters, starting with the empty file.
  for (size_t cut = 0; cut < closingTag; cut += closingTag / 17) damaged.push_back(sample.substr(0, cut));
  const auto replaced = [&sample](const std::string& from, const std::string& to) {
    std::string text = sample;
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  // The changes are: walls lose their name attribute, a component type no longer exists, the width
  // 24 becomes −24 or 0, and the square size becomes text or 3.0e38.
  damaged.push_back(replaced("name=\"Wall", "nome=\"Wall"));
  damaged.push_back(replaced("type=\"Type_Wall\"", "type=\"Type_Wol\""));
  damaged.push_back(replaced(">24<", ">-24<"));
  damaged.push_back(replaced(">24<", ">0<"));
  damaged.push_back(replaced("<Float32 name=\"SquareSize\">1", "<Float32 name=\"SquareSize\">x"));
  damaged.push_back(replaced("<Float32 name=\"SquareSize\">1", "<Float32 name=\"SquareSize\">3.0e38"));
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    Write("levels/broken.xml", damaged[i]);
    mLog.Clear();
    mLevels->Load("broken");
    FinishBuild();
    EXPECT_FALSE(mLevels->IsBuilding());
    EXPECT_TRUE(AllPausesLifted());
    // A bad or missing width falls back to the 32 default; otherwise the sample's 24 is kept.
    EXPECT_TRUE(mLevels->mSystem.GetWidth() == 24u || mLevels->mSystem.GetWidth() == 32u);
    // Every damaged load must log at least one line that names broken.xml.
    EXPECT_FALSE(mLog.Matching("broken").empty()) << "no line names the damaged file";
  }
}

class LightTransitionTest : public LevelManagerTest {
 protected:
  void SetUp() override {
    LevelManagerTest::SetUp();
    // The "dusk" preset sets ambient (0, 0.5, 0, 1), intensity 3, and a direction (0, 0, 4) that
    // is not normalised. "through-zero" points straight back along −x.
    Write("levels/cfg/light_transitions.cfg",
          "<Transitions>"
          "<Level name=\"dusk\"><Colour name=\"AmbientLight\"><Float32 name=\"R\">0</Float32>"
          "<Float32 name=\"G\">0.5</Float32><Float32 name=\"B\">0</Float32><Float32 name=\"A\">1</Float32></Colour>"
          "<Float32 name=\"DirLightIntensity\">3</Float32>"
          "<Vector3 name=\"DirLightDir\"><Float32 name=\"X\">0</Float32><Float32 name=\"Y\">0</Float32>"
          "<Float32 name=\"Z\">4</Float32></Vector3></Level>"
          "<Level name=\"through-zero\"><Vector3 name=\"DirLightDir\"><Float32 name=\"X\">-1</Float32>"
          "<Float32 name=\"Y\">0</Float32><Float32 name=\"Z\">0</Float32></Vector3></Level>"
          "</Transitions>");
  }
  // Transitions advance in Update by the elapsed seconds given.
  void Tick(double seconds) { mLevels->Update(mrl::GameTime(0.0, seconds)); }
};

TEST_F(LightTransitionTest, HalfTheDurationIsHalfWayWithAUnitDirection) {
  GlobalLighting::Current().DirLightDir = {1.0f, 0.0f, 0.0f};
  mLevels->TransitionLights("dusk", 2.0f);
  Tick(1.0);  // t = 0: the start values
  Tick(0.5);  // t = 0.5
  const GlobalLighting& lighting = GlobalLighting::Current();
  // Halfway there, red goes from 1 to 0.5, green from 1 to 0.75, and intensity from 1 to 2.
  EXPECT_FLOAT_EQ(lighting.AmbientLight.r, 0.5f);
  EXPECT_FLOAT_EQ(lighting.AmbientLight.g, 0.75f);
  EXPECT_FLOAT_EQ(lighting.AmbientLight.a, 1.0f);
  EXPECT_FLOAT_EQ(lighting.DirLightIntensity, 2.0f);
  EXPECT_FLOAT_EQ(lighting.AmbientIntensity, 1.0f);
  EXPECT_FLOAT_EQ(lighting.DirLightDir.Length(), 1.0f);
  // The raw halfway direction between (1, 0, 0) and (0, 0, 4) is (0.5, 0, 2). Normalising it gives
  // x = 0.5 / √4.25.
  EXPECT_FLOAT_EQ(lighting.DirLightDir.x, 0.5f / std::sqrt(0.25f + 4.0f));
  Tick(1.0);
  Tick(0.0);  // past the duration: the target, its direction normalised
  EXPECT_FALSE(mLevels->IsTransitioningLights());
  EXPECT_EQ(lighting.DirLightDir, (mrl::Vector3<float>{0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(lighting.DirLightIntensity, 3.0f);
}

TEST_F(LightTransitionTest, ZeroDurationAppliesTheTargetAtTheNextUpdate) {
  mLevels->TransitionLights("dusk", 0.0f);
  // Before the next update the light is unchanged, still at its default intensity of 1.
  EXPECT_EQ(GlobalLighting::Current().DirLightIntensity, 1.0f);
  Tick(0.016);
  EXPECT_EQ(GlobalLighting::Current().DirLightIntensity, 3.0f);
}

TEST_F(LightTransitionTest, ADirectionThroughZeroKeepsTheLastValidOne) {
  GlobalLighting::Current().DirLightDir = {1.0f, 0.0f, 0.0f};
  mLevels->TransitionLights("through-zero", 2.0f);
  Tick(1.0);
  // Halfway between (1, 0, 0) and (−1, 0, 0) the direction is (0, 0, 0), which cannot be
  // normalised.
  Tick(1.0);  // t = 0.5: the interpolated direction is zero
  const mrl::Vector3<float>& direction = GlobalLighting::Current().DirLightDir;
  EXPECT_FALSE(std::isnan(direction.x));
  EXPECT_EQ(direction, (mrl::Vector3<float>{1.0f, 0.0f, 0.0f}));
}

// A preset value out of range keeps the light as it is, with a warning
// naming the file and the property; the sound values still take effect.
TEST_F(LightTransitionTest, PresetValuesOutOfRangeKeepTheCurrentLight) {
  Write("levels/cfg/light_transitions.cfg",
        "<Transitions><Level name=\"glare\"><Float32 name=\"DirLightIntensity\">3e38</Float32>"
        "<Colour name=\"AmbientIntensity\">-2</Colour><Colour name=\"DirLightDiffuse\">"
        "<Float32 name=\"G\">0.5</Float32></Colour></Level></Transitions>");
  GlobalLighting::Current().DirLightIntensity = 2.0f;
  GlobalLighting::Current().AmbientIntensity = 0.75f;
  mLevels->TransitionLights("glare", 0.0f);
  Tick(0.016);
  const GlobalLighting& lighting = GlobalLighting::Current();
  // The rejected intensities keep 2 and 0.75, while the valid diffuse green of 0.5 is still
  // applied.
  EXPECT_EQ(lighting.DirLightIntensity, 2.0f);
  EXPECT_EQ(lighting.AmbientIntensity, 0.75f);
  EXPECT_EQ(lighting.DirLightDiffuse.g, 0.5f);
  for (const char* property : {"DirLightIntensity", "AmbientIntensity"}) {
    const std::vector<mrl::LogMessage> lines = mLog.Matching("Invalid level property " + std::string(property));
    ASSERT_EQ(lines.size(), 1u) << property;
    EXPECT_NE(lines[0].text.find("levels/cfg/light_transitions.cfg"), std::string::npos) << lines[0].text;
  }
}

TEST_F(LightTransitionTest, BadFilesAndUnknownPresetsChangeNothing) {
  const GlobalLighting before = GlobalLighting::Current();
  mLevels->TransitionLights("nosuchpreset", 0.0f);
  // An unknown preset starts no transition, even with a file present.
  EXPECT_FALSE(mLevels->IsTransitioningLights());
  // Each damage is logged as an error that says what is wrong.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"<Transitions><Level name=\"dusk\">", "Error reading Element value. (\"levels/cfg/light_transitions.cfg\")"},
      {"<Other/>", "Child element \"Transitions\" not found"},
      {"", "Failed to open file"},  // no file at all
  };
  for (const auto& [text, logged] : files) {
    SCOPED_TRACE(logged);
    // An empty text stands for no file at all, so the file is deleted rather than written.
    if (text.empty())
      std::filesystem::remove("levels/cfg/light_transitions.cfg");
    else
      Write("levels/cfg/light_transitions.cfg", text);
    mLog.Clear();
    mLevels->TransitionLights("dusk", 0.0f);
    Tick(0.1);
    EXPECT_FALSE(mLevels->IsTransitioningLights());
    EXPECT_TRUE(mLog.Contains(logged, mrl::LOG_ERROR)) << "logged instead: "
                                                       << (mLog.Messages().empty() ? "" : mLog.Messages().front().text);
    // The intensity must match the value saved before the first call, so no bad file changed it.
    EXPECT_EQ(GlobalLighting::Current().DirLightIntensity, before.DirLightIntensity);
  }
}

}  // namespace
}  // namespace tvk::test
