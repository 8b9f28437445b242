#pragma once
#include "Core/Cache.h"
#include "Math/Frustum.h"
#include "Math/Quaternion.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLObjectComponent.h"

namespace vlm::xml {
class Element;
}

namespace tvk::OC {

class Transform;

// Turns its object into a camera: keeps the projection settings, builds the
// view, world, projection and view-projection matrices from the object's
// Transform, owns the camera's frustum in view space, and becomes the scene
// manager's active camera on request. A camera looks along its negative Z
// axis; its field of view is vertical, in degrees; the aspect ratio is
// always the game window's. It is also a type tag (group "Type_Camera").
//
// The Transform is looked up when the camera initialises, so it may come
// before or after the camera in an object file. Without one the camera logs
// it and stays inert: its matrices keep their values and its moving helpers
// do nothing.
class Type_Camera final : public vlm::XMLObjectComponent, public Cache {
 public:
  explicit Type_Camera(mrl::Object& owner);
  ~Type_Camera() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Copies the described values to the current ones, turns the Transform to
  // Target when one is set, builds frustum and projection, becomes active
  // when SetActive is set and joins the group.
  void Initialise() override;
  // Leaves the group and stops being the scene's active camera.
  void Shutdown() override;
  // A file whose element is "Type_Camera", holding the described values.
  void Serialise(const mrl::FileInfo& file) const override;
  void Deserialise(const mrl::FileInfo& file) override;
  // Writes the current values (copied back into the described ones) and
  // whether this is the active camera now; reads the described values only.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Invalidate() override;

  // Frustum and projection from the current values and the window's aspect
  // ratio. Values that give no projection (zero or non-finite aspect, field
  // of view outside (0, 180), near plane at or below 0, near equal to far)
  // keep the previous projection, with a level-4 log line.
  void UpdateProjectionMatrix();
  // The view and world matrices from the Transform, once per frame.
  void UpdateViewMatrix();
  const mrl::Matrix4& GetViewProjectionMatrix();
  void SetAsActive();

  // The Transform's position; a camera without one reads a fixed origin.
  const mrl::Vector3<float>& GetPosition() const;
  void SetPosition(const mrl::Vector3<float>& position);
  mrl::Vector3<float> GetBackVector();
  void GetUpAndBackVectors(mrl::Vector3<float>* up, mrl::Vector3<float>* back);
  // Moves along the viewing direction (positive distance forward) or the
  // right axis; the cached matrices follow at the next frame.
  void MoveForward(float distance);
  void MoveRight(float distance);
  // Turns the Transform to look at the target with the current up vector.
  Quaternion LookAt(const mrl::Vector3<float>& target);

  // Described values (the XML members), copied to the current ones by
  // Initialise. Writing the object copies the current ones back.
  mutable float mFOV = 45.0f;
  mutable float mNearPlane = 0.5f;
  mutable float mFarPlane = 100.0f;
  mutable mrl::Vector3<float> mUp{0.0f, 1.0f, 0.0f};
  mrl::Vector3<float> mTarget{0.0f, 0.0f, 0.0f};
  mutable bool mSetActive = false;

  // Current values, used by every computation.
  float mCurFOV = 45.0f;
  float mCurNearPlane = 0.5f;
  float mCurFarPlane = 100.0f;
  mrl::Vector3<float> mCurUp{0.0f, 1.0f, 0.0f};

  Frustum mFrustum;
  mrl::Matrix4 mView;
  mrl::Matrix4 mWorld;
  mrl::Matrix4 mProjection = mrl::Matrix4::IDENTITY;
  mrl::Matrix4 mViewProjection;
  bool mViewValid = false;
  bool mViewProjectionValid = false;

 private:
  // The object's Transform, looked up anew each time, so a Transform that
  // is removed leaves no dangling pointer behind.
  Transform* FindTransform() const;
  bool IsActiveCamera() const;
  void WriteMembers(vlm::xml::Element& element) const;
  void ReadMembers(const vlm::xml::Element& element);
};

}  // namespace tvk::OC
