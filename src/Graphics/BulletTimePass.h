#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 101, created disabled: while a script enables it, composes the
// frame a second time, right after the final pass and into the same
// "DiffuseSpecBuffer": the lit scene with its glow halo, greyed by
// "desaturate" (0 keeps the colours, 1 leaves the luminance; see
// game/shaders/README.md), with the ghost overlay blended on top. Script
// class "BulletTimePass" with "enabled" and "desaturate".
//
// A missing program or target is logged once (level 8) and the pass then
// draws nothing, leaving the final pass's image as it is.
class BulletTimePass : public RenderPass {
 public:
  BulletTimePass();

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Obtains "BulletTime" and "TexturedQuad" and registers their uniforms.
  void LoadShaders() override;

  // Sent as "uDesaturate"; script variable "desaturate".
  float mDesaturate = 1.0f;

 private:
  void LookUpTargets();

  ShaderProgram* mCopyProgram = nullptr;
  ShaderProgram* mBulletTimeProgram = nullptr;
  Texture* mGhostTexture = nullptr;
  Texture* mTarget = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  PassRequirements mRequirements{"BulletTimePass"};
};

}  // namespace tvk
