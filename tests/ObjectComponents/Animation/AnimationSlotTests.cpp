/*
 * Loads a figure whose own script registers two clips and hooks the attack-end and left-foot
 * slots; each callback appends a line to the script global calls. The tests play clips, compare
 * the joined lines, check that unregistering silences the slots, and check that an end handler
 * destroying its own object ends the frame with the object gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "AnimationFixture.h"

namespace tvk::test {
namespace {

// The figure's own script registers its clips and two animation slots.
const char* const kFigureScript = R"(
function Initialise(obj, id) {
  local controller = obj.getAnimationController();
  controller.registeranimation("Attack", "ANIM_Short", 1.0, 0.0);
  controller.registeranimation("Move", "ANIM_Steps", 1.0, 0.0);
  local extension = obj.getScriptExtension();
  extension.regattackanimend(id);
  extension.regtemplarleftfoot(id);
}
function OnAttackAnimEnd(obj, animation) { ::calls.append(obj.getname() + " end " + animation); }
function OnTemplarLeftFoot(obj, animation, joint, key) {
  ::calls.append(obj.getname() + " foot " + animation + " " + joint + " " + key);
}
)";

class AnimationSlotTest : public AnimationFixture {
 protected:
  // The calls array must exist before any figure's script can append to it.
  void SetUp() override {
    AnimationFixture::SetUp();
    RunScript("calls <- [];");
    AddScript("SCT_Figure", kFigureScript);
  }
  void TearDown() override {
    RunScript("delete getroottable().calls;");
    AnimationFixture::TearDown();
  }
  // Returns the recorded calls joined by commas and empties the array for the next check.
  static std::string TakeCalls() {
    const std::string calls = JoinArray("::calls");
    RunScript("::calls.clear();");
    return calls;
  }
};

TEST_F(AnimationSlotTest, AnObjectScriptHearsTheAttackEndAndAKeyOncePerPass) {
  mrl::Object* figure =
      MakeFigure("Hero", false, "<Component type=\"ScriptExtension\"><Script>SCT_Figure</Script></Component>");
  ASSERT_NE(figure, nullptr);
  OC::AnimationController& controller = ControllerOf(figure);
  ASSERT_TRUE(controller.IsRegistered("Attack"));

  // Attack is the 0.1 s Short clip played once, so one 0.125 s frame ends it and empties the
  // queue.
  ASSERT_TRUE(controller.Run("Attack", 1, false, 0, 1));
  Advance(controller, 1);
  EXPECT_EQ(TakeCalls(), "Hero end Attack");
  EXPECT_EQ(controller.GetQueueSize(), 0u);

  ASSERT_TRUE(controller.Run("Move", -1, false, 0, 2));
  Advance(controller, 20);  // 2.5 s: key 40 of track 10 passed in two passes
  EXPECT_EQ(TakeCalls(), "Hero foot Move 10 40,Hero foot Move 10 40");

  // A script that leaves its slots hears nothing more.
  Expose(figure);
  // Unregistering the figure script's events removes both slots; the next 2.5 s produce no calls.
  ASSERT_TRUE(RunScript("_obj.getScriptExtension().unregevents(\"SCT_Figure\");"));
  Advance(controller, 20);
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(AnimationSlotTest, AnEndHandlerThatDestroysItsObjectEndsTheFrameCleanly) {
  mScripts->BindServices();  // "_objects"
  AddScript("SCT_Vanish", std::string(kFigureScript) +
                              "function OnAttackAnimEnd(obj, animation) { ::calls.append(\"gone\"); "
                              "_objects.destroy(obj.getname()); }\n");
  mrl::Object* figure =
      MakeFigure("Ghost", false, "<Component type=\"ScriptExtension\"><Script>SCT_Vanish</Script></Component>");
  ASSERT_NE(figure, nullptr);
  OC::AnimationController& controller = ControllerOf(figure);
  ASSERT_TRUE(controller.Run("Attack", -1, false, 0, 1));
  {
    mrl::ObjectManager::EventWalkScope walk;  // the scene's update holds one
    // The end handler destroys Ghost during this update; the update must return with the object
    // already gone from the manager.
    controller.UpdateAnimation(0.15f, true);
  }
  EXPECT_EQ(TakeCalls(), "gone");
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("Ghost")), nullptr);
}

}  // namespace
}  // namespace tvk::test
