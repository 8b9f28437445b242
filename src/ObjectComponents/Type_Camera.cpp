/*
 * Implements the camera component: start-up objects register it, its group and a script class
 * whose "position" property reaches into the Transform. Initialise copies the described values
 * into the current ones, may aim the Transform at Target, builds the projection and may become the
 * active camera. Invalidate clears only the view and view-projection flags.
 * GetViewProjectionMatrix rebuilds the view from the Transform and combines it with the
 * projection, which changes only in UpdateProjectionMatrix. File and node XML both use one member
 * list, VisitMembers.
 */
#include "ObjectComponents/Type_Camera.h"

#include <cmath>
#include <numbers>

#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// This is the root element name of a standalone camera file.
constexpr const char* kFileElement = "Type_Camera";

// Scripts get the Transform's position itself, so that a field written
// through it ("cam.position.X = 5") moves the camera. The Transform forgets
// the reference when it goes, so a script that keeps it gets an error rather
// than freed memory. A camera without a Transform gives null: writing to it
// is a script error, never a write that is silently lost.
mrl::Vector3<float>* ScriptPosition(const Type_Camera& camera) {
  Transform* transform = camera.mObject->GetComponents().Get<Transform>();
  return transform ? &transform->mPosition : nullptr;
}
mrl::Object* ScriptObject(const Type_Camera& camera) { return camera.mObject; }

void BindCameraMembers(bind::Class<Type_Camera, mrl::ObjectComponent>& scriptClass) {
  // "fov" is bound to the current value, so a script change shows in the projection only when
  // UpdateProjectionMatrix next runs, for example through setasactive.
  scriptClass.Var("fov", &Type_Camera::mCurFOV)
      .Func("setasactive", &Type_Camera::SetAsActive)
      .Prop("position", &ScriptPosition, &Type_Camera::SetPosition)
      .Func("moveforward", &Type_Camera::MoveForward)
      .Func("getobject", &ScriptObject);
}

const ComponentRegistrar<Type_Camera> sRegistrar;
const ObjectGroupRegistrar<Type_Camera> sGroup;
const ComponentAccessorBinding<Type_Camera> sAccessors;
const ScriptClassBinding<Type_Camera> sScriptClass(&BindCameraMembers);

// Returns 0 without a graphics manager; UpdateProjectionMatrix rejects 0, so the previous
// projection stays.
float WindowAspectRatio() {
  const GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  return graphics ? graphics->GetAspectRatio() : 0.0f;
}

// The origin a camera without a Transform reports.
const mrl::Vector3<float> kNoPosition{0.0f, 0.0f, 0.0f};

}  // namespace

Type_Camera::Type_Camera(mrl::Object& owner) : vlm::XMLObjectComponent(owner) {}

Type_Camera::~Type_Camera() = default;

Transform* Type_Camera::FindTransform() const { return mObject->GetComponents().Get<Transform>(); }

// Compares this camera's address with the scene's active camera; the result is false when there is
// no scene manager.
bool Type_Camera::IsActiveCamera() const {
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  return scene && scene->GetActiveCamera() == this;
}

// The current values are copied first because both the look-at step (mCurUp) and the projection
// read them.
void Type_Camera::Initialise() {
  mCurFOV = mFOV;
  mCurNearPlane = mNearPlane;
  mCurFarPlane = mFarPlane;
  mCurUp = mUp;
  Transform* transform = FindRequiredTransform(*this);
  // A zero Target means "no target", so Target cannot aim the camera at exactly the origin;
  // without a target, the Transform's own orientation stays.
  if (transform && mTarget != mrl::Vector3<float>(0.0f, 0.0f, 0.0f))
    transform->mOrientation = Quaternion::CreateLookAt(transform->mPosition, mTarget, mCurUp);
  UpdateProjectionMatrix();
  if (mSetActive) SetAsActive();
  JoinTypeGroup(mrl::ComponentType<Type_Camera>(), *this);
}

