/*
 * Drives a scripted figure's animation controller through its script bindings and its C++ methods.
 * It reads the results back as the root bone's angle, the queue size, the front action's id and
 * counted end and key events. In the fixture's ramp clips the root's angle equals the sampled
 * time, so each expected angle is the clip time reached after a number of fixed frames, usually
 * 0.125 s each. Each test registers clips by name first, then queues plays, pauses or transitions
 * and advances frames. Later tests cover objects without a model, mesh or bones, failing
 * registrations, extreme frame lengths, and components removed while a clip plays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AnimationFixture.h"
#include "Graphics/Mesh.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

using OC::AnimationController;

// Every test starts with a figure named Figure whose controller is also bound to the script
// variable _cmp, so script calls and direct calls act on the same controller.
class AnimationControllerTest : public AnimationFixture {
 protected:
  void SetUp() override {
    AnimationFixture::SetUp();
    mFigure = MakeFigure("Figure");
    ASSERT_NE(mFigure, nullptr);
    mController = &ControllerOf(mFigure);
    Expose(mFigure);
    ASSERT_TRUE(RunScript("_cmp <- _obj.getAnimationController();"));
  }

  // Registers the clip under the name from a script.
  bool Register(const std::string& name, const std::string& resource, float speed = 1.0f, float pace = 0.0f) {
    // std::to_string writes the floats in fixed notation, e.g. 1.0f as 1.000000, which the script
    // reads as a plain number; the script's return value is the result.
    return Evaluate<bool>("_cmp.registeranimation(\"" + name + "\", \"" + resource + "\", " + std::to_string(speed) +
                          ", " + std::to_string(pace) + ")");
  }

  mrl::Object* mFigure = nullptr;
  AnimationController* mController = nullptr;
};

TEST_F(AnimationControllerTest, InitialiseSizesThePoseAndBecomesTheModelsController) {
  OC::Model* model = mFigure->GetComponents().Get<OC::Model>();
  EXPECT_EQ(model->mAnimationController, mController);
  // Seventeen bones come from the fixture's figure mesh; Hand_R sits at index 10 and an unknown
  // name gives kNoBone, while no pose or bone matrices exist before the first sampled frame.
  EXPECT_EQ(mController->GetBoneCount(), 17u);
  EXPECT_FALSE(mController->HasPose());
  EXPECT_EQ(mController->GetBoneMatrices(), nullptr);
  EXPECT_EQ(mController->GetBoneIndex("Hand_R"), 10);
  EXPECT_EQ(mController->GetBoneIndex("Tail"), AnimationController::kNoBone);
  // The first registered clip gives the skinned mesh its box.
  EXPECT_FALSE(model->GetMesh()->mHasBox);
  EXPECT_TRUE(Register("Steps", "ANIM_Steps"));
  EXPECT_TRUE(model->GetMesh()->mHasBox);
  // The top of 3 comes from the box maximum {1, 3, 1} that every fixture ramp clip carries.
  EXPECT_FLOAT_EQ(model->GetMesh()->mBox.mMax.y, 3.0f);
}

TEST_F(AnimationControllerTest, PlayCountsPlayTheirPassesAndFireTheEndEachTime) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  EventCounter ends;
  ends.Listen(mController->GetAnimationEndEvent("Steps"));
  struct Case {
    int playCount;
    int endsAfterTwoAndAHalfSeconds;
    int queueAfter;
  };
  // Steps lasts 1 s and 20 frames of 0.125 s reach 2.5 s: counts 0 and 1 both play one pass and
  // leave the queue, 2 plays two passes, and -1 loops, passing the end at 1 s and 2 s while
  // staying queued.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 2, 0}, Case{-1, 2, 1}}) {
    SCOPED_TRACE(c.playCount);
    ends.count = 0;
    ASSERT_TRUE(Evaluate<bool>("_cmp.run(\"Steps\", " + std::to_string(c.playCount) + ", false, 1, 7)"));
    // The last argument of run is the action id that getcurranimid reports while the action is in
    // front.
    EXPECT_EQ(Evaluate<int>("_cmp.getcurranimid()"), 7);
    Advance(*mController, 20);
    EXPECT_EQ(ends.count, c.endsAfterTwoAndAHalfSeconds);
    EXPECT_EQ(mController->GetQueueSize(), static_cast<size_t>(c.queueAfter));
    // Clearing between cases leaves each case's play alone in the queue; after the final clear the
    // empty queue reports id -1.
    RunScript("_cmp.clearactions();");
  }
  EXPECT_EQ(Evaluate<int>("_cmp.getcurranimid()"), -1);
}

TEST_F(AnimationControllerTest, AReversedPlayStartsAtTheEndAndWrapsBelowZero) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  EventCounter ends;
  ends.Listen(mController->GetAnimationEndEvent("Steps"));
  ASSERT_TRUE(Evaluate<bool>("_cmp.run(\"Steps\", -1, true, 0, 1)"));
  Advance(*mController, 1);
  // Reversed, the first frame steps back from the clip's end: 1.0 - 0.125 = 0.875.
  EXPECT_NEAR(RootAngle(*mController), 0.875f, 1e-3f);
  Advance(*mController, 7);  // time 0
  EXPECT_EQ(ends.count, 0);
  Advance(*mController, 1);  // -0.125: wrapped to 0.875, searched from the last keys
  EXPECT_EQ(ends.count, 1);
  EXPECT_NEAR(RootAngle(*mController), 0.875f, 1e-3f);
}

TEST_F(AnimationControllerTest, PriorityRuleRefusesLowerQueuesEqualAndLetsHigherReplace) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  ASSERT_TRUE(Register("Still", "ANIM_Still"));
  struct Case {
    int priority;
    bool accepted;
    size_t queue;
    int front;
  };
  // Steps runs at priority 1: Still at priority 0 is refused and Steps stays alone; at 1 it queues
  // behind Steps (two actions, Steps in front); at 2 it replaces the queue, leaving only id 2.
  for (const Case& c : {Case{0, false, 1, 1}, Case{1, true, 2, 1}, Case{2, true, 1, 2}}) {
    SCOPED_TRACE(c.priority);
    RunScript("_cmp.clearactions(); _cmp.run(\"Steps\", -1, false, 1, 1);");
    const std::string priority = std::to_string(c.priority);
    EXPECT_EQ(Evaluate<bool>("_cmp.run(\"Still\", -1, false, " + priority + ", " + priority + ")"), c.accepted);
    EXPECT_EQ(mController->GetQueueSize(), c.queue);
    EXPECT_EQ(mController->GetCurrentAnimId(), c.front);
  }
  // An unknown name is refused with a line, whatever the priority.
  LogCapture log;
  // Priority 9 would outrank anything, yet an unknown name still fails for both run and pauseat,
  // each with its own warning text.
  EXPECT_FALSE(Evaluate<bool>("_cmp.run(\"Nothing\", -1, false, 9, 9)"));
  EXPECT_TRUE(log.Contains("Could not find animation with name: Nothing", mrl::LOG_WARNING));
  EXPECT_FALSE(Evaluate<bool>("_cmp.pauseat(\"Nothing\", 0.5, 0.0, 9, 9)"));
  EXPECT_TRUE(log.Contains("Could not find animation: Nothing", mrl::LOG_WARNING));
}

TEST_F(AnimationControllerTest, TransitionsNeedAPoseAndAnotherAnimationThenHandOverToTheNextAction) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  ASSERT_TRUE(Register("Raised", "ANIM_Raised"));
  // Steps is queued but not yet sampled, so the transition just below finds no pose to fade from.
  ASSERT_TRUE(Evaluate<bool>("_cmp.run(\"Steps\", -1, false, 0, 1)"));
  EXPECT_FALSE(Evaluate<bool>("_cmp.transitionto(\"Raised\", 0.5, false, 0, 2)")) << "no pose yet";
  Advance(*mController, 4);  // time 0.5
  EXPECT_FALSE(Evaluate<bool>("_cmp.transitionto(\"Steps\", 0.5, false, 0, 2)")) << "already playing";
  // After four frames the pose is at 0.5; Raised holds angle 1, so the half-second fade runs from
  // 0.5 to 1.0.
  ASSERT_TRUE(Evaluate<bool>("_cmp.transitionto(\"Raised\", 0.5, false, 0, 2)"));
  // At the transition's priority of 0 the run queues behind it, giving two actions.
  ASSERT_TRUE(Evaluate<bool>("_cmp.run(\"Raised\", -1, false, 0, 3)"));
  EXPECT_EQ(mController->GetQueueSize(), 2u);
  Advance(*mController, 2);  // weight 0.5: halfway from 0.5 to 1.0
  EXPECT_NEAR(RootAngle(*mController), 0.75f, 2e-2f);
  Advance(*mController, 3);  // weight past 1: removed, the pose stays
  // With the finished transition removed, the queued run of Raised (id 3) is in front.
  EXPECT_EQ(mController->GetCurrentAnimId(), 3);
  Advance(*mController, 1);
  EXPECT_NEAR(RootAngle(*mController), 1.0f, 1e-3f);
}

TEST_F(AnimationControllerTest, PauseShowsItsTimeOrTheLastKeysAndHolds) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  // Time 5.0 lies past the 1 s clip, so the last keys (angle 1) are shown; a hold of 0 keeps the
  // pause queued.
  ASSERT_TRUE(Evaluate<bool>("_cmp.pauseat(\"Steps\", 5.0, 0.0, 0, 4)"));
  Advance(*mController, 1);
  EXPECT_TRUE(mController->HasPose());
  EXPECT_NEAR(RootAngle(*mController), 1.0f, 1e-4f) << "past the end: the last keys";
  Advance(*mController, 100);
  EXPECT_EQ(mController->GetCurrentAnimId(), 4) << "hold 0 holds until cleared";
  // A hold that runs out exactly ends too.
  RunScript("_cmp.clearactions(); _cmp.pauseat(\"Steps\", 0.25, 0.25, 0, 5);");
  // Paused at 0.25 with a 0.25 s hold: this first 0.125 s frame leaves it queued, and the next one
  // uses the hold up exactly.
  Advance(*mController, 1);
  EXPECT_NEAR(RootAngle(*mController), 0.25f, 1e-3f);
  EXPECT_EQ(mController->GetQueueSize(), 1u);
  Advance(*mController, 1);
  EXPECT_EQ(mController->GetQueueSize(), 0u);
  EXPECT_NEAR(RootAngle(*mController), 0.25f, 1e-3f) << "an empty queue keeps the last pose";
}

TEST_F(AnimationControllerTest, AKeyEventFiresOncePerPassWhenItsTrackPassesTheKey) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  EventCounter key;
  // Steps has 51 keys over 1 s, so key 40 of track 10 lies at 40 / 50 = 0.8 s.
  key.Listen(mController->GetKeyframeEvent("Steps", 10, 40));
  // Asking twice for the same clip, track and key gives the same event object, so listeners added
  // earlier keep hearing it.
  EXPECT_EQ(mController->GetKeyframeEvent("Steps", 10, 40), mController->GetKeyframeEvent("Steps", 10, 40));
  EXPECT_EQ(mController->GetKeyframeEvent("Nothing", 10, 40), nullptr);
  ASSERT_TRUE(mController->Run("Steps", -1, false, 0, 1));
  Advance(*mController, 6, 0.125f);  // 0.75: key 40 lies at 0.8
  EXPECT_EQ(key.count, 0);
  Advance(*mController, 1, 0.0625f);  // 0.8125
  EXPECT_EQ(key.count, 1);
  Advance(*mController, 1, 0.0625f);
  EXPECT_EQ(key.count, 1);
  // Eight more frames add 1 s: 0.8125 + 1.0 = 1.8125, past the end and past 0.8 s of the second
  // pass, so the key fires once more.
  Advance(*mController, 8);  // through the end into the second pass
  EXPECT_EQ(key.count, 2);
}

TEST_F(AnimationControllerTest, QueriesOfUnknownNamesAndASecondRegistration) {
  // With nothing registered, the id reads -1, the duration -1 and setting a speed fails.
  EXPECT_EQ(Evaluate<int>("_cmp.getcurranimid()"), -1);
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.getrawanimduration(\"Steps\")"), -1.0f);
  EXPECT_FALSE(Evaluate<bool>("_cmp.setanimspeed(\"Steps\", 2.0)"));
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  // Registering a taken name still returns true, but the name keeps its first clip: the duration
  // stays 1 s, not Short's 0.1 s.
  EXPECT_TRUE(Register("Steps", "ANIM_Short"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_cmp.getrawanimduration(\"Steps\")"), 1.0f) << "the first clip stays";
  EXPECT_TRUE(Evaluate<bool>("_cmp.setanimspeed(\"Steps\", 2.0)"));
  ASSERT_TRUE(mController->Run("Steps", -1, false, 0, 1));
  Advance(*mController, 1);
  // Speed 2 doubles the clip time per frame: 2 × 0.125 = 0.25.
  EXPECT_NEAR(RootAngle(*mController), 0.25f, 1e-3f);
  // clearrunactions of an unknown name removes every play.
  ASSERT_TRUE(mController->PauseAt("Steps", 0.5f, 1.0f, 0, 2));
  // The pause at priority 0 queued behind the run; clearing runs of a name that matches none still
  // drops the run, so the pause (id 2) moves to the front.
  RunScript("_cmp.clearrunactions(\"Other\");");
  EXPECT_EQ(mController->GetCurrentAnimId(), 2);
}

TEST_F(AnimationControllerTest, OutOfViewEventsFireAndThePoseCatchesUpInView) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  EventCounter key;
  EventCounter ends;
  key.Listen(mController->GetKeyframeEvent("Steps", 10, 40));
  ends.Listen(mController->GetAnimationEndEvent("Steps"));
  ASSERT_TRUE(mController->Run("Steps", -1, false, 0, 1));
  // Out of view a play still poses once when no pose exists yet.
  Advance(*mController, 1, 0.125f, false);  // no pose yet: a play poses anyway
  EXPECT_TRUE(mController->HasPose());
  EXPECT_NEAR(RootAngle(*mController), 0.125f, 1e-3f);
  Advance(*mController, 6, 0.125f, false);  // 0.875, out of view
  EXPECT_NEAR(RootAngle(*mController), 0.125f, 1e-3f) << "out of view the pose waits";
  // The key at 0.8 s fires even though the pose is not updated out of view.
  EXPECT_EQ(key.count, 1);
  Advance(*mController, 2, 0.125f, false);  // 1.125: through the end
  EXPECT_EQ(ends.count, 1);
  Advance(*mController, 1, 0.125f, true);  // 0.25, in view
  // The clip time kept advancing out of view: 1.125 + 0.125 = 1.25, wrapped to 0.25, and is posed
  // as soon as the figure is in view.
  EXPECT_NEAR(RootAngle(*mController), 0.25f, 1e-3f);
}

TEST_F(AnimationControllerTest, PaceMatchesPlaybackToTheBodysSpeed) {
  // Pace 2 with speed 1: moving at 1 unit/s the rate is 1 / 2 × 1 = 0.5 of the clip's own.
  ASSERT_TRUE(Register("Paced", "ANIM_Steps", 1.0f, 2.0f));
  SetVelocity(mFigure, 1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(mController->Run("Paced", -1, false, 0, 1));
  Advance(*mController, 4);  // 0.5 s at half rate
  EXPECT_NEAR(RootAngle(*mController), 0.25f, 1e-3f);
  // Standing still, the clip plays at its own rate.
  SetVelocity(mFigure, 0.0f, 0.0f, 0.0f);
  // Two frames at rate 1 add 0.25 to the 0.25 reached: 0.5.
  Advance(*mController, 2);
  EXPECT_NEAR(RootAngle(*mController), 0.5f, 1e-3f);
}

TEST_F(AnimationControllerTest, WalkRunBlendMixesByTheSpeedBetweenItsThresholds) {
  ASSERT_TRUE(Register("Walk", "ANIM_Still", 1.0f, 1.0f));
  ASSERT_TRUE(Register("Move", "ANIM_Raised", 1.0f, 1.0f));
  RunScript("_cmp.useslerp = true;");
  struct Case {
    float speed;
    float angle;
  };
  // Walk (Still) holds angle 0 and Move (Raised) angle 1, with thresholds 1.0 and 1.5: speed 0.5
  // gives the walk only, 1.2 gives (1.2 - 1.0) / 0.5 = 0.4, 1.4 gives 0.8 and 2.0 the run only.
  for (const Case& c : {Case{0.5f, 0.0f}, Case{1.2f, 0.4f}, Case{1.4f, 0.8f}, Case{2.0f, 1.0f}}) {
    SCOPED_TRACE(c.speed);
    mController->ClearActions();
    SetVelocity(mFigure, c.speed, 0.0f, 0.0f);
    ASSERT_TRUE(mController->QueueWalkRunBlend(1.0f, 1.5f));
    // The queued walk/run blend reports id 3001.
    EXPECT_EQ(mController->GetCurrentAnimId(), 3001);
    Advance(*mController, 1, 0.05f);
    EXPECT_NEAR(RootAngle(*mController), c.angle, 1e-3f);
  }
}

// --- Mended faults ------------------------------------------------------------

TEST_F(AnimationControllerTest, WithoutAModelOrAMeshTheControllerLogsAndStaysInert) {
  struct Case {
    const char* name;
    const char* xml;
  };
  // Three objects: one with no Model, one with a Model but no mesh, and one whose cube mesh has no
  // bones.
  for (const Case& c :
       {Case{"Bare", "<Object><Component type=\"AnimationController\"/></Object>"},
        Case{"Meshless", "<Object><Component type=\"Transform\"/><Component type=\"Model\"/>"
                         "<Component type=\"AnimationController\"/></Object>"},
        Case{"Boneless", "<Object><Component type=\"Transform\"/><Component type=\"Model\"><String "
                         "name=\"MeshFile\">MDL_Plain</String></Component><Component type=\"AnimationController\"/>"
                         "</Object>"}}) {
    SCOPED_TRACE(c.name);
    AddFile("MDL_Plain", "plain.mdl", tools::MeshFileWriter::Cube());
    LogCapture log;
    mrl::Object* object = Make(c.name, c.xml);
    ASSERT_NE(object, nullptr);
    // Each case logs a line naming the object, logged as an error.
    EXPECT_FALSE(log.Matching(std::string("Animation controller of object ") + c.name).empty());
    EXPECT_TRUE(log.Contains(c.name, mrl::LOG_ERROR));
    AnimationController& inert = ControllerOf(object);
    // An inert controller refuses registration and play, and an update leaves it without bone
    // matrices and unlinked from the Model.
    EXPECT_FALSE(inert.RegisterAnimation("Steps", "ANIM_Steps", 1.0f, 0.0f));
    EXPECT_FALSE(inert.Run("Steps", -1, false, 0, 1));
    inert.UpdateAnimation(0.1f, true);
    EXPECT_EQ(inert.GetBoneMatrices(), nullptr);
    if (OC::Model* model = object->GetComponents().Get<OC::Model>()) {
      EXPECT_EQ(model->mAnimationController, nullptr);
    }
  }
}

TEST_F(AnimationControllerTest, RegistrationOfAMissingOrShortResourceLogsAndFails) {
  LogCapture log;
  // ANIM_Gone was never added as a file, so the resource yields no animation at all.
  EXPECT_FALSE(Register("Gone", "ANIM_Gone"));
  EXPECT_TRUE(log.Contains("Cannot register animation: ANIM_Gone with object: Figure. The resource gives no animation.",
                           mrl::LOG_ERROR));
  // ANIM_Few carries 3 tracks, fewer than the figure's 17 bones, so it is refused and its name
  // stays unknown (duration -1).
  EXPECT_FALSE(Register("Few", "ANIM_Few"));
  EXPECT_TRUE(log.Contains(
      "Cannot register animation: ANIM_Few with object: Figure. Animation does not have enough tracks.",
      mrl::LOG_ERROR));
  EXPECT_FLOAT_EQ(mController->GetRawAnimDuration("Few"), -1.0f);
}

TEST_F(AnimationControllerTest, AClipOfNoLengthPassesItsEndOncePerUpdateAndLongFramesWrapInOneStep) {
  ASSERT_TRUE(Register("Zero", "ANIM_Zero"));
  ASSERT_TRUE(Register("Short", "ANIM_Short"));
  EventCounter zeroEnds;
  EventCounter shortEnds;
  zeroEnds.Listen(mController->GetAnimationEndEvent("Zero"));
  shortEnds.Listen(mController->GetAnimationEndEvent("Short"));
  // Zero lasts 0 s; each update passes its end once, so three plays take three updates and then
  // leave the queue.
  ASSERT_TRUE(mController->Run("Zero", 3, false, 0, 1));
  Advance(*mController, 2);
  EXPECT_EQ(zeroEnds.count, 2);
  EXPECT_EQ(mController->GetQueueSize(), 1u);
  Advance(*mController, 1);
  EXPECT_EQ(zeroEnds.count, 3);
  EXPECT_EQ(mController->GetQueueSize(), 0u);

  ASSERT_TRUE(mController->Run("Short", -1, false, 0, 2));
  // Short lasts 0.1 s, so 1e6 + 0.05 s would be ten million passes; the end still fires once and
  // the angle stays a finite value in [0, 1].
  mController->UpdateAnimation(1.0e6f + 0.05f, true);  // ten million passes in one frame
  EXPECT_EQ(shortEnds.count, 1);
  const float angle = RootAngle(*mController);
  EXPECT_TRUE(std::isfinite(angle));
  EXPECT_GE(angle, 0.0f);
  EXPECT_LE(angle, 1.0f);
}

TEST_F(AnimationControllerTest, BlendRatesWithoutPaceOrWithEqualSpeedsStayNumbers) {
  ASSERT_TRUE(Register("Walk", "ANIM_Steps", 2.0f, 0.0f));
  ASSERT_TRUE(Register("Move", "ANIM_Steps", 1.0f, 4.0f));
  struct Case {
    float speed, low, high, angle;
  };
  // Walk without pace: its speed alone (2). Equal thresholds: the run's rate
  // s / pace × speed = 0.25.
  for (const Case& c : {Case{0.5f, 1.0f, 1.5f, 0.25f}, Case{1.0f, 1.0f, 1.0f, 0.03125f}}) {
    SCOPED_TRACE(c.speed);
    mController->ClearActions();
    SetVelocity(mFigure, c.speed, 0.0f, 0.0f);
    ASSERT_TRUE(mController->QueueWalkRunBlend(c.low, c.high));
    Advance(*mController, 1);
    EXPECT_NEAR(RootAngle(*mController), c.angle, 1e-3f);
  }
}

TEST_F(AnimationControllerTest, ATransitionOfNoTimeEndsAtItsFirstUpdate) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  ASSERT_TRUE(Register("Raised", "ANIM_Raised"));
  ASSERT_TRUE(mController->Run("Steps", -1, false, 0, 1));
  Advance(*mController, 2);
  // A zero and a negative duration are both tried; each case queues Steps again afterwards for the
  // next.
  for (float seconds : {0.0f, -1.0f}) {
    SCOPED_TRACE(seconds);
    ASSERT_TRUE(mController->TransitionTo("Raised", seconds, false, 0, 2));
    mController->UpdateAnimation(0.0f, true);  // a frame of no time
    // The transition replaced the queued run and ends on a frame of no time, leaving an empty
    // queue with the pose sampled at 0.25.
    EXPECT_EQ(mController->GetQueueSize(), 0u);
    EXPECT_NEAR(RootAngle(*mController), 0.25f, 1e-3f);
    ASSERT_TRUE(mController->Run("Steps", -1, false, 0, 1));
  }
}

TEST_F(AnimationControllerTest, BoneWorldPositionsFollowTheModelAndAnUnknownBoneGivesItsOrigin) {
  ASSERT_TRUE(Register("Idle", "ANIM_Figure0"));
  ASSERT_TRUE(mController->Run("Idle", -1, false, 0, 1));
  Advance(*mController, 1);
  // World position = transform position (5, 0, 2) + model offset (0, 1, 0) + the bone's
  // model-space position, which the checks below compare after both Invalidate calls.
  mFigure->GetComponents().Get<OC::Transform>()->mPosition = mrl::Vector3<float>(5, 0, 2);
  mFigure->GetComponents().Get<OC::Transform>()->Invalidate();
  mFigure->GetComponents().Get<OC::Model>()->mOffset = mrl::Vector3<float>(0, 1, 0);
  mFigure->GetComponents().Get<OC::Model>()->Invalidate();
  const mrl::Vector3<float> pose = mController->GetModelSpaceTransform(mController->GetBoneIndex("Hand_R")).position;
  EXPECT_NEAR(pose.x, -0.28f, 0.05f);
  EXPECT_NEAR(pose.y, 1.1f, 0.05f);
  const mrl::Vector3<float> hand = Evaluate<mrl::Vector3<float>>("_cmp.getboneworldpos(\"Hand_R\")");
  EXPECT_NEAR(hand.x, 5.0f + pose.x, 1e-4f);
  EXPECT_NEAR(hand.y, 1.0f + pose.y, 1e-4f);
  EXPECT_NEAR(hand.z, 2.0f + pose.z, 1e-4f);
  LogCapture log;
  // An unknown bone gives the model's own origin (5, 1, 2) and a warning naming the object and the
  // bone.
  const mrl::Vector3<float> origin = Evaluate<mrl::Vector3<float>>("_cmp.getboneworldpos(\"Tail\")");
  EXPECT_NEAR(origin.x, 5.0f, 1e-5f);
  EXPECT_NEAR(origin.y, 1.0f, 1e-5f);
  EXPECT_NEAR(origin.z, 2.0f, 1e-5f);
  EXPECT_TRUE(log.Contains("Figure has no bone Tail", mrl::LOG_WARNING));
}

TEST_F(AnimationControllerTest, NoPointerOutlivesTheComponentItPointsTo) {
  ASSERT_TRUE(Register("Steps", "ANIM_Steps"));
  ASSERT_TRUE(mController->Run("Steps", -1, false, 0, 1));
  Advance(*mController, 1);
  OC::Model* model = mFigure->GetComponents().Get<OC::Model>();
  // A Physics taken away: the controller no longer reads its body.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Physics\");"));
  // Updating after Physics is gone must still run without reaching the removed body.
  Advance(*mController, 1);
  // The controller taken away: the Model no longer reaches it.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"AnimationController\");"));
  EXPECT_EQ(model->mAnimationController, nullptr);

  // The Model taken away first: the controller drops it and idles.
  mrl::Object* other = MakeFigure("Other");
  // A second figure, to remove its Model while its controller keeps running.
  AnimationController& controller = ControllerOf(other);
  ASSERT_TRUE(controller.RegisterAnimation("Steps", "ANIM_Steps", 1.0f, 0.0f));
  ASSERT_TRUE(controller.Run("Steps", -1, false, 0, 1));
  Advance(controller, 1);
  Expose(other, "_other");
  ASSERT_TRUE(RunScript("_other.removecmp(\"Model\");"));
  EXPECT_EQ(controller.GetModel(), nullptr);
  Advance(controller, 2);
  // Without a Model, updates produce no bone matrices and bone positions fall back to zero.
  EXPECT_EQ(controller.GetBoneMatrices(), nullptr);
  EXPECT_NEAR(controller.GetBoneWorldPos("Hand_R").x, 0.0f, 1e-6f);
}

TEST_F(AnimationControllerTest, AnEndEventThatClearsTheQueueOrRemovesTheControllerStopsTheUpdate) {
  ASSERT_TRUE(Register("Short", "ANIM_Short"));
  // The handler either clears the queue or removes the controller from inside the end event.
  struct Clearer {
    void OnEnd() {
      ++ends;
      if (remove) {
        object->GetComponents().Remove<OC::AnimationController>();
      } else {
        controller->ClearActions();
      }
    }
    mrl::Object* object;
    AnimationController* controller;
    bool remove;
    int ends = 0;
  };
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    // Short lasts 0.1 s and is played five times; the 0.15 s update passes one end, and the
    // handler's action must stop the rest of that update.
    Clearer clearer{mFigure, mController, remove};
    mController->GetAnimationEndEvent("Short")->Add<Clearer, &Clearer::OnEnd>(&clearer);
    ASSERT_TRUE(mController->Run("Short", 5, false, 0, 1));
    {
      mrl::ObjectManager::EventWalkScope walk;  // as the scene's update holds one
      mController->UpdateAnimation(0.15f, true);
      EXPECT_EQ(clearer.ends, 1);
      if (!remove) {
        EXPECT_EQ(mController->GetQueueSize(), 0u);
        // Unhooked before the loop's next case, since this Clearer is a loop-local object that
        // goes out of scope at the end of the iteration.
        mController->GetAnimationEndEvent("Short")->Remove<Clearer, &Clearer::OnEnd>(&clearer);
      }
    }
  }
  // The removing case leaves the figure with no controller.
  EXPECT_EQ(mFigure->GetComponents().Get<OC::AnimationController>(), nullptr);
}

}  // namespace
}  // namespace tvk::test
