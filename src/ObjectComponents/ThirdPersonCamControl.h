#pragma once
#include "ObjectComponents/CameraControl.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

// Follows a named target from behind: the camera eases towards a point
// "Distance" along the target's local Z axis, raised by "Height" (scaled by
// the distance too), and looks at the target's position. The ease factor is
// "Ease" × e^t for a frame of t seconds, capped at 1 so that the camera never
// passes its goal, however long the frame.
//
// The target is looked up by name every frame: a target destroyed leaves
// the camera where it is, one created later is followed from the next frame.
// A target without a Transform is not followed.
class ThirdPersonCamControl final : public CameraControl {
 public:
  explicit ThirdPersonCamControl(mrl::Object& owner);
  ~ThirdPersonCamControl() override;

  using CameraControl::Deserialise;
  using CameraControl::Serialise;

  // "TargetName" (String), "Distance", "Height" and "Ease" (Float32).
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Update(const mrl::GameTime& gameTime) override;

  // The point behind the target's Transform that the camera eases towards.
  mrl::Vector3<float> GoalBehind(const Transform& target) const;

  mrl::String mTargetName;
  float mDistance = 1.0f;
  float mHeight = 0.0f;
  float mEase = 1.0f;

  // The eased camera position; a new control eases from the origin.
  mrl::Vector3<float> mPosition{0.0f, 0.0f, 0.0f};

 private:
  void EaseTowards(const mrl::Vector3<float>& goal, float seconds);
};

}  // namespace tvk::OC
