/*
 * Checks the camera shake on an object with a Transform, a camera and the shake. Each update it
 * pushes the Transform's X by a sine step and stops once its duration has run out. It keeps
 * running while object updates are paused, and stays idle when its camera or Transform is missing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ComponentFixture.h"
#include "Core/PauseSystem.h"
#include "ObjectComponents/CameraShake.h"
#include "ObjectComponents/Transform.h"
#include "mrl/GameTime.h"

namespace tvk::test {
namespace {

constexpr float kPi = 3.1415927f;

class CameraShakeTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    // Unturned: the camera's right axis is +X.
    mObject = Make("Shaken", R"(<Object><Component type="Transform"/><Component type="Type_Camera"/>
        <Component type="CameraShake"/></Object>)");
    ASSERT_NE(mObject, nullptr);
    mShake = mObject->GetComponents().Get<OC::CameraShake>();
    mTransform = mObject->GetComponents().Get<OC::Transform>();
  }

  // Calls the shake's own Update directly with one frame of the given length, so each call is
  // exactly one shake step outside the game loop.
  void Step(float seconds) { mShake->Update(mrl::GameTime(0.0, seconds)); }

  mrl::Object* mObject = nullptr;
  OC::CameraShake* mShake = nullptr;
  OC::Transform* mTransform = nullptr;
};

TEST_F(CameraShakeTest, AShakeOfNoDurationMovesOnceBySinAndEnds) {
  Expose(mObject);
  // The arguments act as duration 0, frequency 2 and amplitude 0.5. One step of 0.125 s moves X to
  // sin(0.125·π·2)·0.5 = sin(π/4)·0.5 ≈ 0.354. After that the shake is inactive, so a second step
  // leaves X where it was.
  ASSERT_TRUE(RunScript("_obj.getCameraShake().horizontalshake(0, 2, 0.5);"));
  Step(0.125f);
  EXPECT_FLOAT_EQ(mTransform->mPosition.x, std::sin(0.125f * kPi * 2.0f) * 0.5f);
  EXPECT_FALSE(mShake->IsActive());
  Step(0.125f);
  EXPECT_FLOAT_EQ(mTransform->mPosition.x, std::sin(0.125f * kPi * 2.0f) * 0.5f);
  EXPECT_EQ(mTransform->mPosition.y, 0.0f);
}

TEST_F(CameraShakeTest, ThePushIsPositiveInTheFirstSecondAndNegativeInTheNext) {
  mShake->HorizontalShake(2.0f, 1.0f, 0.2f);
  for (int frame = 1; frame <= 19; ++frame) {
    const float before = mTransform->mPosition.x;
    Step(0.1f);
    const float push = mTransform->mPosition.x - before;
    // The push is the change in X over one step, sin(elapsed·π·frequency)·amplitude, so frame 5
    // pushes 0.2 and frame 15 pushes −0.2.
    EXPECT_NEAR(push, std::sin(frame * 0.1f * kPi) * 0.2f, 1e-5f) << frame;
    // Frame 10 lands on sin(π), about zero, so its sign is not checked.
    if (frame < 10) {
      EXPECT_GT(push, 0.0f) << frame;
    } else if (frame > 10) {
      EXPECT_LT(push, 0.0f) << frame;
    }
  }
}

TEST_F(CameraShakeTest, ItShakesInTheGamesUpdatablesWhileObjectUpdatesArePaused) {
  // With object updates paused, only a full game tick can move the shake, and it still does: X
  // becomes sin(0.25·π).
  mrl::Services::Get<PauseSystem>()->set(PauseSystem::OBJECTS);
  mShake->HorizontalShake(1.0f, 1.0f, 1.0f);
  mGame->Tick(0.25);
  EXPECT_FLOAT_EQ(mTransform->mPosition.x, std::sin(0.25f * kPi));
  // Cleared so the paused flag does not leak into later tests.
  mrl::Services::Get<PauseSystem>()->unset(PauseSystem::OBJECTS);
}

TEST_F(CameraShakeTest, WithoutACameraItLogsAndNeverShakes) {
  LogCapture log;
  mrl::Object* object = Make("NoCamera", R"(<Object><Component type="Transform"/><Component type="CameraShake"/></Object>)");
  // The error is logged while Make initialises the object, before any shake is asked for.
  EXPECT_TRUE(log.Contains("No camera was attached to this object with a CameraShake component.", mrl::LOG_ERROR));
  OC::CameraShake& shake = *object->GetComponents().Get<OC::CameraShake>();
  shake.HorizontalShake(1.0f, 1.0f, 1.0f);
  EXPECT_FALSE(shake.IsActive());
}

TEST_F(CameraShakeTest, RemovingTheCameraOrTransformMidShakeLeavesItIdle) {
  mShake->HorizontalShake(5.0f, 1.0f, 1.0f);
  Step(0.1f);
  Expose(mObject);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Type_Camera\");"));
  const float x = mTransform->mPosition.x;
  Step(0.1f);
  // Once the camera is gone, a step leaves X unchanged.
  EXPECT_EQ(mTransform->mPosition.x, x);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  // No expectation follows: stepping after the Transform is gone must simply run through.
  Step(0.1f);
}

}  // namespace
}  // namespace tvk::test
