// The passes after the lights: the composite's ambient light, the glow blur
// at half size and its viewport, the final image as it reaches the window,
// the ghost overlay's clear, and every target across a resize.
#include <array>
#include <map>

#include "Core/GlobalLighting.h"
#include "DeferredFixture.h"
#include "Graphics/CompositePass.h"
#include "Graphics/FinalPass.h"
#include "Graphics/GlowPass.h"
#include "Graphics/ShaderProgram.h"

namespace tvk::test {
namespace {

class ScreenPassTest : public DeferredFixture {
 protected:
  void SetUp() override {
    DeferredFixture::SetUp();
    LightByWhiteAmbientAlone();
  }

  // The value of a vec4 uniform of a cached program, as GL holds it.
  std::array<float, 4> UniformOf(const char* programName, const char* uniform) const {
    std::array<float, 4> value{-1, -1, -1, -1};
    const auto& programs = mrl::Services::Get<GraphicsManager>()->mPrograms;
    const auto found = programs.find(programName);
    if (found == programs.end()) {
      ADD_FAILURE() << "no program " << programName;
      return value;
    }
    const GLuint program = found->second->mProgram;
    glGetUniformfv(program, glGetUniformLocation(program, uniform), value.data());
    return value;
  }
};

TEST_F(ScreenPassTest, TheAmbientLightIsTheLevelsColourTimesTheIntensityAScriptSets) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  EXPECT_EQ(CompositePass::GetGlobalAmbient(), mrl::Colour::WHITE);
  Frame();
  EXPECT_EQ(UniformOf("CompositeShader", "uGlobalAmbient"), (std::array<float, 4>{1, 1, 1, 1}));

  mScripts->BindServices();
  ASSERT_TRUE(RunScript("_scene.globallightintensity = 0.5;"));
  Frame();
  // The alpha is scaled too.
  EXPECT_EQ(UniformOf("CompositeShader", "uGlobalAmbient"), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(static_cast<float>(Evaluate<float>("_scene.globallightintensity")), 0.5f);
}

TEST_F(ScreenPassTest, TheFloorReachesTheWindowInItsTintUnderTheAmbientLight) {
  GlobalLighting::Current().AmbientLight = mrl::Colour(1.0f, 0.5f, 1.0f, 1.0f);
  GlobalLighting::Current().AmbientIntensity = 0.5f;
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1.0f, 1.0f, 0.5f)), nullptr);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  // Tint (1, 1, 0.5) under ambient (0.5, 0.25, 0.5).
  const Rgba floor = ScreenPixel(32, 32);
  EXPECT_NEAR(floor.r, 128, 2) << floor;
  EXPECT_NEAR(floor.g, 64, 2) << floor;
  EXPECT_NEAR(floor.b, 64, 2) << floor;
  EXPECT_EQ(ScreenPixel(0, 0), (Rgba{0, 0, 0, 255}));
}

TEST_F(ScreenPassTest, AGlowingCubeThrowsAHaloOnTheDarkFloorAroundIt) {
  GlobalLighting::Current().AmbientIntensity = 0.0f;
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1)), nullptr);
  ASSERT_NE(MakeModel("Lamp", "cube.mdl", 0, 0.5f, 0,
                      Tint(0, 0, 0) + "<String name=\"GlowFile\">glow.tga</String>"
                                      "<Float32 name=\"GlowBrightness\">3</Float32>"),
            nullptr);
  Frame();
  // The lamp itself shows its glow colour, (1, 0.5, 0).
  const Rgba lamp = ScreenPixel(32, 32);
  EXPECT_NEAR(lamp.r, 255, 2) << lamp;
  EXPECT_NEAR(lamp.g, 128, 3) << lamp;
  // Beside it the unlit floor takes the halo; far off it stays black.
  const Rgba beside = ScreenPixel(32 + 6, 32);
  EXPECT_GT(beside.r, 10) << beside;
  EXPECT_GT(beside.r, beside.b) << beside;
  const Rgba far = ScreenPixel(2, 20);
  EXPECT_LT(far.r, 3) << far;
}

TEST_F(ScreenPassTest, TheGhostOverlayIsClearedEveryFrame) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  FrameBuffer* frameBuffer = mManager->GetFrameBuffer("ScreenSize_Ubyte_FBO");
  ASSERT_NE(frameBuffer, nullptr);
  frameBuffer->AttachTexture(0, *mManager->GetTexture("GhostObjectTexture"));
  frameBuffer->Clear(1.0f, 0.0f, 0.0f, 1.0f);
  Frame();
  EXPECT_EQ(Texel("GhostObjectTexture", 5, 5), (Rgba{0, 0, 0, 0}));
}

TEST_F(ScreenPassTest, AfterAResizeEveryTargetIsNewAndTheFinalPassSamplesTheNewBlur) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  const std::vector<const char*> targets = {"NormalDepthBuffer", "DiffuseSpecBuffer", "GlowBuffer",
                                            "GhostObjectTexture", "LightBuffer",      "SceneTexture",
                                            "HBlurTexture",      "VBlurTexture"};
  std::map<std::string, GLuint> oldNames;
  for (const char* name : targets) oldNames[name] = mManager->GetTexture(name)->mName;

  ApplyWindowSize(1365, 767);
  for (const char* name : targets) {
    SCOPED_TRACE(name);
    const Texture* texture = mManager->GetTexture(name);
    ASSERT_NE(texture, nullptr);
    const bool half = std::string(name).find("Blur") != std::string::npos;
    EXPECT_EQ(texture->mWidth, half ? 682u : 1365u);
    EXPECT_EQ(texture->mHeight, half ? 383u : 767u);
    EXPECT_NE(texture->mName, oldNames[name]);
  }
  const auto* glow = dynamic_cast<GlowPass*>(mManager->GetRenderPass("GlowPass"));
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->GetHalfWidth(), 682u);
  EXPECT_EQ(glow->GetHalfHeight(), 383u);
  const FrameBuffer* glowFrameBuffer = mManager->GetFrameBuffer("GlowFBO");
  ASSERT_NE(glowFrameBuffer, nullptr);
  EXPECT_EQ(glowFrameBuffer->mWidth, 682u);
  EXPECT_EQ(glowFrameBuffer->mHeight, 383u);
  const auto* final = dynamic_cast<FinalPass*>(mManager->GetRenderPass("FinalPass"));
  ASSERT_NE(final, nullptr);
  EXPECT_EQ(final->GetBlurTexture(), mManager->GetTexture("VBlurTexture"));

  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  // The blur drew at half size; the passes after it see the whole window.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
            (std::array<GLint, 4>{0, 0, 1365, 767}));
  EXPECT_EQ(mrl::Services::Get<GraphicsManager>()->mViewport, (std::array<mrl::Int32, 4>{0, 0, 1365, 767}));
}

}  // namespace
}  // namespace tvk::test
