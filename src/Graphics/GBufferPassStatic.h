#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 0: owns the G-buffer. "NormalDepthBuffer" (view-space normals
// and linear depth, half floats), "DiffuseSpecBuffer" and "GlowBuffer"
// behind "GBuffer_FBO", whose depth-stencil renderbuffer the later passes
// share; and the "GBufferPass" program both G-buffer passes draw with. Each
// frame it clears the G-buffer and draws the models that are not dynamic
// (the encoding is in game/shaders/README.md).
//
// It also keeps "WhiteTexture", one white texel, which the G-buffer passes
// bind for a material without a diffuse texture.
class GBufferPassStatic : public WindowTargetPass {
 public:
  GBufferPassStatic();

  // The targets, the white texture and the program.
  void Initialise() override;
  // The targets and the white texture.
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Builds "GBufferPass": attaches its shaders, binds the three fragment
  // outputs to the three targets, links and registers the uniforms.
  void LoadShaders() override;

  static constexpr const char* sProgramName = "GBufferPass";
  static constexpr const char* sWhiteTextureName = "WhiteTexture";

 protected:
  void CreateWindowTargets() override;

 private:
  ShaderProgram* mProgram = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  Texture* mNormalDepth = nullptr;
  Texture* mDiffuseSpec = nullptr;
  Texture* mGlow = nullptr;
  PassRequirements mRequirements{"GBufferPassStatic"};
};

}  // namespace tvk
