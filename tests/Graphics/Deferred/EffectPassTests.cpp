// The screen effects drawn under the test display: the lava floor in the
// G-buffer, the heat haze's copy and distortion, the gamma scaling, the
// bullet-time look a script switches on, and the fog layer.
#include <cmath>

#include "EffectFixture.h"
#include "Graphics/BulletTimePass.h"
#include "Graphics/FogLayer.h"
#include "Graphics/HeatHazePass.h"
#include "Graphics/HeatHazeVolume.h"
#include "Graphics/Lava.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

class EffectPassTest : public EffectFixture {
 protected:
  template <class Pass>
  Pass& PassNamed(const char* name) {
    // Downcasts the pass the manager holds under the name, so a test can read that pass's own
    // getters. The template type must match the pass registered under that name.
    return *dynamic_cast<Pass*>(mManager->GetRenderPass(name));
  }
};

// --- Lava ---

TEST(LavaAnimationTest, AdvancesPhaseScrollGlowAndTimerByTheFrameTime) {
  // A Lava made here is never drawn, so only Advance moves its animation.
  Lava lava;
  lava.Advance(0.5f);
  EXPECT_FLOAT_EQ(lava.GetPhase(), 0.5f);
  // x 0.5125 and y 0.51 after 0.5 seconds, with a step of 0.025 and 0.02 per second as the next
  // part shows.
  EXPECT_FLOAT_EQ(lava.GetScrollOffset().x, 0.5125f);
  EXPECT_FLOAT_EQ(lava.GetScrollOffset().y, 0.51f);
  EXPECT_FLOAT_EQ(lava.GetTimer(), 0.5f);
  EXPECT_FLOAT_EQ(lava.GetGlowBrightness(), std::sin(0.5f) * 0.01f + 0.1f);

  // A component past 1 drops by 1 once; the phase drops by 2 pi once.
  lava.SetScrollOffset({0.99f, 0.2f});
  // x goes 0.99 + 0.025 = 1.015 and drops to 0.015. y goes 0.2 + 0.02 = 0.22, with no wrap.
  lava.Advance(1.0f);
  EXPECT_NEAR(lava.GetScrollOffset().x, 0.015f, 1e-6f);
  EXPECT_NEAR(lava.GetScrollOffset().y, 0.22f, 1e-6f);
  lava.Advance(5.0f);
  // The phase reaches 0.5 + 1.0 + 5.0 = 6.5, just past 2 pi (about 6.283), so it drops once to
  // about 0.217.
  EXPECT_NEAR(lava.GetPhase(), 6.5f - Lava::sTwoPi, 1e-5f);
}

// The pool is 4 by 4 at height 0.02 under the camera's centre of view. Only the static G-buffer
// pass and Lava run, and a 0.5 second frame must advance the pass's timer as Advance(0.5) does.
TEST_F(EffectPassTest, LavaFillsTheGBufferOverThePoolAndSetsItsAnimatedUniforms) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeEffect("LavaEffect", 0.02f, 4.0f, 4.0f), nullptr);
  OnlyPasses({"GBufferPassStatic", "Lava"});
  LogCapture log;
  FrameOf(0.5);
  EXPECT_TRUE(log.Matching("draws nothing").empty());

  const Lava& lava = PassNamed<Lava>("Lava");
  EXPECT_FLOAT_EQ(lava.GetTimer(), 0.5f);
  // These are read back from the linked GL program, so they show what the pass uploaded, not just
  // its fields.
  EXPECT_FLOAT_EQ(FloatUniform("Lava", "uTimer"), 0.5f);
  EXPECT_FLOAT_EQ(FloatUniform("Lava", "uGlowBrightness"), std::sin(0.5f) * 0.01f + 0.1f);
  EXPECT_FLOAT_EQ(FloatUniform("Lava", "uHeightMultiplier"), 150.0f);

  // The camera looks at the origin, so the window's centre texel falls inside the pool. A
  // tolerance of 3 allows for the normal map and the glow.
  const Rgba pool = Texel("DiffuseSpecBuffer", kSize / 2, kSize / 2);
  EXPECT_NEAR(pool.r, kLavaColour.r, 3) << pool;
  EXPECT_NEAR(pool.g, kLavaColour.g, 3) << pool;
  EXPECT_NEAR(pool.b, kLavaColour.b, 3) << pool;
  // Outside the pool the G-buffer keeps its clear.
  EXPECT_EQ(Texel("DiffuseSpecBuffer", 1, kSize - 2), (Rgba{0, 0, 0, 255}));
}

