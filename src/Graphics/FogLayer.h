#pragma once
#include <string>

#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"
#include "mrl/Vector2.h"

namespace tvk {

class Mesh;

// Draw order 51: a drifting ground fog over the lit scene. Two translucent,
// texture-scrolled copies of the floor plane ("MDL_FLOR_FloorPlane"), the
// upper one at the Transform of the object named "FogLayerEffect", the
// lower one 0.1 below it, are blended into "SceneTexture" with the
// G-buffer's depth attached, so nearer geometry hides the fog. The scroll
// advances per drawn frame, with or without a fog object. Script class
// "FogLayer" ("setfogtexture").
//
// Without its program, mesh, fog texture, targets or the Transform of
// "FogLayerEffect" the pass draws no fog and logs that once (level 8).
class FogLayer : public RenderPass {
 public:
  static constexpr float sLowerScrollPerFrame = 0.001f;
  static constexpr float sUpperScrollPerFrame = 0.0003f;
  static constexpr float sLowerLayerDrop = 0.1f;

  FogLayer();

  // The targets, the program, the mesh, the fog texture and the scroll.
  void Initialise() override;
  // Gives the fog texture and the mesh back.
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Obtains "Fog" and registers its uniforms.
  void LoadShaders() override;

  // Script "setfogtexture": the fog of another texture resource for both
  // layers from the next frame. An id that gives no texture keeps the
  // current one (level-4 line) and returns false.
  bool SetFogTexture(const char* resourceId);

  const mrl::Vector2f& GetLowerOffset() const { return mLowerOffset; }
  const mrl::Vector2f& GetUpperOffset() const { return mUpperOffset; }
  const Texture* GetFogTexture() const { return mFogTexture; }

 private:
  void LookUpTargets();
  void Scroll();
  void BindTarget();
  void DrawLayer(const mrl::Matrix4& viewProjection, const mrl::Matrix4& view, const mrl::Matrix4& world,
                 const mrl::Vector2f& offset, float alpha);
  static Texture* LoadFogTexture(GraphicsManager& graphics, const char* resourceId);

  static constexpr mrl::Vector2f sTextureScale{12.0f, 12.0f};

  ShaderProgram* mProgram = nullptr;
  mrl::Vector2f mLowerOffset{0.0f, 0.0f};
  mrl::Vector2f mUpperOffset{0.5f, 0.0f};
  Texture* mFogTexture = nullptr;
  Mesh* mMesh = nullptr;
  FrameBuffer* mFrameBuffer = nullptr;
  Texture* mSceneTexture = nullptr;
  Texture* mNormalDepth = nullptr;
  PassRequirements mRequirements{"FogLayer"};
};

}  // namespace tvk
