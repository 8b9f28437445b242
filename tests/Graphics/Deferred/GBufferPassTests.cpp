// The G-buffer passes on a floor seen from above at an angle: what each
// target holds where the floor lies and where nothing was drawn, which
// models each pass draws, and the white texture of a material without a
// diffuse one.
#include <cmath>

#include "DeferredFixture.h"
#include "Graphics/GBufferFill.h"
#include "Graphics/Mesh.h"
#include "Graphics/RenderPass.h"

namespace tvk::test {
namespace {

using GBufferPassTest = DeferredFixture;

constexpr int kCentre = 32;
const Rgba kByteClear{0, 0, 0, 255};

void ExpectNear(const Rgba& actual, const Rgba& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1) << actual;
  EXPECT_NEAR(actual.g, expected.g, 1) << actual;
  EXPECT_NEAR(actual.b, expected.b, 1) << actual;
  EXPECT_NEAR(actual.a, expected.a, 1) << actual;
}

TEST_F(GBufferPassTest, OneFrameFillsTheTargetsWithTheFloorWhereItLiesAndTheClearElsewhere) {
  mManager->Initialise();
  OnlyGBufferPasses();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  // No diffuse texture: the white one shows the tint as it is.
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0,
                      Tint(0.5f, 0.25f, 1.0f) + "<String name=\"GlowFile\">glow.tga</String>"
                                                "<Float32 name=\"GlowBrightness\">3</Float32>"),
            nullptr);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  EXPECT_TRUE(log.Matching("not defined").empty());

  // The camera looks down at 45 degrees: world up is (0, 0.707, 0.707) in
  // view space, and the floor's centre lies 14.14 ahead, of a far plane 50.
  const std::vector<float> normalDepth = FloatTexel("NormalDepthBuffer", kCentre, kCentre);
  const std::vector<float> expected = {0.0f, std::sqrt(0.5f), std::sqrt(0.5f), std::sqrt(200.0f) / kFarPlane};
  for (size_t channel = 0; channel < 4; ++channel) EXPECT_NEAR(normalDepth[channel], expected[channel], 0.02f);
  ExpectNear(Texel("DiffuseSpecBuffer", kCentre, kCentre), {128, 64, 255, 0});
  ExpectNear(Texel("GlowBuffer", kCentre, kCentre), {255, 128, 0, 255});

  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 63}, std::pair{0, 63}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    EXPECT_EQ(FloatTexel("NormalDepthBuffer", x, y), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Texel("DiffuseSpecBuffer", x, y), kByteClear);
    EXPECT_EQ(Texel("GlowBuffer", x, y), kByteClear);
  }
}

struct DrawnCase {
  const char* name;
  std::string members;
  bool dynamic;
  bool drawn;
};

TEST_F(GBufferPassTest, OnlyVisibleOpaqueModelsAreDrawnByThePassOfTheirKind) {
  const std::vector<DrawnCase> cases = {
      {"opaque static", "<Float32 name=\"Alpha\">1</Float32>", false, true},
      {"opaque dynamic", "<Float32 name=\"Alpha\">1</Float32>", true, true},
      {"translucent static", "<Float32 name=\"Alpha\">0.99</Float32>", false, false},
      {"translucent dynamic", "<Float32 name=\"Alpha\">0.99</Float32>", true, false},
      {"hidden", "<Boolean name=\"Visible\">false</Boolean>", false, false},
  };
  mManager->Initialise();
  OnlyGBufferPasses();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  for (const DrawnCase& test : cases) {
    SCOPED_TRACE(test.name);
    OC::Model* floor = MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1) + test.members, test.dynamic);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(mScene->GetActiveCamera(), nullptr);
    Frame();
    const Rgba white{255, 255, 255, 0};
    EXPECT_EQ(Texel("DiffuseSpecBuffer", kCentre, kCentre), test.drawn ? white : kByteClear);
    mrl::ObjectManager::Instance().Destroy(mrl::Hash("Floor"));
  }
}