// There is no object named LavaEffect, so the pass neither draws nor advances. Its timer and phase
// stay at 0, and the centre keeps the G-buffer clear.
TEST_F(EffectPassTest, WithoutLavaEffectNoLavaIsDrawnAndTheAnimationStands) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  OnlyPasses({"GBufferPassStatic", "Lava"});
  FrameOf(0.5);
  EXPECT_FLOAT_EQ(PassNamed<Lava>("Lava").GetTimer(), 0.0f);
  EXPECT_FLOAT_EQ(PassNamed<Lava>("Lava").GetPhase(), 0.0f);
  EXPECT_EQ(Texel("DiffuseSpecBuffer", kSize / 2, kSize / 2), (Rgba{0, 0, 0, 255}));
}

TEST_F(EffectPassTest, LavaMissingATextureOrTheTransformDrawsNothingAndSaysSoOnce) {
  // The glow texture is removed before Initialise. The LavaEffect object made below has no
  // Transform, which gives the pass two separate reasons to draw nothing.
  std::filesystem::remove(mFolder / "black.tga");  // the glow map
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(Make("LavaEffect", "<Object/>"), nullptr);
  OnlyPasses({"GBufferPassStatic", "Lava"});
  LogCapture log;
  FrameOf(0.5);
  FrameOf(0.5);
  const auto lines = log.Matching("Lava draws nothing");
  // Two frames still give exactly two lines: each problem is reported once, not every frame. The
  // texture problem comes first and names its resource id.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].text.find("TEX_DOOD_LavaRepeatGlow"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[1].text.find("Transform"), std::string::npos) << lines[1].text;
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_FLOAT_EQ(PassNamed<Lava>("Lava").GetTimer(), 0.0f);
  EXPECT_EQ(Texel("DiffuseSpecBuffer", kSize / 2, kSize / 2), (Rgba{0, 0, 0, 255}));
}

// --- Heat haze ---

TEST_F(EffectPassTest, WithoutVolumesTheHeatHazeCopiesTheComposedImageToTheWindow) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(0.8f, 0.4f, 0.2f)), nullptr);
  // With the gamma pass off, the window shows what the heat haze pass wrote, unscaled.
  mManager->GetRenderPass("GammaControlPass")->mEnabled = false;
  FrameOf(1.0 / 60.0);
  const Texture& image = *mManager->GetTexture("DiffuseSpecBuffer");
  // With no volumes the haze is a plain copy, so the window matches "DiffuseSpecBuffer" byte for
  // byte. The non-black centre shows the floor really was drawn.
  EXPECT_EQ(TextureImage(image.mName, kSize, kSize), Screen());
  EXPECT_NE(ScreenPixel(kSize / 2, kSize / 2), (Rgba{0, 0, 0, 255}));
}

TEST_F(EffectPassTest, TheHeatHazeOffsetScrollsPerFrameAndWrapsAfterAbout500Frames) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  HeatHazePass& haze = PassNamed<HeatHazePass>("HeatHazePass");
  int wrappedAt = 0;
  for (int frame = 1; frame <= 520 && wrappedAt == 0; ++frame) {
    const float before = haze.GetOffset().y;
    // Draw is called directly with 0.25 seconds per frame, far from 1/60. A wrap near frame 500
    // therefore means a step of about 1/500 per frame, whatever the frame time.
    haze.Draw(mrl::GameTime(0.0, 0.25));
    EXPECT_LE(haze.GetOffset().y, 1.0f);
    if (haze.GetOffset().y < before) wrappedAt = frame;
  }
  EXPECT_NEAR(wrappedAt, 500, 1);
  EXPECT_FLOAT_EQ(haze.GetOffset().x, 0.0f);
}

