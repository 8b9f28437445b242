/*
 * Tests for the batch commands event scripts call on _seb: each command form appends exactly one
 * event of its class, the getters append nothing, an argument of the wrong kind is a script error
 * that stops the script, and a command that finds no position to read logs its name and lets the
 * script go on. SetUp builds Region, with a position and one zone point; BareRegion, with the zone
 * point but no Transform; Crate, with a position; and Bare, with no components. Crate and Bare are
 * exposed as _crate and _bare. Appended and TargetOf run kPrelude plus one command through
 * RunEvent and clear the batches afterwards, so each call sees only what its own script appended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CutsceneFixture.h"
#include "Core/ScriptedEvents/CameraLookatEvent.h"
#include "Core/ScriptedEvents/MoveObjectEvent.h"

namespace tvk::test {
namespace {

// Locals every command script starts with: a region with one zone point,
// one whose object has no Transform, and a vector.
const char* const kPrelude =
    "local r = _seb.getregion(\"Region\"); local br = _seb.getregion(\"BareRegion\"); local v = V(1, 2, 3);\n";

class BatchCommandTest : public CutsceneFixture {
 protected:
  // One region component with a single zone point at (1, 2) is shared by both regions.
  void SetUp() override {
    CutsceneFixture::SetUp();
    const std::string region =
        "<Component type=\"Type_ScriptedRegion\"><ZonePoints><Vector2><Float32 name=\"X\">1</Float32>"
        "<Float32 name=\"Y\">2</Float32></Vector2></ZonePoints></Component>";
    // Region sits at X 10, Z 20, and its Y is never written; the look-at test reads it as 0.
    Make("Region",
         "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">10</Float32>"
         "<Float32 name=\"Z\">20</Float32></Vector3></Component>" + region + "</Object>");
    // A region whose object has no Transform, for the cases with no position to read.
    Make("BareRegion", "<Object>" + region + "</Object>");
    // Crate at X 3, Z 4 is the object the _crate commands act on.
    Expose(Make("Crate",
                "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">3</Float32>"
                "<Float32 name=\"Z\">4</Float32></Vector3></Component></Object>"),
           "_crate");
    // An object with no components at all, as a lookobj target with no position.
    Expose(Make("Bare"), "_bare");
  }
  void TearDown() override {
    // Removes the two slots the fixture exposed before the fixture's own tear-down.
    for (const char* slot : {"_crate", "_bare"}) bind::Table::Root(VM()).DeleteSlot(slot);
    CutsceneFixture::TearDown();
  }

  // Runs the prelude and the command as an event script; the type names of
  // the events it appended (its batch is cleared afterwards).
  std::vector<std::string> Appended(const std::string& command) {
    std::vector<std::string> names;
    // A null batch yields an empty list, the same as a script that appended nothing.
    if (ScriptEventBatch* batch = RunEvent(kPrelude + command)) {
      for (size_t index = 0; index < batch->GetEventCount(); ++index)
        names.push_back(batch->GetEvent(index)->GetTypeName().GetText());
    }
    // Cleared so that the next call starts with no batches.
    mEvents->ClearBatches();
    return names;
  }

  // The look-at target of the one event the command appends.
  mrl::Vector3<float> TargetOf(const std::string& command) {
    ScriptEventBatch* batch = RunEvent(kPrelude + command);
    // The sentinel (-1, -1, -1) is returned unless there is exactly one event and it is a
    // CameraLookatEvent; no expected target equals it.
    const auto* look = batch && batch->GetEventCount() == 1
                           ? dynamic_cast<const SE::CameraLookatEvent*>(batch->GetEvent(0))
                           : nullptr;
    const mrl::Vector3<float> target = look ? look->GetTarget() : mrl::Vector3<float>{-1.0f, -1.0f, -1.0f};
    mEvents->ClearBatches();
    return target;
  }
};

TEST_F(BatchCommandTest, EveryCommandFormAppendsItsEventClass) {
  struct Form {
    std::string command;
    std::string type;
  };
  // The zoom forms and the forms with a zone index append the same class as the plain ones.
  std::vector<Form> forms = {
      {"_seb.setfocusobj(_crate);", "SetFocusObjectEvent"},
      {"_seb.setfocusobj(null);", "SetFocusObjectEvent"},
      {"_seb.setfocusobjname(\"Crate\");", "SetFocusObjectEvent"},
      {"_seb.togglecam(true);", "ToggleCameraEvent"},
      {"_seb.createobj(\"OBJ_None\", v, true);", "CreateObjectEvent"},
      {"_seb.createobjsr(\"OBJ_None\", r, false);", "CreateObjectEvent"},
      {"_seb.createobjsr(\"OBJ_None\", r, 0, false);", "CreateObjectEvent"},
      {"_seb.wait(1);", "TimedEvent"},
      {"_seb.lookpt(v, 1);", "CameraLookatEvent"},
      {"_seb.lookptzoom(v, 1, 2);", "CameraLookatEvent"},
      {"_seb.looksr(r, 1);", "CameraLookatSREvent"},
      {"_seb.looksr(r, 0, 1);", "CameraLookatSREvent"},
      {"_seb.looksrzoom(r, 1, 2);", "CameraLookatSREvent"},
      {"_seb.looksrzoom(r, 0, 1, 2);", "CameraLookatSREvent"},
      {"_seb.lookobj(_crate, 1);", "CameraLookatObjEvent"},
      {"_seb.lookobjzoom(_crate, 1, 2);", "CameraLookatObjEvent"},
      {"_seb.camalign(_crate, 1);", "CameraAlignToObject"},
      {"_seb.cmd(\"x <- 1;\");", "CmdEvent"},
      {"_seb.focusobjcmd(\"x <- 1;\");", "FocusObjectCmdEvent"},
      {"_seb.pause();", "PauseInputEvent"},
      {"_seb.unpause();", "UnpauseInputEvent"},
  };
  const std::pair<const char*, const char*> curves[] = {{"linear", "MoveObjectEvent_Linear"},
                                                        {"cubicin", "MoveObjectEvent_CubicEaseIn"},
                                                        {"cubicout", "MoveObjectEvent_CubicEaseOut"},
                                                        {"cubicinout", "MoveObjectEvent_CubicEaseInOut"}};
  // Each of the four curves has nine forms, all appending that curve's move class.
  for (const auto& [suffix, type] : curves) {
    const std::string s = suffix;
    for (const std::string& call :
         {"moveobjname_" + s + "(1, 2, 3, \"Crate\", 1)", "moveobjname_" + s + "(v, \"Crate\", 1)",
          "moveobj_" + s + "(1, 2, 3, 1)", "moveobj_" + s + "(v, 1)", "posobjname_" + s + "(1, 2, 3, \"Crate\", 1, false)",
          "posobjname_" + s + "(v, \"Crate\", 1, true)", "posobj_" + s + "(1, 2, 3, 1, false)",
          "posobj_" + s + "(v, 1, true)", "possrobj_" + s + "(r, 0, 1)"})
      forms.push_back({"_seb." + call + ";", type});
  }
  // 21 fixed forms plus 4 curves times 9 forms.
  ASSERT_EQ(forms.size(), 21u + 36u);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.command);
    EXPECT_EQ(Appended(form.command), std::vector<std::string>{form.type});
  }
}

TEST_F(BatchCommandTest, LookAtCommandsReadTheirTargetsWhenTheScriptRuns) {
  // Without an index, the target is the region's own position (10, 0, 20).
  EXPECT_EQ(TargetOf("_seb.looksr(r, 1);"), (mrl::Vector3<float>{10.0f, 0.0f, 20.0f}));
  // Index 0 adds zone point (1, 2) to X and Z: 10 + 1 = 11 and 20 + 2 = 22.
  EXPECT_EQ(TargetOf("_seb.looksr(r, 0, 1);"), (mrl::Vector3<float>{11.0f, 0.0f, 22.0f}));
  // Index 5 is past the only zone point, and the target stays at the region's position.
  EXPECT_EQ(TargetOf("_seb.looksrzoom(r, 5, 1, 2);"), (mrl::Vector3<float>{10.0f, 0.0f, 20.0f}));
  EXPECT_EQ(TargetOf("_seb.lookobj(_crate, 1);"), (mrl::Vector3<float>{3.0f, 0.0f, 4.0f}));
  // A point is taken as it is, Y included.
  EXPECT_EQ(TargetOf("_seb.lookptzoom(v, 1, 2);"), (mrl::Vector3<float>{1.0f, 2.0f, 3.0f}));
}

TEST_F(BatchCommandTest, TheGettersAppendNothing) {
  // No focus object is set; Crate has no region component and Nobody does not exist, so both
  // lookups give null.
  ASSERT_NE(RunEvent(R"(
      log.append(_seb.getfocusobj() == null);
      log.append(_seb.getregion("Region") != null);
      log.append(_seb.getregion("Crate") == null);
      log.append(_seb.getregion("Nobody") == null);
      log.append(_seb.getcamera().getname());)"),
            nullptr);
  EXPECT_EQ(TakeLog(), "true,true,true,true,__SCRIPTED_EVENT_CAMERA__");
  // The getters leave the script's batch empty.
  EXPECT_EQ(mEvents->GetBatch(0)->GetEventCount(), 0u);
}

// A value of the wrong kind is a script error naming the parameter; the
// command appends nothing and the event script stops there.
TEST_F(BatchCommandTest, ArgumentsOfTheWrongKindAreScriptErrorsThatAppendNothing) {
  for (const char* command :
       {"_seb.lookpt(1, 2);", "_seb.lookpt(\"v\", 1);", "_seb.lookobj(\"Crate\", 1);", "_seb.looksr(_crate, 1);",
        "_seb.looksr(r, \"later\");", "_seb.wait(\"x\");", "_seb.wait(null);", "_seb.createobj(\"X\", _crate, true);",
        "_seb.setfocusobj(v);", "_seb.moveobj_linear(\"a\", 0, 0, 1);", "_seb.camalign(r, 1);"}) {
    SCOPED_TRACE(command);
    LogCapture log;
    // "went on" never reaches the log, which shows the script stopped at the bad command.
    EXPECT_EQ(Appended(std::string(command) + " log.append(\"went on\");"), std::vector<std::string>{});
    EXPECT_TRUE(log.Contains("parameter"));
    EXPECT_EQ(TakeLog(), "");
  }
}

// Commands that read a position now log at level 8 with their name when
// there is none, append nothing, and the script goes on.
TEST_F(BatchCommandTest, CommandsThatFindNoPositionToReadLogTheirNameAndAppendNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"_seb.lookobj(null, 1);", "\"lookobj\""},
      {"_seb.lookobj(_bare, 1);", "\"lookobj\""},
      {"_seb.lookobjzoom(_bare, 1, 2);", "\"lookobjzoom\""},
      {"_seb.looksr(null, 1);", "\"looksr\""},
      {"_seb.looksr(br, 1);", "\"looksr\""},
      {"_seb.looksrzoom(br, 0, 1, 2);", "\"looksrzoom\""},
      {"_seb.createobjsr(\"X\", br, true);", "\"createobjsr\""},
      {"_seb.createobjsr(\"X\", null, 0, true);", "\"createobjsr\""},
      {"_seb.possrobj_cubicout(null, 0, 1);", "\"possrobj_cubicout\""},
      {"_seb.lookpt(null, 1);", "\"lookpt\""},
      {"_seb.createobj(\"X\", null, true);", "\"createobj\""},
      {"_seb.moveobj_linear(null, 1);", "\"moveobj_linear\""},
  };
  for (const auto& [command, name] : cases) {
    SCOPED_TRACE(command);
    LogCapture log;
    // Here "went on" is logged, so the script continued past the failed command, and it appended
    // nothing.
    EXPECT_EQ(Appended(std::string(command) + " log.append(\"went on\");"), std::vector<std::string>{});
    EXPECT_TRUE(log.Contains(name, mrl::LOG_ERROR));
    EXPECT_FALSE(log.Contains("A script error"));
    EXPECT_EQ(TakeLog(), "went on");
  }
}

TEST_F(BatchCommandTest, TogglecamTakesAnyValueAsAFlag) {
  // A number, a string and null are all accepted without a script error.
  ASSERT_NE(RunEvent("_seb.togglecam(1); _seb.togglecam(0); _seb.togglecam(\"yes\"); _seb.togglecam(null);"), nullptr);
  Frame(0.1);
  // After a frame the toggle count stays 0 and the game camera is still the active one.
  EXPECT_EQ(ScriptedEventSystem::sCameraToggleCount, 0u);
  EXPECT_EQ(ActiveCamera(), mGameCamera->GetComponents().Get<OC::Type_Camera>());
}

TEST_F(BatchCommandTest, SetfocusobjnameLooksTheNameUpWhileTheScriptRuns) {
  // A plain object resource for createobj to load.
  const std::string path = Write("objects/Plain.xml", "<Object><Component type=\"Transform\"/></Object>");
  mrl::FileSystem::Instance().AddResource(mrl::Hash("OBJ_Plain"), path);
  // The name built from sObjectNumber belongs to an object that does not exist yet when the script
  // runs.
  const std::string next = "OBJ_Plain" + std::to_string(ScriptedEventSystem::sObjectNumber);
  // That lookup happens while the script runs, before createobj runs in the frame, so the focus
  // stays on Crate and focusobjcmd logs "Crate".
  ASSERT_NE(RunEvent(R"(
      _seb.setfocusobjname("Crate");
      _seb.createobj("OBJ_Plain", V(1, 2, 3), false);
      _seb.setfocusobjname(")" + next + R"(");
      _seb.focusobjcmd("log.append(_sobj.getname());");)"),
            nullptr);
  Frame(0.1);
  EXPECT_EQ(TakeLog(), "Crate");
}

}  // namespace
}  // namespace tvk::test