void Type_Camera::Shutdown() {
  LeaveTypeGroup(mrl::ComponentType<Type_Camera>(), *this);
  // Only this camera is cleared, so another active camera is left in place.
  if (SceneManager* scene = mrl::Services::Get<SceneManager>())
    if (scene->GetActiveCamera() == this) scene->SetActiveCamera(nullptr);
}

// The projection is not cleared here; it changes only through UpdateProjectionMatrix.
void Type_Camera::Invalidate() {
  mViewValid = false;
  mViewProjectionValid = false;
}

void Type_Camera::UpdateProjectionMatrix() {
  const float aspect = WindowAspectRatio();
  const float n = mCurNearPlane;
  const float r = mCurFarPlane;
  // A near plane at or behind the eye gives no perspective divide to speak
  // of: depth is lost (0) or inverted (below 0).
  if (!(aspect > 0.0f) || !std::isfinite(aspect) || !(mCurFOV > 0.0f && mCurFOV < 180.0f) || !(r != n) ||
      !(n > 0.0f) || !std::isfinite(n) || !std::isfinite(r)) {
    MRL_LOG(mrl::LOG_WARNING) << "Camera of " << mObject->GetName().GetText() << ": field of view " << mCurFOV
                              << ", near " << n << ", far " << r << " and aspect ratio " << aspect
                              << " give no projection; the previous one is kept.";
    return;
  }
  mFrustum.SetPerspective(n, r, mCurFOV, aspect);
  // Converts degrees to radians and halves the angle. For a field of view of 90 and an aspect
  // ratio of 2: f = 1, so [0][0] = 0.5 and [1][1] = 1.
  const float halfAngle = static_cast<float>(mCurFOV * std::numbers::pi / 180.0 * 0.5);
  const float f = 1.0f / std::tan(halfAngle);
  mProjection = mrl::Matrix4::ZERO;
  mProjection[0][0] = f / aspect;
  mProjection[1][1] = f;
  // With n = 0.5 and r = 100: [2][2] = -100.5/99.5 ≈ -1.01 and [3][2] = -100/99.5 ≈ -1.005. The -1
  // at [2][3] sets w to -z for a row vector.
  mProjection[2][2] = -(r + n) / (r - n);
  mProjection[2][3] = -1.0f;
  mProjection[3][2] = -2.0f * r * n / (r - n);
  // Clearing this flag makes the next GetViewProjectionMatrix combine the new projection.
  mViewProjectionValid = false;
}

void Type_Camera::UpdateViewMatrix() {
  if (mViewValid) return;
  Transform* transform = FindTransform();
  // Without a Transform, mViewValid stays false and mView and mWorld keep their earlier values.
  if (!transform) return;
  // Normalised in place; one too short to normalise is kept (and logged by
  // the quaternion): a zero orientation has the identity's axes, so the
  // matrices stay finite.
  transform->mOrientation.Normalise();
  const Transform::Axes axes = Transform::GetAxes(transform->mOrientation);
  mView = Transform::MakeViewFromAxes(axes, transform->mPosition);
  // The rows are the unit axes as they stand, with the third axis pointing back, away from the
  // view; the last row is the position with w = 1.
  mWorld = mrl::Matrix4::FromRows({axes.x.x, axes.x.y, axes.x.z, 0.0f}, {axes.y.x, axes.y.y, axes.y.z, 0.0f},
                                  {axes.z.x, axes.z.y, axes.z.z, 0.0f},
                                  {transform->mPosition.x, transform->mPosition.y, transform->mPosition.z, 1.0f});
  mViewValid = true;
}

const mrl::Matrix4& Type_Camera::GetViewProjectionMatrix() {
  // Both Invalidate and UpdateProjectionMatrix clear this flag, so either a new frame or new
  // projection settings trigger the rebuild.
  if (!mViewProjectionValid) {
    UpdateViewMatrix();
    mViewProjection = mProjection.Concatenate(mView);
    mViewProjectionValid = true;
  }
  return mViewProjection;
}

void Type_Camera::SetAsActive() {
  // The projection is rebuilt first, so the active camera starts with the current field of view
  // and the current window aspect ratio.
  UpdateProjectionMatrix();
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->SetActiveCamera(this);
}

