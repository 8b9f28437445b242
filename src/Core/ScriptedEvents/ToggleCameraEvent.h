#pragma once
#include "Core/ScriptedEvents/ScriptEvent.h"

namespace tvk::SE {

// Switches the cut-scene camera on or off when it ends. Switch-ons are
// counted over all batches and each batch keeps count of its own: only the
// batch that switched the camera on switches it off, by "togglecam" false or
// when it is shut down.
class ToggleCameraEvent : public ScriptEvent {
 public:
  explicit ToggleCameraEvent(bool on);
  void End() override;
  void Shutdown() override;
  const mrl::Hash& GetTypeName() const override;

  // On: the first switch-on remembers the active camera, clears the
  // cinematic control's points, resets it onto the active camera's pose and
  // makes the cut-scene camera active. Off: the last switch-off makes the
  // remembered camera active again at the cut-scene camera's position.
  static void Toggle(bool on);

 private:
  static void SwitchOn();
  static void SwitchBack();

  bool mOn;
};

}  // namespace tvk::SE