// A 2 by 1 by 2 box at the origin over a checker floor. The haze should change pixels only near
// the window's centre.
TEST_F(EffectPassTest, AHeatHazeVolumeOnAndInViewShiftsTheImageInsideItsBoxOnly) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeCheckerFloor(), nullptr);
  mrl::Object* hazeObject = MakeEffect("Haze", 0.0f, 1.0f, 1.0f);
  ASSERT_NE(hazeObject, nullptr);
  HeatHazeVolume volume;
  volume.mTransform = hazeObject->GetComponents().Get<OC::Transform>();
  volume.mInView = true;
  volume.mHalfDims = {1.0f, 0.5f, 1.0f};
  mScene->mHeatHazes.push_back(&volume);
  mManager->GetRenderPass("GammaControlPass")->mEnabled = false;

  // Draws a frame and counts the pixels whose red byte differs between the composed image and the
  // window. Pixels within 16 of the centre (32, 32) on both axes count as inside, all others as
  // outside.
  const auto differing = [this](int& inside, int& outside) {
    FrameOf(1.0 / 60.0);
    const Texture& image = *mManager->GetTexture("DiffuseSpecBuffer");
    const std::vector<uint8_t> composed = TextureImage(image.mName, kSize, kSize);
    const std::vector<uint8_t> screen = Screen();
    inside = outside = 0;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
      for (int x = 0; x < static_cast<int>(kSize); ++x) {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        if (composed[at] == screen[at]) continue;
        const bool near = std::abs(x - 32) < 16 && std::abs(y - 32) < 16;
        ++(near ? inside : outside);
      }
  };
  int inside = 0, outside = 0;
  differing(inside, outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);

  // Out of view: the cull tests the Transform's box, moved behind the
  // camera, while the drawn box stays where it was seen.
  for (auto [on, inView] : {std::pair{false, true}, std::pair{true, false}}) {
    // The first case switches the volume off while it stays in view. The second switches it on but
    // moves it out of view.
    volume.mOn = on;
    // Camera at (0, 10, 10) looking towards the origin: z 40 is behind it. The offset below
    // cancels the move, so only the cull sees the change.
    volume.mTransform->mPosition = inView ? mrl::Vector3f{0.0f, 0.0f, 0.0f} : mrl::Vector3f{0.0f, 10.0f, 40.0f};
    volume.mOffset = inView ? mrl::Vector3f{0.0f, 0.0f, 0.0f} : mrl::Vector3f{0.0f, -10.0f, -40.0f};
    volume.mTransform->Invalidate();
    differing(inside, outside);
    // The cull must have written mInView back from the Transform's box.
    EXPECT_EQ(volume.mInView, inView);
    EXPECT_EQ(inside + outside, 0) << "on " << on << ", in view " << inView;
  }
  // The scene holds a pointer to this local volume, so it is removed before the volume goes out of
  // scope.
  mScene->mHeatHazes.clear();
}

TEST_F(EffectPassTest, AHeatHazeBoxFollowsItsObjectsTransform) {
  OC::Transform* transform = MakeEffect("Haze", 0.0f, 1.0f, 1.0f)->GetComponents().Get<OC::Transform>();
  ASSERT_NE(transform, nullptr);
  transform->mPosition = {1.0f, 2.0f, 3.0f};
  transform->mScale = {4.0f, 2.0f, 6.0f};
  transform->mOrientation = Quaternion::CreateFromAngleAxis(1.5707964f, {0.0f, 1.0f, 0.0f});
  transform->Invalidate();
  HeatHazeVolume volume;
  mrl::Matrix4 model;
  // Without a Transform there is no box to build, and GetBoxMatrix returns false.
  EXPECT_FALSE(volume.GetBoxMatrix(model));
  volume.mTransform = transform;

  // Where the cube's corner (1, 1, 1) lands, scaled but not yet turned or
  // moved: half the scale, or the half dimensions plus the offset in the
  // object's (scaled) space.
  struct Case {
    bool useTransform;
    mrl::Vector3f scaledCorner;
  };
  volume.mHalfDims = {0.5f, 1.5f, 2.5f};
  volume.mOffset = {1.0f, 0.0f, -1.0f};
  // Transform case: half the scale (4, 2, 6) is (2, 1, 3). Own-dimensions case: (half dims +
  // offset) times scale = (1.5, 1.5, 1.5) times (4, 2, 6) = (6, 3, 9). Both are then turned a
  // quarter turn about Y and moved by (1, 2, 3).
  for (const Case& test : {Case{true, {2.0f, 1.0f, 3.0f}}, Case{false, {6.0f, 3.0f, 9.0f}}}) {
    volume.mUseTransform = test.useTransform;
    ASSERT_TRUE(volume.GetBoxMatrix(model));
    const mrl::Vector3f corner = model * mrl::Vector3f{1.0f, 1.0f, 1.0f};
    const mrl::Vector3f expected = transform->mPosition + transform->mOrientation.Rotate(test.scaledCorner);
    EXPECT_NEAR(corner.x, expected.x, 1e-4f) << "use transform " << test.useTransform;
    EXPECT_NEAR(corner.y, expected.y, 1e-4f) << "use transform " << test.useTransform;
    EXPECT_NEAR(corner.z, expected.z, 1e-4f) << "use transform " << test.useTransform;
  }
}

