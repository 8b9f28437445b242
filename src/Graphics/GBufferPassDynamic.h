#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 10: the dynamic models into the G-buffer of the static pass
// ("GBuffer_FBO"), over the depth of the static scene, with the static
// pass's "GBufferPass" program. It clears nothing and owns nothing: it looks
// the program and the targets up by name.
class GBufferPassDynamic : public RenderPass {
 public:
  GBufferPassDynamic();

  void Initialise() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Looks the G-buffer up again (the static pass, earlier in draw order,
  // has rebuilt it).
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Takes "GBufferPass" from the program cache without making it.
  void LoadShaders() override;

 private:
  void LookUpTargets();

  ShaderProgram* mProgram = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  PassRequirements mRequirements{"GBufferPassDynamic"};
};

}  // namespace tvk
