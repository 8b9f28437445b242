#include "ObjectComponents/IsometricCamControl.h"

#include <cmath>

#include "Math/GameMath.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Latchable.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::OC {

namespace {

void BindIsometricMembers(bind::Class<IsometricCamControl, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Var("hangle", &IsometricCamControl::mHAngle)
      .Var("vangle", &IsometricCamControl::mVAngle)
      .Var("ease", &IsometricCamControl::mEase)
      .Var("zoomease", &IsometricCamControl::mZoomEase)
      .Var("dist", &IsometricCamControl::mDistance)
      .Var("lookahead", &IsometricCamControl::mLookAhead)
      .Func("gettargetname", &IsometricCamControl::GetTargetName)
      .Func("settargetname", &IsometricCamControl::SetTargetName)
      .Func("setnotarget", &IsometricCamControl::SetNoTarget)
      .Func("getcamposwithtarget", &IsometricCamControl::GetCamPosWithTarget);
}

const ComponentRegistrar<IsometricCamControl> sRegistrar;
const ComponentAccessorBinding<IsometricCamControl> sAccessors;
const ScriptClassBinding<IsometricCamControl> sScriptClass(&BindIsometricMembers);

// Degrees to radians as the angles have always been converted (in double,
// with this factor, then rounded to float).
constexpr double kRadiansPerDegree = 0.01745329238474369;

const mrl::Vector3<float> kOrigin{0.0f, 0.0f, 0.0f};

template <class Control, class Visit>
void VisitMembers(Control& control, Visit visit) {
  visit("TargetName", control.mTargetName);
  visit("HAngle", control.mHAngle);
  visit("VAngle", control.mVAngle);
  visit("Distance", control.mDistance);
  visit("Ease", control.mEase);
  visit("ZoomEase", control.mZoomEase);
  visit("LookAhead", control.mLookAhead);
  visit("LookAheadDistance", control.mLookAheadDistance);
  visit("LookAheadEase", control.mLookAheadEase);
}

mrl::Vector3<float> PositionOf(const mrl::Object& object) {
  const Transform* transform = object.GetComponents().Get<Transform>();
  return transform ? transform->mPosition : kOrigin;
}

}  // namespace

IsometricCamControl::IsometricCamControl(mrl::Object& owner) : CameraControl(owner) {}

IsometricCamControl::~IsometricCamControl() = default;

void IsometricCamControl::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element,
                    [](const IsometricCamControl& control, auto visit) { VisitMembers(control, visit); });
}

void IsometricCamControl::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](IsometricCamControl& control, auto visit) { VisitMembers(control, visit); });
}

void IsometricCamControl::SetTargetName(const mrl::String& name) { mTargetName = name; }

void IsometricCamControl::SetNoTarget() { mTargetName.clear(); }

mrl::Vector3<float> IsometricCamControl::OffsetAt(float distance) const {
  const float h = static_cast<float>(mHAngle * kRadiansPerDegree);
  const float theta = static_cast<float>((90.0 - mVAngle) * kRadiansPerDegree);
  return {std::sin(h) * distance * std::sin(theta), std::cos(theta) * distance,
          std::cos(h) * distance * std::sin(theta)};
}

mrl::Vector3<float> IsometricCamControl::GetCamPosWithTarget(const mrl::String& name) const {
  const mrl::Object* target = FindObjectNamed(name);
  if (!target) return mCamera ? mCamera->GetPosition() : kOrigin;
  return PositionOf(*target) + OffsetAt(mDistance);
}

mrl::Vector3<float> IsometricCamControl::GoalOf(const mrl::Object& target, const mrl::Vector3<float>& offset) const {
  if (const Type_Latchable* latchable = target.GetComponents().Get<Type_Latchable>())
    return latchable->GetLatchPoint() + offset;
  return PositionOf(target) + offset;
}

// Looks along -offset from wherever the camera stands. An offset without
// direction (distance 0) keeps the orientation it had.
void IsometricCamControl::FaceAlong(const mrl::Vector3<float>& offset) {
  const mrl::Vector3<float> eye = mTransform->mPosition;
  LookFromTo(eye, eye - offset);
}

// The pointer's place across the window, -0.5 at the left or top edge to
// about 0.5 at the other; the factors ease towards it. A window of no size
// (minimised) gives no place, and the factors keep their values.
void IsometricCamControl::FollowPointer() {
  const vlm::MouseManager* mouse = mrl::Services::Get<vlm::MouseManager>();
  const vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>();
  if (!mouse || !window) return;
  const vlm::GameWindowSize& size = window->GetWindowDimensions();
  if (size.Width == 0 || size.Height == 0) return;
  const vlm::MouseManager::Position pointer = mouse->GetPositionCopy();
  const float nx = static_cast<float>(pointer.x - static_cast<mrl::Int32>(size.Width / 2)) / static_cast<float>(size.Width);
  const float ny =
      static_cast<float>(pointer.y - static_cast<mrl::Int32>(size.Height / 2)) / static_cast<float>(size.Height);
  mLookX = mLookX - (mLookX - nx) * mLookAheadEase;
  mLookY = mLookY - (mLookY - ny) * mLookAheadEase;
}

// Right along the camera's right axis, back along its back axis laid flat
// on the ground; a camera looking straight down has no flat back axis and
// shifts only sideways.
void IsometricCamControl::ApplyLookAhead() {
  FollowPointer();
  const Transform::Axes axes = Transform::GetAxes(mTransform->mOrientation);
  mrl::Vector3<float> back{axes.z.x, 0.0f, axes.z.z};
  back.Normalise();  // a zero vector stays zero
  const mrl::Vector3<float> shift =
      axes.x * (mLookX * mLookAheadDistance) + back * (mLookY * mLookAheadDistance);
  if (gamemath::IsFinite(shift)) mTransform->mPosition = mTransform->mPosition + shift;
}

// Writes only the Transform's members: the cached matrices of Transform and
// camera follow after the next cache invalidation.
void IsometricCamControl::Update(const mrl::GameTime&) {
  if (!IsControlling()) return;
  const mrl::Object* target = FindObjectNamed(mTargetName);
  if (!target) return;
  mCurrentDistance = mCurrentDistance - (mCurrentDistance - mDistance) * mZoomEase;
  const mrl::Vector3<float> offset = OffsetAt(mCurrentDistance);
  FaceAlong(offset);
  const mrl::Vector3<float> goal = GoalOf(*target, offset);
  mrl::Vector3<float>& position = mTransform->mPosition;
  const mrl::Vector3<float> eased = position - (position - goal) * mEase;
  if (gamemath::IsFinite(eased)) position = eased;
  if (mLookAhead) ApplyLookAhead();
}

}  // namespace tvk::OC
