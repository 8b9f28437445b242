// The passes after the lights: the composite's ambient light, the glow blur
// at half size and its viewport, the final image as it reaches the window,
// the ghost overlay's clear, and every target across a resize.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>
#include <map>

#include "Core/GlobalLighting.h"
#include "DeferredFixture.h"
#include "Graphics/CompositePass.h"
#include "Graphics/FinalPass.h"
#include "Graphics/GlowPass.h"
#include "Graphics/ShaderProgram.h"

namespace tvk::test {
namespace {

// Every test here starts from the deferred fixture with the scene lit by white ambient light
// alone; tests that want other lighting change GlobalLighting::Current() before calling
// Initialise.
class ScreenPassTest : public DeferredFixture {
 protected:
  void SetUp() override {
    DeferredFixture::SetUp();
    LightByWhiteAmbientAlone();
  }

  // The camera over a white floor with a black cube on it that glows
  // (1, 0.5, 0) at brightness 3.
  bool MakeLampOverTheFloor() {
    return MakeSceneCamera() && MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1)) &&
           MakeModel("Lamp", "cube.mdl", 0, 0.5f, 0,
                     Tint(0, 0, 0) + "<String name=\"GlowFile\">glow.tga</String>"
                                     "<Float32 name=\"GlowBrightness\">3</Float32>");
  }

  // The value of a vec4 uniform of a cached program, as GL holds it.
  std::array<float, 4> UniformOf(const char* programName, const char* uniform) const {
    // Starts at -1 in every component, so a missing program, or a uniform GL cannot find, gives a
    // value no expected colour matches.
    std::array<float, 4> value{-1, -1, -1, -1};
    const auto& programs = mrl::Services::Get<GraphicsManager>()->mPrograms;
    const auto found = programs.find(programName);
    if (found == programs.end()) {
      ADD_FAILURE() << "no program " << programName;
      return value;
    }
    const GLuint program = found->second->mProgram;
    // Reads what GL holds for the uniform, so the check covers what actually reached the shader,
    // not only what the pass computed.
    glGetUniformfv(program, glGetUniformLocation(program, uniform), value.data());
    return value;
  }
};

TEST_F(ScreenPassTest, TheAmbientLightIsTheLevelsColourTimesTheIntensityAScriptSets) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  EXPECT_EQ(CompositePass::GetGlobalAmbient(), mrl::Colour::WHITE);
  // The uniform is read from GL, so a frame must run the composite pass before it can hold the
  // ambient.
  Frame();
  EXPECT_EQ(UniformOf("CompositeShader", "uGlobalAmbient"), (std::array<float, 4>{1, 1, 1, 1}));

  // The services are bound to the script engine before the script runs, and the next frame must
  // pick up the intensity it sets.
  mScripts->BindServices();
  ASSERT_TRUE(RunScript("_scene.globallightintensity = 0.5;"));
  Frame();
  // The alpha is scaled too.
  EXPECT_EQ(UniformOf("CompositeShader", "uGlobalAmbient"), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(static_cast<float>(Evaluate<float>("_scene.globallightintensity")), 0.5f);
}

TEST_F(ScreenPassTest, TheFloorReachesTheWindowInItsTintUnderTheAmbientLight) {
  // Set before Initialise; ambient (1, 0.5, 1) times intensity 0.5 gives (0.5, 0.25, 0.5).
  GlobalLighting::Current().AmbientLight = mrl::Colour(1.0f, 0.5f, 1.0f, 1.0f);
  GlobalLighting::Current().AmbientIntensity = 0.5f;
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1.0f, 1.0f, 0.5f)), nullptr);
  LogCapture log;
  Frame();
  // A pass that skips its work logs a line containing "draws nothing"; none may appear.
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  // Tint (1, 1, 0.5) under ambient (0.5, 0.25, 0.5).
  const Rgba floor = ScreenPixel(32, 32);
  // 1 x 0.5 = 0.5 and 0.5 x 255 = 127.5 rounds to 128; 1 x 0.25 and 0.5 x 0.5 both give 0.25, so
  // 63.75 rounds to 64; 2 allows for rounding.
  EXPECT_NEAR(floor.r, 128, 2) << floor;
  EXPECT_NEAR(floor.g, 64, 2) << floor;
  EXPECT_NEAR(floor.b, 64, 2) << floor;
  EXPECT_EQ(ScreenPixel(0, 0), (Rgba{0, 0, 0, 255}));
}

