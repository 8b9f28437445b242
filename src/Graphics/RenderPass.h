#pragma once
// The base of every render pass. The render-pass manager creates the passes,
// initialises them as it registers them and then, each frame while a camera
// is active, draws the enabled ones in ascending draw order. Passes hand
// their results to one another only through the manager's named textures
// and frame buffers; a pass starts from the GL state the previous one left.
#include <GL/glew.h>

#include <array>

#include "mrl/GameTime.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"

namespace tvk {

class FrameBuffer;
class GraphicsManager;
class RenderPassManager;
class SceneManager;
class ShaderProgram;
class Texture;
struct TextureDesc;

class RenderPass {
 public:
  // The name text is kept by pointer: passes give string literals.
  RenderPass(const char* name, mrl::Int32 drawOrder, bool enabled = true);
  // Scripts that still hold the pass see it as destroyed from here on.
  virtual ~RenderPass();
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;

  // Fetches the render-pass, graphics and scene managers from the service
  // registry. Passes with shaders or targets call this first.
  virtual void Initialise();
  virtual void Shutdown() {}
  virtual void Draw(const mrl::GameTime& gameTime) { (void)gameTime; }
  // Width and height are the game window's; passes that rebuild their
  // targets read the window size from the graphics manager instead.
  virtual void OnResize(mrl::Uint32 width, mrl::Uint32 height) {
    (void)width;
    (void)height;
  }
  virtual void LoadShaders() {}

  const char* GetName() const { return mName; }
  mrl::Int32 GetDrawOrder() const { return mDrawOrder; }

  // Skinning: registers "uBones" once on a linked program.
  static void RegisterBoneParam(ShaderProgram& program);
  // Sets "uBones" to the first boneCount bone matrices, the program in use.
  // Callers pass the animation controller's matrices and the mesh's bone
  // count.
  static void SetBoneParam(ShaderProgram& program, const mrl::Matrix4* boneMatrices, mrl::Uint32 boneCount);

  // Shadow lookups: registers "uVtL", "uLsp", "uDepthMap", "uLightFarPlane"
  // and "uTexelSize", each once.
  static void RegisterShadowParams(ShaderProgram& program);
  // Sets the shadow uniforms of the program in use: "uLsp" maps light space
  // into texture space through the bias matrix, and the depth texture is
  // bound on texture unit 1 ("uDepthMap").
  static void SetShadowParams(ShaderProgram& program, const mrl::Matrix4& viewToLight,
                              const mrl::Matrix4& lightSpace, const Texture& depthTexture, float lightFarPlane,
                              float texelSize);
  // Binds the texture on the unit and sets the program's sampler uniform to
  // it; the program is in use.
  static void BindSampler(ShaderProgram& program, const Texture& texture, unsigned unit, const char* sampler);

  // A 3 x 3 texture matrix, column by column: (sx, 0, 0, 0, sy, 0, tx, ty,
  // 1), the coordinates scaled and then shifted.
  static std::array<float, 9> ScaleOffsetTextureMatrix(const mrl::Vector2f& scale, const mrl::Vector2f& offset) {
    return {scale.x, 0.0f, 0.0f, 0.0f, scale.y, 0.0f, offset.x, offset.y, 1.0f};
  }

  // Scale 0.5 and offset 0.5 on x, y and z: clip space to texture space.
  static const mrl::Matrix4 sBiasMatrix;

  // Only enabled passes are drawn; script variable "enabled".
  bool mEnabled;

 protected:
  // The window's client size as the graphics manager reports it now; 0
  // without a graphics manager.
  mrl::Uint32 WindowWidth() const;
  mrl::Uint32 WindowHeight() const;

  // A render-target description: the defaults but for size, formats and
  // filter, clamped at the edges.
  static TextureDesc TargetDesc(mrl::Uint32 width, mrl::Uint32 height, GLenum internalFormat, GLenum format,
                                GLenum type, GLenum filter);

  // Gives back one use of a cached resource the pass obtained (texture,
  // mesh, material): its use count drops by one, never below 0.
  template <class Resource>
  static void LowerUseCount(Resource* resource) {
    if (resource && resource->mUseCount > 0) --resource->mUseCount;
  }

  // Clears the frame buffer to transparent black, unless the full-screen
  // quad drawn next writes every pixel a clear would (blending, the alpha,
  // depth and stencil tests and depth writes off, its front face not
  // culled, the viewport over the whole target; a scissor box and the
  // colour mask limit both alike) and the frame buffer has no stencil of
  // its own, which the quad would leave as it was. A clear that is drawn
  // over costs a software rasteriser a full pass over the target.
  static void ClearUnlessQuadCovers(const GraphicsManager& graphics, FrameBuffer& frameBuffer, const Texture& target);

  // The manager's "TexturedQuad" ("SHD_VERT_FullScreenQuad",
  // "SHD_FRAG_FullScreenQuad") with "uDiffuse" registered: the program that
  // copies or overlays a texture; null without the manager or the program.
  ShaderProgram* GetTexturedQuadProgram() const;
  // Alpha-blends the texture over the frame buffer bound, through
  // "TexturedQuad" (its "uDiffuse" on unit 0), with a full-screen quad.
  void BlendOverlay(ShaderProgram& texturedQuad, const Texture& overlay) const;

  // The cached program of the name (made empty when absent) with the
  // skinning shader "SHD_VERT_Skinning", the vertex and the fragment shader
  // attached, for the caller to link; null without a graphics manager or a
  // GL context.
  ShaderProgram* AttachSkinnedProgram(const char* name, const char* vertexId, const char* fragmentId) const;

  // Registers a texture or a frame buffer under the name; null when the
  // manager is missing or the name is taken already.
  Texture* CreateTexture(const char* name, const TextureDesc& desc) const;
  FrameBuffer* CreateFrameBuffer(const char* name, mrl::Uint32 width, mrl::Uint32 height,
                                 mrl::Uint32 attachmentCount) const;
  Texture* GetTexture(const char* name) const;
  FrameBuffer* GetFrameBuffer(const char* name) const;
  // Releases registered targets by name; unknown names are ignored.
  void DestroyTexture(const char* name) const;
  void DestroyFrameBuffer(const char* name) const;

  const char* mName;
  mrl::Int32 mDrawOrder;
  RenderPassManager* mRenderPassManager = nullptr;
  GraphicsManager* mGraphicsManager = nullptr;
  SceneManager* mSceneManager = nullptr;
};

}  // namespace tvk
