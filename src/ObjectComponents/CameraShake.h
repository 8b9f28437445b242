#pragma once
#include "ObjectComponents/GameTickedComponent.h"

namespace tvk::OC {

class Transform;
class Type_Camera;

// Shakes its object's camera sideways for a while: each frame of a shake it
// pushes the object's position along the camera's right axis by
// sin(elapsed × π × frequency) × amplitude. The pushes add up; nothing
// undoes them unless a camera control places the camera again. Ticks in the
// game's updatables, so it shakes while object updates are paused.
//
// The camera and Transform are looked up at each use: without them (never
// there, or removed later) the shake idles.
class CameraShake final : public GameTickedComponent {
 public:
  explicit CameraShake(mrl::Object& owner);
  ~CameraShake() override;

  // Logs when the object has no camera.
  void Initialise() override;
  void Shutdown() override {}
  void Update(const mrl::GameTime& gameTime) override;

  // "horizontalshake": starts a shake, or restarts a running one with the
  // new values; nothing without a camera.
  void HorizontalShake(float duration, float frequency, float amplitude);

  bool IsActive() const { return mActive; }

  bool mActive = false;
  float mDuration = 0.0f;
  float mAmplitude = 1.0f;
  float mElapsed = 0.0f;
  float mFrequency = 1.0f;

 private:
  Type_Camera* FindCamera() const;
  Transform* FindTransform() const;
};

}  // namespace tvk::OC
