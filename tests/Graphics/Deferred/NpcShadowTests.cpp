// The shadows of the NPC lights on the light buffer (the dynamic-object
// pass): a box in a lantern's shadow-model list darkens the floor below it,
// lights go in batches of eight, the pass leaves the states it promises,
// and the shadow quality picks the filter shader.
#include <algorithm>
#include <cstring>

#include "EffectFixture.h"
#include "Graphics/DynamicObjPass.h"
#include "Graphics/Shader.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"

namespace tvk::test {
namespace {

// Fixture that lights the floor with a white directional light pointing straight down and no
// ambient, then makes the camera and a white floor. Under this light the floor's brightness comes
// from the directional light alone, so a shadow from the NPC-light pass shows as a large drop.
class NpcShadowTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    // The global lighting is set before Initialise and before any object is made, so the first
    // frame already uses it.
    GlobalLighting::Current().AmbientIntensity = 0.0f;
    GlobalLighting::Current().DirLightIntensity = 1.0f;
    GlobalLighting::Current().DirLightDir = {0.0f, -1.0f, 0.0f};
    GlobalLighting::Current().DirLightDiffuse = mrl::Colour::WHITE;
    mManager->Initialise();
    ASSERT_NE(MakeSceneCamera(), nullptr);
    ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1)), nullptr);
  }

  // A lantern: a small dynamic box carrying an NPC light that looks down
  // from just below it.
  OC::Light* MakeLantern(const std::string& name, float x, float z) {
    // Builds the lantern: a Transform at height 4 scaled to 0.2, a dynamic cube Model, and a Light
    // of type 4. The Light is offset 0.6 down and aimed along −Y with a 40° outer and 30° inner
    // cone, a far plane of 8 and shadow casting on.
    mrl::Object* object = Make(
        name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, 4.0f, z) +
                  Vector("Vector3", "Scale", 0.2f, 0.2f, 0.2f) +
                  "</Component><Component type=\"Model\"><Boolean name=\"IsDynamic\">true</Boolean>"
                  "<String name=\"MeshFile\">cube.mdl</String></Component><Component type=\"Light\">"
                  "<LightType name=\"Type\">4</LightType>" +
                  Vector("Vector3", "Offset", 0, -0.6f, 0) + Vector("Vector3", "mDir", 0, -1, 0) +
                  "<Float32 name=\"mOuterAngle\">40</Float32><Float32 name=\"mInnerAngle\">30</Float32>"
                  "<Float32 name=\"mFarPlane\">8</Float32><Boolean name=\"mCastShadow\">true</Boolean>"
                  "</Component></Object>");
    // Null when Make fails, which is why every caller asserts on the result before using it.
    return object ? object->GetComponents().Get<OC::Light>() : nullptr;
  }

  // Finds the pass by its registered name to read its record of the last frame's batches. The test
  // relies on that name resolving to a DynamicObjPass.
  DynamicObjPass& Pass() { return *dynamic_cast<DynamicObjPass*>(mManager->GetRenderPass("DynamicObjPass")); }

  // Looks up the linked "NpcLight" program and reports whether any of its shaders carries the
  // given resource id. A missing program counts as false, so every check on it fails rather than
  // crashing.
  bool NpcLightHas(const char* shaderId) const {
    const auto& programs = mrl::Services::Get<GraphicsManager>()->mPrograms;
    const auto found = programs.find("NpcLight");
    if (found == programs.end()) return false;
    const auto& shaders = found->second->mShaders;
    return std::any_of(shaders.begin(), shaders.end(),
                       [shaderId](const Shader* shader) { return std::strcmp(shader->mResourceId, shaderId) == 0; });
  }
};

// The box at height 2 lies between the lantern's light and the floor, and it is registered in the
// lantern's shadow-model list.
TEST_F(NpcShadowTest, AnOccluderInTheLanternsShadowListDarkensTheFloorBelowIt) {
  OC::Light* lantern = MakeLantern("Lantern", 0, 0);
  ASSERT_NE(lantern, nullptr);
  ASSERT_TRUE(lantern->HasShadowMap());
  OC::Model* box = MakeModel("Box", "cube.mdl", 0, 2.0f, 0, Tint(1, 1, 1), true);
  ASSERT_NE(box, nullptr);
  lantern->RegisterModelShadow(box);

  // The frame with the pass switched off gives reference values at a point under the box (z = 0.7)
  // and at a point past its shadow (z = 1.8).
  mManager->GetRenderPass("DynamicObjPass")->mEnabled = false;
  FrameOf(1.0 / 60.0);
  const Rgba shadowWithout = PixelOf(0, 0, 0.7f);
  const Rgba litWithout = PixelOf(0, 0, 1.8f);
  mManager->GetRenderPass("DynamicObjPass")->mEnabled = true;
  LogCapture log;
  FrameOf(1.0 / 60.0);
  EXPECT_TRUE(log.Matching("draws nothing").empty());
  const Rgba shadowWith = PixelOf(0, 0, 0.7f);
  // The pass must take more than 150 off the summed channels under the box while moving the lit
  // point by at most 6. Its single lantern makes one batch of one.
  EXPECT_LT(Brightness(shadowWith) + 150, Brightness(shadowWithout)) << shadowWith << " " << shadowWithout;
  EXPECT_NEAR(Brightness(PixelOf(0, 0, 1.8f)), Brightness(litWithout), 6);
  EXPECT_EQ(Pass().GetLastBatchSizes(), (std::vector<mrl::Uint32>{1}));
}

