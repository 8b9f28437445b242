/*
 * Scales the finished window image by a factor derived from the gamma, using one blended
 * full-screen quad.
 */
#include "Graphics/GammaControl.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"

namespace tvk {

GammaControl::GammaControl() : RenderPass("GammaControlPass", 120) {}

void GammaControl::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
}

void GammaControl::LoadShaders() {
  if (!mGraphicsManager) return;
  mProgram = mGraphicsManager->GetProgram("Gamma", "SHD_VERT_Gamma", "SHD_FRAG_Gamma");
  if (mProgram) mProgram->AddParam("uColor");
}

void GammaControl::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  // Bound before the check, so a missing program still leaves the window bound.
  FrameBuffer::BindWindow();
  if (!mRequirements.Met({PassRequirements::Program(mProgram, "Gamma")})) return;
  glUseProgram(mProgram->mProgram);
  const float scale = ScaleOf(mGraphicsManager->GetGamma());
  // Gamma 1.0 gives a scale of 1.05: the blend dst x colour + dst, with colour 0.05, yields dst x
  // 1.05. Gamma 0.75 gives 0.8: the zero and source-colour factors yield dst x 0.8.
  if (scale > 1.0f) {
    mGraphicsManager->SetBlend(true, GL_DST_COLOR, GL_ONE);
    const float gain = scale - 1.0f;
    mProgram->SetParam("uColor", mrl::Vector3f{gain, gain, gain});
  } else {
    mGraphicsManager->SetBlend(true, GL_ZERO, GL_SRC_COLOR);
    mProgram->SetParam("uColor", mrl::Vector3f{scale, scale, scale});
  }
  Shapes::DrawFullScreenQuad(false);
  glUseProgram(0);
}

}  // namespace tvk
