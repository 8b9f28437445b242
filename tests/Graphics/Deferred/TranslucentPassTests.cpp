// The translucent pass over a blue floor lit by white ambient light alone,
// read back from "SceneTexture": overlapping quads blend from the farthest
// to the nearest and, at equal depth, in the order of the scene's list;
// which models the pass takes; "setalpha" 1 handing a model to the G-buffer;
// an animated model skinned once posed; a pass that cannot draw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimFileWriter.h"
#include "EffectFixture.h"
#include "Graphics/TranslucentPass.h"
#include "ObjectComponents/AnimationController.h"

namespace tvk::test {
namespace {

constexpr int kCentre = 32;

struct Colour {
  double r, g, b;
};

constexpr Colour kBlue{0, 0, 1};
constexpr Colour kRed{1, 0, 0};
constexpr Colour kGreen{0, 1, 0};

// The colour blended over what lies under it with the alpha.
Colour Over(const Colour& top, double alpha, const Colour& under) {
  return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
          top.b * alpha + under.b * (1 - alpha)};
}

Rgba Bytes(const Colour& colour) {
  const auto byte = [](double value) { return static_cast<uint8_t>(std::lround(value * 255)); };
  return {byte(colour.r), byte(colour.g), byte(colour.b), 255};
}

class TranslucentPassTest : public EffectFixture {
 protected:
  void Start() {
    mManager->Initialise();
    LightByWhiteAmbientAlone();
    ASSERT_NE(MakeSceneCamera(), nullptr);
    ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(0, 0, 1)), nullptr);
  }

  static std::string Alpha(float alpha) {
    return "<Float32 name=\"Alpha\">" + std::to_string(alpha) + "</Float32>";
  }

  // A 6 x 6 quad of the tint at the height, with the alpha.
  OC::Model* MakeQuad(const std::string& name, float y, const Colour& tint, float alpha) {
    return MakeModel(name, "floor.mdl", 0, y, 0,
                     Tint(static_cast<float>(tint.r), static_cast<float>(tint.g), static_cast<float>(tint.b)) +
                         Alpha(alpha));
  }

  // "SceneTexture" at the window's centre, alpha left out (the blend
  // changes it too).
  Rgba SceneAtCentre() const { return Opaque(Texel("SceneTexture", kCentre, kCentre)); }
  Rgba SceneAt(float x, float y, float z) {
    const auto [column, row] = PixelAt(x, y, z);
    return Opaque(Texel("SceneTexture", column, row));
  }
  static Rgba Opaque(Rgba pixel) {
    pixel.a = 255;
    return pixel;
  }

  TranslucentPass& Pass() const { return *dynamic_cast<TranslucentPass*>(mManager->GetRenderPass("TranslucentPass")); }

  // With a translucent quad in view, after one whole frame: the target
  // taken away, then three frames of the translucent pass alone log once
  // and leave "SceneTexture" as it was.
  template <class TakeAway>
  void ExpectMissingTargetLogged(const std::string& logged, TakeAway takeAway) {
    Start();
    ASSERT_NE(MakeQuad("Quad", 1, kRed, 0.5f), nullptr);
    Frame();
    OnlyPasses({"TranslucentPass"});
    takeAway();
    const Rgba before = SceneAtCentre();
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) Frame();
    const auto lines = log.Matching("TranslucentPass draws nothing: " + logged);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
    EXPECT_EQ(SceneAtCentre(), before);
  }

  std::vector<OC::Model*> Collected() const {
    std::vector<OC::Model*> models;
    for (const auto& [depth, model] : Pass().CollectModels(*mScene->GetActiveCamera())) models.push_back(model);
    return models;
  }
};

TEST_F(TranslucentPassTest, OverlappingQuadsBlendFromTheFarthestToTheNearest) {
  Start();
  // The nearer quad joins the list first: the depth decides, not the list.
  ASSERT_NE(MakeQuad("Near", 2, kGreen, 0.5f), nullptr);
  ASSERT_NE(MakeQuad("Far", 1, kRed, 0.5f), nullptr);
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  ExpectNearPixel(SceneAtCentre(), Bytes(Over(kGreen, 0.5, Over(kRed, 0.5, kBlue))), 2);
}

TEST_F(TranslucentPassTest, QuadsAtEqualDepthBlendInTheOrderTheyBecameTranslucent) {
  Start();
  OC::Model* red = MakeQuad("Red", 1, kRed, 0.5f);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(MakeQuad("Green", 1, kGreen, 0.5f), nullptr);
  Frame();
  ExpectNearPixel(SceneAtCentre(), Bytes(Over(kGreen, 0.5, Over(kRed, 0.5, kBlue))), 2);
  // Opaque and translucent again: red is last in the list now.
  red->SetAlpha(1.0f);
  red->SetAlpha(0.5f);
  Frame();
  ExpectNearPixel(SceneAtCentre(), Bytes(Over(kRed, 0.5, Over(kGreen, 0.5, kBlue))), 2);
}