TEST_F(EffectPassTest, WithoutItsDuDvTextureTheHeatHazeStillCopiesTheImage) {
  // The du/dv texture is deleted before Initialise, so the haze pass cannot load it.
  std::filesystem::remove(mFolder / "dudv.tga");
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(0.8f, 0.4f, 0.2f)), nullptr);
  HeatHazeVolume volume;
  volume.mTransform = MakeEffect("Haze", 0.0f, 1.0f, 1.0f)->GetComponents().Get<OC::Transform>();
  volume.mInView = true;
  mScene->mHeatHazes.push_back(&volume);
  mManager->GetRenderPass("GammaControlPass")->mEnabled = false;
  LogCapture log;
  FrameOf(1.0 / 60.0);
  mScene->mHeatHazes.clear();
  // Exactly one report, naming the missing id, and the composed image still reaches the window
  // unchanged.
  EXPECT_EQ(log.Matching("HeatHazePass draws nothing").size(), 1u);
  EXPECT_TRUE(log.Contains("TEX_MISC_HeathazeDudv"));
  const Texture& image = *mManager->GetTexture("DiffuseSpecBuffer");
  EXPECT_EQ(TextureImage(image.mName, kSize, kSize), Screen());
}

// --- Gamma ---

struct GammaCase {
  // The gamma passed to SetGamma.
  float gamma;
  // The grey level the window is cleared to before the frame.
  uint8_t grey;
  // The red byte expected at the centre, within 1.
  int expected;
};

class GammaTest : public EffectFixture, public ::testing::WithParamInterface<GammaCase> {};

