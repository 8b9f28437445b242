#pragma once
#include "ObjectComponents/CameraControl.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

// Follows a named target from a fixed direction, the view of a game played
// from above at an angle. A horizontal and a vertical angle give the
// direction, "Distance" the zoom; each frame the orientation follows the
// angles at once, while the distance and the position ease towards their
// goals by fixed fractions of the remaining way (not scaled by the frame
// time). A latchable target is followed by its latch point. With
// "LookAhead" the camera shifts towards the side of the window where the
// pointer is.
//
// The target is looked up by name every frame, so it may be created,
// destroyed or replaced at any time; while no object has the name the
// camera stays where it is. Scripts reach it as "IsometricCamControl".
class IsometricCamControl final : public CameraControl {
 public:
  explicit IsometricCamControl(mrl::Object& owner);
  ~IsometricCamControl() override;

  using CameraControl::Deserialise;
  using CameraControl::Serialise;

  // The members below, in this order, as typed members.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Update(const mrl::GameTime& gameTime) override;

  // An empty name follows nothing (no object has it).
  void SetTargetName(const mrl::String& name);
  void SetNoTarget();
  const mrl::String& GetTargetName() const { return mTargetName; }
  // Where the camera would stand at its goal distance from the named object
  // (neither latch point nor look-ahead counted; an object without a
  // Transform stands at the origin); the camera's own position when no
  // object has the name.
  mrl::Vector3<float> GetCamPosWithTarget(const mrl::String& name) const;

  // The camera's offset from its target at the distance, from the angles.
  mrl::Vector3<float> OffsetAt(float distance) const;

  mrl::String mTargetName;
  float mHAngle = 45.0f;
  float mVAngle = 45.0f;
  float mDistance = 10.0f;
  float mEase = 1.0f;
  float mZoomEase = 0.15f;
  bool mLookAhead = false;
  float mLookAheadDistance = 0.0f;
  float mLookAheadEase = 0.05f;

  // Look-ahead factors, about -0.5 .. 0.5 across the window.
  float mLookX = 0.0f;
  float mLookY = 0.0f;
  // The eased distance in use; a new control zooms out from its target.
  float mCurrentDistance = 0.0f;

 private:
  mrl::Vector3<float> GoalOf(const mrl::Object& target, const mrl::Vector3<float>& offset) const;
  void FaceAlong(const mrl::Vector3<float>& offset);
  void FollowPointer();
  void ApplyLookAhead();
};

}  // namespace tvk::OC