TEST_F(ScreenPassTest, AGlowingCubeThrowsAHaloOnTheDarkFloorAroundIt) {
  // With no ambient light, any colour on the floor beside the lamp can come only from the glow
  // halo.
  GlobalLighting::Current().AmbientIntensity = 0.0f;
  mManager->Initialise();
  ASSERT_TRUE(MakeLampOverTheFloor());
  Frame();
  // The lamp itself shows its glow colour, (1, 0.5, 0).
  const Rgba lamp = ScreenPixel(32, 32);
  EXPECT_NEAR(lamp.r, 255, 2) << lamp;
  EXPECT_NEAR(lamp.g, 128, 3) << lamp;
  // Beside it the unlit floor takes the halo; far off it stays black.
  const Rgba beside = ScreenPixel(32 + 6, 32);
  // The glow has no blue, so the halo makes red exceed blue.
  EXPECT_GT(beside.r, 10) << beside;
  EXPECT_GT(beside.r, beside.b) << beside;
  const Rgba far = ScreenPixel(2, 20);
  EXPECT_LT(far.r, 3) << far;
}

// A composing pass leaves out the clear its full-screen quad would draw
// over. Whatever the passes before it left set (culling of the quad's
// face, a small viewport, the stencil or alpha test), its targets show
// only what it draws, never what they held before.
TEST_F(ScreenPassTest, TheComposedTargetsNeverShowWhatTheyHeldBefore) {
  // Ambient 0.5 gives each target something to draw, which the clean case below requires.
  GlobalLighting::Current().AmbientIntensity = 0.5f;
  mManager->Initialise();
  ASSERT_TRUE(MakeLampOverTheFloor());
  Frame();
  auto* graphics = mrl::Services::Get<GraphicsManager>();
  const auto image = [this](const char* name) {
    const Texture* texture = mManager->GetTexture(name);
    return TextureImage(texture->mName, static_cast<GLsizei>(texture->mWidth), static_cast<GLsizei>(texture->mHeight));
  };
  // Overwrites every texel of the RGBA texture with one byte value, width x height x 4 bytes, then
  // unbinds it.
  const auto fill = [this](const char* name, uint8_t value) {
    const Texture* texture = mManager->GetTexture(name);
    const std::vector<uint8_t> bytes(static_cast<size_t>(texture->mWidth) * texture->mHeight * 4, value);
    glBindTexture(GL_TEXTURE_2D, texture->mName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(texture->mWidth),
                    static_cast<GLsizei>(texture->mHeight), GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  // A named piece of GL state left set before the pass draws; the name goes into the failure
  // trace.
  struct Leak {
    const char* name;
    std::function<void()> set;
  };
  const std::vector<Leak> leaks = {
      {"nothing", [] {}},
      {"front faces culled", [&] { graphics->SetCullFace(true, GL_FRONT); }},
      {"a small viewport", [&] {
         // Both GL and the manager's record of the viewport are shrunk, so the pass meets the
         // small viewport whichever one it trusts.
         glViewport(0, 0, kSize / 2, kSize / 2);
         graphics->mViewport = {0, 0, kSize / 2, kSize / 2};
       }},
      {"a stencil test that fails", [] {
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_NEVER, 0, 0xFF);
       }},
      {"an alpha test that fails", [&] {
         graphics->SetAlphaTest(true);
         glAlphaFunc(GL_NEVER, 0.0f);
       }},
  };
  // Undoes every leak, in GL and in the manager's records, after each draw, so each case starts
  // from the same state.
  const auto restore = [&] {
    graphics->SetCullFace(false, GL_BACK);
    glViewport(0, 0, kSize, kSize);
    graphics->mViewport = {0, 0, kSize, kSize};
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    graphics->SetAlphaTest(false);
    glAlphaFunc(GL_ALWAYS, 0.0f);
  };
  // Each composing pass with every target it writes; the glow pass writes both blur textures.
  const std::vector<std::pair<const char*, std::vector<const char*>>> passes = {
      {"CompositePass", {"SceneTexture"}},
      {"GlowPass", {"HBlurTexture", "VBlurTexture"}},
      {"FinalPass", {"DiffuseSpecBuffer"}},
  };
  for (const auto& [passName, targets] : passes) {
    RenderPass* pass = mManager->GetRenderPass(passName);
    // The target after the pass, from a fill of the value.
    const auto drawnOver = [&](uint8_t value, const Leak& leak) {
      for (const char* target : targets) fill(target, value);
      leak.set();
      // Draws this pass alone, with a 1/60 s step, so no other pass touches the targets between
      // fill and readback.
      pass->Draw(mrl::GameTime(0.0, 1.0 / 60.0));
      restore();
      std::vector<std::vector<uint8_t>> images;
      for (const char* target : targets) images.push_back(image(target));
      return images;
    };
    for (const Leak& leak : leaks) {
      SCOPED_TRACE(std::string(passName) + " after " + leak.name);
      const auto fromBlack = drawnOver(0, leak);
      // Any texel the pass left undrawn keeps its fill: it reads 0 in the first run and 0x5a in
      // this one, so the two images differ.
      EXPECT_EQ(drawnOver(0x5a, leak), fromBlack);
      // Only the clean case checks that each target holds a non-zero byte, since a pass drawing
      // all black would pass the comparison too.
      if (std::string(leak.name) != "nothing") continue;
      for (const auto& drawn : fromBlack) {
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](uint8_t byte) { return byte != 0; }));
      }
    }
  }
}