// Only the gamma pass runs, over a window cleared to grey, and it scales by gamma + 0.05. Worked
// cases: 0.55 times 128 is 70.4, giving 70; 1.0 times 128 is 128; 1.05 times 128 is 134.4, giving
// 134; 1.05 times 250 is 262.5, which clamps to 255.
TEST_P(GammaTest, ScalesTheScreenByGammaPlusFivePercent) {
  const GammaCase& test = GetParam();
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  OnlyPasses({"GammaControlPass"});
  auto* graphics = mrl::Services::Get<GraphicsManager>();
  ASSERT_TRUE(graphics->SetGamma(test.gamma));
  graphics->SetDepthTest(false, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  FrameBuffer::sCurrent = 0;
  const float grey = static_cast<float>(test.grey) / 255.0f;
  glClearColor(grey, grey, grey, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  FrameOf(1.0 / 60.0);
  const Rgba pixel = ScreenPixel(kSize / 2, kSize / 2);
  EXPECT_NEAR(pixel.r, test.expected, 1) << pixel;
  EXPECT_EQ(pixel.r, pixel.g);
  EXPECT_EQ(pixel.r, pixel.b);
  graphics->SetGamma(1.0f);
}

INSTANTIATE_TEST_SUITE_P(Greys, GammaTest,
                         ::testing::Values(GammaCase{0.5f, 128, 70},    // 55 %
                                           GammaCase{0.95f, 128, 128},  // exactly 1 in floats
                                           GammaCase{1.0f, 128, 134},   // 5 % brighter
                                           GammaCase{1.0f, 250, 255})); // clamped at white

// --- Bullet time ---

TEST_F(EffectPassTest, BulletTimeIsOffUntilAScriptDesaturatesTheFrameAndBackWhenDisabled) {
  mManager->Initialise();
  mScripts->BindServices();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1.0f, 0.0f, 0.0f)), nullptr);
  mManager->GetRenderPass("GammaControlPass")->mEnabled = false;
  // Read through the script binding, the pass starts disabled.
  EXPECT_FALSE(Evaluate<bool>("_renderpasses.getbullettimepass().enabled", true));
  FrameOf(1.0 / 60.0);
  const Rgba red = ScreenPixel(kSize / 2, kSize / 2);
  // Full red tint under white ambient light alone gives nearly pure red.
  EXPECT_GT(red.r, 240) << red;
  EXPECT_LT(red.g, 10) << red;

  ASSERT_TRUE(RunScript("local p = _renderpasses.getbullettimepass(); p.desaturate = 1.0; p.enabled = true;"));
  FrameOf(1.0 / 60.0);
  const Rgba grey = ScreenPixel(kSize / 2, kSize / 2);
  // The luminance of full red, 0.299.
  EXPECT_NEAR(grey.r, 76, 2) << grey;
  EXPECT_NEAR(grey.g, 76, 2) << grey;
  EXPECT_NEAR(grey.b, 76, 2) << grey;

  // Half desaturation lands midway between red and its grey. r is (255 + 76) / 2, about 165, and g
  // is (0 + 76) / 2 = 38.
  ASSERT_TRUE(RunScript("_renderpasses.getbullettimepass().desaturate = 0.5;"));
  FrameOf(1.0 / 60.0);
  const Rgba half = ScreenPixel(kSize / 2, kSize / 2);
  EXPECT_NEAR(half.r, (255 + 76) / 2, 2) << half;
  EXPECT_NEAR(half.g, 38, 2) << half;

  ASSERT_TRUE(RunScript("_renderpasses.getbullettimepass().enabled = false;"));
  FrameOf(1.0 / 60.0);
  // Disabling the pass gives back exactly the undesaturated frame.
  EXPECT_EQ(ScreenPixel(kSize / 2, kSize / 2), red);
}

// --- Fog ---

TEST(FogScrollTest, OffsetsScrollPerFrameAndWrapAsTheyPassOne) {
  FogLayer fog;
  int lowerWrap = 0, upperWrap = 0;
  // Each call has a frame time of 1 second. The lower offset wraps near frame 1000 and the upper
  // near frame 1667, which means steps of about 0.001 and 0.0006 per frame, on x only.
  for (int frame = 1; frame <= 1700; ++frame) {
    const mrl::Vector2f lower = fog.GetLowerOffset();
    const mrl::Vector2f upper = fog.GetUpperOffset();
    fog.Draw(mrl::GameTime(0.0, 1.0));
    if (fog.GetLowerOffset().x < lower.x && lowerWrap == 0) lowerWrap = frame;
    if (fog.GetUpperOffset().x < upper.x && upperWrap == 0) upperWrap = frame;
  }
  EXPECT_NEAR(lowerWrap, 1000, 2);
  EXPECT_NEAR(upperWrap, 1667, 2);
  EXPECT_FLOAT_EQ(fog.GetLowerOffset().y, 0.0f);
  EXPECT_FLOAT_EQ(fog.GetUpperOffset().y, 0.0f);
}

