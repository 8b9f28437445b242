#pragma once
#include "ObjectComponents/MemberComponent.h"
#include "Core/Cache.h"
#include "Math/Quaternion.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// An object's place in the world: position, per-axis scale and orientation,
// and the world matrix built from them at most once a frame (the cache
// manager invalidates it every frame; the first reader rebuilds it). Other
// components read and write the three members directly; nothing keeps the
// orientation normalised.
//
// The static helpers build the view and look-at matrices that cameras,
// lights and the projective-texture pass use, so every part of the game
// builds them the same way.
class Transform final : public WithComponentFile<vlm::XMLObjectComponent>, public Cache {
 public:
  // The rotated axes of a quaternion as stored (not normalised): the rows of
  // its rotation matrix.
  struct Axes {
    mrl::Vector3<float> x;
    mrl::Vector3<float> y;
    mrl::Vector3<float> z;
  };

  explicit Transform(mrl::Object& owner);
  ~Transform() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  void Initialise() override {}
  void Shutdown() override {}
  // "Position", "Scale" (Vector3) and "Orientation" (Quaternion).
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Invalidate() override { mWorldMatrixValid = false; }

  // Rebuilds the world matrix from the members as they stand: rows are the
  // scaled axes of the orientation as stored, then the position.
  void UpdateWorldMatrix();
  // The world matrix, rebuilt first when it is not valid this frame.
  const mrl::Matrix4& GetWorldMatrix();

  mrl::Vector3<float> GetUpVector() const;
  mrl::Vector3<float> GetRightVector() const;
  mrl::Vector3<float> GetForwardVector() const;

  static Axes GetAxes(const Quaternion& orientation);

  // The inverse of the rigid transform whose rows are the unit axes and the
  // position: the transposed rotation, then -(axis · position).
  static mrl::Matrix4 MakeViewFromAxes(const Axes& axes, const mrl::Vector3<float>& position);
  // The inverse of the unscaled world matrix of a camera at the position
  // with the (normalised copy of the) orientation. An orientation too short
  // to normalise counts as the identity (logged by the quaternion), so no
  // NaN reaches the matrices.
  static mrl::Matrix4 MakeViewMatrix(const Quaternion& orientation, const mrl::Vector3<float>& position);
  // The unscaled world matrix of a camera, its third axis pointing along the
  // direction of view (a camera looks along its negative Z axis).
  static mrl::Matrix4 MakeCameraWorldMatrix(const Quaternion& orientation, const mrl::Vector3<float>& position);
  // The world matrix at the eye whose third axis points away from the target.
  static mrl::Matrix4 MakeLookAtWorldMatrix(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target,
                                            const mrl::Vector3<float>& up);
  // The inverse of MakeLookAtWorldMatrix.
  static mrl::Matrix4 MakeLookAtViewMatrix(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target,
                                           const mrl::Vector3<float>& up);

  mrl::Vector3<float> mPosition{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mScale{1.0f, 1.0f, 1.0f};
  Quaternion mOrientation;
  mrl::Matrix4 mWorldMatrix = mrl::Matrix4::IDENTITY;
  bool mWorldMatrixValid = false;
};

}  // namespace tvk::OC
