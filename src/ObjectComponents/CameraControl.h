#pragma once
#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

class Transform;
class Type_Camera;

// What the camera controls (first-person, isometric, third-person) share: a
// control drives the Transform of an object that is a camera, and it is
// updated exactly while that camera is the scene's active one.
//
// The control joins the update set at construction, disabled. Initialise
// finds the object's Transform and camera, hooks the scene's active-camera
// event and then takes the state that event would give it, so a control
// initialised after its camera became active (component order in the file)
// starts at once. Without a Transform or a camera it logs at level 8 with
// the object's name and stays inert. When either is removed later the
// control lets go of it and idles.
class CameraControl : public WithComponentFile<Updatable> {
 public:
  explicit CameraControl(mrl::Object& owner);
  ~CameraControl() override;

  using WithComponentFile<Updatable>::Deserialise;
  using WithComponentFile<Updatable>::Serialise;

  void Initialise() override;
  void Shutdown() override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  // The scene's active camera changed (the argument is not used: the scene
  // is asked): enabled exactly while the own camera is the active one.
  void OnCameraChanged(Type_Camera* activeCamera);

  // Whether the control has both its Transform and its camera.
  bool IsControlling() const { return mTransform && mCamera; }
  // Whether the scene's active camera is this object's camera.
  bool IsOwnCameraActive() const;

  // Not owned; null until Initialise, and again once removed.
  Transform* mTransform = nullptr;
  Type_Camera* mCamera = nullptr;

 protected:
  // The object of that name; null for the empty name, which means "none".
  static mrl::Object* FindObjectNamed(const mrl::String& name);
  // Turns the Transform at eye to look at target with the camera's up
  // vector. An eye on the target (or a point that is not finite) has no
  // direction: the orientation stays as it was, so no NaN gets in.
  void LookFromTo(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target);

  // Called after every change of the enabled flag's reason (camera change,
  // Initialise, loss of the Transform or camera) with the new flag.
  virtual void OnActivityChanged(bool active);

 private:
  void HookScene();
  void UnhookScene();

  bool mSceneHooked = false;
};

}  // namespace tvk::OC
