// The patrol step that plays an animation, on the sample figure's
// controller: it runs while the controller's front action carries its id.
#include <gtest/gtest.h>

#include "../../AI/PatrolTestSupport.h"
#include "../../Tools/ScriptTestSupport.h"
#include "AI/PatrolSetAnim.h"
#include "AnimationFixture.h"

namespace tvk::test {
namespace {

// Fixture for each test: a figure named "Guard" with two one-second clips registered, already
// playing "Still" before any patrol step starts.
class PatrolSetAnimTest : public AnimationFixture {
 protected:
  void SetUp() override {
    AnimationFixture::SetUp();
    mFigure = MakeFigure("Guard");
    ASSERT_NE(mFigure, nullptr);
    mController = &ControllerOf(mFigure);
    ASSERT_TRUE(mController->RegisterAnimation("Still", "ANIM_Still", 1.0f, 0.0f));
    ASSERT_TRUE(mController->RegisterAnimation("Short", "ANIM_Short", 1.0f, 0.0f));
    // The later refused-step test expects the current id to be 1 when nothing else was queued,
    // which matches this run of "Still".
    ASSERT_TRUE(mController->Run("Still", -1, false, 0, 1));
    // One frame puts the "Still" action in front, so a step's Start sees a playing clip rather
    // than an empty queue.
    Advance(*mController, 1);
  }

  mrl::Object* mFigure = nullptr;
  OC::AnimationController* mController = nullptr;
};

TEST_F(PatrolSetAnimTest, CrossFadesThenPlaysAndRunsWhileItsActionIsInFront) {
  TestMover mover(*mFigure);
  PatrolSetAnim step(nullptr);
  step.AnimName = "Short";
  step.AnimID = 7;
  step.TransTime = 0.1f;
  // Start with a set name asks the controller for a cross-fade followed by the clip, both under
  // the step's id.
  ASSERT_TRUE(step.Start(mover));
  EXPECT_EQ(mController->GetCurrentAnimId(), 7) << "priority 100 replaced the queue";
  EXPECT_EQ(mController->GetQueueSize(), 2u) << "the cross-fade, then the play";
  int frames = 0;
  // Each Update is paired with a controller advance of the same 0.05 s, and the 100-frame cap
  // keeps a step that never stops running from hanging the test.
  while (step.Update(0.05, mover) == PatrolEvent::kRunning && frames < 100) {
    Advance(*mController, 1, 0.05f);
    ++frames;
  }
  EXPECT_GE(frames, 3) << "0.1 s of cross-fade and 0.1 s of play";
  EXPECT_LT(frames, 100);
  EXPECT_EQ(mController->GetQueueSize(), 0u);

  // A step that was never started and carries kEmptyQueueId keeps reporting kRunning on the now
  // empty queue.
  PatrolSetAnim waitForEmpty(nullptr);
  waitForEmpty.AnimID = PatrolSetAnim::kEmptyQueueId;
  EXPECT_EQ(waitForEmpty.Update(0.05, mover), PatrolEvent::kRunning) << "an empty queue counts as 0xFFFFFFFF";
}

TEST_F(PatrolSetAnimTest, ARefusedCrossFadeIsLoggedAndTheStepPassedOver) {
  TestMover mover(*mFigure);
  PatrolSetAnim step(nullptr);
  // Asking for the clip already in front makes the cross-fade fail, so Start returns false and
  // logs.
  step.AnimName = "Still";  // already playing
  const LogCapture log;
  EXPECT_FALSE(step.Start(mover));
  EXPECT_TRUE(log.Contains("ERROR - PatrolSetAnim failed to transition to anim: Still", mrl::LOG_ERROR));
  EXPECT_EQ(mController->GetCurrentAnimId(), 1) << "nothing was queued";
}

}  // namespace
}  // namespace tvk::test
