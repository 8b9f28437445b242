/*
 * Exercises the checkpoint system against levels and scripts written into the test folder. A level
 * load writes slot 0 with the level's checkpointable objects. Save(slot) schedules a later slot
 * that is written on the third Draw, and Load rebuilds the current slot's objects over several
 * frames while level scripts are paused. The fixture logs every checkpoint event in order through
 * CheckpointEvents, drives both systems one frame at a time and reads object positions by name.
 * Further cases cover damaged or missing files, failed writes, a linked folder, script
 * notifications, template round trips and file name cleaning.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "Core/PauseSystem.h"
#include "Core/ScriptState.h"
#include "ObjectComponents/DataStore.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Checkpointable.h"
#include "ObjectComponents/Type_ScriptedRegion.h"
#include "Physics/Body.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

// The checkpoint events in the order they arrive.
struct CheckpointEvents {
  // Each entry reads "what:level.slot", except the scheduled-save event, which has no level or
  // slot and is logged as "scheduled".
  std::vector<std::string> events;
  void BeginLoad(const char* level, mrl::Uint32 slot) { Add("beginload", level, slot); }
  void Load(const char* level, mrl::Uint32 slot) { Add("load", level, slot); }
  void Scheduled() { events.push_back("scheduled"); }
  void BeginSave(const char* level, mrl::Uint32 slot) { Add("beginsave", level, slot); }
  // The written flag picks the entry, so a write that failed shows as "savefailed:intro.2" rather
  // than "save:intro.2".
  void Save(const char* level, mrl::Uint32 slot, bool written) { Add(written ? "save" : "savefailed", level, slot); }
  void Add(const char* what, const char* level, mrl::Uint32 slot) {
    events.push_back(std::string(what) + ":" + level + "." + std::to_string(slot));
  }
};

// Builds an object with a Transform at (x, 0, 0) followed by the given components; for example
// ObjectXml("cp1", 1, kCheckpointable) places checkpointable cp1 at x = 1.
std::string ObjectXml(const std::string& name, float x, const std::string& extraComponents) {
  std::ostringstream text;
  text << "<Object name=\"" << name << "\"><Component type=\"Transform\"><Vector3 name=\"Position\">"
       << "<Float32 name=\"X\">" << x << "</Float32><Float32 name=\"Y\">0</Float32><Float32 name=\"Z\">0</Float32>"
       << "</Vector3></Component>" << extraComponents << "</Object>";
  return text.str();
}

const std::string kCheckpointable = "<Component type=\"Type_Checkpointable\"/>";
const std::string kNosave = "<Component type=\"Type_Nosave\"/>";

std::string ReadWhole(const std::filesystem::path& path) {
  // Read in binary so that whole-file comparisons between two reads hold byte for byte.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CheckpointSystemTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mLevels = mrl::Services::Get<LevelManager>();
    mCheckpoints = mrl::Services::Get<CheckpointSystem>();
    mPause = mrl::Services::Get<PauseSystem>();
    ASSERT_NE(mLevels, nullptr);
    ASSERT_NE(mCheckpoints, nullptr);
    // The slot folder lies under the fixture's own folder, and it is set before Initialise.
    mCheckpoints->SetFolder((mFolder / "user" / "checkpoints").string());
    mCheckpoints->Initialise();
    // Both clocks add 0.4 to the shared mNow at every read, so time moves only when the systems
    // ask for it and never with real time.
    mLevels->SetBuildClock([this] { return mNow += 0.4; });
    mCheckpoints->SetRestoreClock([this] { return mNow += 0.4; });
    // Each handler is added with the address of mEvents, and TearDown removes the same pairs
    // before the system shuts down.
    mCheckpoints->OnCheckpointBeginLoad.Add<CheckpointEvents, &CheckpointEvents::BeginLoad>(&mEvents);
    mCheckpoints->OnCheckpointLoad.Add<CheckpointEvents, &CheckpointEvents::Load>(&mEvents);
    mCheckpoints->OnCheckpointScheduledSave.Add<CheckpointEvents, &CheckpointEvents::Scheduled>(&mEvents);
    mCheckpoints->OnCheckpointBeginSave.Add<CheckpointEvents, &CheckpointEvents::BeginSave>(&mEvents);
    mCheckpoints->OnCheckpointSave.Add<CheckpointEvents, &CheckpointEvents::Save>(&mEvents);
    // Exposes the system to scripts as _checkpoints, which tests call as "_checkpoints.save(1)"
    // and "_checkpoints.load()".
    bind::Table::Root(VM()).SetValue("_checkpoints", mCheckpoints);
  }
  void TearDown() override {
    mCheckpoints->OnCheckpointBeginLoad.Remove<CheckpointEvents, &CheckpointEvents::BeginLoad>(&mEvents);
    mCheckpoints->OnCheckpointLoad.Remove<CheckpointEvents, &CheckpointEvents::Load>(&mEvents);
    mCheckpoints->OnCheckpointScheduledSave.Remove<CheckpointEvents, &CheckpointEvents::Scheduled>(&mEvents);
    mCheckpoints->OnCheckpointBeginSave.Remove<CheckpointEvents, &CheckpointEvents::BeginSave>(&mEvents);
    mCheckpoints->OnCheckpointSave.Remove<CheckpointEvents, &CheckpointEvents::Save>(&mEvents);
    mCheckpoints->Shutdown();
    mLevels->Unload();
    mrl::GameStateManager::Instance().Clear();
    bind::Table::Root(VM()).DeleteSlot("_checkpoints");
    ComponentFixture::TearDown();
  }

  // A level of checkpointable objects "cp<i>" at x = i, one plain object
  // "plain" and, when asked, one checkpointable that is not saved; the
  // extra objects come first.
  void LoadLevel(const std::string& name, int checkpointables, bool withNosave = false,
                 const std::string& extra = "", const std::string& extraObjects = "") {
    // Object order in the file: the extra objects, then plain at x = 100, then cp0 to cpN-1 at x =
    // i, then nosave at x = 50.
    std::string objects = extraObjects + ObjectXml("plain", 100.0f, "");
    for (int i = 0; i < checkpointables; ++i)
      objects += ObjectXml("cp" + std::to_string(i), static_cast<float>(i), kCheckpointable);
    if (withNosave) objects += ObjectXml("nosave", 50.0f, kCheckpointable + kNosave);
    Write("levels/" + name + ".xml", "<Level><Properties/>" + extra + "<Objects>" + objects + "</Objects></Level>");
    mLevels->Load(name);
    BuildLevel();
    // Clears the events the level load caused, including its slot 0 write, so each test sees only
    // the events it triggers.
    mEvents.events.clear();
  }

  void BuildLevel() {
    // The 1000-frame cap ends the loop even if a build never finishes.
    for (int frames = 0; mLevels->IsBuilding() && frames < 1000; ++frames) mLevels->Draw(mrl::GameTime(0.0, 0.016));
  }
  void Draw() { mCheckpoints->Draw(mrl::GameTime(0.0, 0.016)); }
  // A frame of both: the level manager draws first.
  void DrawBoth() {
    mLevels->Draw(mrl::GameTime(0.0, 0.016));
    Draw();
  }
  int FinishRestore() {
    int frames = 0;
    // Draws only the checkpoint system while it is visible, with the same 1000-frame cap; returns
    // how many frames it took.
    while (mCheckpoints->mVisible && frames < 1000) {
      Draw();
      ++frames;
    }
    return frames;
  }

  std::filesystem::path SlotFile(mrl::Uint32 slot) const { return mCheckpoints->SlotPath(slot); }

  static OC::Transform* TransformOf(const char* name) {
    mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(name));
    // Null when the object does not exist or has no Transform; X then reports -1, a position no
    // test uses.
    return object ? object->GetComponents().Get<OC::Transform>() : nullptr;
  }
  static float X(const char* name) {
    const OC::Transform* transform = TransformOf(name);
    return transform ? transform->mPosition.x : -1.0f;
  }
  static void SetX(const char* name, float x) {
    if (OC::Transform* transform = TransformOf(name)) transform->mPosition.x = x;
  }

  LevelManager* mLevels = nullptr;
  CheckpointSystem* mCheckpoints = nullptr;
  PauseSystem* mPause = nullptr;
  double mNow = 0.0;
  CheckpointEvents mEvents;
  LogCapture mLog;
};

TEST_F(CheckpointSystemTest, ALevelLoadWritesSlotZeroOfItsCheckpointables) {
  LoadLevel("intro", 2, true);
  EXPECT_EQ(mCheckpoints->GetLevelName(), "intro");
  // Counts three because the Nosave object counts as checkpointable, although the checks below
  // expect neither it nor plain in the file.
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 3u);
  ASSERT_TRUE(std::filesystem::exists(SlotFile(0)));
  EXPECT_EQ(SlotFile(0).filename(), "intro.0");
  const std::string text = ReadWhole(SlotFile(0));
  EXPECT_NE(text.find("<Checkpoint>"), std::string::npos);
  EXPECT_NE(text.find("name=\"cp0\""), std::string::npos);
  EXPECT_NE(text.find("name=\"cp1\""), std::string::npos);
  EXPECT_EQ(text.find("plain"), std::string::npos);
  EXPECT_EQ(text.find("nosave"), std::string::npos);
  // Written by its owner only.
  EXPECT_EQ(std::filesystem::status(SlotFile(0)).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
}

TEST_F(CheckpointSystemTest, SaveCountsThreeDrawsAndKeepsToHigherSlots) {
  LoadLevel("intro", 1);
  // Slot 0 is refused and raises no event; it is written only by level loads.
  EXPECT_FALSE(mCheckpoints->Save(0));
  EXPECT_TRUE(mEvents.events.empty());
  // Scheduling raises "scheduled" at once and makes the system visible, but writes nothing until
  // the countdown ends.
  EXPECT_TRUE(Evaluate<bool>("_checkpoints.save(1)"));
  EXPECT_EQ(mEvents.events, std::vector<std::string>{"scheduled"});
  EXPECT_TRUE(mCheckpoints->mVisible);
  Draw();
  Draw();
  // Asked again before the write: accepted, and the countdown starts again.
  EXPECT_TRUE(mCheckpoints->Save(1));
  Draw();
  Draw();
  EXPECT_FALSE(std::filesystem::exists(SlotFile(1)));
  Draw();
  EXPECT_TRUE(std::filesystem::exists(SlotFile(1)));
  EXPECT_FALSE(mCheckpoints->mVisible);
  EXPECT_EQ(mCheckpoints->GetCurrentSlot(), 1u);
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"scheduled", "scheduled", "beginsave:intro.1", "save:intro.1"}));
  // Once slot 1 is current, slot 1 and slot 0 are both refused, while 7 is accepted: only slots
  // above the current one are taken.
  EXPECT_FALSE(Evaluate<bool>("_checkpoints.save(1)"));
  EXPECT_FALSE(mCheckpoints->Save(0));
  EXPECT_TRUE(mCheckpoints->Save(7));
}

TEST_F(CheckpointSystemTest, LoadRestoresCheckpointablesOverFramesAndLeavesTheRest) {
  LoadLevel("intro", 4);
  SetX("cp0", 40.0f);
  SetX("cp3", 43.0f);
  SetX("plain", 7.0f);
  mrl::Object* before = mrl::ObjectManager::Instance().Get(mrl::Hash("cp0"));
  // The load starts at once, before any Draw: it raises beginload, counts one pause on bit 0 and
  // removes the checkpointables, so cp0 has no Transform.
  RunScript("_checkpoints.load();");
  EXPECT_EQ(mEvents.events, std::vector<std::string>{"beginload:intro.0"});
  EXPECT_EQ(mPause->GetCount(0), 1);
  EXPECT_EQ(mCheckpoints->GetRestoreState(), CheckpointSystem::sRestoreCountdownFirst);
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 0u);
  EXPECT_EQ(TransformOf("cp0"), nullptr);
  // Two countdown frames, two creation steps (three objects a step, then the
  // last one), two initialisation steps (the same) and the finishing one.
  const std::vector<std::pair<size_t, size_t>> steps = {{0, 0}, {0, 0}, {3, 0}, {4, 0}, {4, 3}, {4, 4}};
  for (size_t frame = 0; frame < steps.size(); ++frame) {
    SCOPED_TRACE(frame);
    Draw();
    EXPECT_TRUE(mCheckpoints->IsRestoring());
    EXPECT_EQ(mCheckpoints->GetRestore().GetCreatedCount(), steps[frame].first);
    EXPECT_EQ(mCheckpoints->GetRestore().GetInitialisedCount(), steps[frame].second);
    // OnCheckpointLoad must not fire in any of the six steps.
    EXPECT_EQ(mEvents.events.size(), 1u) << "OnCheckpointLoad came early";
  }
  // The seventh Draw finishes the restore: the load event fires and the pause count drops back to
  // 0.
  Draw();
  EXPECT_FALSE(mCheckpoints->mVisible);
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"beginload:intro.0", "load:intro.0"}));
  // cp0 is a new object at its saved x = 0, while plain keeps its moved x = 7 because it is not
  // checkpointable.
  EXPECT_NE(mrl::ObjectManager::Instance().Get(mrl::Hash("cp0")), before);
  EXPECT_EQ(X("cp0"), 0.0f);
  EXPECT_EQ(X("cp3"), 3.0f);
  EXPECT_EQ(X("plain"), 7.0f);
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 4u);
  EXPECT_EQ(mPause->GetCount(0), 0);
  EXPECT_FALSE(mCheckpoints->IsRestoring());
  EXPECT_EQ(mCheckpoints->GetCurrentSlot(), 0u);
}

TEST_F(CheckpointSystemTest, LevelScriptsArePausedWhileARestoreRuns) {
  // The level script logs each Pause and Resume call in g_calls.
  Write("levels/scripts/scripted/act.nut", R"(
    if (!("g_calls" in getroottable())) ::g_calls <- [];
    function Pause(state) { g_calls.append("pause"); }
    function Resume(state) { g_calls.append("resume"); }
  )");
  LoadLevel("scripted", 1, false, "<Scripts><Script>act</Script></Scripts>");
  RunScript("g_calls <- [];");
  mCheckpoints->Load();
  // Level scripts are paused as soon as Load is called and resumed only after the restore has
  // finished.
  EXPECT_EQ(JoinArray("g_calls"), "pause");
  FinishRestore();
  EXPECT_EQ(JoinArray("g_calls"), "pause,resume");
}

TEST_F(CheckpointSystemTest, ACheckpointWithoutObjectsLoadsAsNothingToRestore) {
  LoadLevel("empty", 0, true);
  // With no checkpointables saved, slot 0 holds no object: Nosave kept the only one out.
  EXPECT_EQ(ReadWhole(SlotFile(0)).find("<Object"), std::string::npos);
  mrl::Object* nosave = mrl::ObjectManager::Instance().Get(mrl::Hash("nosave"));
  mCheckpoints->Load();
  FinishRestore();
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"beginload:empty.0", "load:empty.0"}));
  EXPECT_FALSE(mLog.Contains("Unable to load checkpoint file"));
  // The file holds nothing: nothing was destroyed.
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("nosave")), nosave);
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 1u);
}

// A restore destroys and builds again only what the file holds; the
// checkpointables it does not hold (Nosave, saving switched off) stay as
// they are, and a restored physics body comes back at rest.
TEST_F(CheckpointSystemTest, ARestoreRebuildsOnlyWhatTheFileHoldsWithBodiesAtRest) {
  // The ball starts with velocity x = 3 and acceleration z = 2, so a body restored at rest shows
  // as both being zero.
  const std::string moving =
      "<Component type=\"Physics\"><Vector3 name=\"Velocity\"><Float32 name=\"X\">3</Float32></Vector3>"
      "<Vector3 name=\"Acceleration\"><Float32 name=\"Z\">2</Float32></Vector3></Component>";
  Write("levels/ball.xml", "<Level><Properties/><Objects>" + ObjectXml("ball", 0.0f, kCheckpointable + moving) +
                               ObjectXml("cp0", 0.0f, kCheckpointable) + ObjectXml("off", 0.0f, kCheckpointable) +
                               ObjectXml("nosave", 0.0f, kCheckpointable + kNosave) + "</Objects></Level>");
  mLevels->Load("ball");
  BuildLevel();
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  const auto bodyOf = [&objects]() -> Body* {
    mrl::Object* ball = objects.Get(mrl::Hash("ball"));
    const OC::Physics* physics = ball ? ball->GetComponents().Get<OC::Physics>() : nullptr;
    return physics ? physics->GetBody() : nullptr;
  };
  ASSERT_NE(bodyOf(), nullptr);
  EXPECT_EQ(bodyOf()->mVelocity.x, 3.0f);
  // "off" stops being saved; slot 1 holds the ball and cp0.
  mrl::Object* off = objects.Get(mrl::Hash("off"));
  mrl::Object* nosave = objects.Get(mrl::Hash("nosave"));
  // Switching mSaveEnabled off keeps "off" out of the file while it still counts as a
  // checkpointable.
  off->GetComponents().Get<OC::Type_Checkpointable>()->mSaveEnabled = false;
  ASSERT_TRUE(mCheckpoints->Save(1));
  for (int i = 0; i < 3; ++i) Draw();
  const std::string text = ReadWhole(SlotFile(1));
  ASSERT_NE(text.find("name=\"ball\""), std::string::npos);
  ASSERT_EQ(text.find("name=\"off\""), std::string::npos);
  // All three are moved to 9, so after the restore only a rebuilt object is back at 0.
  for (const char* name : {"cp0", "off", "nosave"}) SetX(name, 9.0f);

  mCheckpoints->Load();
  FinishRestore();
  EXPECT_EQ(X("cp0"), 0.0f);
  EXPECT_EQ(objects.Get(mrl::Hash("off")), off);
  EXPECT_EQ(objects.Get(mrl::Hash("nosave")), nosave);
  EXPECT_EQ(X("off"), 9.0f);
  EXPECT_EQ(X("nosave"), 9.0f);
  // Four remain: the two restored from the file plus "off" and "nosave", which were left in place.
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 4u);
  ASSERT_NE(bodyOf(), nullptr);
  EXPECT_EQ(bodyOf()->mVelocity, (mrl::Vector3<float>{}));
  EXPECT_EQ(bodyOf()->mAcceleration, (mrl::Vector3<float>{}));
}

// A level load asked for during a restore, a restore asked for during a
// level build and a restore asked for during another restore each wait
// until the one under way has finished: no object of the old level is
// built into the new one, and the pause counts come back to zero.
TEST_F(CheckpointSystemTest, LoadsAndRestoresAskedForDuringEachOtherWaitTheirTurn) {
  Write("levels/other.xml", "<Level><Properties/><Objects>" + ObjectXml("oc0", 0.0f, kCheckpointable) +
                                "</Objects></Level>");
  // restoreFirst picks the first request, framesBetween is how many frames of both systems run
  // before the second request, and events and level give the outcome.
  struct Case {
    const char* what;
    bool restoreFirst;  // else the level load first
    int framesBetween;
    bool secondIsLevelLoad;
    std::vector<std::string> events;
    const char* level;
  };
  // Case 1: the intro restore finishes first, then other is built and its slot 0 written. Case 2:
  // other is built and saved before it is restored. Case 3: the two intro restores run one after
  // the other.
  const std::vector<Case> cases = {
      {"a level load during a restore", true, 1, true,
       {"beginload:intro.0", "load:intro.0", "beginsave:other.0", "save:other.0"}, "other"},
      {"a restore during a level build", false, 3, false,
       {"beginsave:other.0", "save:other.0", "beginload:other.0", "load:other.0"}, "other"},
      {"a restore during a restore", true, 3, false,
       {"beginload:intro.0", "load:intro.0", "beginload:intro.0", "load:intro.0"}, "intro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a freshly built intro, and LoadLevel clears the events left by the
    // previous case.
    LoadLevel("intro", 3);
    if (c.restoreFirst)
      mCheckpoints->Load();
    else
      mLevels->Load("other");
    for (int i = 0; i < c.framesBetween; ++i) DrawBoth();
    if (c.secondIsLevelLoad)
      mLevels->Load("other");
    else
      RunScript("_checkpoints.load();");
    // Runs both systems until neither is building or visible, capped at 100 frames.
    for (int frames = 0; (mLevels->IsBuilding() || mCheckpoints->mVisible) && frames < 100; ++frames) DrawBoth();
    EXPECT_EQ(mEvents.events, c.events);
    EXPECT_EQ(mLevels->GetCurrentLevel(), c.level);
    const bool intro = std::string(c.level) == "intro";
    // cp0, cp2 and plain must exist only when the final level is intro, and oc0 only when it is
    // other, so no object carries over from the old level.
    for (const char* name : {"cp0", "cp2", "plain"}) EXPECT_EQ(TransformOf(name) != nullptr, intro) << name;
    EXPECT_EQ(TransformOf("oc0") != nullptr, !intro);
    EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), intro ? 3u : 1u);
    for (int bit = 0; bit < PauseSystem::sBitCount; ++bit) EXPECT_EQ(mPause->GetCount(bit), 0) << bit;
  }
}

TEST_F(CheckpointSystemTest, ASaveAskedDuringARestoreIsWrittenOnceTheRestoreIsDone) {
  LoadLevel("intro", 3);
  mCheckpoints->Load();
  Draw();
  Draw();
  // The save is accepted during the restore and "scheduled" is logged at once, but beginsave comes
  // only after the load event.
  EXPECT_TRUE(mCheckpoints->Save(1));
  FinishRestore();
  EXPECT_FALSE(mCheckpoints->IsRestoring());
  EXPECT_EQ(mCheckpoints->GetCurrentSlot(), 1u);
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"beginload:intro.0", "scheduled", "load:intro.0",
                                                      "beginsave:intro.1", "save:intro.1"}));
  // The level as restored, every checkpointable in it.
  const std::string text = ReadWhole(SlotFile(1));
  for (const char* name : {"cp0", "cp1", "cp2"}) EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 3u);
}

TEST_F(CheckpointSystemTest, AMissingFileMakesLoadDoNothing) {
  LoadLevel("intro", 1);
  // With slot 0 gone, Load raises no event, starts no restore and leaves the three objects in
  // place.
  std::filesystem::remove(SlotFile(0));
  mCheckpoints->Load();
  EXPECT_FALSE(mCheckpoints->IsRestoring());
  EXPECT_TRUE(mEvents.events.empty());
  EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 1u);
}

TEST_F(CheckpointSystemTest, DamagedCopiesChangeNothingAndNameTheFile) {
  LoadLevel("intro", 3);
  const std::string good = ReadWhole(SlotFile(0));
  ASSERT_NE(good.find("cp2"), std::string::npos);
  std::string unknownType = good;
  // Each damaged copy swaps in a span of the same length: 19 characters for "Type_Checkpointable",
  // 10 for name="cp1" and 10 for "Checkpoint".
  unknownType.replace(unknownType.find("Type_Checkpointable"), 19, "Type_NoSuchThing");
  std::string nameless = good;
  nameless.replace(nameless.find("name=\"cp1\""), 10, "nome=\"cp1\"");
  std::string wrongRoot = good;
  wrongRoot.replace(wrongRoot.find("Checkpoint"), 10, "Checkpoinx");
  const std::vector<std::pair<const char*, std::string>> copies = {
      {"half", good.substr(0, good.size() / 2)},
      {"last bytes cut", good.substr(0, good.size() - 4)},
      {"empty", ""},
      {"garbage", "\x01\x02 not xml <<<"},
      {"unknown component type", unknownType},
      {"object without name", nameless},
      {"other root", wrongRoot},
  };
  SetX("cp0", 9.0f);
  mrl::Object* cp0 = mrl::ObjectManager::Instance().Get(mrl::Hash("cp0"));
  // Every copy must be rejected before anything changes: an error naming the file, no restore, no
  // events, cp0 the same object still at 9 and no pause held.
  for (const auto& [what, text] : copies) {
    SCOPED_TRACE(what);
    mLog.Clear();
    mEvents.events.clear();
    std::ofstream(SlotFile(0), std::ios::binary | std::ios::trunc) << text;
    mCheckpoints->Load();
    EXPECT_TRUE(mLog.Contains("Unable to load checkpoint file: " + SlotFile(0).string(), mrl::LOG_ERROR));
    EXPECT_FALSE(mCheckpoints->IsRestoring());
    EXPECT_TRUE(mEvents.events.empty());
    EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("cp0")), cp0);
    EXPECT_EQ(X("cp0"), 9.0f);
    EXPECT_EQ(mCheckpoints->GetCheckpointableCount(), 3u);
    EXPECT_EQ(mPause->GetCount(0), 0);
  }
}

TEST_F(CheckpointSystemTest, AFailedSaveKeepsThePreviousFileOfTheSlot) {
  // 200 checkpointables make slot 1 larger than 4096 bytes, well past the 1 KiB limit the child
  // sets.
  LoadLevel("intro", 200);
  ASSERT_TRUE(mCheckpoints->Save(1));
  for (int i = 0; i < 3; ++i) Draw();
  const std::string previous = ReadWhole(SlotFile(1));
  ASSERT_GT(previous.size(), 4096u);
  // Back at slot 0, so that slot 1 can be written again, from a changed state.
  mLevels->Load("intro");
  BuildLevel();
  // cp5 is moved so that a slot 1 written from this state would differ from the saved one.
  SetX("cp5", 555.0f);

  // A child process writes slot 1 with files limited to 1 KiB, as a full
  // disk would cut it off.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child; the soft and hard limits are both 1024 bytes.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The child judges the result itself and reports it in its exit status, because its
    // expectations would not reach the parent; _exit skips the copied process's exit handlers.
    mEvents.events.clear();
    bool ok = mCheckpoints->Save(1);
    for (int i = 0; i < 3; ++i) Draw();
    ok = ok && mCheckpoints->GetCurrentSlot() == 0 &&
         mLog.Contains("Unable to save checkpoint file " + SlotFile(1).string(), mrl::LOG_ERROR) &&
         mEvents.events.back() == "savefailed:intro.1";
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Slot 1 must still match the earlier file byte for byte.
  EXPECT_EQ(ReadWhole(SlotFile(1)), previous);
  // No temporary file is left beside it.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(SlotFile(1).parent_path())) ++files;
  // Only intro.0 and intro.1 may be in the folder.
  EXPECT_EQ(files, 2u);

  // And what slot 1 holds still loads (through slot 0, the current one):
  // the object comes back where it was saved.
  std::filesystem::copy_file(SlotFile(1), SlotFile(0), std::filesystem::copy_options::overwrite_existing);
  mCheckpoints->Load();
  FinishRestore();
  EXPECT_EQ(X("cp5"), 5.0f);
  EXPECT_FALSE(mLog.Contains("Unable to load checkpoint file"));
}

// A listener of the save event that asks for the next slot, as a level
// script that saves often may.
struct SaveAgainInTheEvent {
  CheckpointSystem* checkpoints = nullptr;
  mrl::Uint32 next = 0;
  void Save(const char*, mrl::Uint32 slot, bool) {
    // Asks only while the saved slot is below next, so the save of slot 2 does not ask again.
    if (slot < next) checkpoints->Save(next);
  }
};

// The slot written is the current one, even when its save event asked for
// another: here that other slot's write fails (a folder has its name), and
// a load restores slot 1, the last one written.
TEST_F(CheckpointSystemTest, ASaveAskedInTheSaveEventLeavesTheWrittenSlotCurrent) {
  LoadLevel("intro", 1);
  // A folder named like the slot 2 file makes that write fail.
  std::filesystem::create_directory(SlotFile(2));
  SaveAgainInTheEvent again{mCheckpoints, 2};
  mCheckpoints->OnCheckpointSave.Add<SaveAgainInTheEvent, &SaveAgainInTheEvent::Save>(&again);
  SetX("cp0", 11.0f);
  ASSERT_TRUE(mCheckpoints->Save(1));
  // Six Draws: three write slot 1, and three more run the countdown for slot 2 that the save event
  // asked for.
  for (int i = 0; i < 6; ++i) Draw();
  mCheckpoints->OnCheckpointSave.Remove<SaveAgainInTheEvent, &SaveAgainInTheEvent::Save>(&again);
  EXPECT_EQ(mEvents.events, (std::vector<std::string>{"scheduled", "beginsave:intro.1", "save:intro.1", "scheduled",
                                                      "beginsave:intro.2", "savefailed:intro.2"}));
  EXPECT_TRUE(mLog.Contains("Unable to save checkpoint file " + SlotFile(2).string(), mrl::LOG_ERROR));
  // The failed slot 2 leaves slot 1 current, so the load brings cp0 back to 11 from slot 1.
  EXPECT_EQ(mCheckpoints->GetCurrentSlot(), 1u);

  SetX("cp0", 99.0f);
  mCheckpoints->Load();
  FinishRestore();
  EXPECT_EQ(X("cp0"), 11.0f);
  EXPECT_EQ(mEvents.events.back(), "load:intro.1");
  EXPECT_FALSE(mLog.Contains("Unable to load checkpoint file"));
}

// A checkpoint folder that is a link is refused both ways: slots are
// neither written into the link's target nor read from it.
TEST_F(CheckpointSystemTest, AFolderThatIsALinkIsNeitherWrittenNorRead) {
  LoadLevel("intro", 1);
  const std::filesystem::path folder = SlotFile(0).parent_path();
  const std::filesystem::path elsewhere = mFolder / "elsewhere";
  std::filesystem::rename(folder, elsewhere);
  // The real folder is moved away and a directory link takes its place.
  std::filesystem::create_directory_symlink(elsewhere, folder);
  mLog.Clear();

  // The request is accepted, but the write through the link is refused, so slot 0 stays current.
  ASSERT_TRUE(mCheckpoints->Save(1));
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "intro.1"));
  EXPECT_EQ(mCheckpoints->GetCurrentSlot(), 0u);
  EXPECT_EQ(mEvents.events.back(), "savefailed:intro.1");
  EXPECT_TRUE(mLog.Contains("Unable to save checkpoint file " + SlotFile(1).string(), mrl::LOG_ERROR));

  SetX("cp0", 9.0f);
  // Loading through the link is refused too: no restore starts, cp0 stays at 9 and the error names
  // slot 0.
  mCheckpoints->Load();
  EXPECT_FALSE(mCheckpoints->IsRestoring());
  EXPECT_EQ(X("cp0"), 9.0f);
  EXPECT_TRUE(mLog.Contains("Unable to load checkpoint file: " + SlotFile(0).string(), mrl::LOG_ERROR));
}

// A save that was not written reaches the scripts as a failure, never as
// a written checkpoint: here the checkpoint folder's name is taken by a
// file, which the save refuses. Level scripts (script-run states) and object
// scripts each hear it through their own "OnCheckpointSaveFailed".
TEST_F(CheckpointSystemTest, ScriptsHearARefusedSaveAsAFailureAndAWrittenOneAsWritten) {
  // Registered by the level script's state when it starts and by the
  // object's script extension when the object initialises.
  const char* const listener = R"(
    if (!("g_saves" in getroottable())) ::g_saves <- [];
    function Activate(state) { state.regcheckptsave(); }
    function Deactivate(state) { state.unregcheckptsave(); }
    function Initialise(obj, id) { obj.getScriptExtension().regcheckpointsave(id); }
    function OnCheckpointSave(who, level, slot) { g_saves.append("written " + level + "." + slot); }
    function OnCheckpointSaveFailed(who, level, slot) { g_saves.append("failed " + level + "." + slot); }
  )";
  // The same listener runs both as the object's script extension and, written below, as each
  // level's script.
  AddScript("SCT_SaveListener", listener);
  const std::string listening =
      ObjectXml("listening", 0.0f, "<Component type=\"ScriptExtension\"><Script>SCT_SaveListener</Script></Component>");
  struct Case {
    const char* level;
    bool folderTaken;
    const char* heard;
  };
  const Case cases[] = {{"kept", false, "written kept.1"}, {"refused", true, "failed refused.1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Write(std::string("levels/scripts/") + c.level + "/listener.nut", listener);
    LoadLevel(c.level, 1, false, "<Scripts><Script>listener</Script></Scripts>", listening);
    RunScript("g_saves <- [];");
    const std::filesystem::path folder = SlotFile(0).parent_path();
    if (c.folderTaken) {
      // A regular file takes the folder's name, so Save still accepts the request but the write
      // fails.
      std::filesystem::remove_all(folder);
      std::ofstream(folder) << "in the way";
    }
    ASSERT_TRUE(mCheckpoints->Save(1));
    for (int i = 0; i < 3; ++i) Draw();
    EXPECT_EQ(std::filesystem::is_regular_file(SlotFile(1)), !c.folderTaken);
    // Heard twice, once by the level script's state and once by the object's script.
    EXPECT_EQ(JoinArray("g_saves"), std::string(c.heard) + "," + c.heard);
    // Removes the folder or the file that replaced it, so the next case starts without slots.
    std::filesystem::remove_all(folder);
  }
}

class SampleLevelCheckpointTest : public CheckpointSystemTest {
 protected:
  void LoadSampleLevel() {
    // Copies the game's sample levels and object templates into the working folder.
    std::filesystem::copy(std::string(TVK_GAME_DIR) + "/levels", "levels", std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::string(TVK_GAME_DIR) + "/objects", "objects",
                          std::filesystem::copy_options::recursive);
    // What the game's resource definitions say of the crate template.
    mrl::FileSystem::Instance().AddResource(mrl::Hash("OBJ_Crate"), "objects/Crate.xml");
    mLevels->Load("level01");
    BuildLevel();
  }
};

TEST_F(SampleLevelCheckpointTest, TheSampleLevelWritesSlotsZeroAndOne) {
  LoadSampleLevel();
  EXPECT_TRUE(std::filesystem::exists(SlotFile(0)));
  EXPECT_EQ(SlotFile(0).filename(), "level01.0");
  // Its checkpoint script asked for slot 1 when it started.
  EXPECT_EQ(mCheckpoints->GetSaveCountdown(), CheckpointSystem::sSaveCountdownFrames);
  for (int i = 0; i < 3; ++i) Draw();
  ASSERT_TRUE(std::filesystem::exists(SlotFile(1)));
  const std::string text = ReadWhole(SlotFile(1));
  EXPECT_NE(text.find("name=\"Crate01\""), std::string::npos);
  EXPECT_NE(text.find("name=\"Crate02\""), std::string::npos);
  EXPECT_EQ(text.find("Wall01"), std::string::npos);
  // Its checkpoint script tells what became of it.
  EXPECT_TRUE(mLog.Contains("level01: checkpoint level01.1 written."));
  EXPECT_FALSE(mLog.Contains("NOT written"));
}

TEST_F(SampleLevelCheckpointTest, TheSampleLevelsScriptReportsASlotThatCannotBeWritten) {
  LoadSampleLevel();
  ASSERT_EQ(mCheckpoints->GetSaveCountdown(), CheckpointSystem::sSaveCountdownFrames);
  // The folder is replaced by a file before the countdown ends, so the slot 1 write fails and the
  // script logs "NOT written".
  std::filesystem::remove_all(SlotFile(0).parent_path());
  std::ofstream(SlotFile(0).parent_path()) << "in the way";
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_TRUE(mLog.Contains("Unable to save checkpoint file " + SlotFile(1).string(), mrl::LOG_ERROR));
  EXPECT_TRUE(mLog.Contains("level01: checkpoint level01.1 NOT written"));
  EXPECT_FALSE(mLog.Contains("level01.1 written."));
}

// Objects built from templates and changed by scripts: each save and
// restore brings back exactly what was saved, the template read once per
// object, region points neither doubled nor lost, the store's changed colour
// channels and removed entries kept.
TEST_F(CheckpointSystemTest, ObjectsFromTemplatesReadBackExactlyWhatWasSavedRoundAfterRound) {
  // Each region template has two zone points, and a restore must leave exactly two.
  const char* const kPoint = "<Vector2><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">2</Float32></Vector2>";
  const std::map<std::string, std::string> templates = {
      {"OBJ_RoundRegion", std::string("<Object><Component type=\"Transform\"/><Component type=\"Type_ScriptedRegion\">"
                                      "<ZonePoints>") + kPoint + kPoint + "</ZonePoints></Component>" + kCheckpointable +
                              "</Object>"},
      {"OBJ_RoundStore",
       "<Object><Component type=\"DataStore\"><Colour name=\"tint\"><Float32 name=\"R\">0.5</Float32>"
       "<Float32 name=\"G\">0.5</Float32><Float32 name=\"B\">0.5</Float32><Float32 name=\"A\">1</Float32></Colour>"
       "<Float32 name=\"gone\">1</Float32><Int32 name=\"kept\">2</Int32></Component>" + kCheckpointable + "</Object>"},
      {"OBJ_RoundCamera", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\">"
                          "<Float32 name=\"FOV\">60</Float32></Component>" + kCheckpointable + "</Object>"},
  };
  std::string objects;
  for (const auto& [id, text] : templates) {
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), Write("objects/" + id + ".xml", text));
    // Object names drop the four-character prefix: OBJ_RoundStore becomes RoundStore.
    objects += "<Object name=\"" + id.substr(4) + "\" resource=\"" + id + "\"/>";
  }
  Write("levels/rounds.xml", "<Level><Properties/><Objects>" + objects + "</Objects></Level>");
  mLevels->Load("rounds");
  BuildLevel();
  const auto objectNamed = [](const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); };
  ASSERT_NE(objectNamed("RoundRegion"), nullptr);
  EXPECT_EQ(objectNamed("RoundRegion")->GetComponents().Get<OC::Type_ScriptedRegion>()->GetZonePointCount(), 2);

  Expose(objectNamed("RoundCamera"), "_obj");
  Expose(objectNamed("RoundStore"), "_other");
  // The script sets the camera's X to 5, lowers the tint's red channel to 0.2 and removes "gone".
  ASSERT_TRUE(RunScript(
      "_obj.getType_Camera().position.X = 5;"
      "local store = _other.getDataStore(); store.setcoldata(\"tint\", 0.2, 0.5, 0.5, 1.0);"
      "store.removedata(\"gone\");"));
  bind::Table::Root(VM()).DeleteSlot("_obj");
  bind::Table::Root(VM()).DeleteSlot("_other");
  const std::vector<const char*> names = {"RoundRegion", "RoundStore", "RoundCamera"};
  std::map<std::string, std::string> saved;
  // Takes a written snapshot of each object after the script changes, and every round is compared
  // against it.
  for (const char* name : names) saved[name] = Written(*objectNamed(name));

  // Slots 1, 2 and 3 each lie above the one written before, and each Load restores the slot just
  // written.
  for (mrl::Uint32 slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE("round " + std::to_string(slot));
    ASSERT_TRUE(mCheckpoints->Save(slot));
    for (int i = 0; i < 3; ++i) Draw();
    mCheckpoints->Load();
    FinishRestore();
    ASSERT_FALSE(mCheckpoints->IsRestoring());
    for (const char* name : names) {
      ASSERT_NE(objectNamed(name), nullptr) << name;
      EXPECT_EQ(Written(*objectNamed(name)), saved[name]) << name;
    }
    EXPECT_EQ(objectNamed("RoundRegion")->GetComponents().Get<OC::Type_ScriptedRegion>()->GetZonePointCount(), 2);
    const auto* store = objectNamed("RoundStore")->GetComponents().Get<OC::DataStore>();
    EXPECT_EQ(store->ReadData<mrl::Colour>("tint"), mrl::Colour(0.2f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(store->DataExists("gone"));
    EXPECT_EQ(store->ReadData<mrl::Int32>("kept"), 2);
    EXPECT_EQ(objectNamed("RoundCamera")->GetComponents().Get<OC::Type_Camera>()->GetPosition().x, 5.0f);
  }
}

TEST(CheckpointFileName, ALevelNameNeverLeavesTheCheckpointFolder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"intro", "intro"}, {"levels/intro", "intro"}, {"../../etc/passwd", "passwd"},
      {"..", ""},         {"a\\b", "b"},             {"intro.xml", "intro.xml"},
  };
  // Only the last path part is kept, with backslashes counted as separators: "../../etc/passwd"
  // gives "passwd", ".." gives an empty name and "intro.xml" keeps its extension.
  for (const auto& [name, expected] : cases) EXPECT_EQ(CheckpointSystem::FileNamePart(name), expected) << name;
}

}  // namespace
}  // namespace tvk::test
