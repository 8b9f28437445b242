#pragma once
#include "mrl/DrawableGameComponent.h"

namespace tvk {

// The scene: its models, lights and active camera. It advances the skeletal
// animations in its update and culls the scene for the active camera in its
// draw, after the graphics manager has cleared the frame and before the
// render passes draw it.
// A shell for now: its behaviour arrives with the renderer.
class SceneManager : public mrl::DrawableGameComponent {
 public:
  explicit SceneManager(mrl::Game& game);
  ~SceneManager() override;

  // While clear, skeletal animations are not advanced; the pause bit
  // ANIMATIONS writes it.
  bool mRunAnimations = true;
  // Culling tests the static models through the quad tree when set.
  bool mUseQuadTree = true;
};

}  // namespace tvk
