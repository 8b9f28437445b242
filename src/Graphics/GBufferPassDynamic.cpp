/*
 * Draws the dynamic models into the G-buffer that the static pass built. It runs after that pass
 * and does not clear it. Initialise takes the static pass's program from the graphics manager's
 * cache and looks up its frame buffer by name, and OnResize repeats the lookup. Draw checks the
 * camera, program, frame buffer and white texture, then hands the render buckets to GBufferFill
 * with dynamic set.
 */
#include "Graphics/GBufferPassDynamic.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GBufferFill.h"
#include "Graphics/GBufferPassStatic.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk {

GBufferPassDynamic::GBufferPassDynamic() : RenderPass("GBufferPassDynamic", 10) {}

void GBufferPassDynamic::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  LookUpTargets();
}

void GBufferPassDynamic::LoadShaders() {
  // Cleared first: with no cache entry the pass holds null, and Draw's requirement check stops it.
  mProgram = nullptr;
  if (!mGraphicsManager) return;
  const auto cached = mGraphicsManager->mPrograms.find(GBufferPassStatic::sProgramName);
  if (cached != mGraphicsManager->mPrograms.end()) mProgram = cached->second.get();
}

void GBufferPassDynamic::OnResize(mrl::Uint32, mrl::Uint32) { LookUpTargets(); }

void GBufferPassDynamic::LookUpTargets() { mFrameBuffer = GetFrameBuffer("GBuffer_FBO"); }

void GBufferPassDynamic::Draw(const mrl::GameTime&) {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  const Texture* white = GetTexture(GBufferPassStatic::sWhiteTextureName);
  if (!camera || !mGraphicsManager) return;
  if (!mRequirements.Met({PassRequirements::Program(mProgram, GBufferPassStatic::sProgramName),
                          PassRequirements::Target(mFrameBuffer, "GBuffer_FBO"),
                          PassRequirements::Target(white, GBufferPassStatic::sWhiteTextureName)}))
    return;

  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(true);
  mGraphicsManager->SetAlphaTest(false);
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);
  // Bound without a clear, so the static depth stays and GL_LEQUAL hides dynamic fragments that
  // lie behind it.
  mFrameBuffer->Bind();

  glUseProgram(mProgram->mProgram);
  mProgram->SetParam("uFarPlane", camera->mCurFarPlane);
  GBufferFill(*mGraphicsManager, *mProgram, *white, *camera).DrawModels(mSceneManager->mRenderBuckets, true);
}

}  // namespace tvk
