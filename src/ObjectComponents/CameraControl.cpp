/*
 * Implements the shared base of the camera controls. Initialise looks up the object's Transform
 * and Type_Camera; when either is missing it clears both and stays disabled. Otherwise it
 * subscribes OnCameraChanged to the scene's active-camera event and calls it once directly, so the
 * enabled flag follows whether the scene's active camera is this object's camera. Every change of
 * that flag is passed on to derived controls through OnActivityChanged. Losing a sibling, Shutdown
 * and the destructor all unsubscribe, and mSceneHooked keeps each Add matched by at most one
 * Remove.
 */
#include "ObjectComponents/CameraControl.h"

#include "Graphics/SceneManager.h"
#include "Math/GameMath.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include <cmath>

#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::OC {

CameraControl::CameraControl(mrl::Object& owner) : WithComponentFile<Updatable>(owner, true) {
  // Updated only once its camera has become the active one.
  mEnabled = false;
}

CameraControl::~CameraControl() { UnhookScene(); }

void CameraControl::Initialise() {
  mTransform = FindRequiredTransform(*this);
  mCamera = mObject->GetComponents().Get<Type_Camera>();
  // Both lookups run before the check, so a missing Transform and a missing camera each get their
  // own log line.
  if (!mCamera)
    MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText() << ": its " << GetType().GetText()
                            << " component needs a Type_Camera component and does nothing without one.";
  // Clearing both pointers keeps IsControlling false, so a control that found only one of the two
  // never touches it. No hook is added, so Shutdown and the destructor have nothing to remove.
  if (!IsControlling()) {
    mTransform = nullptr;
    mCamera = nullptr;
    mEnabled = false;
    return;
  }
  HookScene();
  // The null argument is ignored because OnCameraChanged asks the scene itself. This call
  // therefore picks up a camera that became active before the hook existed.
  OnCameraChanged(nullptr);
}

void CameraControl::Shutdown() {
  UnhookScene();
  mEnabled = false;
}

void CameraControl::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  // The removal of any other sibling leaves the control as it is.
  if (&removed != mTransform && &removed != mCamera) return;
  mTransform = nullptr;
  mCamera = nullptr;
  UnhookScene();
  mEnabled = false;
  // Derived controls hear of the loss here, because no camera event fires for it.
  OnActivityChanged(false);
}

bool CameraControl::IsOwnCameraActive() const {
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  return mCamera && scene && scene->GetActiveCamera() == mCamera;
}

void CameraControl::OnCameraChanged(Type_Camera*) {
  mEnabled = IsControlling() && IsOwnCameraActive();
  OnActivityChanged(mEnabled);
}

void CameraControl::OnActivityChanged(bool) {}

mrl::Object* CameraControl::FindObjectNamed(const mrl::String& name) {
  return name.empty() ? nullptr : mrl::ObjectManager::Instance().Get(mrl::Hash(name));
}

void CameraControl::LookFromTo(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target) {
  const mrl::Vector3<float> direction = target - eye;
  // Written as !(x > 0) so that a NaN squared length is rejected along with zero.
  if (!(direction.LengthSquared() > 0.0f) || !gamemath::IsFinite(direction)) return;
  mTransform->mOrientation = Quaternion::CreateLookAt(eye, target, mCamera->mCurUp);
}

void CameraControl::HookScene() {
  // Keeps the delegate added once, so that the single Remove in UnhookScene takes it away again.
  if (mSceneHooked) return;
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  if (!scene) return;
  scene->OnActiveCameraChanged.Add<CameraControl, &CameraControl::OnCameraChanged>(this);
  mSceneHooked = true;
}

// The scene may be gone already when objects outlive it at the end of the
// game; it then holds no delegate to remove.
void CameraControl::UnhookScene() {
  if (!mSceneHooked) return;
  // The flag is cleared before the lookup, so the second call (Shutdown, then the destructor) does
  // nothing even when the scene service is gone.
  mSceneHooked = false;
  if (SceneManager* scene = mrl::Services::Get<SceneManager>())
    scene->OnActiveCameraChanged.Remove<CameraControl, &CameraControl::OnCameraChanged>(this);
}

}  // namespace tvk::OC
