#include "ObjectComponents/ThirdPersonCamControl.h"

#include <cmath>

#include "Math/GameMath.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk::OC {

namespace {

const ComponentRegistrar<ThirdPersonCamControl> sRegistrar;

template <class Control, class Visit>
void VisitMembers(Control& control, Visit visit) {
  visit("TargetName", control.mTargetName);
  visit("Distance", control.mDistance);
  visit("Height", control.mHeight);
  visit("Ease", control.mEase);
}

}  // namespace

ThirdPersonCamControl::ThirdPersonCamControl(mrl::Object& owner) : CameraControl(owner) {}

ThirdPersonCamControl::~ThirdPersonCamControl() = default;

void ThirdPersonCamControl::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element,
                    [](const ThirdPersonCamControl& control, auto visit) { VisitMembers(control, visit); });
}

void ThirdPersonCamControl::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](ThirdPersonCamControl& control, auto visit) { VisitMembers(control, visit); });
}

mrl::Vector3<float> ThirdPersonCamControl::GoalBehind(const Transform& target) const {
  const mrl::Vector3<float> z = Transform::GetAxes(target.mOrientation.GetNormalised()).z;
  return target.mPosition + mrl::Vector3<float>(z.x, z.y + mHeight, z.z) * mDistance;
}

// A factor of 1 or more lands on the goal: uncapped, e^t lifts it above 1
// every frame and above 2 for a frame longer than ln 2 s, and the camera
// would overshoot, or fly off for good.
void ThirdPersonCamControl::EaseTowards(const mrl::Vector3<float>& goal, float seconds) {
  const float growth = std::exp(seconds);
  if (mEase * growth >= 1.0f) {
    mPosition = goal;
    return;
  }
  const mrl::Vector3<float> eased = mPosition - ((mPosition - goal) * mEase) * growth;
  if (gamemath::IsFinite(eased)) mPosition = eased;
}

// Writes only the Transform's members: the cached matrices of Transform and
// camera follow after the next cache invalidation.
void ThirdPersonCamControl::Update(const mrl::GameTime& gameTime) {
  if (!IsControlling()) return;
  const mrl::Object* target = FindObjectNamed(mTargetName);
  const Transform* targetTransform = target ? target->GetComponents().Get<Transform>() : nullptr;
  if (!targetTransform) return;
  const mrl::Vector3<float> goal = GoalBehind(*targetTransform);
  if (!gamemath::IsFinite(goal)) return;
  EaseTowards(goal, static_cast<float>(gameTime.GetElapsedSeconds()));
  mTransform->mPosition = mPosition;
  LookFromTo(mPosition, targetTransform->mPosition);
}

}  // namespace tvk::OC
