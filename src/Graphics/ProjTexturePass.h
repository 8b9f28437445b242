#pragma once
#include <vector>

#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"
#include "Math/Frustum.h"

namespace tvk {

namespace OC {
class ProjectiveTexture;
class Type_Camera;
}  // namespace OC

// Draw order 40: projects the texture of every projective-texture component
// that is on and in view onto the lit scene in "SceneTexture", like a slide
// projector. Each projector's volume (the unit pyramid placed by its volume
// matrix) first marks, in a stencil bit of its own, the pixels whose scene
// surface lies inside it, tested against the G-buffer's depth (shared with
// "ScreenSize_Ubyte_FBO"); then the volume is drawn again through
// "ProjTextureShader", which maps each marked pixel's view-space position
// through "uMatrix" into the projector's texture space.
//
// Eight projectors share one stencil clear. A volume that reaches through
// the camera's near plane (the camera inside or partly inside it) is marked
// by the depth-fail method, any other by the depth-pass method.
//
// With nothing to project the pass makes no GL call. While a program it
// needs did not link or a target is missing it draws nothing and logs that
// once (level 8, naming it).
class ProjTexturePass : public RenderPass {
 public:
  static constexpr mrl::Uint32 sBatchSize = 8;

  // What the last frame drew, for diagnostics and tests.
  struct FrameRecord {
    // The size of each batch, in drawing order.
    std::vector<mrl::Uint32> mBatchSizes;
    // The stencil clears, one per batch.
    mrl::Uint32 mStencilClears = 0;
    // The projectors marked by the depth-fail method.
    std::vector<const OC::ProjectiveTexture*> mMarkedFromInside;
  };

  ProjTexturePass();

  // The programs, then the targets.
  void Initialise() override;
  // Forgets the targets (the pass owns none).
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Looks the targets up again: the passes before it have rebuilt them.
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // "ProjTextureShader" ("SHD_VERT_ProjectiveTexture",
  // "SHD_FRAG_ProjectiveTexture") and the marking program "Basic".
  void LoadShaders() override;

  // "ScreenSize_Ubyte_FBO", "NormalDepthBuffer", "LightBuffer" and
  // "SceneTexture"; null where absent.
  void FetchTargets();

  // Whether the placed volume has corners on both sides of the plane (its
  // normal pointing out of the camera's volume): the camera's near plane
  // cuts it, so its near faces may be clipped away.
  static bool CrossesPlane(const Frustum::Plane& plane, const Frustum& volume);

  const FrameRecord& GetLastFrame() const { return mLastFrame; }

 private:
  // The projectors that are on, in view and placed by a Transform, in the
  // scene's order.
  void CollectVisible();
  bool HasWhatItNeeds(const FrameBuffer* gBuffer);
  void BindTarget(const FrameBuffer& gBuffer);
  void DrawBatch(OC::ProjectiveTexture* const* projectors, mrl::Uint32 count, OC::Type_Camera& camera,
                 const mrl::Matrix4& viewProjection);
  void MarkStencil(OC::ProjectiveTexture* const* projectors, mrl::Uint32 count, const OC::Type_Camera& camera,
                   const mrl::Matrix4& viewProjection);
  void MarkVolume(const OC::ProjectiveTexture& projector, const OC::Type_Camera& camera,
                  const mrl::Matrix4& viewProjection, GLuint bit);
  void MarkVolumeDepthPass(const OC::ProjectiveTexture& projector, const mrl::Matrix4& viewProjection, GLuint bit);
  void MarkVolumeDepthFail(const OC::ProjectiveTexture& projector, const mrl::Matrix4& viewProjection, GLuint bit);
  // One of the two draws that mark a volume: the faces culled, the stencil
  // function and reference (masked by the projector's bit), and what a
  // fragment that fails or passes the depth test does to the bit.
  struct MarkingDraw {
    GLenum mCulledFaces;
    GLenum mFunction;
    GLint mReference;
    GLenum mDepthFail;
    GLenum mDepthPass;
  };
  // Sets "uMVP" of the marking program, turns colour writes off and draws
  // the volume twice as the table says.
  void MarkWith(const MarkingDraw (&draws)[2], const OC::ProjectiveTexture& projector,
                const mrl::Matrix4& viewProjection, GLuint bit);
  void Paint(const OC::ProjectiveTexture& projector, OC::Type_Camera& camera, const mrl::Matrix4& viewProjection,
             GLuint bit);

  ShaderProgram* mProjection = nullptr;
  ShaderProgram* mMarking = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  Texture* mNormalDepth = nullptr;
  Texture* mLightBuffer = nullptr;
  Texture* mSceneTexture = nullptr;
  PassRequirements mRequirements{"ProjTexturePass"};
  // The projectors of the frame, kept to reuse their storage.
  std::vector<OC::ProjectiveTexture*> mVisible;
  FrameRecord mLastFrame;
};

}  // namespace tvk
