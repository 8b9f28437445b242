#include "ObjectComponents/Billboard.h"

#include <algorithm>

#include "Graphics/SceneManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {

const ComponentRegistrar<Billboard> sRegistrar;

constexpr const char* kTypeElement = "BillboardType";
constexpr float kRadiansPerDegree = 0.017453292f;
// Below this squared length the flattened backward axis has no direction
// worth facing: the camera looks straight up or down.
constexpr float kMinFlatLengthSq = 0.001f;
// Rolls closer to zero than this (degrees) are not applied.
constexpr float kMinRollDeg = 0.0001f;

}  // namespace

// Init order 5: after the object's Transform exists.
Billboard::Billboard(mrl::Object& owner) : MemberComponent(owner) { mInitOrder = 5; }

Billboard::~Billboard() {
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) std::erase(scene->mBillboards, this);
}

void Billboard::Initialise() {
  mTransform = FindRequiredTransform(*this);
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->mBillboards.push_back(this);
  if (mType == kFaceCameraUpright)
    mRollRotation = Quaternion::CreateFromMatrix(mrl::Matrix4::RotationZ(mRotAngleDeg * kRadiansPerDegree));
}

void Billboard::Shutdown() {
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->RemoveBillboard(this);
}

void Billboard::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mTransform) mTransform = nullptr;
}

void Billboard::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  using vlm::XMLTools::SaveValue;
  SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "Type", mType, kTypeElement), "RotAngleDeg",
            mRotAngleDeg);
}

void Billboard::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "Type", mType, kTypeElement), "RotAngleDeg",
            mRotAngleDeg);
}

void Billboard::FaceCamera(const mrl::Matrix4& cameraWorld) {
  if (mType != kFaceCameraUpright || !mTransform) return;
  const mrl::Vector3f back(cameraWorld[2][0], 0.0f, cameraWorld[2][2]);
  // right = up × back has the length of the flattened back axis, so this one
  // test also keeps right from vanishing.
  if (back.LengthSquared() < kMinFlatLengthSq) return;
  const mrl::Vector3f up(0.0f, 1.0f, 0.0f);
  const mrl::Vector3f right = up.Cross(back);
  Quaternion orientation = Quaternion::CreateFromAxes(right.GetNormalised(), up, back.GetNormalised());
  if (mRotAngleDeg > kMinRollDeg || mRotAngleDeg < -kMinRollDeg) {
    orientation.Concat(mRollRotation);
    orientation.Normalise();
  }
  mTransform->mOrientation = orientation;
  // Models read the Transform's matrix after the cull this frame.
  mTransform->Invalidate();
}

}  // namespace tvk::OC
