// The camera controls without a window: the isometric control through its
// script class, the third-person control, and what the three share (active
// camera, missing or removed Transform and camera, XML members).
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "ComponentFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/FPSCamControl.h"
#include "ObjectComponents/IsometricCamControl.h"
#include "ObjectComponents/ThirdPersonCamControl.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::test {
namespace {

// One frame at 60 frames a second.
constexpr double kFrame = 1.0 / 60.0;
// 45 degrees converted to radians; sin 45 and cos 45 are both about 0.7071.
const float kSin45 = std::sin(static_cast<float>(45.0 * 0.01745329238474369));
const float kCos45 = std::cos(static_cast<float>(45.0 * 0.01745329238474369));

// Finite checks, for views along the vertical and windows of no size where a division could give
// NaN or infinity.
bool IsFinite(const mrl::Vector3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quaternion& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

void ExpectNear(const mrl::Vector3<float>& actual, const mrl::Vector3<float>& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The direction a camera with this orientation looks along (its -Z axis).
mrl::Vector3<float> ViewDirection(const Quaternion& orientation) {
  // The orientation is normalised first so the axes are unit length.
  return -OC::Transform::GetAxes(orientation.GetNormalised()).z;
}

// Fixture building camera objects with Transform, Type_Camera and a control, and plain targets.
class CameraControlTest : public ComponentFixture {
 protected:
  // A camera object with the control (its members as XML) after Transform
  // and camera, initialised; the camera's Transform at the position.
  template <class Control>
  Control* MakeCamera(const std::string& name, const std::string& controlMembers = "",
                      const mrl::Vector3<float>& position = {0, 0, 0}) {
    // The control comes after the Transform and the camera; TypeName gives the component's type
    // name as written in XML.
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"/>"
                                     "<Component type=\"" +
                                         std::string(mrl::TypeName<Control>()) + "\">" + controlMembers +
                                         "</Component></Object>");
    // The position is set after loading, so the control has already initialised.
    object->GetComponents().Get<OC::Transform>()->mPosition = position;
    return object->GetComponents().Get<Control>();
  }

  // A plain object with a Transform at the position.
  static mrl::Object* MakeTarget(const std::string& name, const mrl::Vector3<float>& position,
                                 const std::string& more = "") {
    // The extra components, such as a Type_Latchable, come after the Transform.
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\"/>" + more + "</Object>");
    object->GetComponents().Get<OC::Transform>()->mPosition = position;
    return object;
  }

  // One frame of the component update set, as the game runs it.
  static void Frame(double seconds = kFrame) {
    mrl::Services::Get<OCUpdateDrawHandler>()->Update(mrl::GameTime(0.0, seconds));
  }

  // Activation goes through the control's own camera, which is how a control is enabled.
  static void Activate(const OC::CameraControl& control) { control.mCamera->SetAsActive(); }
  // Dereferences the Transform unchecked: only for objects that still have one.
  static OC::Transform& TransformOf(const mrl::ObjectComponent& component) {
    return *component.mObject->GetComponents().Get<OC::Transform>();
  }
  static SceneManager& Scene() { return *mrl::Services::Get<SceneManager>(); }
};

using IsometricTest = CameraControlTest;
using ThirdPersonTest = CameraControlTest;

// --- Isometric -------------------------------------------------------------

class IsometricScriptTest : public CameraControlTest {
 protected:
  // Each test starts with "Hero" at the origin, an active isometric camera targeting it, and the
  // control reachable as _cmp.
  void SetUp() override {
    CameraControlTest::SetUp();
    MakeTarget("Hero", {0, 0, 0});
    mControl = MakeCamera<OC::IsometricCamControl>("Iso", "<String name=\"TargetName\">Hero</String>");
    Activate(*mControl);
    Expose(mControl->mObject);
    ASSERT_TRUE(RunScript("_cmp <- _obj.getIsometricCamControl();"));
  }
  OC::Transform& Camera() { return TransformOf(*mControl); }
  // The camera's offset from the target at distance d for a 45 degree horizontal and vertical
  // angle: for d = 10 it is about (5, 7.07, 5).
  static mrl::Vector3<float> Offset(float d) { return {kSin45 * d * kSin45, kCos45 * d, kCos45 * d * kSin45}; }

