/*
 * Runs an animation mover on a figure whose controller plays a still idle, a still walk and a run
 * held at angle 1, so after a frame the root's angle gives the walk/run blend weight. In every
 * frame the mover chooses an action first and the controller then samples it, the order the
 * scene's update uses too. Tests cover the written members and script accessors, the idle, walk
 * and run choice by body speed and priority against script actions. They also cover objects
 * lacking a controller or Physics, and the scene's list of movers as components leave.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AnimationFixture.h"
#include "Graphics/SceneManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

using OC::AnimationController;
using OC::AnimationMover;

// Idle is a still clip at angle 0, walk a still clip too, the run a clip
// held at angle 1: a blended pose tells the blend weight.
const char* const kWalkRunMover =
    "<Component type=\"AnimationMover\"><String name=\"mIdleAnim\">ANIM_Still</String>"
    "<String name=\"mWalkAnim\">ANIM_Still</String><String name=\"mRunAnim\">ANIM_Raised</String>"
    "<Float32 name=\"IdleToMove\">0.25</Float32></Component>";

class AnimationMoverTest : public AnimationFixture {
 protected:
  // Stores the new mover and its controller for the Frame helper; a failed creation returns
  // nullptr and leaves both members unchanged.
  mrl::Object* MakeMover(const std::string& name, const std::string& mover = kWalkRunMover) {
    mrl::Object* object = MakeFigure(name, true, mover);
    if (!object) return nullptr;
    mMover = object->GetComponents().Get<AnimationMover>();
    mController = &ControllerOf(object);
    return object;
  }

  // One frame as the scene runs it: the mover chooses, the controller plays.
  void Frame(float seconds = 0.125f) {
    // The mover reads the body's speed and queues its choice before the controller samples the
    // frame.
    mMover->UpdateAnimation();
    mController->UpdateAnimation(seconds, true);
  }

  AnimationMover* mMover = nullptr;
  AnimationController* mController = nullptr;
};

TEST_F(AnimationMoverTest, MembersRoundTripAndTheScriptClassReadsThem) {
  mrl::Object* object = MakeMover("Walker");
  ASSERT_NE(object, nullptr);
  const std::string written = Written(*object);
  EXPECT_NE(written.find("<Float32 name=\"IdleToMove\">0.25</Float32>"), std::string::npos) << written;
  // 0.05 is the written default of the squared idle threshold; setminvel(0.5) below stores its
  // square, 0.25.
  EXPECT_NE(written.find("<Float32 name=\"mIdleThresholdSq\">0.05</Float32>"), std::string::npos) << written;
  Expose(object);
  ASSERT_TRUE(RunScript("_cmp <- _obj.getAnimationMover(); _cmp.setminvel(0.5);"));
  EXPECT_FLOAT_EQ(mMover->mIdleThresholdSq, 0.25f);
  // The idle loop reports id 3000 and movement (transition or blend) reports 3001.
  EXPECT_EQ(Evaluate<int>("_cmp.getidleid()"), 3000);
  EXPECT_EQ(Evaluate<int>("_cmp.getmoveid()"), 3001);
  EXPECT_EQ(Evaluate<int>("_cmp.getpriority()"), 0);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.idletomove"), 0.25f);
  EXPECT_TRUE(mMover->IsBlending());
  EXPECT_TRUE(mMover->IsInScene());
}

TEST_F(AnimationMoverTest, StandingStillKeepsTheIdleLoop) {
  ASSERT_NE(MakeMover("Walker"), nullptr);
  // Creation already queued the idle loop.
  EXPECT_EQ(mController->GetCurrentAnimId(), 3000);
  SetVelocity(mController->mObject, 0.2f, 0.0f, 0.0f);  // 0.04 < 0.05
  for (int frame = 0; frame < 10; ++frame) Frame();
  EXPECT_EQ(mController->GetCurrentAnimId(), 3000);
  EXPECT_EQ(mController->GetQueueSize(), 1u);
}

TEST_F(AnimationMoverTest, AStartAtWalkingSpeedFadesToWalkThenBlendsBySpeed) {
  ASSERT_NE(MakeMover("Walker"), nullptr);
  mController->mUseSlerp = true;
  Frame();  // idle posed
  SetVelocity(mController->mObject, 1.2f, 0.0f, 0.0f);
  Frame();  // a transition to "Walk" (1.2 < 1.5), then the blend behind it
  EXPECT_EQ(mController->GetCurrentAnimId(), 3001);
  // The transition to the walk is in front and the blend waits behind it.
  EXPECT_EQ(mController->GetQueueSize(), 2u);
  EXPECT_NEAR(RootAngle(*mController), 0.0f, 1e-3f) << "fading to the still walk";
  for (int frame = 0; frame < 3; ++frame) Frame();
  // IdleToMove is 0.25 s; after these three frames of 0.125 s the transition has finished and only
  // the blend remains.
  EXPECT_EQ(mController->GetQueueSize(), 1u);
  Frame();
  EXPECT_NEAR(RootAngle(*mController), 0.4f, 1e-3f) << "(1.2 - 1.0) / 0.5 of the run";
  // Stopping fades back to idle.
  SetVelocity(mController->mObject, 0.0f, 0.0f, 0.0f);
  Frame();
  // At zero speed the mover fades back to the idle loop, id 3000.
  EXPECT_EQ(mController->GetCurrentAnimId(), 3000);
}

TEST_F(AnimationMoverTest, AHigherPriorityScriptActionHoldsTheMoverOffAnEqualOneIsReplaced) {
  ASSERT_NE(MakeMover("Walker"), nullptr);
  Frame();
  ASSERT_TRUE(mController->RegisterAnimation("Attack", "ANIM_Steps", 1.0f, 0.0f));
  // Priority 1 outranks the mover's priority 0, so even at speed 2 the mover cannot replace the
  // attack.
  ASSERT_TRUE(mController->Run("Attack", -1, false, 1, 77));
  SetVelocity(mController->mObject, 2.0f, 0.0f, 0.0f);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(mController->GetCurrentAnimId(), 77);
  EXPECT_EQ(mController->GetQueueSize(), 1u);

  mController->ClearActions();
  ASSERT_TRUE(mController->Run("Attack", -1, false, 0, 78));
  Frame();
  // The script action at priority 0 equals the mover's priority and is replaced by the mover's
  // transition.
  EXPECT_EQ(mController->GetCurrentAnimId(), 3001) << "the mover's transition empties the queue";
}

TEST_F(AnimationMoverTest, WithoutAControllerOrPhysicsItLogsOnceAndStaysOutOfTheScene) {
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  const size_t movers = scene->mAnimationMovers.size();
  LogCapture log;
  ASSERT_NE(Make("NoController", "<Object><Component type=\"AnimationMover\"/></Object>"), nullptr);
  ASSERT_NE(MakeFigure("NoPhysics", false, "<Component type=\"AnimationMover\"/>"), nullptr);
  // Each missing component is logged exactly once, and neither mover joins the scene's list.
  EXPECT_EQ(log.Matching("No animation controller attached to object: NoController").size(), 1u);
  EXPECT_EQ(log.Matching("No physics component attached to object: NoPhysics").size(), 1u);
  EXPECT_EQ(scene->mAnimationMovers.size(), movers);
  mMover = mrl::ObjectManager::Instance().Get(mrl::Hash("NoPhysics"))->GetComponents().Get<AnimationMover>();
  mMover->UpdateAnimation();
  // A later update of the mover without Physics adds no further line.
  EXPECT_EQ(log.Matching("attached to object").size(), 2u);
}

TEST_F(AnimationMoverTest, TheSceneRunsMoversAndControllersAndForgetsAMoverThatLeaves) {
  mrl::Object* object = MakeMover("Walker");
  ASSERT_NE(object, nullptr);
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  ASSERT_NE(Make("Eye", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\">"
                        "<Boolean name=\"SetActive\">true</Boolean></Component></Object>"),
            nullptr);
  ASSERT_NE(scene->GetActiveCamera(), nullptr);
  // The model is marked in view so the scene samples the controller's pose.
  mController->GetModel()->mInView = true;
  SetVelocity(object, 3.0f, 0.0f, 0.0f);
  // The first frame poses the idle loop (the refused transition cannot
  // start without a pose); the second fades to the run.
  scene->Update(mrl::GameTime(0.0, 0.125));
  // Speed 3 is past the run threshold, so the second frame starts the fade to movement, id 3001.
  scene->Update(mrl::GameTime(0.0, 0.125));
  EXPECT_EQ(mController->GetCurrentAnimId(), 3001);
  EXPECT_TRUE(mController->HasPose());
  // Paused animations: the mover still chooses, the controller waits.
  scene->mRunAnimations = false;
  SetVelocity(object, 0.0f, 0.0f, 0.0f);
  scene->Update(mrl::GameTime(0.0, 0.125));
  // With animations paused the mover still picks idle at zero speed, though the controller is not
  // advanced.
  EXPECT_EQ(mController->GetCurrentAnimId(), 3000);
  scene->mRunAnimations = true;
  // A mover taken away leaves the list; its controller and Physics going
  // first leave it idle.
  Expose(object);
  // Each removal is followed by a scene update, which must still run with the mover's partners
  // gone.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Physics\");"));
  scene->Update(mrl::GameTime(0.0, 0.125));
  ASSERT_TRUE(RunScript("_obj.removecmp(\"AnimationController\");"));
  scene->Update(mrl::GameTime(0.0, 0.125));
  ASSERT_TRUE(RunScript("_obj.removecmp(\"AnimationMover\");"));
  EXPECT_TRUE(scene->mAnimationMovers.empty());
  scene->Update(mrl::GameTime(0.0, 0.125));
}

}  // namespace
}  // namespace tvk::test
