#pragma once
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 0: owns the G-buffer. "NormalDepthBuffer" (view-space normals
// and depth, half floats), "DiffuseSpecBuffer" and "GlowBuffer" behind
// "GBuffer_FBO", whose depth-stencil renderbuffer the later passes share.
// Drawing the static models arrives with the G-buffer stage; until then it
// only keeps the targets.
class GBufferPassStatic : public WindowTargetPass {
 public:
  GBufferPassStatic();

 protected:
  void CreateWindowTargets() override;
};

}  // namespace tvk
