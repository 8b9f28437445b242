/*
 * Ends by either taking one camera switch-on or giving one back. Each switch-on is counted in the
 * event system for every batch together and in the batch for itself. The shared count makes only
 * the first switch-on change cameras and only the last switch-off restore the remembered camera.
 * The batch count lets a batch give back only what it took. SwitchOn and SwitchBack do the camera
 * work, sharing the event system's remembered previous camera name.
 */
#include "Core/ScriptedEvents/ToggleCameraEvent.h"

#include "Core/ScriptEventBatch.h"
#include "Core/ScriptedEventSystem.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/CinematicCamControl.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/Object.h"
#include "mrl/Services.h"

namespace tvk::SE {

ToggleCameraEvent::ToggleCameraEvent(bool on) : mOn(on) {}

void ToggleCameraEvent::End() {
  if (mOn) {
    // Counted first, so that a clear from inside the switch gives it back.
    ++mBatch->mHeldCameraSwitchOns;
    Toggle(true);
    return;
  }
  // A batch holding no switch-on drops nothing, so a stray off from it leaves the shared count as
  // it is.
  if (mBatch->DropHeldCameraSwitchOn()) Toggle(false);
}

void ToggleCameraEvent::Shutdown() {
  // Only an on event with a batch gives back one of its batch's held switch-ons here.
  if (mOn && mBatch && mBatch->DropHeldCameraSwitchOn()) Toggle(false);
}

void ToggleCameraEvent::Toggle(bool on) {
  if (on) {
    // Counted before the switch: a listener of the camera change that
    // switches it off again finds the count to give back.
    if (ScriptedEventSystem::sCameraToggleCount++ == 0) SwitchOn();
    return;
  }
  // An off with no switch-on counted does nothing, so the count never goes below 0.
  if (ScriptedEventSystem::sCameraToggleCount == 0) return;
  // With two batches switched on the count is 2. The first off leaves 1 and returns, and the
  // second reaches 0 and switches back.
  if (--ScriptedEventSystem::sCameraToggleCount != 0) return;
  SwitchBack();
}

void ToggleCameraEvent::SwitchOn() {
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  OC::Type_Camera* active = scene ? scene->GetActiveCamera() : nullptr;
  OC::Type_Camera* cutscene = ScriptedEventSystem::GetCamera();
  // With no active camera, or with the cut-scene camera already active, nothing is remembered or
  // changed.
  if (!active || active == cutscene) return;
  ScriptedEventSystem::sPreviousCamera = active->GetObject()->GetName();
  if (OC::CinematicCamControl* control = ScriptedEventSystem::GetCinematicControl()) {
    control->ClearPoints();
    control->Reset();
  }
  if (cutscene) cutscene->SetAsActive();
}

void ToggleCameraEvent::SwitchBack() {
  // Found by name, so a camera destroyed meanwhile gives no switch-back, though the count is
  // already 0.
  const mrl::Object* previous = FindLiveObject(ScriptedEventSystem::sPreviousCamera);
  OC::Type_Camera* camera = previous ? previous->GetComponents().Get<OC::Type_Camera>() : nullptr;
  if (!camera) return;
  camera->SetAsActive();
  const mrl::Object* cutscene = ScriptedEventSystem::GetCameraObject();
  const OC::Transform* from = cutscene ? cutscene->GetComponents().Get<OC::Transform>() : nullptr;
  OC::Transform* to = previous->GetComponents().Get<OC::Transform>();
  // Only the position is carried over; the restored camera keeps its own rotation.
  if (from && to) to->mPosition = from->mPosition;
  // Invalidated and its view matrix rebuilt, so the moved position is in the view at once.
  camera->Invalidate();
  camera->UpdateViewMatrix();
}

const mrl::Hash& ToggleCameraEvent::GetTypeName() const {
  static const mrl::Hash name("ToggleCameraEvent");
  return name;
}

}  // namespace tvk::SE