const mrl::Vector3<float>& Type_Camera::GetPosition() const {
  const Transform* transform = FindTransform();
  // Returns a reference, either to the Transform's member or to a fixed origin.
  return transform ? transform->mPosition : kNoPosition;
}

void Type_Camera::SetPosition(const mrl::Vector3<float>& position) {
  if (Transform* transform = FindTransform()) transform->mPosition = position;
}

mrl::Vector3<float> Type_Camera::GetBackVector() {
  UpdateViewMatrix();
  // Column 2 of the view's rotation part is the Transform's third axis, the back direction.
  return {mView[0][2], mView[1][2], mView[2][2]};
}

void Type_Camera::GetUpAndBackVectors(mrl::Vector3<float>* up, mrl::Vector3<float>* back) {
  UpdateViewMatrix();
  // Either pointer may be null, and then that vector is skipped.
  if (up) *up = {mView[0][1], mView[1][1], mView[2][1]};
  if (back) *back = {mView[0][2], mView[1][2], mView[2][2]};
}

void Type_Camera::MoveForward(float distance) {
  const mrl::Vector3<float> back = GetBackVector();
  // A positive distance moves against the back vector. With back (0,0,1) and distance 2, the
  // position changes by (0,0,-2).
  if (Transform* transform = FindTransform()) transform->mPosition += back * -distance;
}

void Type_Camera::MoveRight(float distance) {
  UpdateViewMatrix();
  // Column 0 of the view's rotation part is the right axis.
  const mrl::Vector3<float> right{mView[0][0], mView[1][0], mView[2][0]};
  if (Transform* transform = FindTransform()) transform->mPosition += right * distance;
}

Quaternion Type_Camera::LookAt(const mrl::Vector3<float>& target) {
  Transform* transform = FindTransform();
  // Returns a default-constructed quaternion when there is no Transform.
  if (!transform) return Quaternion();
  transform->mOrientation = Quaternion::CreateLookAt(transform->mPosition, target, mCurUp);
  return transform->mOrientation;
}

// The XML members in their order: the visitor is called with each name and
// described value.
template <class Camera, class Visit>
void VisitMembers(Camera& camera, Visit visit) {
  // The template parameter lets one list serve a const camera for writing and a mutable camera for
  // reading; the call order is the XML member order.
  visit("FOV", camera.mFOV);
  visit("NearPlane", camera.mNearPlane);
  visit("FarPlane", camera.mFarPlane);
  visit("Up", camera.mUp);
  visit("Target", camera.mTarget);
  visit("SetActive", camera.mSetActive);
}

void Type_Camera::WriteMembers(vlm::xml::Element& element) const {
  SaveListedMembers(*this, element, [](const Type_Camera& camera, auto visit) { VisitMembers(camera, visit); });
}

void Type_Camera::ReadMembers(const vlm::xml::Element& element) {
  LoadListedMembers(*this, element, [](Type_Camera& camera, auto visit) { VisitMembers(camera, visit); });
}

void Type_Camera::Serialise(const mrl::FileInfo& file) const {
  // Writes the described values as they stand; unlike the node form, it copies nothing back from
  // the current values.
  vlm::XMLTools::SaveToFile(kFileElement, file.GetPath(), [this](vlm::xml::Element& root) { WriteMembers(root); });
}

void Type_Camera::Deserialise(const mrl::FileInfo& file) {
  vlm::XMLTools::LoadFromFile(kFileElement, file.GetPath(),
                              [this](const vlm::xml::Element& root) { ReadMembers(root); });
}

void Type_Camera::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  // The described members are mutable so that this const method can copy the runtime values into
  // them before writing.
  mFOV = mCurFOV;
  mNearPlane = mCurNearPlane;
  mFarPlane = mCurFarPlane;
  mUp = mCurUp;
  mSetActive = IsActiveCamera();
  WriteMembers(element);
}

void Type_Camera::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  // Only the described values change here; the current ones take them at the next Initialise.
  if (element) ReadMembers(element);
}

}  // namespace tvk::OC
