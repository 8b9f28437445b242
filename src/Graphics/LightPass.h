#pragma once
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 20: renders the shadow maps and accumulates the lights into
// "LightBuffer" through "LightBuffer_FBO", which shares the G-buffer's
// depth-stencil renderbuffer so that light volumes are tested against the
// scene. The shadow-map frame buffers "Spotlight_FBO" (1024 x 1024) and
// "NPClight_FBO" (256 x 256) keep their size across resizes. Drawing
// arrives with the lighting stage; until then it only keeps the targets.
class LightPass : public WindowTargetPass {
 public:
  static constexpr mrl::Uint32 sSpotlightShadowSize = 1024;
  static constexpr mrl::Uint32 sNPClightShadowSize = 256;

  LightPass();

  // The window targets, then the two shadow-map frame buffers.
  void Initialise() override;
  // The window targets and the shadow-map frame buffers.
  void Shutdown() override;

 protected:
  void CreateWindowTargets() override;

 private:
  void CreateShadowFrameBuffer(const char* name, mrl::Uint32 size) const;
};

}  // namespace tvk