TEST_F(GBufferPassTest, ABucketOfStaticAndDynamicModelsIsSplitModelByModel) {
  mManager->Initialise();
  OnlyGBufferPasses();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  // One mesh and one material: one bucket, whichever model comes first.
  ASSERT_NE(MakeModel("Left", "cube.mdl", -2, 0.5f, 0, Tint(1, 0, 0), true), nullptr);
  ASSERT_NE(MakeModel("Right", "cube.mdl", 2, 0.5f, 0, Tint(1, 0, 0), false), nullptr);
  const auto leftPixel = [this] { return Texel("DiffuseSpecBuffer", 21, kCentre); };
  const auto rightPixel = [this] { return Texel("DiffuseSpecBuffer", 43, kCentre); };
  const Rgba red{255, 0, 0, 0};

  Frame();
  ASSERT_EQ(mScene->mRenderBuckets.Size(), 1u);
  EXPECT_EQ(leftPixel(), red);
  EXPECT_EQ(rightPixel(), red);

  // Without the dynamic pass only the static model is drawn.
  mManager->GetRenderPass("GBufferPassDynamic")->mEnabled = false;
  Frame();
  EXPECT_EQ(leftPixel(), kByteClear);
  EXPECT_EQ(rightPixel(), red);
  // And without the static pass, which also clears, nothing is drawn anew.
  mManager->GetRenderPass("GBufferPassDynamic")->mEnabled = true;
  mManager->GetRenderPass("GBufferPassStatic")->mEnabled = false;
  Frame();
  EXPECT_EQ(leftPixel(), red);
}

TEST_F(GBufferPassTest, AModelWithoutAPoseIsDrawnUnskinnedInItsBindPose) {
  mManager->Initialise();
  OnlyGBufferPasses();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  OC::Model* column = MakeModel("Column", "column.mdl", 0, 0, 0, Tint(0, 1, 0), true);
  ASSERT_NE(column, nullptr);
  ASSERT_TRUE(column->GetMesh()->mSkinned);
  EXPECT_EQ(GBufferFill::PoseOf(*column), nullptr);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  // The column stands 2 high at the origin: its bind pose covers the centre
  // and the pixels above it, up to about its top.
  EXPECT_EQ(Texel("DiffuseSpecBuffer", kCentre, kCentre), (Rgba{0, 255, 0, 0}));
  EXPECT_EQ(Texel("DiffuseSpecBuffer", kCentre, kCentre + 6), (Rgba{0, 255, 0, 0}));
  EXPECT_EQ(Texel("DiffuseSpecBuffer", kCentre, kCentre + 20), kByteClear);
}

TEST_F(GBufferPassTest, WithoutItsProgramAPassLogsOnceAndDrawsNothingWhileTheFrameGoesOn) {
  mrl::FileSystem::Instance().ClearResources();
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SHD_FRAG_Gbuffer"),
                                          WriteTestFile("broken_gbuffer.glsl", "#version 330 compatibility\nnonsense;\n"));
  RegisterResources();
  LogCapture log;
  mManager->Initialise();
  EXPECT_FALSE(log.Matching("Compile errors in: ").empty());
  EXPECT_FALSE(log.Matching("broken_gbuffer.glsl").empty());
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1)), nullptr);
  for (int frame = 0; frame < 3; ++frame) Frame();
  for (const char* pass : {"GBufferPassStatic", "GBufferPassDynamic"}) {
    SCOPED_TRACE(pass);
    const auto lines = log.Matching(std::string(pass) + " draws nothing: program \"GBufferPass\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  }
  // The later passes still draw: the composed frame reaches the window.
  EXPECT_TRUE(log.Matching("HeatHazePass draws nothing").empty());
  EXPECT_TRUE(log.Matching("FinalPass draws nothing").empty());
}

}  // namespace
}  // namespace tvk::test