  OC::IsometricCamControl* mControl = nullptr;
};

TEST_F(IsometricScriptTest, DefaultsZoomOutFromTheTargetAndLookAtIt) {
  EXPECT_TRUE(Evaluate<float>("_cmp.hangle") == 45.0f && Evaluate<float>("_cmp.dist") == 10.0f);
  EXPECT_EQ(Evaluate<std::string>("_cmp.gettargetname()"), "Hero");
  // The current distance starts at 0 and moves 15 % of the way to 10 each frame: 1.5 after one
  // frame, then 1.5 + 8.5 × 0.15 = 2.775.
  Frame();
  ExpectNear(Camera().mPosition, Offset(1.5f));
  Frame();
  ExpectNear(Camera().mPosition, Offset(2.775f));
  // The camera looks back along the offset towards the target.
  ExpectNear(ViewDirection(Camera().mOrientation), -Offset(1.0f).GetNormalised());
}

TEST_F(IsometricScriptTest, VAngle90StandsStraightAboveWithAFiniteOrientation) {
  // A zoom ease of 1 reaches the full distance in one frame; at 90 degrees the camera stands 10
  // straight above.
  ASSERT_TRUE(RunScript("_cmp.vangle = 90.0; _cmp.zoomease = 1.0;"));
  Frame();
  ExpectNear(Camera().mPosition, {0, 10, 0});
  EXPECT_TRUE(IsFinite(Camera().mOrientation));
  // The looser 1e-3 tolerance allows for the view being exactly vertical.
  ExpectNear(ViewDirection(Camera().mOrientation), {0, -1, 0}, 1e-3f);
}

TEST_F(IsometricScriptTest, ALatchableIsFollowedByItsLatchPointAndNoTargetStops) {
  // The hook's LatchPoint has only Y = 2 set, so the followed point is (4,2,0).
  mrl::Object* hook = MakeTarget("Hook", {4, 0, 0},
                                 "<Component type=\"Type_Latchable\"><Vector3 name=\"LatchPoint\">"
                                 "<Float32 name=\"Y\">2</Float32></Vector3></Component>");
  ASSERT_NE(hook, nullptr);
  ASSERT_TRUE(RunScript("_cmp.settargetname(\"Hook\"); _cmp.zoomease = 1.0;"));
  Frame();
  ExpectNear(Camera().mPosition, mrl::Vector3<float>(4, 2, 0) + Offset(10.0f));
  // After setnotarget the name reads back empty and the camera stops following: moving the hook
  // changes nothing.
  ASSERT_TRUE(RunScript("_cmp.setnotarget();"));
  EXPECT_EQ(Evaluate<std::string>("_cmp.gettargetname()", "?"), "");
  const mrl::Vector3<float> before = Camera().mPosition;
  hook->GetComponents().Get<OC::Transform>()->mPosition = {-5, 0, 0};
  Frame();
  EXPECT_EQ(Camera().mPosition, before);
}

TEST_F(IsometricScriptTest, CamPosWithTargetUsesTheGoalDistanceOrTheCameraPosition) {
  MakeTarget("Far", {1, 2, 3});
  // This camera position is only what an unknown name returns; a known name uses the goal distance
  // of 10, not the current distance of 0.
  Camera().mPosition = {7, 8, 9};
  const auto position = [](const std::string& name) {
    return mrl::Vector3<float>(Evaluate<float>("_cmp.getcamposwithtarget(\"" + name + "\").X"),
                               Evaluate<float>("_cmp.getcamposwithtarget(\"" + name + "\").Y"),
                               Evaluate<float>("_cmp.getcamposwithtarget(\"" + name + "\").Z"));
  };
  ExpectNear(position("Far"), mrl::Vector3<float>(1, 2, 3) + Offset(10.0f));
  ExpectNear(position("Nobody"), {7, 8, 9});
}

TEST_F(IsometricScriptTest, EaseZeroNeverMovesButTheOrientationFollowsTheAngles) {
  // With ease 0 the position never moves towards its goal, but the orientation is still set from
  // the angles each frame.
  Camera().mPosition = {3, 3, 3};
  ASSERT_TRUE(RunScript("_cmp.ease = 0.0;"));
  Frame();
  const Quaternion first = Camera().mOrientation;
  ASSERT_TRUE(RunScript("_cmp.hangle = 135.0;"));
  Frame();
  EXPECT_EQ(Camera().mPosition, mrl::Vector3<float>(3, 3, 3));
  EXPECT_NE(Camera().mOrientation, first);
  // OffsetAt(1) is the offset direction for the current angles, here with a 135 degree horizontal
  // angle.
  ExpectNear(ViewDirection(Camera().mOrientation), -mControl->OffsetAt(1.0f).GetNormalised());
}

TEST_F(IsometricScriptTest, DistanceZeroKeepsThePreviousOrientation) {
  Frame();
  const Quaternion facing = Camera().mOrientation;
  // With both the current and the goal distance at 0 there is no direction to look along, so the
  // last orientation is kept.
  mControl->mCurrentDistance = 0.0f;
  ASSERT_TRUE(RunScript("_cmp.dist = 0.0;"));
  Frame();
  EXPECT_EQ(Camera().mOrientation, facing);
  ExpectNear(Camera().mPosition, {0, 0, 0});
}

TEST_F(IsometricScriptTest, ATargetIsFoundByNameEveryFrame) {
  // Until "Later" exists the camera stays at its position at the origin.
  ASSERT_TRUE(RunScript("_cmp.settargetname(\"Later\"); _cmp.zoomease = 1.0;"));
  Frame();
  ExpectNear(Camera().mPosition, {0, 0, 0});
  mrl::Object* later = MakeTarget("Later", {0, 0, -6});
  Frame();
  ExpectNear(Camera().mPosition, mrl::Vector3<float>(0, 0, -6) + Offset(10.0f));
  // After the target is destroyed the camera stays where it last followed it.
  mrl::ObjectManager::Instance().Destroy(later);
  Frame();
  ExpectNear(Camera().mPosition, mrl::Vector3<float>(0, 0, -6) + Offset(10.0f));
}

// Look-ahead: the pointer's place across the window, eased at 5 % a frame.
class LookAheadTest : public IsometricScriptTest {
 protected:
  // Look-ahead on, 4 units far, with a zoom ease of 1 and an 800 by 600 window so positions are
  // checked against the full distance.
  void SetUp() override {
    IsometricScriptTest::SetUp();
    ASSERT_TRUE(RunScript("_cmp.lookahead = true; _cmp.zoomease = 1.0;"));
    mControl->mLookAheadDistance = 4.0f;
    SetWindow(800, 600);
  }
  static void SetWindow(mrl::Uint32 width, mrl::Uint32 height) {
    vlm::GameWindowSettings settings = mrl::Services::Get<vlm::GameWindow>()->GetSettings();
    settings.WindowDimensions.Width = width;
    settings.WindowDimensions.Height = height;
    mrl::Services::Get<vlm::GameWindow>()->SetWindowSettings(settings);  // no window: stored only
  }
  // Feeds a pointer position in window pixels to the mouse manager.
  static void Pointer(int x, int y) { mrl::Services::Get<vlm::MouseManager>()->OnWindowMouseMove(x, y); }
};

TEST_F(LookAheadTest, APointerAtTheCentreDecaysTheFactors) {
  mControl->mLookX = 0.4f;
  mControl->mLookY = -0.2f;
  // The centre of 800 by 600 gives no push, so each factor only decays: 0.4 becomes 0.4 × 0.95 =
  // 0.38.
  Pointer(400, 300);
  Frame();
  EXPECT_FLOAT_EQ(mControl->mLookX, 0.4f * 0.95f);
  EXPECT_FLOAT_EQ(mControl->mLookY, -0.2f * 0.95f);
}

TEST_F(LookAheadTest, APointerAtTheRightEdgeShiftsAlongTheRightAxis) {
  // Pixel 799 is (799 − 400) / 800 = 0.49875 of the window right of centre; eased 5 % from 0 it
  // gives a factor of about 0.0249.
  Pointer(799, 300);
  Frame();
  const float lookX = (399.0f / 800.0f) * 0.05f;
  EXPECT_FLOAT_EQ(mControl->mLookX, lookX);
  EXPECT_FLOAT_EQ(mControl->mLookY, 0.0f);
  const mrl::Vector3<float> right = OC::Transform::GetAxes(Camera().mOrientation).x;
  // The camera is shifted along its own right axis by the factor times the look-ahead distance of
  // 4.
  ExpectNear(Camera().mPosition, Offset(10.0f) + right * (lookX * 4.0f));
}

TEST_F(LookAheadTest, AWindowOfNoSizeKeepsEveryValueFiniteAndLookAheadResumes) {
  Pointer(799, 599);
  Frame();
  const float lookX = mControl->mLookX, lookY = mControl->mLookY;
  // With a window of no size the factors must stay as they were and no value may become NaN or
  // infinite.
  SetWindow(0, 0);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(mControl->mLookX, lookX);
  EXPECT_EQ(mControl->mLookY, lookY);
  EXPECT_TRUE(IsFinite(Camera().mPosition));
  // Restoring the window resumes the push from the corner pointer, so the factor grows again.
  SetWindow(800, 600);
  Frame();
  EXPECT_GT(mControl->mLookX, lookX);
  EXPECT_TRUE(IsFinite(Camera().mPosition));
}

// A camera facing straight up or down has no back axis along the ground:
// the pointer's vertical place then moves nothing.
TEST_F(LookAheadTest, AVerticalViewHasNoForwardLookAhead) {
  // With both distances at 0 the control keeps the orientation set just below.
  mControl->mDistance = 0.0f;
  mControl->mCurrentDistance = 0.0f;  // no direction: the orientation is kept
  // This orientation puts the camera's Z axis straight down, so its back axis has no part along
  // the ground.
  Camera().mOrientation = Quaternion(0.5f, 0.5f, 0.5f, -0.5f);
  ASSERT_EQ(OC::Transform::GetAxes(Camera().mOrientation).z, mrl::Vector3<float>(0, -1, 0));
  mControl->mLookY = 0.5f;
  // The bottom pointer still moves mLookY, but with no ground direction the position stays at the
  // origin.
  Pointer(400, 599);
  Frame();
  EXPECT_GT(mControl->mLookY, 0.0f);
  EXPECT_EQ(Camera().mPosition, mrl::Vector3<float>(0, 0, 0));
}

// --- Third person ----------------------------------------------------------

TEST_F(ThirdPersonTest, DefaultsStandBehindTheTargetAndLookAtIt) {
  MakeTarget("Hero", {0, 0, 0});
  auto* control = MakeCamera<OC::ThirdPersonCamControl>("Chase", "<String name=\"TargetName\">Hero</String>");
  Activate(*control);
  const mrl::Object* hero = mrl::ObjectManager::Instance().Get(mrl::Hash("Hero"));
  // For an unturned target at the origin the goal is one unit behind it along +Z.
  EXPECT_EQ(control->GoalBehind(*hero->GetComponents().Get<OC::Transform>()), mrl::Vector3<float>(0, 0, 1));
  Frame();
  ExpectNear(TransformOf(*control).mPosition, {0, 0, 1});
  ExpectNear(ViewDirection(TransformOf(*control).mOrientation), {0, 0, -1});
}

TEST_F(ThirdPersonTest, HeightIsScaledByTheDistance) {
  MakeTarget("Hero", {1, 0, 0});
  // With a distance of 5 the height of 1 becomes 5, so the goal is the target at (1,0,0) plus
  // (0,5,5).
  auto* control = MakeCamera<OC::ThirdPersonCamControl>(
      "Chase", "<String name=\"TargetName\">Hero</String><Float32 name=\"Distance\">5</Float32>"
               "<Float32 name=\"Height\">1</Float32>");
  Activate(*control);
  Frame();
  ExpectNear(TransformOf(*control).mPosition, {1, 5, 5});
}

// Below the cap the ease is the remaining way × "Ease" × e^t; at or above
// it the camera lands on its goal, whatever the frame's length.
TEST_F(ThirdPersonTest, TheEaseFactorIsCappedAtOne) {
  MakeTarget("Hero", {0, 0, 0});
  auto* control = MakeCamera<OC::ThirdPersonCamControl>(
      "Chase", "<String name=\"TargetName\">Hero</String><Float32 name=\"Ease\">0.5</Float32>");
  Activate(*control);
  Frame();
  // From z = 0 the first frame moves 0.5 × e^(1/60) ≈ 0.508 of the way to the goal at z = 1.
  EXPECT_FLOAT_EQ(TransformOf(*control).mPosition.z, 0.5f * std::exp(static_cast<float>(kFrame)));
  control->mEase = 1.0f;
  for (int frame = 0; frame < 3; ++frame) {
    Frame(kFrame);
    EXPECT_EQ(TransformOf(*control).mPosition, mrl::Vector3<float>(0, 0, 1)) << "no overshoot";
  }
  control->mEase = 0.9f;
  // The control's own position member is set to 50 along Z to make the remaining way large.
  control->mPosition = {0, 0, 50};
  // A 1 s frame gives 0.9 × e ≈ 2.45, above the cap, so the camera lands exactly on its goal.
  Frame(1.0);
  EXPECT_EQ(TransformOf(*control).mPosition, mrl::Vector3<float>(0, 0, 1)) << "a 1 s frame lands on the goal";
}

TEST_F(ThirdPersonTest, TargetsAreLookedUpByNameEveryFrame) {
  auto* control = MakeCamera<OC::ThirdPersonCamControl>("Chase", "<String name=\"TargetName\">Hero</String>",
                                                        {3, 3, 3});
  Activate(*control);
  Frame();
  // With no "Hero" yet, the camera keeps its starting (3,3,3).
  EXPECT_EQ(TransformOf(*control).mPosition, mrl::Vector3<float>(3, 3, 3)) << "no target yet";
  mrl::Object* hero = MakeTarget("Hero", {2, 0, 0});
  Frame();
  {
    SCOPED_TRACE("created after the camera became active");
    ExpectNear(TransformOf(*control).mPosition, {2, 0, 1});
  }
  mrl::ObjectManager::Instance().Destroy(hero);
  Frame();
  {
    SCOPED_TRACE("destroyed: the camera stays");
    ExpectNear(TransformOf(*control).mPosition, {2, 0, 1});
  }
  // An object of the right name but with no Transform gives nothing to follow, so the camera
  // stays.
  Make("Hero", "<Object><Component type=\"DataStore\"/></Object>");
  Frame();
  {
    SCOPED_TRACE("a target without Transform");
    ExpectNear(TransformOf(*control).mPosition, {2, 0, 1});
  }
}

TEST_F(ThirdPersonTest, ATargetAtTheCameraKeepsTheOrientation) {
  MakeTarget("Hero", {0, 0, 0});
  auto* control = MakeCamera<OC::ThirdPersonCamControl>("Chase", "<String name=\"TargetName\">Hero</String>");
  Activate(*control);
  // With a distance of 0 the goal is the target itself, leaving no direction to look along.
  TransformOf(*control).mOrientation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
  control->mDistance = 0.0f;
  Frame();
  EXPECT_EQ(TransformOf(*control).mPosition, mrl::Vector3<float>(0, 0, 0));
  EXPECT_EQ(TransformOf(*control).mOrientation, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
}

// --- What the three share --------------------------------------------------

// Runs a check against each of the three control types.
template <class Check>
void ForEachControl(Check check) {
  // Calls the check's templated call operator with each control type in turn, passing its type
  // name.
  check.template operator()<OC::FPSCamControl>("FPSCamControl");
  check.template operator()<OC::IsometricCamControl>("IsometricCamControl");
  check.template operator()<OC::ThirdPersonCamControl>("ThirdPersonCamControl");
}

TEST_F(CameraControlTest, EnabledExactlyWhileTheOwnCameraIsActive) {
  ForEachControl([this]<class Control>(const char* type) {
    SCOPED_TRACE(type);
    // Two cameras with the same control type, to show that enabling is tied to each control's own
    // camera.
    auto* control = MakeCamera<Control>(std::string(type) + "Cam");
    auto* other = MakeCamera<Control>(std::string(type) + "Other");
    EXPECT_FALSE(control->mEnabled) << "disabled until its camera is active";
    Activate(*control);
    EXPECT_TRUE(control->mEnabled);
    EXPECT_FALSE(other->mEnabled);
    Activate(*other);
    EXPECT_FALSE(control->mEnabled);
    // Clearing the active camera disables every control.
    Scene().SetActiveCamera(nullptr);
    EXPECT_FALSE(other->mEnabled);
  });
}

// Component order in the file: a control after a camera that made itself
// active starts at once, the first-person one with the mouse locked.
TEST_F(CameraControlTest, AControlInitialisedAfterItsActiveCameraStartsAtOnce) {
  vlm::MouseManager& mouse = *mrl::Services::Get<vlm::MouseManager>();
  ForEachControl([&]<class Control>(const char* type) {
    SCOPED_TRACE(type);
    // The camera's SetActive member makes it active while loading, before the control after it
    // initialises.
    mrl::Object* object = Make(std::string(type) + "Late",
                               "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\">"
                               "<Boolean name=\"SetActive\">true</Boolean></Component><Component type=\"" +
                                   std::string(type) + "\"/></Object>");
    EXPECT_TRUE(object->GetComponents().Get<Control>()->mEnabled);
    if constexpr (std::is_same_v<Control, OC::FPSCamControl>) {
      EXPECT_TRUE(mouse.IsLocked());
      EXPECT_FALSE(mouse.IsCursorShown());
    }
  });
  // By the end another type's camera has become active, so the first-person control has let the
  // mouse go.
  EXPECT_FALSE(mouse.IsLocked()) << "let go once another camera became active";
}

TEST_F(CameraControlTest, WithoutTransformOrCameraAControlLogsAndStaysInert) {
  LogCapture log;
  ForEachControl([&]<class Control>(const char* type) {
    SCOPED_TRACE(type);
    for (const char* missing : {"Transform", "Type_Camera"}) {
      // Each control is made once without the Transform and once without the camera, keeping the
      // other.
      const std::string kept = std::string(missing) == "Transform" ? "Type_Camera" : "Transform";
      const std::string name = std::string(type) + "Without" + missing;
      mrl::Object* object = Make(name, "<Object><Component type=\"" + kept + "\"/><Component type=\"" +
                                           std::string(type) + "\"/></Object>");
      auto* control = object->GetComponents().Get<Control>();
      EXPECT_FALSE(control->IsControlling());
      // Activating a camera whose control has no Transform must still leave the control disabled.
      if (auto* camera = object->GetComponents().Get<OC::Type_Camera>()) camera->SetAsActive();
      EXPECT_FALSE(control->mEnabled);
      Frame();
      bool logged = false;
      // The object's error line must name both the control type and the missing component.
      for (const mrl::LogMessage& message : log.Matching(name))
        logged = logged || (message.level == mrl::LOG_ERROR && message.text.find(type) != std::string::npos &&
                            message.text.find(missing) != std::string::npos);
      EXPECT_TRUE(logged) << name;
    }
  });
  // No inert first-person control may have locked the mouse.
  EXPECT_FALSE(mrl::Services::Get<vlm::MouseManager>()->IsLocked());
}

TEST_F(CameraControlTest, AControlWhoseCameraOrTransformIsRemovedIdles) {
  vlm::MouseManager& mouse = *mrl::Services::Get<vlm::MouseManager>();
  MakeTarget("Hero", {5, 0, 0});
  const std::string members = "<String name=\"TargetName\">Hero</String>";
  ForEachControl([&]<class Control>(const char* type) {
    for (const char* removed : {"Transform", "Type_Camera"}) {
      SCOPED_TRACE(std::string(type) + " without " + removed);
      auto* control = MakeCamera<Control>(std::string(type) + removed, members);
      Activate(*control);
      mrl::Object* object = control->mObject;
      // Removes the component by hashed type name from an active, running control.
      ASSERT_TRUE(object->GetComponents().Remove(mrl::Hash(removed)));
      EXPECT_FALSE(control->mEnabled);
      EXPECT_FALSE(mouse.IsLocked()) << "the first-person control lets the mouse go";
      // The frame must run without reading the removed component.
      Frame();  // nothing read from what is gone (the sanitizers watch)
      // Making the remaining camera active again must not re-enable a control that lost a
      // component.
      if (auto* camera = object->GetComponents().Get<OC::Type_Camera>()) camera->SetAsActive();
      EXPECT_FALSE(control->mEnabled);
      Frame();
    }
  });
}

TEST_F(CameraControlTest, MembersSurviveAnXmlWriteAndRead) {
  struct Case {
    const char* type;
    std::string members;
  };
  const std::vector<Case> cases = {
      {"FPSCamControl", "<Float32 name=\"Sensitivity\">0.25</Float32><Float32 name=\"CamMoveSpeed\">7</Float32>"},
      {"IsometricCamControl",
       "<String name=\"TargetName\">Hero</String><Float32 name=\"HAngle\">30</Float32>"
       "<Float32 name=\"VAngle\">60</Float32><Float32 name=\"Distance\">12</Float32>"
       "<Float32 name=\"Ease\">0.5</Float32><Float32 name=\"ZoomEase\">0.25</Float32>"
       "<Boolean name=\"LookAhead\">true</Boolean><Float32 name=\"LookAheadDistance\">3</Float32>"
       "<Float32 name=\"LookAheadEase\">0.1</Float32>"},
      {"ThirdPersonCamControl",
       "<String name=\"TargetName\">Hero</String><Float32 name=\"Distance\">4</Float32>"
       "<Float32 name=\"Height\">0.5</Float32><Float32 name=\"Ease\">0.2</Float32>"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.type);
    const std::string xml = "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"/>"
                            "<Component type=\"" +
                            std::string(item.type) + "\">" + item.members + "</Component></Object>";
    // Each type is loaded, written, loaded again as a copy and written again; both writes must
    // match.
    mrl::Object* original = Make(std::string(item.type) + "A", xml);
    const std::string written = Written(*original);
    // Spot checks that named members reach the written text at all, for the types that set them.
    for (const char* fragment : {"Sensitivity", "TargetName", "Distance"})
      if (item.members.find(fragment) != std::string::npos) {
        EXPECT_NE(written.find(fragment), std::string::npos);
      }
    mrl::Object* copy = Make(std::string(item.type) + "B", written);
    EXPECT_EQ(Written(*copy), written);
  }
  // The loaded isometric copy is also checked member by member, so matching writes of wrong values
  // would still fail.
  auto* iso = mrl::ObjectManager::Instance().Get(mrl::Hash("IsometricCamControlB"))->GetComponents().Get<OC::IsometricCamControl>();
  EXPECT_EQ(iso->mTargetName, "Hero");
  EXPECT_EQ(iso->mVAngle, 60.0f);
  EXPECT_TRUE(iso->mLookAhead);
  EXPECT_EQ(iso->mLookAheadEase, 0.1f);
}

}  // namespace
}  // namespace tvk::test
