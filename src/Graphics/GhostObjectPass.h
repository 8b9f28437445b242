#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 5: silhouettes of the units into "GhostObjectTexture", which
// the final pass lays over the image. It also makes "ScreenSize_Ubyte_FBO",
// the frame buffer through which the composite and later passes draw; it has
// no depth buffer of its own (passes attach the G-buffer's).
//
// The silhouettes need the units' animation; until then the pass clears
// "GhostObjectTexture" to transparent black each frame, with depth writes
// off so that a shared G-buffer depth stays as the static pass left it.
class GhostObjectPass : public WindowTargetPass {
 public:
  GhostObjectPass();

  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;

  // Whether this frame's "GhostObjectTexture" holds any silhouette; the
  // final pass lays the overlay over the image only then. None so far.
  bool HasSilhouettes() const { return mSilhouettesDrawn > 0; }

 protected:
  void CreateWindowTargets() override;

 private:
  Texture* mGhostTexture = nullptr;
  Texture* mNormalDepth = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  mrl::Uint32 mSilhouettesDrawn = 0;
  PassRequirements mRequirements{"GhostObjectPass"};
};

}  // namespace tvk