TEST_F(ScreenPassTest, TheGhostOverlayIsClearedEveryFrame) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  FrameBuffer* frameBuffer = mManager->GetFrameBuffer("ScreenSize_Ubyte_FBO");
  ASSERT_NE(frameBuffer, nullptr);
  // The ghost texture is put on the screen-size frame buffer and cleared to opaque red before the
  // frame, so the frame has something to clear.
  frameBuffer->AttachTexture(0, *mManager->GetTexture("GhostObjectTexture"));
  frameBuffer->Clear(1.0f, 0.0f, 0.0f, 1.0f);
  Frame();
  // Every channel, alpha included, must be zero after one frame.
  EXPECT_EQ(Texel("GhostObjectTexture", 5, 5), (Rgba{0, 0, 0, 0}));
}

TEST_F(ScreenPassTest, AfterAResizeEveryTargetIsNewAndTheFinalPassSamplesTheNewBlur) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  const std::vector<const char*> targets = {"NormalDepthBuffer", "DiffuseSpecBuffer", "GlowBuffer",
                                            "GhostObjectTexture", "LightBuffer",      "SceneTexture",
                                            "HBlurTexture",      "VBlurTexture"};
  // The GL names before the resize; each target must get a new name after it.
  std::map<std::string, GLuint> oldNames;
  for (const char* name : targets) oldNames[name] = mManager->GetTexture(name)->mName;

  // Odd sizes make the halving visible: 1365 / 2 = 682 and 767 / 2 = 383 in integer division.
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
  // The glow pass's half sizes and its frame buffer must follow the resize too, not only its
  // textures.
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
  // Compared by pointer with the manager's current VBlurTexture, so a pass still holding the
  // texture from before the resize fails here.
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