TEST_F(TranslucentPassTest, OnlyVisibleTranslucentModelsWithAMeshInTheFrustumAreTaken) {
  Start();
  OC::Model* inView = MakeQuad("InView", 1, kRed, 0.5f);
  ASSERT_NE(inView, nullptr);
  ASSERT_NE(MakeModel("FarAway", "floor.mdl", 100, 1, 0, Alpha(0.5f)), nullptr);
  ASSERT_NE(MakeModel("Hidden", "floor.mdl", 0, 2, 0, Alpha(0.5f) + "<Boolean name=\"Visible\">false</Boolean>"),
            nullptr);
  OC::Model* meshless = MakeModel("Meshless", "missing.mdl", 0, 1, 0, Alpha(0.5f));
  ASSERT_NE(meshless, nullptr);
  ASSERT_EQ(meshless->GetMesh(), nullptr);
  EXPECT_EQ(mScene->mTranslucentModels.size(), 4u) << "every translucent model is listed";

  LogCapture log;
  Frame();
  EXPECT_EQ(Collected(), std::vector<OC::Model*>{inView});
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  ExpectNearPixel(SceneAtCentre(), Bytes(Over(kRed, 0.5, kBlue)), 2);
}

TEST_F(TranslucentPassTest, SetAlphaOneHandsTheModelToTheGBufferPasses) {
  Start();
  OC::Model* quad = MakeQuad("Quad", 1, kRed, 0.5f);
  ASSERT_NE(quad, nullptr);
  Frame();
  ExpectNearPixel(SceneAtCentre(), Bytes(Over(kRed, 0.5, kBlue)), 2);

  quad->SetAlpha(1.0f);
  EXPECT_TRUE(mScene->mTranslucentModels.empty());
  Frame();
  EXPECT_TRUE(Collected().empty());
  EXPECT_EQ(SceneAtCentre(), Bytes(kRed)) << "drawn opaque by the G-buffer";
}

TEST_F(TranslucentPassTest, AnAnimatedModelIsDrawnInItsBindPoseUntilPosedThenSkinned) {
  // The column's upper bone moved one unit along x.
  using Key = tools::AnimFileWriter::Key;
  tools::AnimFileWriter lean;
  lean.mDuration = 1.0f;
  lean.mTracks = {{Key{0.0f}, Key{1.0f}}, {Key{0.0f, {1, 1, 0}}, Key{1.0f, {1, 1, 0}}}};
  lean.mBoxMin = {-0.25f, 0, -0.25f};
  lean.mBoxMax = {1.25f, 2, 0.25f};
  ASSERT_TRUE(lean.Write((mFolder / "lean.anim").string()));
  Register("lean.anim");
  ASSERT_TRUE(tools::MeshFileWriter::FloorPlane(20.0f).Write((mFolder / "big_floor.mdl").string()));
  Register("big_floor.mdl");
  Start();
  ASSERT_NE(MakeModel("BigFloor", "big_floor.mdl", 0, -0.01f, 0, Tint(0, 0, 1)), nullptr);
  // Twice the sample column: its upper box 1 wide from 2 to 4 high. Its top
  // face is looked at, with only the floor behind it.
  mrl::Object* column =
      Make("Column", "<Object><Component type=\"Transform\">" + Vector("Vector3", "Scale", 2, 2, 2) +
                         "</Component><Component type=\"Model\"><Boolean name=\"IsDynamic\">true</Boolean>"
                         "<String name=\"MeshFile\">column.mdl</String>" + Tint(1, 0, 0) + Alpha(0.5f) +
                         "</Component><Component type=\"AnimationController\"/></Object>");
  ASSERT_NE(column, nullptr);
  auto& controller = *column->GetComponents().Get<OC::AnimationController>();
  ASSERT_TRUE(controller.RegisterAnimation("Lean", "lean.anim", 1.0f, 1.0f));
  const Rgba blended = Bytes(Over(kRed, 0.5, kBlue));
  const Rgba floor = Bytes(kBlue);

  Frame();
  ExpectNearPixel(SceneAt(0, 4, 0), blended, 2);
  EXPECT_EQ(SceneAt(2, 4, 0), floor);

  ASSERT_TRUE(controller.Run("Lean", -1, false, 0, 1));
  controller.UpdateAnimation(0.25f, true);
  Frame();
  EXPECT_EQ(SceneAt(0, 4, 0), floor);
  ExpectNearPixel(SceneAt(2, 4, 0), blended, 2);
}

TEST_F(TranslucentPassTest, WithoutTheLightBufferTheLogSaysSoOnceAndTheSceneIsLeftAlone) {
  ExpectMissingTargetLogged("texture \"LightBuffer\"", [this] { mManager->DestroyTexture("LightBuffer"); });
}

TEST_F(TranslucentPassTest, WithoutTheGBufferDepthTheLogSaysSoOnceAndTheSceneIsLeftAlone) {
  ExpectMissingTargetLogged("frame buffer \"GBuffer_FBO\"", [this] { mManager->DestroyFrameBuffer("GBuffer_FBO"); });
}

TEST_F(TranslucentPassTest, WithoutItsProgramTheLogSaysSoOnceAndTheFrameGoesOn) {
  mrl::FileSystem::Instance().ClearResources();
  mrl::FileSystem::Instance().AddResource(
      mrl::Hash("SHD_FRAG_Translucent"),
      WriteTestFile("broken_translucent.glsl", "#version 330 compatibility\nnonsense;\n"));
  RegisterResources();
  Start();
  ASSERT_NE(MakeQuad("Quad", 1, kRed, 0.5f), nullptr);
  LogCapture log;
  for (int frame = 0; frame < 3; ++frame) Frame();
  const auto lines = log.Matching("TranslucentPass draws nothing: program \"Translucent\"");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_EQ(SceneAtCentre(), Bytes(kBlue)) << "the floor, nothing over it";
  EXPECT_TRUE(log.Matching("FinalPass draws nothing").empty());
}

}  // namespace
}  // namespace tvk::test
