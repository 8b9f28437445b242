/*
 * Holds the parameters of a horizontal shake, which script sets through "horizontalshake", and
 * applies them frame by frame in Update. The camera and Transform are fetched from the object on
 * every call rather than stored.
 */
#include "ObjectComponents/CameraShake.h"

#include <cmath>

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/LogManager.h"

namespace tvk::OC {

namespace {

// The phase is elapsed × π × frequency, so a frequency of 1 gives half a sine cycle per second: at
// 0.5 s, sin(π/2) = 1 and the push is the full amplitude.
constexpr float kPi = 3.1415927f;

void BindShakeMembers(bind::Class<CameraShake, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Func("horizontalshake", &CameraShake::HorizontalShake);
}

const ComponentRegistrar<CameraShake> sRegistrar;
const ComponentAccessorBinding<CameraShake> sAccessors;
const ScriptClassBinding<CameraShake> sScriptClass(&BindShakeMembers);

}  // namespace

CameraShake::CameraShake(mrl::Object& owner) : GameTickedComponent(owner) {}

CameraShake::~CameraShake() = default;

Type_Camera* CameraShake::FindCamera() const { return mObject->GetComponents().Get<Type_Camera>(); }

Transform* CameraShake::FindTransform() const { return mObject->GetComponents().Get<Transform>(); }

void CameraShake::Initialise() {
  if (!FindCamera()) MRL_LOG(mrl::LOG_ERROR) << "No camera was attached to this object with a CameraShake component.";
}

// Resetting mElapsed makes a restarted shake begin again at phase 0.
void CameraShake::HorizontalShake(float duration, float frequency, float amplitude) {
  if (!FindCamera()) return;
  mDuration = duration;
  mFrequency = frequency;
  mAmplitude = amplitude;
  mActive = true;
  mElapsed = 0.0f;
}

void CameraShake::Update(const mrl::GameTime& gameTime) {
  if (!mActive) return;
  Type_Camera* camera = FindCamera();
  Transform* transform = FindTransform();
  if (!camera || !transform) return;
  mElapsed += static_cast<float>(gameTime.GetElapsedSeconds());
  const float push = std::sin(mElapsed * kPi * mFrequency) * mAmplitude;
  // The view matrix is rebuilt first, so the right axis read from its first column matches the
  // camera's current orientation.
  camera->UpdateViewMatrix();
  const mrl::Vector3<float> right{camera->mView[0][0], camera->mView[1][0], camera->mView[2][0]};
  transform->mPosition += right * push;
  // The check comes after the push, so the frame that passes the duration still pushes once; a
  // duration of 0 gives exactly one push.
  if (mElapsed > mDuration) mActive = false;
}

}  // namespace tvk::OC
