#include "ObjectComponents/FPSCamControl.h"

#include <algorithm>
#include <limits>

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/Services.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::OC {

namespace {

const ComponentRegistrar<FPSCamControl> sRegistrar;

constexpr float kHalfPi = 1.5707964f;
// Radians of turn per pixel of movement, per second of frame and unit of
// sensitivity; negative so that moving right or down turns right or down.
constexpr double kLookFactor = -0.10000000149011612;
const mrl::Vector3<float> kPitchAxis{1.0f, 0.0f, 0.0f};
const mrl::Vector3<float> kYawAxis{0.0f, 1.0f, 0.0f};

template <class Control, class Visit>
void VisitMembers(Control& control, Visit visit) {
  visit("Sensitivity", control.mSensitivity);
  visit("CamMoveSpeed", control.mCamMoveSpeed);
}

}  // namespace

FPSCamControl* FPSCamControl::sMouseHolder = nullptr;

FPSCamControl::FPSCamControl(mrl::Object& owner) : CameraControl(owner) {}

FPSCamControl::~FPSCamControl() {
  UnhookInput();
  ReleaseMouse();
}

void FPSCamControl::Initialise() {
  CameraControl::Initialise();
  if (!IsControlling()) return;
  HookInput();
  mTransform->mOrientation = Quaternion::Multiply(mYaw, mPitch);
}

void FPSCamControl::Shutdown() {
  CameraControl::Shutdown();
  UnhookInput();
  ReleaseMouse();
}

void FPSCamControl::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element, [](const FPSCamControl& control, auto visit) { VisitMembers(control, visit); });
}

void FPSCamControl::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](FPSCamControl& control, auto visit) { VisitMembers(control, visit); });
}

void FPSCamControl::HookInput() {
  if (!mMouseHooked)
    if (vlm::MouseManager* mouse = mrl::Services::Get<vlm::MouseManager>()) {
      mouse->OnMouseMove.Add<FPSCamControl, &FPSCamControl::OnMouseMoved>(this);
      mMouseHooked = true;
    }
  if (!mKeysHooked)
    if (vlm::KeyboardManager* keyboard = mrl::Services::Get<vlm::KeyboardManager>()) {
      keyboard->OnKeyClick.Add<FPSCamControl, &FPSCamControl::OnKeyPressed>(this);
      keyboard->OnKeyUp.Add<FPSCamControl, &FPSCamControl::OnKeyReleased>(this);
      mKeysHooked = true;
    }
}

void FPSCamControl::UnhookInput() {
  if (mKeysHooked) {
    mKeysHooked = false;
    if (vlm::KeyboardManager* keyboard = mrl::Services::Get<vlm::KeyboardManager>()) {
      keyboard->OnKeyClick.Remove<FPSCamControl, &FPSCamControl::OnKeyPressed>(this);
      keyboard->OnKeyUp.Remove<FPSCamControl, &FPSCamControl::OnKeyReleased>(this);
    }
  }
  if (mMouseHooked) {
    mMouseHooked = false;
    if (vlm::MouseManager* mouse = mrl::Services::Get<vlm::MouseManager>())
      mouse->OnMouseMove.Remove<FPSCamControl, &FPSCamControl::OnMouseMoved>(this);
  }
}

// The mouse manager's lock has no owner, and the controls hear a camera
// change in the order they were hooked: the control of the camera made
// active may lock before the one of the camera left behind lets go. So the
// lock goes with the control that took it last, and only that one releases
// it.
void FPSCamControl::OnActivityChanged(bool active) {
  if (active == mMouseLocked) return;
  if (!active) {
    ReleaseMouse();
    return;
  }
  vlm::MouseManager* mouse = mrl::Services::Get<vlm::MouseManager>();
  if (!mouse) return;
  if (sMouseHolder) sMouseHolder->mMouseLocked = false;
  sMouseHolder = this;
  mouse->LockMouse(false);
  mMouseLocked = true;
}

void FPSCamControl::ReleaseMouse() {
  if (!mMouseLocked) return;
  mMouseLocked = false;
  if (sMouseHolder != this) return;
  sMouseHolder = nullptr;
  if (vlm::MouseManager* mouse = mrl::Services::Get<vlm::MouseManager>()) mouse->UnlockMouse();
}

