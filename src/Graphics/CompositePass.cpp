/*
 * Lights the scene in one full-screen draw. The composite program samples the light,
 * diffuse-specular and glow buffers on units 0 to 2 and gets the scaled ambient colour. It renders
 * into the pass's own scene texture, attached to a frame buffer that is only looked up here.
 * Initialise loads the program before the window-target setup runs. Draw checks the program and
 * every target before it touches any GL state.
 */
#include "Graphics/CompositePass.h"

#include "Core/GlobalLighting.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"

namespace tvk {

namespace {

constexpr unsigned kLightUnit = 0;
constexpr unsigned kDiffuseSpecUnit = 1;
constexpr unsigned kGlowUnit = 2;

// A channel of 0.5 with an intensity of 2 gives 1.0: the product is taken in double, then narrowed
// to float.
float Scaled(float channel, float intensity) {
  return static_cast<float>(static_cast<double>(channel) * static_cast<double>(intensity));
}

}  // namespace

CompositePass::CompositePass() : WindowTargetPass("CompositePass", 30, {"SceneTexture"}, {}) {}

mrl::Colour CompositePass::GetGlobalAmbient() {
  const GlobalLighting& lighting = GlobalLighting::Current();
  const mrl::Colour& ambient = lighting.AmbientLight;
  const float intensity = lighting.AmbientIntensity;
  return mrl::Colour(Scaled(ambient.r, intensity), Scaled(ambient.g, intensity), Scaled(ambient.b, intensity),
                     Scaled(ambient.a, intensity));
}

void CompositePass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  WindowTargetPass::Initialise();
}

void CompositePass::Shutdown() {
  WindowTargetPass::Shutdown();
  mSceneTexture = nullptr;
  mFrameBuffer = nullptr;
}

void CompositePass::LoadShaders() {
  if (!mGraphicsManager) return;
  mProgram = mGraphicsManager->GetProgram("CompositeShader", "SHD_VERT_Composite", "SHD_FRAG_Composite");
  if (!mProgram) return;
  for (const char* uniform : {"uGlobalAmbient", "uDiffuseSpec", "uGlow", "uLightBuffer"}) mProgram->AddParam(uniform);
}

void CompositePass::CreateWindowTargets() {
  // Built at the current window size as 8-bit RGBA with nearest filtering, so no texels are
  // blended when it is sampled.
  mSceneTexture = CreateTexture(
      "SceneTexture", TargetDesc(WindowWidth(), WindowHeight(), GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST));
  // Looked up, not created, so this pass never owns the frame buffer.
  mFrameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
}

void CompositePass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  const Texture* light = GetTexture("LightBuffer");
  const Texture* diffuseSpec = GetTexture("DiffuseSpecBuffer");
  const Texture* glow = GetTexture("GlowBuffer");
  if (!mRequirements.Met({PassRequirements::Program(mProgram, "CompositeShader"),
                          PassRequirements::Target(mSceneTexture, "SceneTexture"),
                          PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(light, "LightBuffer"),
                          PassRequirements::Target(diffuseSpec, "DiffuseSpecBuffer"),
                          PassRequirements::Target(glow, "GlowBuffer")}))
    return;

  // Depth test, depth writes and blending are all off, so the quad simply overwrites each pixel it
  // covers.
  mGraphicsManager->SetDepthTest(false, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);
  glUseProgram(mProgram->mProgram);
  // Each texture's unit is the one passed to its sampler uniform just after it.
  light->Bind(kLightUnit);
  mProgram->SetParam("uLightBuffer", kLightUnit);
  diffuseSpec->Bind(kDiffuseSpecUnit);
  mProgram->SetParam("uDiffuseSpec", kDiffuseSpecUnit);
  glow->Bind(kGlowUnit);
  mProgram->SetParam("uGlow", kGlowUnit);
  mProgram->SetParam("uGlobalAmbient", GetGlobalAmbient());

  mFrameBuffer->Bind();
  // Attached every frame, since the shared frame buffer may carry another pass's texture on
  // attachment 0.
  mFrameBuffer->AttachTexture(0, *mSceneTexture);
  // Depth writes are off: a clear leaves any shared scene depth intact.
  ClearUnlessQuadCovers(*mGraphicsManager, *mFrameBuffer, *mSceneTexture);
  Shapes::DrawFullScreenQuad(false);
}

}  // namespace tvk
