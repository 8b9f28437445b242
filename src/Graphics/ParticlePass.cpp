/*
 * Draws every particle effect over the lit scene. Each frame it checks the particle program and
 * three targets through PassRequirements. It then renders into the scene texture through the
 * screen-size frame buffer, depth-tested against the G-buffer's depth, and leaves the drawing
 * itself to the particle-effects manager.
 */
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
  // Without effects there is nothing to draw: the program is not needed.
  PassRequirements::Requirement program =
      PassRequirements::Program(particles->GetProgram(), ParticleEffectsManager::sProgramName);
  // With an empty effect list the program counts as present, so a missing program is then neither
  // logged nor a reason to skip.
  program.mPresent = program.mPresent || particles->GetEffects().empty();
  if (!mRequirements.Met({program, PassRequirements::Target(sceneTexture, "SceneTexture"),
                          PassRequirements::Target(frameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(gBuffer, "GBuffer_FBO")}))
    return;

  // Particles are tested against the scene's depth but write none, so one particle never hides
  // another by depth.
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  frameBuffer->AttachTexture(0, *sceneTexture);
  frameBuffer->Bind();
  FrameBuffer::ShareDepthBuffer(*frameBuffer, *gBuffer);
  // Lit particles take the light the light pass left for the scene.
  particles->Draw(GetTexture("LightBuffer"));
}

}  // namespace tvk
