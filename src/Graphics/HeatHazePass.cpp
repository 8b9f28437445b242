/*
 * Brings the composed scene image to the window with a full-screen quad, then draws one cube per
 * active heat-haze volume that samples that image again through a scrolling du/dv texture.
 * Initialise gets the programs and textures, OnResize looks the scene image up again, and Draw
 * moves the scroll and sets states through the render-state cache before DrawVolumes. Shutdown
 * gives the du/dv texture back.
 */
#include "Graphics/HeatHazePass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/HeatHazeVolume.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk {

namespace {

constexpr unsigned kSceneUnit = 0;
// Unit 0 is free again here, since the du/dv and the scene image are bound for the haze program,
// not the copy program.
constexpr unsigned kDistortUnit = 0;
constexpr unsigned kHazeSceneUnit = 1;
constexpr const char* kDistortionId = "TEX_MISC_HeathazeDudv";

}  // namespace

HeatHazePass::HeatHazePass() : RenderPass("HeatHazePass", 110) {}

void HeatHazePass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  mSceneTexture = GetTexture("DiffuseSpecBuffer");
  // A second Initialise keeps the texture it holds, so GetTexture counts one use per texture held,
  // the one Shutdown lowers.
  if (!mGraphicsManager || mDistortion) return;
  TextureDesc desc;
  desc.mFilter = GL_NEAREST;
  mDistortion = mGraphicsManager->GetTexture(kDistortionId, desc);
}

void HeatHazePass::Shutdown() {
  mSceneTexture = nullptr;
  LowerUseCount(mDistortion);
  mDistortion = nullptr;
}

void HeatHazePass::OnResize(mrl::Uint32, mrl::Uint32) { mSceneTexture = GetTexture("DiffuseSpecBuffer"); }

void HeatHazePass::LoadShaders() {
  if (!mGraphicsManager) return;
  mHeatHazeProgram = mGraphicsManager->GetProgram("HeatHaze", "SHD_VERT_HeatHaze", "SHD_FRAG_HeatHaze");
  if (mHeatHazeProgram) {
    for (const char* uniform : {"uSceneTex", "uDistortTex", "uOffset", "uViewProjMat"})
      mHeatHazeProgram->AddParam(uniform);
  }
  mCopyProgram = GetTexturedQuadProgram();
}

void HeatHazePass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  FrameBuffer::BindWindow();
  if (!mRequirements.Met({PassRequirements::Target(mSceneTexture, "DiffuseSpecBuffer"),
                          PassRequirements::Program(mCopyProgram, "TexturedQuad")}))
    return;

  // The scroll goes by frames, not time: 0.999 plus 0.002 gives 1.001, which wraps to 0.001.
  mOffset.y += sScrollPerFrame;
  if (mOffset.y > 1.0f) mOffset.y -= 1.0f;

  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(false);
  // With blending off, the copy replaces the window's pixels.
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);
  // Culling is off, so a cube is still drawn when the camera is inside its volume.
  mGraphicsManager->SetCullFace(false, GL_BACK);
  glUseProgram(mCopyProgram->mProgram);
  BindSampler(*mCopyProgram, *mSceneTexture, kSceneUnit, "uDiffuse");
  Shapes::DrawFullScreenQuad(true);

  // When DrawVolumes returns early, the program is still unbound on the next line.
  DrawVolumes();
  glUseProgram(0);
}

// The boxes redraw the image behind them; the default frame buffer's depth
// still holds its clear, so scene geometry in front hides none of them.
void HeatHazePass::DrawVolumes() {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!camera || mSceneManager->mHeatHazes.empty()) return;
  if (!mRequirements.Met({PassRequirements::Program(mHeatHazeProgram, "HeatHaze"),
                          PassRequirements::Target(mDistortion, kDistortionId)}))
    return;
  glUseProgram(mHeatHazeProgram->mProgram);
  BindSampler(*mHeatHazeProgram, *mDistortion, kDistortUnit, "uDistortTex");
  BindSampler(*mHeatHazeProgram, *mSceneTexture, kHazeSceneUnit, "uSceneTex");
  mHeatHazeProgram->SetParam("uOffset", mOffset);
  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  for (const HeatHazeVolume* volume : mSceneManager->mHeatHazes) {
    mrl::Matrix4 model;
    // A volume counts only if it is in view, on and has a box matrix.
    if (!volume->mInView || !volume->mOn || !volume->GetBoxMatrix(model)) continue;
    const mrl::Matrix4 boxViewProjection = viewProjection.Concatenate(model);
    mHeatHazeProgram->SetParam("uViewProjMat", &boxViewProjection);
    Shapes::DrawCube();
  }
}

}  // namespace tvk