// Nine lanterns 0.5 apart, from x = −2 to x = 2; eight fill the first batch and the ninth starts a
// second.
TEST_F(NpcShadowTest, NineLanternsMakeBatchesOfEightAndOneAndTheStatesAreRestored) {
  for (int i = 0; i < 9; ++i) ASSERT_NE(MakeLantern("Lantern" + std::to_string(i), -2.0f + 0.5f * i, 0), nullptr);
  FrameOf(1.0 / 60.0);
  EXPECT_EQ(Pass().GetLastBatchSizes(), (std::vector<mrl::Uint32>{8, 1}));

  // Read right after the pass: later passes set their own states.
  OnlyPasses({"GBufferPassStatic", "GBufferPassDynamic", "LightPass", "DynamicObjPass"});
  // Also after a frame with lights but none qualifying.
  for (OC::Light* light : mScene->mNPCLights) light->mOn = false;
  // Each of the two frames runs with every NPC light off. After each one, the pass must have left
  // a full stencil write mask, back-face culling enabled and the stencil test off.
  for (int frame = 0; frame < 2; ++frame) {
    FrameOf(1.0 / 60.0);
    GLint mask = 0, face = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(mask & 0xFF, 0xFF);
    EXPECT_EQ(face, GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  }
  // With no light qualifying, the last batch list is empty rather than kept from the earlier frame
  // of eight and one.
  EXPECT_TRUE(Pass().GetLastBatchSizes().empty());
}

// Each condition is broken alone and restored before the next, so each false result comes from
// that one condition. The conditions are model alpha below 1, the model not casting shadows, the
// light not casting shadows, and the light not visible.
TEST_F(NpcShadowTest, OnlyOpaqueVisibleShadowCastingLightsWithAShadowMapQualify) {
  OC::Light* lantern = MakeLantern("Lantern", 0, 0);
  ASSERT_NE(lantern, nullptr);
  OC::Model& model = *lantern->mModel;
  EXPECT_TRUE(DynamicObjPass::Qualifies(*lantern));
  model.mAlpha = 0.99f;
  EXPECT_FALSE(DynamicObjPass::Qualifies(*lantern));
  model.mAlpha = 1.0f;
  model.mCastShadow = false;
  EXPECT_FALSE(DynamicObjPass::Qualifies(*lantern));
  model.mCastShadow = true;
  lantern->mCastShadow = false;
  EXPECT_FALSE(DynamicObjPass::Qualifies(*lantern));
  lantern->mCastShadow = true;
  lantern->mVisible = false;
  EXPECT_FALSE(DynamicObjPass::Qualifies(*lantern));
  lantern->mVisible = true;
  EXPECT_TRUE(DynamicObjPass::Qualifies(*lantern));
  // Casting shadows without a map to read them from: no batch.
  lantern->mShadowMaps.clear();
  // Once the shadow maps are cleared, Qualifies fails and the frame also records no batch, so the
  // predicate and the pass's selection agree.
  EXPECT_FALSE(DynamicObjPass::Qualifies(*lantern));
  FrameOf(1.0 / 60.0);
  EXPECT_TRUE(Pass().GetLastBatchSizes().empty());
}

// Shadow quality 0 links the 1×1 PCF fragment shader next to the NpcLight one. Quality 2 swaps in
// the 3×3 one and drops the 1×1. The light-volume vertex shader stays linked at both settings.
TEST_F(NpcShadowTest, TheShadowQualityPicksThePcfShaderOfNpcLight) {
  auto* graphics = mrl::Services::Get<GraphicsManager>();
  graphics->SetShadowQuality(0);
  EXPECT_TRUE(NpcLightHas("SHD_FRAG_Pcf1x1"));
  EXPECT_TRUE(NpcLightHas("SHD_FRAG_NpcLight"));
  graphics->SetShadowQuality(2);
  EXPECT_TRUE(NpcLightHas("SHD_FRAG_Pcf3x3"));
  EXPECT_FALSE(NpcLightHas("SHD_FRAG_Pcf1x1"));
  EXPECT_TRUE(NpcLightHas("SHD_VERT_LightVolume"));
}

}  // namespace
}  // namespace tvk::test
