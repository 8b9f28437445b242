/*
 * Gives passes a fixed life for their window-sized targets: they are created on initialise and
 * destroyed and recreated on resize. Exactly the texture and frame buffer names given at
 * construction are destroyed.
 */
#include "Graphics/WindowTargetPass.h"

namespace tvk {

WindowTargetPass::WindowTargetPass(const char* name, mrl::Int32 drawOrder,
                                   std::initializer_list<const char*> textureNames,
                                   std::initializer_list<const char*> frameBufferNames)
    : RenderPass(name, drawOrder), mTextureNames(textureNames), mFrameBufferNames(frameBufferNames) {}

void WindowTargetPass::Initialise() {
  RenderPass::Initialise();
  CreateWindowTargets();
}

void WindowTargetPass::Shutdown() { DestroyWindowTargets(); }

void WindowTargetPass::OnResize(mrl::Uint32, mrl::Uint32) {
  // Destroy comes before create, so the new targets can take the same names.
  DestroyWindowTargets();
  CreateWindowTargets();
}

void WindowTargetPass::DestroyWindowTargets() const {
  for (const char* name : mTextureNames) DestroyTexture(name);
  for (const char* name : mFrameBufferNames) DestroyFrameBuffer(name);
}

}  // namespace tvk
