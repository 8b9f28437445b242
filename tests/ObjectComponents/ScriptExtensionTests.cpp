/*
 * These tests cover ScriptExtension, which attaches scripts to an object and delivers engine
 * events to functions in those scripts. ScriptExtensionTest extends the scripted-services fixture:
 * it adds an OCUpdateDrawHandler service, opens the game layer of keyboard and mouse, replaces
 * print with a stub that sets a flag, and loads SCT_Events, whose functions append to ::calls,
 * which TakeCalls reads back. Tests register slots by running reg and unreg methods from script
 * text through the root slot "_ext", then fire sources and compare the recorded calls. A
 * RegisteredSources member saves the process-wide event finders and in-view tests before each test
 * and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../Tools/ScriptedServicesFixture.h"
#include "ComponentFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "ObjectComponents/ScriptExtension.h"
#include "Tools/Script.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"

namespace tvk::test {
namespace {

using OC::ScriptExtension;

// A script that records its top-level run and its calls in "calls", tagged.
std::string Recorder(const std::string& tag, bool withInitialise = true) {
  // The top-level line runs each time the body runs, which shows that the body runs before each
  // Initialise or Shutdown call.
  std::string text = "::calls.append(\"body " + tag + "\");\n";
  // Leaving out Initialise shows that the body still runs when the function is absent; see "body
  // C" with no "init C".
  if (withInitialise) text += "function Initialise(obj, id) { ::calls.append(\"init " + tag + " \" + id); }\n";
  text += "function Shutdown(obj, id) { ::calls.append(\"shutdown " + tag + " \" + id); }\n";
  return text;
}

// Event functions that record the object's name and the arguments; the
// top-level code records nothing.
const char* const kEventScript = R"(
function rec(obj, text) { ::calls.append(obj.getname() + " " + text); }
function OnKeyClick(obj, key, mods) { rec(obj, "OnKeyClick " + key + " " + mods); }
function OnMouseClick(obj, x, y, button) { rec(obj, "OnMouseClick " + x + " " + y + " " + button); }
function OnMessage(obj, id, first, second) { rec(obj, "OnMessage " + id + " " + first + " " + second); }
function OnLevelLoad(obj, level) { rec(obj, "OnLevelLoad " + level); }
function OnLevelUnload(obj) { rec(obj, "OnLevelUnload"); }
function OnCheckpointSave(obj, level, slot) { rec(obj, "OnCheckpointSave " + level + " " + slot); }
function OnCheckpointSaveFailed(obj, level, slot) { rec(obj, "OnCheckpointSaveFailed " + level + " " + slot); }
function OnCheckpointLoad(obj, level, slot) { rec(obj, "OnCheckpointLoad " + level + " " + slot); }
function OnCheckpointBeginLoad(obj, level, slot) { rec(obj, "OnCheckpointBeginLoad " + level + " " + slot); }
function Update(obj, dt) { rec(obj, "Update"); }
function OnEnterCollision(obj, other) { rec(obj, "OnEnterCollision " + (other ? other.getname() : "null")); }
function OnSightEvent(obj, where, extra, source) { rec(obj, "OnSightEvent " + where + " " + extra + " " + source); }
function OnDoorChange(obj, open) { rec(obj, "OnDoorChange " + open); }
function OnTemplarLeftFoot(obj, anim, joint, frame) { rec(obj, "OnTemplarLeftFoot " + anim + " " + joint + " " + frame); }
function OnDoorAnimEnd(obj, anim) { rec(obj, "OnDoorAnimEnd " + anim); }
)";

// The sources the components registered at start-up, put back when a test
// that replaced them with stand-ins ends: later tests of the process need
// the real ones.
class RegisteredSources {
 public:
  // Members are built when the fixture is constructed, before SetUp and the test body, so the
  // sources captured here are the start-up ones.
  RegisteredSources()
      : mFinders(OC::detail::ComponentEventFinders()),
        mAnimation(ScriptExtension::GetAnimationEventSource()),
        mLightInView(ScriptExtension::GetInViewTest(ScriptExtension::UpdateLightSlot)),
        mModelInView(ScriptExtension::GetInViewTest(ScriptExtension::UpdateModelSlot)) {}
  // Runs at fixture destruction, after TearDown, putting back whatever a test installed.
  ~RegisteredSources() {
    OC::detail::ComponentEventFinders() = mFinders;
    ScriptExtension::SetAnimationEventSource(mAnimation);
    ScriptExtension::SetInViewTest(ScriptExtension::UpdateLightSlot, mLightInView);
    ScriptExtension::SetInViewTest(ScriptExtension::UpdateModelSlot, mModelInView);
  }
  // Copying is deleted, so exactly one object restores each saved source.
  RegisteredSources(const RegisteredSources&) = delete;
  RegisteredSources& operator=(const RegisteredSources&) = delete;

 private:
  std::array<OC::detail::ErasedFinder, ScriptExtension::kSlotCount> mFinders;
  ScriptExtension::AnimationEventFinder mAnimation;
  ScriptExtension::InViewTest mLightInView;
  ScriptExtension::InViewTest mModelInView;
};

class ScriptExtensionTest : public ScriptedServicesFixture {
 protected:
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    mHandler = std::make_unique<OCUpdateDrawHandler>(*mGame);
    mrl::Services::Add<OCUpdateDrawHandler>(mHandler.get());
    // Turning on the game layer lets key and mouse events reach game-layer listeners; the layer
    // test shows that the other layers block them.
    mKeyboard->GetFilter().Set(vlm::FILTER_GAME, true);
    mMouse->GetFilter().Set(vlm::FILTER_GAME, true);
    // g_root is the table that holds one table per object, keyed by object name; HasTable reads
    // it.
    RunScript("g_root <- {};");
    RunScript("pwned <- false;");
    // The stub print only sets pwned, so any script text run from an object name shows up as pwned
    // being true.
    RunScript("print <- function(text) { ::pwned = true; };");
    AddScript("SCT_Events", kEventScript);
    // Loading SCT_Events here lets each test register it without loading it first.
    mScripts->Load(mrl::Hash("SCT_Events"));
  }
  void TearDown() override {
    // Objects are destroyed first, releasing their registrations, before the handler they are
    // listed in is removed.
    mrl::ObjectManager::Instance().DestroyAll();
    mrl::Services::Remove<OCUpdateDrawHandler>();
    mHandler.reset();
    // Deletes the stubs so that the next test's root table starts without them.
    RunScript("delete getroottable().print; delete getroottable().pwned;");
    ScriptedServicesFixture::TearDown();
  }

  // An initialised object with an extension listing the scripts.
  mrl::Object* Make(const std::string& name, const std::vector<std::string>& scripts = {}) {
    // Each id becomes a <Script> element in list order, and the object is initialised only if it
    // was read.
    std::string xml = "<Object><Component type=\"ScriptExtension\">";
    for (const std::string& id : scripts) xml += "<Script>" + id + "</Script>";
    xml += "</Component></Object>";
    mrl::Object* object = ReadObject(name, xml);
    if (object) mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  }

  static ScriptExtension& ExtensionOf(mrl::Object* object) {
    return *object->GetComponents().Get<ScriptExtension>();
  }

  // Runs script text with the object's extension in the root slot "_ext".
  static bool WithExtension(mrl::Object* object, const std::string& text) {
    // The slot is deleted after the run, so the root table holds no pointer to the extension once
    // this returns.
    bind::Table::Root(VM()).SetValue("_ext", &ExtensionOf(object));
    const bool ran = RunScript(text);
    bind::Table::Root(VM()).DeleteSlot("_ext");
    return ran;
  }

  static bool HasTable(const std::string& name) {
    const bind::Table tables(bind::Table::Root(VM()).GetSlot("g_root"));
    return tables.HasSlot(name.c_str());
  }

  void ClickKey(vlm::Key::Code key) {
    // A key down followed by a key up makes one click; each ClickKey yields one OnKeyClick per
    // listener.
    mKeyboard->OnWindowKeyDown(key);
    mKeyboard->OnWindowKeyUp(key);
  }

  std::unique_ptr<OCUpdateDrawHandler> mHandler;
  const RegisteredSources mRegisteredSources;
};

TEST_F(ScriptExtensionTest, InitialiseInListOrderShutdownInReverseAndBodyRunsBeforeEachCall) {
  AddScript("SCT_A", Recorder("A"));
  AddScript("SCT_B", Recorder("B"));
  AddScript("SCT_C", Recorder("C", false));
  // The list holds SCT_A twice and an empty id. Three scripts remain, so the repeat and the empty
  // id are dropped and the order A, C, B is kept.
  mrl::Object* object = Make("holder", {"SCT_A", "SCT_C", "SCT_B", "SCT_A", ""});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ExtensionOf(object).GetScripts().size(), 3u);
  // C has no Initialise, so only its body runs.
  EXPECT_EQ(TakeCalls(), "body A,init A SCT_A,body C,body B,init B SCT_B");
  mrl::ObjectManager::Instance().Destroy(object);
  // Shutdown goes in reverse list order, B, C, A, and the body again runs before each call.
  EXPECT_EQ(TakeCalls(), "body B,shutdown B SCT_B,body C,shutdown C SCT_C,body A,shutdown A SCT_A");
}

TEST_F(ScriptExtensionTest, WritesInitOrderAndScriptsAndReadsTheFileFormBack) {
  AddScript("SCT_A", Recorder("A"));
  mrl::Object* object = Make("writer", {"SCT_A"});
  vlm::xml::Document document;
  vlm::xml::Element root = document.AppendElement("Object");
  dynamic_cast<const vlm::XMLObject&>(*object).Serialise(&root);
  const std::string written = document.ToString();
  // The object form writes the component's initorder attribute together with its script list.
  EXPECT_NE(written.find("initorder=\"2147483647\""), std::string::npos) << written;
  EXPECT_NE(written.find("<Script>SCT_A</Script>"), std::string::npos) << written;

  const std::string path = (mScratch->Path() / "extension.xml").string();
  // The file form is written to the scratch folder and read into a second object that started with
  // no scripts.
  ExtensionOf(object).Serialise(mrl::FileInfo(path));
  mrl::Object* reader = Make("reader");
  ExtensionOf(reader).Deserialise(mrl::FileInfo(path));
  ASSERT_EQ(ExtensionOf(reader).GetScripts().size(), 1u);
  EXPECT_EQ(ExtensionOf(reader).GetScripts()[0]->GetId().GetText(), "SCT_A");
}

TEST_F(ScriptExtensionTest, RenameMovesTheTableAndTheScriptKeepsWorkingOnIt) {
  // Initialise writes into g_root[name], so the object's table already exists when the script's
  // Initialise runs.
  AddScript("SCT_Mark", "function Initialise(obj, id) { ::g_root[obj.getname()].mark <- 7; }");
  mrl::Object* object = Make("A", {"SCT_Mark"});
  ASSERT_TRUE(HasTable("A"));
  // Rename moves the table to the new key with its contents, so mark is still 7.
  ASSERT_TRUE(mrl::ObjectManager::Instance().Rename(mrl::Hash("A"), mrl::Hash("B")));
  EXPECT_FALSE(HasTable("A"));
  ASSERT_TRUE(HasTable("B"));
  EXPECT_EQ(Evaluate<mrl::Int32>("g_root.B.mark", 0), 7);
  EXPECT_TRUE(RunScript("g_root[\"B\"].mark = 8;"));
  EXPECT_EQ(Evaluate<mrl::Int32>("g_root.B.mark", 0), 8);
  mrl::ObjectManager::Instance().Destroy(object);
  // Destroying the object removes its table.
  EXPECT_FALSE(HasTable("B"));
}

// Names come from editable files: none of them may run as script text.
TEST_F(ScriptExtensionTest, HostileNamesGetTablesRenameAndGoWithoutRunningCode) {
  // Each name holds quotes, a newline or semicolons that would call print or set pwned if the name
  // were pasted into script text; the renamed names add more of the same.
  for (const std::string& name : {std::string("x\"];print(\"pwned\");//"), std::string("line\nprint(\"pwned\")"),
                                 std::string("a; ::pwned <- true; g_root.b")}) {
    SCOPED_TRACE(name);
    mrl::Object* object = Make(name);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(HasTable(name));
    const std::string renamed = name + "\"); print(\"again";
    ASSERT_TRUE(mrl::ObjectManager::Instance().Rename(mrl::Hash(name), mrl::Hash(renamed)));
    EXPECT_FALSE(HasTable(name));
    EXPECT_TRUE(HasTable(renamed));
    mrl::ObjectManager::Instance().Destroy(object);
    EXPECT_FALSE(HasTable(renamed));
    // pwned stays false after table creation, rename and removal.
    EXPECT_FALSE(Evaluate<bool>("pwned", true));
  }
}

TEST_F(ScriptExtensionTest, KeyClickReachesEveryObjectOnTheGameLayerOnly) {
  mrl::Object* first = Make("first");
  mrl::Object* second = Make("second");
  // first registers the same script twice.
  WithExtension(first, "_ext.regkeyclick(\"SCT_Events\"); _ext.regkeyclick(\"SCT_Events\");");
  WithExtension(second, "_ext.regkeyclick(\"SCT_Events\");");
  ClickKey(vlm::Key::A);
  const std::string calls = TakeCalls();
  const std::string code = std::to_string(static_cast<int>(vlm::Key::A));
  EXPECT_NE(calls.find("first OnKeyClick " + code + " 0"), std::string::npos) << calls;
  EXPECT_NE(calls.find("second OnKeyClick " + code + " 0"), std::string::npos) << calls;
  // One comma means two calls in all, so first's repeated registration still delivers once per
  // click.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), ','), 1) << calls;

  // Each of these layers, while set, stops game-layer delivery.
  for (int layer : {vlm::FILTER_CUTSCENE, vlm::FILTER_UI, vlm::FILTER_LOADING}) {
    mKeyboard->GetFilter().Set(layer, true);
    ClickKey(vlm::Key::A);
    EXPECT_EQ(TakeCalls(), "") << layer;
    mKeyboard->GetFilter().Set(layer, false);
    // After the layer is cleared, the keyboard is updated once and whatever that records is
    // dropped, so each layer is checked from an empty record.
    mKeyboard->Update(mrl::GameTime(0.0, 0.0));
    TakeCalls();
  }
}

// Removal during a delivery: an entry removed before its turn is not called;
// one that joins is called from the next event on.
TEST_F(ScriptExtensionTest, ScriptsLeavingOrJoiningDuringADelivery) {
  // On its first call, Leaver removes itself and Other and adds Joiner, all during one delivery.
  AddScript("SCT_Leaver", R"(
function OnKeyClick(obj, key, mods) {
  ::calls.append("leaver");
  ::_ext.unregkeyclick("SCT_Leaver");
  ::_ext.unregkeyclick("SCT_Other");
  ::_ext.regkeyclick("SCT_Joiner");
})");
  AddScript("SCT_Other", "function OnKeyClick(obj, key, mods) { ::calls.append(\"other\"); }");
  AddScript("SCT_Stayer", "function OnKeyClick(obj, key, mods) { ::calls.append(\"stayer\"); }");
  AddScript("SCT_Joiner", "function OnKeyClick(obj, key, mods) { ::calls.append(\"joiner\"); }");
  for (const char* id : {"SCT_Leaver", "SCT_Other", "SCT_Stayer", "SCT_Joiner"}) mScripts->Load(mrl::Hash(id));
  mrl::Object* object = Make("host");
  // "_ext" stays bound for the whole test because Leaver uses ::_ext while events are being
  // delivered.
  bind::Table::Root(VM()).SetValue("_ext", &ExtensionOf(object));
  RunScript("_ext.regkeyclick(\"SCT_Leaver\"); _ext.regkeyclick(\"SCT_Other\"); _ext.regkeyclick(\"SCT_Stayer\");");
  ClickKey(vlm::Key::B);
  // Other was removed before its turn, so it is skipped. Joiner joined mid-delivery, so it waits
  // for the next event.
  EXPECT_EQ(TakeCalls(), "leaver,stayer");
  ClickKey(vlm::Key::B);
  EXPECT_EQ(TakeCalls(), "stayer,joiner");
  RunScript("_ext.unregevents(\"SCT_Stayer\"); _ext.unregevents(\"SCT_Joiner\");");
  // Once both scripts are unregistered, the extension no longer hooks KeyClick and the keyboard's
  // layer 0 list is empty.
  EXPECT_FALSE(ExtensionOf(object).IsHooked(ScriptExtension::KeyClick));
  EXPECT_TRUE(mKeyboard->GetFilter().GetLayer(0).events->OnKeyClick.IsEmpty());
  bind::Table::Root(VM()).DeleteSlot("_ext");
}

TEST_F(ScriptExtensionTest, MessagesReachOnMessageAndUnregEventsReleasesEverySlot) {
  mrl::Object* object = Make("listener");
  // This baseline lets the check after unregevents compare against the listeners that were already
  // there rather than against zero.
  const size_t levelListeners = mLevels->OnLevelLoad.Size();
  WithExtension(object,
                "_ext.regmessage(\"SCT_Events\", 5); _ext.regmouseclick(\"SCT_Events\");"
                "_ext.reglevelload(\"SCT_Events\"); _ext.regkeyclick(\"SCT_Events\");");
  mMessages->SendNow(5, "one", "two");
  // Only message 5 is registered, so message 6 is not delivered.
  mMessages->SendNow(6, "not", "this");
  mMouse->OnWindowMouseDown(3, 4, vlm::Mouse::Right);
  mMouse->OnWindowMouseUp(3, 4, vlm::Mouse::Right);
  // KeyClick is registered but no key is pressed. The right button is recorded as 2.
  EXPECT_EQ(TakeCalls(), "listener OnMessage 5 one two,listener OnMouseClick 3 4 2");
  // Unregistering message 99, which was never registered, leaves message 5 delivered.
  WithExtension(object, "_ext.unregmessage(\"SCT_Events\", 99);");
  mMessages->SendNow(5, "still", "here");
  EXPECT_EQ(TakeCalls(), "listener OnMessage 5 still here");

  // unregevents releases every slot the script held: message, mouse, level load and key.
  WithExtension(object, "_ext.unregevents(\"SCT_Events\");");
  EXPECT_TRUE(mMessages->GetReceivers(5).IsEmpty());
  EXPECT_EQ(mLevels->OnLevelLoad.Size(), levelListeners);
  EXPECT_TRUE(mMouse->GetFilter().GetLayer(0).events->OnMouseClick.IsEmpty());
  EXPECT_TRUE(mKeyboard->GetFilter().GetLayer(0).events->OnKeyClick.IsEmpty());
  mMessages->SendNow(5, "gone", "");
  mLevels->OnLevelLoad.Fire("intro");
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptExtensionTest, LevelAndCheckpointEventsAndAScriptErrorDoesNotStopDelivery) {
  AddScript("SCT_Broken", "function OnLevelLoad(obj, level) {\n  local x = null;\n  x.boom();\n}\n");
  mScripts->Load(mrl::Hash("SCT_Broken"));
  mrl::Object* object = Make("levels");
  WithExtension(object,
                "_ext.reglevelload(\"SCT_Broken\"); _ext.reglevelload(\"SCT_Events\");"
                "_ext.reglevelunload(\"SCT_Events\"); _ext.regcheckpointsave(\"SCT_Events\");"
                "_ext.regcheckpointload(\"SCT_Events\"); _ext.regcheckpointbeginload(\"SCT_Events\");");
  LogCapture log;
  mLevels->OnLevelLoad.Fire("intro");
  mLevels->OnLevelUnload.Fire();
  mCheckpoints->OnCheckpointSave.Fire("intro", 2, true);
  // A save fired with true reaches OnCheckpointSave, and one fired with false reaches
  // OnCheckpointSaveFailed, both with the slot.
  mCheckpoints->OnCheckpointSave.Fire("intro", 3, false);
  mCheckpoints->OnCheckpointBeginLoad.Fire("intro", 3);
  mCheckpoints->OnCheckpointLoad.Fire("intro", 3);
  EXPECT_EQ(TakeCalls(),
            "levels OnLevelLoad intro,levels OnLevelUnload,levels OnCheckpointSave intro 2,"
            "levels OnCheckpointSaveFailed intro 3,levels OnCheckpointBeginLoad intro 3,levels OnCheckpointLoad intro 3");
  // The error is logged with the script's name and the failing line.
  EXPECT_TRUE(log.Contains("SCT_Broken.nut line [3]", 8));
}

TEST_F(ScriptExtensionTest, UpdateCountIsKeptAsCalled) {
  mrl::Object* object = Make("ticker");
  ScriptExtension& extension = ExtensionOf(object);
  WithExtension(object, "_ext.regupdate(\"SCT_Events\"); _ext.regupdate(\"SCT_Events\");");
  // Two registrations are counted, but the handler lists the extension once.
  EXPECT_EQ(extension.GetUpdateRegistrations(), 2);
  EXPECT_EQ(mHandler->mUpdatables.count(&extension), 1u);
  extension.Update(mrl::GameTime(1.0, 0.5));
  EXPECT_EQ(TakeCalls(), "ticker Update");
  // One unregupdate empties the update slot, yet the handler still lists the extension.
  WithExtension(object, "_ext.unregupdate(\"SCT_Events\");");
  EXPECT_EQ(extension.GetSlotSize(ScriptExtension::UpdateSlot), 0u);
  EXPECT_EQ(mHandler->mUpdatables.count(&extension), 1u);
  // unregevents for a script that was never registered still brings the count to 0 and takes the
  // extension out of the handler.
  WithExtension(object, "_ext.unregevents(\"SCT_Nothing\");");
  EXPECT_EQ(extension.GetUpdateRegistrations(), 0);
  EXPECT_EQ(mHandler->mUpdatables.count(&extension), 0u);
}

// Stand-ins for the component sources that do not exist yet.
struct StandInSources {
  ScriptExtension::CollisionEvent enter;
  ScriptExtension::SignalEvent sight;
  ScriptExtension::DoorEvent door;
  ScriptExtension::PlainEvent leftFoot;
  ScriptExtension::PlainEvent doorAnimEnd;
  // The source lambdas capture nothing, so they reach the events through this static, which is set
  // for the test and cleared at its end.
  static StandInSources* sCurrent;
};
StandInSources* StandInSources::sCurrent = nullptr;

TEST_F(ScriptExtensionTest, ComponentSlotsHookAStandInSourceAndNothingWithout) {
  mrl::Object* without = Make("without");
  // An object with only an extension: registering the collision and left-foot slots hooks nothing.
  WithExtension(without, "_ext.regentercoll(\"SCT_Events\"); _ext.regtemplarleftfoot(\"SCT_Events\");");
  EXPECT_FALSE(ExtensionOf(without).IsHooked(ScriptExtension::EnterCollision));
  EXPECT_FALSE(ExtensionOf(without).IsHooked(ScriptExtension::FirstAnimation));

  StandInSources sources;
  StandInSources::sCurrent = &sources;
  ScriptExtension::SetEventSource<ScriptExtension::EnterCollision>(
      [](mrl::Object&) { return &StandInSources::sCurrent->enter; });
  ScriptExtension::SetEventSource<ScriptExtension::SightEvent>(
      [](mrl::Object&) { return &StandInSources::sCurrent->sight; });
  ScriptExtension::SetEventSource<ScriptExtension::DoorChange>(
      [](mrl::Object&) { return &StandInSources::sCurrent->door; });
  ScriptExtension::SetAnimationEventSource(
      [](mrl::Object&, const std::string& animation, mrl::Int32 joint, mrl::Int32 frame) -> ScriptExtension::PlainEvent* {
        if (animation == "Move" && joint == 10 && frame == 40) return &StandInSources::sCurrent->leftFoot;
        if (animation == "DoorOpen" && joint == -1) return &StandInSources::sCurrent->doorAnimEnd;
        return nullptr;
      });

  const size_t levelListeners = mLevels->OnLevelLoad.Size();
  const size_t checkpointListeners = mCheckpoints->OnCheckpointSave.Size();
  mrl::Object* with = Make("with");
  // Every slot is registered by building the method name as "reg" plus the slot name.
  WithExtension(with,
                "foreach (slot in [\"entercoll\", \"sightevent\", \"doorchange\", \"templarleftfoot\", "
                "\"dooranimend\", \"keyclick\", \"mouseclick\", \"levelload\", \"checkpointsave\"]) "
                "_ext[\"reg\" + slot](\"SCT_Events\"); _ext.regmessage(\"SCT_Events\", 3);");
  sources.enter.Fire(without);
  // The vector is recorded as 1.5|2|-3, as the expected text shows.
  sources.sight.Fire(mrl::Vector3f(1.5f, 2.0f, -3.0f), 4, "guard");
  sources.door.Fire(true);
  sources.leftFoot.Fire();
  sources.doorAnimEnd.Fire();
  EXPECT_EQ(TakeCalls(),
            "with OnEnterCollision without,with OnSightEvent 1.5|2|-3 4 guard,with OnDoorChange true,"
            "with OnTemplarLeftFoot Move 10 40,with OnDoorAnimEnd DoorOpen");
  // The "without" extension still hooks nothing.
  EXPECT_EQ(sources.enter.Size(), 1u);

  // Destroyed with every registration still held: nothing may point at it.
  mrl::ObjectManager::Instance().Destroy(with);
  EXPECT_TRUE(sources.enter.IsEmpty());
  EXPECT_TRUE(sources.sight.IsEmpty());
  EXPECT_TRUE(sources.door.IsEmpty());
  EXPECT_TRUE(sources.leftFoot.IsEmpty());
  EXPECT_TRUE(sources.doorAnimEnd.IsEmpty());
  EXPECT_TRUE(mKeyboard->GetFilter().GetLayer(0).events->OnKeyClick.IsEmpty());
  EXPECT_EQ(mLevels->OnLevelLoad.Size(), levelListeners);
  EXPECT_EQ(mCheckpoints->OnCheckpointSave.Size(), checkpointListeners);
  EXPECT_TRUE(mMessages->GetReceivers(3).IsEmpty());
  ClickKey(vlm::Key::C);
  mLevels->OnLevelLoad.Fire("after");
  mMessages->SendNow(3, "", "");
  // Events fired after the destroy reach nothing.
  EXPECT_EQ(TakeCalls(), "");

  // RegisteredSources puts the start-up sources back when the fixture is destroyed.
  StandInSources::sCurrent = nullptr;
}

// Runs after the stand-in test: the start-up registrations of the physics,
// perception, door, path and steering components are still in place.
TEST_F(ScriptExtensionTest, TheComponentsSourcesOutlastTestsThatReplaceThem) {
  for (const size_t slot : {ScriptExtension::EnterCollision, ScriptExtension::SightEvent, ScriptExtension::DoorChange,
                            ScriptExtension::PathComplete, ScriptExtension::TargetReached}) {
    // Checks that the finders for these five slots are still set, and that both in-view tests are
    // non-null.
    EXPECT_TRUE(OC::detail::ComponentEventFinders()[slot]) << ScriptExtension::GetSlotName(slot);
  }
  EXPECT_NE(ScriptExtension::GetInViewTest(ScriptExtension::UpdateLightSlot), nullptr);
  EXPECT_NE(ScriptExtension::GetInViewTest(ScriptExtension::UpdateModelSlot), nullptr);
}

}  // namespace
}  // namespace tvk::test
