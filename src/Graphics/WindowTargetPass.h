#pragma once
#include <initializer_list>
#include <vector>

#include "Graphics/RenderPass.h"

namespace tvk {

// A pass that owns render targets sized after the game window: it creates
// them when it initialises, and on every resize releases them and creates
// them again at the window size the graphics manager then reports. Passes
// of higher draw order look them up by name after their own resize, by
// which time the owner has rebuilt them.
class WindowTargetPass : public RenderPass {
 public:
  void Initialise() override;
  // Releases the window targets.
  void Shutdown() override;
  // The window size is read again; the arguments are not used.
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;

 protected:
  // The names are those the pass creates in CreateWindowTargets and
  // releases on resize and shutdown.
  WindowTargetPass(const char* name, mrl::Int32 drawOrder, std::initializer_list<const char*> textureNames,
                   std::initializer_list<const char*> frameBufferNames);
  virtual void CreateWindowTargets() = 0;

 private:
  void DestroyWindowTargets() const;

  std::vector<const char*> mTextureNames;
  std::vector<const char*> mFrameBufferNames;
};

}  // namespace tvk
