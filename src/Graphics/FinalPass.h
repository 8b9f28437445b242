#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 100: composes the finished image into "DiffuseSpecBuffer"
// (whose G-buffer contents the composite pass has used up) through
// "ScreenSize_Ubyte_FBO": the scene texture plus the glow halo ("Final"),
// then the ghost overlay blended on top ("TexturedQuad") when the ghost pass
// drew any silhouette this frame. It relies on the
// full-window viewport the glow pass gives back. It owns nothing: it looks
// its targets up on initialise and after every resize, when their owners,
// earlier in draw order, have rebuilt them.
class FinalPass : public RenderPass {
 public:
  FinalPass();

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Obtains "Final" and "TexturedQuad" and registers their uniforms.
  void LoadShaders() override;

  // The strongest glow brightness, as the G-buffer stores it.
  static constexpr float sMaxGlow = 3.0f;

  // The start of a composition of the finished image: the target attached
  // to the frame buffer, blending off and the target cleared unless the
  // quad covers it (depth writes off first: the frame buffer may carry the
  // G-buffer's depth, which must stay), the program in use with the scene,
  // the blurred glow and the glow map bound to "uScene", "uBlur" and
  // "uGlowMap", and "uMaxGlow" set. The caller sets what else its program
  // reads and draws the full-screen quad.
  static void BeginComposition(GraphicsManager& graphics, ShaderProgram& program, FrameBuffer& frameBuffer,
                               Texture& target, const Texture& scene, const Texture& blur, const Texture& glow);

  // The blurred glow it samples (for tests: it follows resizes).
  const Texture* GetBlurTexture() const { return mBlur; }

 private:
  void LookUpTargets();

  FrameBuffer* mFrameBuffer = nullptr;
  Texture* mTarget = nullptr;
  ShaderProgram* mFinal = nullptr;
  ShaderProgram* mTexturedQuad = nullptr;
  Texture* mScene = nullptr;
  Texture* mBlur = nullptr;
  Texture* mGlow = nullptr;
  Texture* mGhost = nullptr;
  Texture* mLight = nullptr;
  PassRequirements mRequirements{"FinalPass"};
};

}  // namespace tvk
