/*
 * Draws the screen flash. The program is fetched when the pass initialises, and each draw sets the
 * intensity and blends a full-screen quad over the image.
 */
#include "Graphics/ScreenFlash.h"

#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"

namespace tvk {

ScreenFlash::ScreenFlash() : RenderPass("ScreenFlash", 300, false) {}

void ScreenFlash::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
}

void ScreenFlash::LoadShaders() {
  if (!mGraphicsManager) return;
  mProgram = mGraphicsManager->GetProgram("ScreenFlash", "SHD_VERT_Screenflash", "SHD_FRAG_Screenflash");
  if (PassRequirements::IsUsable(mProgram)) mProgram->AddParam("uMultiplier");
}

void ScreenFlash::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager || !mRequirements.Met({PassRequirements::Program(mProgram, "ScreenFlash")})) return;
  // Depth writes and the depth test are off so the quad covers every pixel whatever depth it
  // holds.
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetDepthTest(false, GL_LEQUAL);
  mGraphicsManager->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The program is bound first because SetParam sets uniforms of the program in use.
  glUseProgram(mProgram->mProgram);
  mProgram->SetParam("uMultiplier", mIntensity);
  Shapes::DrawFullScreenQuad(true);
  glUseProgram(0);
}

}  // namespace tvk