class FogTest : public EffectPassTest {
 protected:
  void SetUp() override {
    EffectPassTest::SetUp();
    mManager->Initialise();
    mScripts->BindServices();
    ASSERT_NE(MakeSceneCamera(), nullptr);
    ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(0.3f, 0.3f, 0.3f)), nullptr);
    // A block standing out of the fog, its top at 1.5.
    ASSERT_NE(MakeModel("Block", "cube.mdl", 0, 1.0f, 0, Tint(0.3f, 0.3f, 0.3f)), nullptr);
    mManager->GetRenderPass("GammaControlPass")->mEnabled = false;
    FrameOf(1.0 / 60.0);
    // The window before any fog object exists, kept as the reference for every fog comparison.
    mClear = Screen();
    // The fog layer is 6 by 6 at height 0.35, covering the floor and cutting through the block.
    ASSERT_NE(MakeEffect("FogLayerEffect", 0.35f, 6.0f, 6.0f), nullptr);
  }

  // How much brighter the fog makes the floor along a screen row.
  int RowChange(const std::vector<uint8_t>& screen, int row) const {
    int change = 0;
    for (int x = 16; x < 48; ++x) {
      const size_t at = (static_cast<size_t>(row) * kSize + static_cast<size_t>(x)) * 4;
      change += screen[at] - mClear[at];
    }
    return change;
  }

  std::vector<uint8_t> mClear;
};

TEST_F(FogTest, TheFarSideOfTheFloorChangesMoreThanTheNearSideAndTheBlockKeepsItsTop) {
  // The block's top at 1.5 is above the fog at 0.35, so that pixel must come out the same with
  // fog.
  const Rgba top = PixelOf(0, 1.5f, 0);
  LogCapture log;
  FrameOf(1.0 / 60.0);
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  const std::vector<uint8_t> fogged = Screen();
  // The floor spans rows 18 to 42.
  const int nearChange = RowChange(fogged, 20);
  const int farChange = RowChange(fogged, 40);
  EXPECT_GT(nearChange, 0);
  EXPECT_GT(farChange, nearChange);
  EXPECT_EQ(PixelOf(0, 1.5f, 0), top);
}

// Fog shows while its object exists, then vanishes on the very next frame after Destroy.
TEST_F(FogTest, DestroyingFogLayerEffectHidesTheFogFromTheNextFrame) {
  FrameOf(1.0 / 60.0);
  EXPECT_NE(Screen(), mClear);
  const float lower = PassNamed<FogLayer>("FogLayer").GetLowerOffset().x;
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("FogLayerEffect"));
  FrameOf(1.0 / 60.0);
  EXPECT_EQ(Screen(), mClear);
  // The scroll goes on meanwhile.
  EXPECT_FLOAT_EQ(PassNamed<FogLayer>("FogLayer").GetLowerOffset().x, lower + FogLayer::sLowerScrollPerFrame);
}

TEST_F(FogTest, SetFogTextureFromAScriptChangesTheFogAndAnUnknownIdKeepsIt) {
  FrameOf(1.0 / 60.0);
  // Row 40 lies on the far floor, where the fog shows most.
  const Rgba white = ScreenPixel(kSize / 2, 40);
  ASSERT_TRUE(RunScript("_renderpasses.getfoglayer().setfogtexture(\"TEX_DOOD_FogLayerThick\");"));
  FrameOf(1.0 / 60.0);
  const Rgba blue = ScreenPixel(kSize / 2, 40);
  // The thick fog texture is blue, so blue must now lead red by more than 40.
  EXPECT_GT(blue.b, blue.r + 40) << blue << " was " << white;

  const Texture* held = PassNamed<FogLayer>("FogLayer").GetFogTexture();
  // The held texture's use count is kept, to check that a failed swap neither takes nor drops a
  // use.
  const mrl::Uint32 uses = held->mUseCount;
  LogCapture log;
  ASSERT_TRUE(RunScript("_renderpasses.getfoglayer().setfogtexture(\"TEX_DOOD_NoSuchFog\");"));
  EXPECT_EQ(PassNamed<FogLayer>("FogLayer").GetFogTexture(), held);
  EXPECT_EQ(held->mUseCount, uses);
  // An unknown id keeps the held texture and logs exactly one warning. The next frame shows the
  // same blue.
  ASSERT_EQ(log.Matching("gives no texture").size(), 1u);
  EXPECT_EQ(log.Matching("gives no texture")[0].level, mrl::LOG_WARNING);
  FrameOf(1.0 / 60.0);
  EXPECT_EQ(ScreenPixel(kSize / 2, 40), blue);
}

}  // namespace
}  // namespace tvk::test
