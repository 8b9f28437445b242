#include "Graphics/HeatHazePass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"

namespace tvk {

HeatHazePass::HeatHazePass() : RenderPass("HeatHazePass", 110) {}

void HeatHazePass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  mSceneTexture = GetTexture("DiffuseSpecBuffer");
}

void HeatHazePass::Shutdown() { mSceneTexture = nullptr; }

void HeatHazePass::OnResize(mrl::Uint32, mrl::Uint32) { mSceneTexture = GetTexture("DiffuseSpecBuffer"); }

void HeatHazePass::LoadShaders() {
  if (!mGraphicsManager) return;
  mCopyProgram = mGraphicsManager->GetProgram("TexturedQuad", "SHD_VERT_FullScreenQuad", "SHD_FRAG_FullScreenQuad");
  if (mCopyProgram) mCopyProgram->AddParam("uDiffuse");
}

void HeatHazePass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  if (FrameBuffer::sCurrent != 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::sCurrent = 0;
  }
  if (!mRequirements.Met({PassRequirements::Target(mSceneTexture, "DiffuseSpecBuffer"),
                          PassRequirements::Program(mCopyProgram, "TexturedQuad")}))
    return;

  constexpr unsigned kSceneUnit = 0;
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);
  mGraphicsManager->SetCullFace(false, GL_BACK);
  glUseProgram(mCopyProgram->mProgram);
  mSceneTexture->Bind(kSceneUnit);
  mCopyProgram->SetParam("uDiffuse", kSceneUnit);
  Shapes::DrawFullScreenQuad(true);
}

}  // namespace tvk
