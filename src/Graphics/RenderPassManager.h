#pragma once
#include "mrl/DrawableGameComponent.h"

namespace tvk {

// Owns the deferred render passes and the named render targets they share,
// and draws the enabled passes in ascending pass order after the scene
// manager has culled the scene.
// A shell for now: its behaviour arrives with the renderer subsystem.
class RenderPassManager : public mrl::DrawableGameComponent {
 public:
  explicit RenderPassManager(mrl::Game& game);
  ~RenderPassManager() override;
};

}  // namespace tvk