void FPSCamControl::OnMouseMoved(mrl::Int32, mrl::Int32, mrl::Int32 dx, mrl::Int32 dy) {
  if (!mEnabled || !IsOwnCameraActive()) return;
  // Every motion of the frame counts: a fast mouse reports several.
  mMouseDeltaX = AddMotion(mMouseDeltaX, dx);
  mMouseDeltaY = AddMotion(mMouseDeltaY, dy);
}

mrl::Int32 FPSCamControl::AddMotion(mrl::Int32 sum, mrl::Int32 delta) {
  const mrl::Int64 total = static_cast<mrl::Int64>(sum) + delta;
  return static_cast<mrl::Int32>(std::clamp<mrl::Int64>(total, std::numeric_limits<mrl::Int32>::min(),
                                                        std::numeric_limits<mrl::Int32>::max()));
}

void FPSCamControl::ApplyKey(vlm::Key::Code key, float sign) {
  switch (key) {
    case vlm::Key::A: mStrafe -= sign; break;
    case vlm::Key::D: mStrafe += sign; break;
    case vlm::Key::C: mRise -= sign; break;
    case vlm::Key::Space: mRise += sign; break;
    case vlm::Key::S: mAdvance -= sign; break;
    case vlm::Key::W: mAdvance += sign; break;
    default: break;
  }
  mStrafe = std::clamp(mStrafe, -1.0f, 1.0f);
  mRise = std::clamp(mRise, -1.0f, 1.0f);
  mAdvance = std::clamp(mAdvance, -1.0f, 1.0f);
}

void FPSCamControl::OnKeyPressed(vlm::Key::Code key, mrl::Uint16) { ApplyKey(key, 1.0f); }

void FPSCamControl::OnKeyReleased(vlm::Key::Code key, mrl::Uint16) { ApplyKey(key, -1.0f); }

// The pitch stops exactly at ±π/2; a movement further that way does nothing
// until the pitch has come back.
void FPSCamControl::TurnPitch(float delta) {
  if (delta > 0.0f && mPitchAngle < kHalfPi) {
    if (mPitchAngle + delta >= kHalfPi) {
      delta = kHalfPi - mPitchAngle;
      mPitchAngle = kHalfPi;
    } else {
      mPitchAngle += delta;
    }
  } else if (delta < 0.0f && mPitchAngle > -kHalfPi) {
    if (mPitchAngle + delta <= -kHalfPi) {
      delta = -kHalfPi - mPitchAngle;
      mPitchAngle = -kHalfPi;
    } else {
      mPitchAngle += delta;
    }
  } else {
    return;
  }
  mPitch = Quaternion::Multiply(mPitch, Quaternion::CreateFromAngleAxis(delta, kPitchAxis));
}

void FPSCamControl::Look(float seconds) {
  const float factor = static_cast<float>(mSensitivity * seconds * kLookFactor);
  TurnPitch(static_cast<float>(mMouseDeltaY) * factor);
  mYaw = Quaternion::Multiply(mYaw, Quaternion::CreateFromAngleAxis(static_cast<float>(mMouseDeltaX) * factor, kYawAxis));
  mTransform->mOrientation = Quaternion::Multiply(mYaw, mPitch);
  mMouseDeltaX = 0;
  mMouseDeltaY = 0;
}

// The moves use the camera's axes as its matrices last had them; nothing
// here touches a cached matrix, so the new place shows from the next rebuild.
void FPSCamControl::Update(const mrl::GameTime& gameTime) {
  if (!IsControlling()) return;
  const float seconds = static_cast<float>(gameTime.GetElapsedSeconds());
  if (mMouseDeltaX != 0 || mMouseDeltaY != 0) Look(seconds);
  if (mStrafe != 0.0f) mCamera->MoveRight(mStrafe * seconds * mCamMoveSpeed);
  if (mAdvance != 0.0f) mCamera->MoveForward(mAdvance * seconds * mCamMoveSpeed);
  if (mRise != 0.0f) mTransform->mPosition.y += mRise * seconds * mCamMoveSpeed;
}

}  // namespace tvk::OC
