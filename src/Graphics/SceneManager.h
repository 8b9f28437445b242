#pragma once
#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"

namespace tvk {

namespace OC {
class Type_Camera;
}

// The scene: its models, lights and active camera. It advances the skeletal
// animations in its update and culls the scene for the active camera in its
// draw, after the graphics manager has cleared the frame and before the
// render passes draw it.
// A shell for now: its behaviour arrives with the renderer.
class SceneManager : public mrl::DrawableGameComponent {
 public:
  explicit SceneManager(mrl::Game& game);
  ~SceneManager() override;

  // Fired with the new active camera (null included) by SetActiveCamera.
  DelegateList<OC::Type_Camera*> OnActiveCameraChanged;

  // The camera the frame is culled and drawn for; null means none (nothing
  // is then culled, animated or drawn).
  void SetActiveCamera(OC::Type_Camera* camera);
  OC::Type_Camera* GetActiveCamera() const { return mActiveCamera; }

  // While clear, skeletal animations are not advanced; the pause bit
  // ANIMATIONS writes it.
  bool mRunAnimations = true;
  // Culling tests the static models through the quad tree when set.
  bool mUseQuadTree = true;

 private:
  OC::Type_Camera* mActiveCamera = nullptr;
};

}  // namespace tvk
