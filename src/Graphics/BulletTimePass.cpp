/*
 * Composes the bullet-time image. Initialise loads both programs and caches the fixed targets, and
 * OnResize caches them again after a resize. Each frame Draw looks up the glow pass's textures and
 * checks every program and target before drawing anything. The composition reuses the final pass's
 * setup with the bullet-time program, sets the desaturation, draws a full-screen quad, then blends
 * the ghost texture over it with the textured-quad program.
 */
#include "Graphics/BulletTimePass.h"

#include "Graphics/FinalPass.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"

namespace tvk {

BulletTimePass::BulletTimePass() : RenderPass("BulletTimePass", 101, false) {}

void BulletTimePass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  LookUpTargets();
}

void BulletTimePass::Shutdown() {
  // Only the cached pointers are dropped; these targets are looked up, not created, by this pass.
  mGhostTexture = mTarget = nullptr;
  mFrameBuffer = nullptr;
}

void BulletTimePass::OnResize(mrl::Uint32, mrl::Uint32) { LookUpTargets(); }

void BulletTimePass::LookUpTargets() {
  mGhostTexture = GetTexture("GhostObjectTexture");
  mTarget = GetTexture("DiffuseSpecBuffer");
  mFrameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
}

void BulletTimePass::LoadShaders() {
  if (!mGraphicsManager) return;
  mBulletTimeProgram = mGraphicsManager->GetProgram("BulletTime", "SHD_VERT_FullScreenQuad", "SHD_FRAG_BulletTime");
  if (mBulletTimeProgram) {
    for (const char* uniform : {"uScene", "uBlur", "uGlowMap", "uMaxGlow", "uDesaturate"})
      mBulletTimeProgram->AddParam(uniform);
  }
  mCopyProgram = GetTexturedQuadProgram();
}

void BulletTimePass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  // Looked up every frame: the glow pass may rebuild its targets.
  const Texture* scene = GetTexture("SceneTexture");
  const Texture* blur = GetTexture("VBlurTexture");
  const Texture* glow = GetTexture("GlowBuffer");
  // Every pointer dereferenced below is in this list, so a missing one stops the draw before any
  // GL state changes.
  if (!mRequirements.Met({PassRequirements::Program(mBulletTimeProgram, "BulletTime"),
                          PassRequirements::Program(mCopyProgram, "TexturedQuad"),
                          PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(mTarget, "DiffuseSpecBuffer"),
                          PassRequirements::Target(mGhostTexture, "GhostObjectTexture"),
                          PassRequirements::Target(scene, "SceneTexture"),
                          PassRequirements::Target(blur, "VBlurTexture"),
                          PassRequirements::Target(glow, "GlowBuffer")}))
    return;

  FinalPass::BeginComposition(*mGraphicsManager, *mBulletTimeProgram, *mFrameBuffer, *mTarget, *scene, *blur, *glow);
  // Set after the shared composition setup and just before the quad is drawn.
  mBulletTimeProgram->SetParam("uDesaturate", mDesaturate);
  Shapes::DrawFullScreenQuad(true);

  // The silhouettes of hidden characters, over the composition.
  BlendOverlay(*mCopyProgram, *mGhostTexture);
}

}  // namespace tvk
