#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 60: blurs "GlowBuffer" horizontally into "HBlurTexture" and
// vertically into "VBlurTexture" through "GlowFBO", all at half the window
// size (each side halved, rounded down), and then gives the viewport back
// the full window. The kernel is in game/shaders/README.md.
class GlowPass : public WindowTargetPass {
 public:
  GlowPass();

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Obtains "HBlur" and "VBlur" and registers their uniforms.
  void LoadShaders() override;

  mrl::Uint32 GetHalfWidth() const { return mHalfWidth; }
  mrl::Uint32 GetHalfHeight() const { return mHalfHeight; }

  // How much the vertical blur scales its sum.
  static constexpr float sMultiplier = 4.0f;

 protected:
  void CreateWindowTargets() override;

 private:
  void SetViewport(mrl::Uint32 width, mrl::Uint32 height) const;
  void Blur(ShaderProgram& program, const Texture& source, Texture& target, int sourceSize) const;

  ShaderProgram* mHBlur = nullptr;
  ShaderProgram* mVBlur = nullptr;
  mrl::Uint32 mHalfWidth = 0;
  mrl::Uint32 mHalfHeight = 0;
  Texture* mHBlurTexture = nullptr;
  Texture* mVBlurTexture = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  PassRequirements mRequirements{"GlowPass"};
};

}  // namespace tvk
