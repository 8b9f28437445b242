#pragma once
#include "Math/Quaternion.h"
#include "ObjectComponents/MemberComponent.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"

namespace tvk::OC {

class Transform;

// Keeps its object turned towards the active camera about the vertical
// axis, as upright sprites and flat cut-outs need. It draws nothing: once a
// frame the scene manager's cull hands it the camera's world matrix and it
// rewrites the orientation of its object's Transform, which the object's
// model is then drawn with. An optional fixed roll about the object's own Z
// axis follows the facing. No script class.
//
// Only type 2 faces the camera; any other type leaves the object alone. The
// roll is taken from "RotAngleDeg" when the component initialises.
//
// It needs its object's Transform: without one it logs that at level 8 when
// it initialises and leaves the object alone; a Transform removed later is
// let go of the same way.
class Billboard final : public MemberComponent {
 public:
  static constexpr mrl::Int32 kFaceCameraUpright = 2;

  explicit Billboard(mrl::Object& owner);
  // Leaves the scene's billboard list, every entry of it.
  ~Billboard() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Finds the Transform, joins the scene's billboard list and, for type 2,
  // turns the roll angle into mRollRotation.
  void Initialise() override;
  // Leaves the scene's billboard list (one entry).
  void Shutdown() override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  // "BillboardType" "Type", then "Float32" "RotAngleDeg".
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // Turns the object so that its Z axis is the camera's backward axis laid
  // flat and its Y axis stays vertical, then rolls it. A camera looking
  // (nearly) straight up or down leaves the last orientation.
  void FaceCamera(const mrl::Matrix4& cameraWorld);

  mrl::Int32 mType = 0;
  Transform* mTransform = nullptr;
  float mRotAngleDeg = 0.0f;
  Quaternion mRollRotation;
};

}  // namespace tvk::OC
