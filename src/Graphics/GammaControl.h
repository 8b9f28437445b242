#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 120, pass name "GammaControlPass": scales the image on the
// window's frame buffer by the graphics manager's gamma plus 0.05, through
// blending alone ("Gamma" writes its "uColor" as the fragment colour):
// above 1 the screen gains screen x (g - 1), otherwise it is multiplied by
// g. It keeps the depth, culling and alpha-test states the heat-haze pass
// left and leaves blending on with the factors of its branch.
class GammaControl : public RenderPass {
 public:
  GammaControl();

  void Initialise() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Obtains "Gamma" and registers "uColor".
  void LoadShaders() override;

  // The factor the screen is scaled by: the gamma plus 0.05, summed in
  // double precision.
  static float ScaleOf(float gamma) { return static_cast<float>(static_cast<double>(gamma) + 0.05); }

 private:
  ShaderProgram* mProgram = nullptr;
  PassRequirements mRequirements{"GammaControlPass"};
};

}  // namespace tvk
