#include "Graphics/ParticlePass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "ParticleEffects/ParticleEffectsManager.h"
#include "mrl/Services.h"

namespace tvk {

ParticlePass::ParticlePass() : RenderPass("ParticlePass", 70) {}

void ParticlePass::Draw(const mrl::GameTime&) {
  ParticleEffectsManager* particles = mrl::Services::Get<ParticleEffectsManager>();
  if (!particles || !mGraphicsManager) return;
  const Texture* sceneTexture = GetTexture("SceneTexture");
  FrameBuffer* frameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
  const FrameBuffer* gBuffer = GetFrameBuffer("GBuffer_FBO");
  if (!mRequirements.Met({PassRequirements::Program(particles->GetProgram(), ParticleEffectsManager::sProgramName),
                          PassRequirements::Target(sceneTexture, "SceneTexture"),
                          PassRequirements::Target(frameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(gBuffer, "GBuffer_FBO")}))
    return;

  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  frameBuffer->AttachTexture(0, *sceneTexture);
  frameBuffer->Bind();
  FrameBuffer::ShareDepthBuffer(*frameBuffer, *gBuffer);
  particles->Draw();
}

}  // namespace tvk
