#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 300, created disabled: the last pass of the frame. While a
// script enables it, it blends a full-screen white flash over the finished
// image in the window's frame buffer, by the intensity as alpha: 1 whitens
// the image, 0 leaves it. Script class "ScreenFlash" (variable
// "intensity"); the intensity set while disabled is the one drawn once
// enabled. Without its program it logs that once and draws nothing.
class ScreenFlash : public RenderPass {
 public:
  ScreenFlash();

  void Initialise() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Obtains "ScreenFlash" and registers "uMultiplier".
  void LoadShaders() override;

  // The flash shader's "uMultiplier"; kept while the pass is disabled.
  float mIntensity = 1.0f;

 private:
  ShaderProgram* mProgram = nullptr;
  PassRequirements mRequirements{"ScreenFlash"};
};

}  // namespace tvk
