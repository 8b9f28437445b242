#pragma once
#include "Math/Quaternion.h"
#include "ObjectComponents/CameraControl.h"
#include "mrl/Types.h"
#include "vlm/Input/KeyCodes.h"

namespace tvk::OC {

// A free-flying first-person camera: the mouse turns it (yaw about the
// world's vertical axis, pitch about its own horizontal axis, held within
// ±π/2) and W, S, A, D, Space and C move it forward, back, left, right, up
// and down. It listens to the keyboard and mouse managers' own events, not
// to the filter layers, so the active layer does not matter. While its
// camera is the active one it runs and holds the mouse locked with the
// cursor hidden; otherwise mouse movement is ignored but keys are still
// counted, so a key held across a camera change is not lost.
class FPSCamControl final : public CameraControl {
 public:
  explicit FPSCamControl(mrl::Object& owner);
  ~FPSCamControl() override;

  using CameraControl::Deserialise;
  using CameraControl::Serialise;

  // Hooks the input events and then does what CameraControl does; turns the
  // Transform to the accumulated yaw and pitch (the identity when new).
  void Initialise() override;
  // Unhooks everything and releases the mouse it holds.
  void Shutdown() override;
  // "Sensitivity" and "CamMoveSpeed" (Float32).
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Update(const mrl::GameTime& gameTime) override;

  // Pointer position and movement; only the movement is kept, every motion
  // of a frame added up (held at the Int32 range) until the update turns by it.
  void OnMouseMoved(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy);
  void OnKeyPressed(vlm::Key::Code key, mrl::Uint16 modifiers);
  void OnKeyReleased(vlm::Key::Code key, mrl::Uint16 modifiers);

  float mSensitivity = 1.0f;
  float mCamMoveSpeed = 5.0f;

  mrl::Int32 mMouseDeltaX = 0;
  mrl::Int32 mMouseDeltaY = 0;
  // Movement inputs, each within -1 .. 1: left/right, down/up, back/forward.
  float mStrafe = 0.0f;
  float mRise = 0.0f;
  float mAdvance = 0.0f;
  Quaternion mYaw;
  Quaternion mPitch;
  // The accumulated pitch in radians, within -π/2 .. π/2.
  float mPitchAngle = 0.0f;
  // Whether this control holds the mouse lock.
  bool mMouseLocked = false;

 protected:
  // Locks the mouse when the camera becomes active, releases it when not.
  void OnActivityChanged(bool active) override;

 private:
  static mrl::Int32 AddMotion(mrl::Int32 sum, mrl::Int32 delta);
  void HookInput();
  void UnhookInput();
  void ApplyKey(vlm::Key::Code key, float sign);
  void Look(float seconds);
  void TurnPitch(float delta);
  void ReleaseMouse();

  // The control whose camera holds the mouse lock now, if any.
  static FPSCamControl* sMouseHolder;

  bool mMouseHooked = false;
  bool mKeysHooked = false;
};

}  // namespace tvk::OC
