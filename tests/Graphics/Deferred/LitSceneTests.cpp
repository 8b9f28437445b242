// The whole deferred frame with lights, read back from the window: a red
// point light on a white floor, and a spot light whose shadow map puts an
// occluder's shadow on the floor. Ambient and directional light are off, so
// every pixel shows the lights alone.
#include "Core/GlobalLighting.h"
#include "DeferredFixture.h"
#include "ObjectComponents/Light.h"

namespace tvk::test {
namespace {

class LitSceneTest : public DeferredFixture {
 protected:
  void SetUp() override {
    DeferredFixture::SetUp();
    mSavedLighting = GlobalLighting::Current();
    GlobalLighting::Current().AmbientIntensity = 0.0f;
    GlobalLighting::Current().DirLightIntensity = 0.0f;
  }
  void TearDown() override {
    GlobalLighting::Current() = mSavedLighting;
    DeferredFixture::TearDown();
  }

  static std::string Colour(float r, float g, float b) {
    return "<Colour name=\"Diffuse\"><Float32 name=\"R\">" + std::to_string(r) + "</Float32><Float32 name=\"G\">" +
           std::to_string(g) + "</Float32><Float32 name=\"B\">" + std::to_string(b) +
           "</Float32><Float32 name=\"A\">1</Float32></Colour>";
  }

  OC::Light* MakeLight(const std::string& name, float x, float y, float z, const std::string& members) {
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, y, z) +
                                         "</Component><Component type=\"Light\">" + members + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::Light>() : nullptr;
  }

  static int Brightness(const Rgba& pixel) { return pixel.r + pixel.g + pixel.b; }

  GlobalLighting mSavedLighting;
};

TEST_F(LitSceneTest, ARedPointLightReddensTheFloorWithinItsRadiusOnly) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1)), nullptr);
  ASSERT_NE(MakeLight("Red", -1.5f, 1.0f, 0.0f,
                      "<LightType name=\"Type\">1</LightType><Float32 name=\"mSphereRadius\">2.5</Float32>"
                      "<Float32 name=\"Intensity\">1</Float32>" +
                          Colour(1.0f, 0.1f, 0.1f)),
            nullptr);
  LogCapture log;
  Frame();
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());

  const Rgba inside = PixelOf(-1.5f, 0.0f, 0.0f);
  const Rgba outside = PixelOf(2.0f, 0.0f, 0.0f);
  EXPECT_GT(Brightness(inside), Brightness(outside) + 60) << inside << " " << outside;
  EXPECT_GT(inside.r, 2 * inside.g) << inside;
  EXPECT_GT(inside.r, 2 * inside.b) << inside;
  // (1 − 1 / 2.5)² of full red, a metre below the light.
  EXPECT_NEAR(inside.r, 92, 8) << inside;
}

TEST_F(LitSceneTest, AnOccluderUnderAShadowCastingSpotLightDarkensTheFloorBelowIt) {
  mManager->Initialise();
  ASSERT_NE(MakeSceneCamera(), nullptr);
  ASSERT_NE(MakeModel("Floor", "floor.mdl", 0, 0, 0, Tint(1, 1, 1)), nullptr);
  ASSERT_NE(MakeModel("Occluder", "cube.mdl", 2.0f, 2.0f, 0.0f, Tint(1, 1, 1)), nullptr);
  OC::Light* spot = MakeLight("Spot", 2.0f, 5.0f, 0.0f,
                              "<LightType name=\"Type\">3</LightType><Float32 name=\"Intensity\">1</Float32>" +
                                  Vector("Vector3", "mDir", 0, -1, 0) +
                                  "<Float32 name=\"mOuterAngle\">35</Float32><Float32 name=\"mInnerAngle\">25"
                                  "</Float32><Float32 name=\"mFarPlane\">10</Float32>"
                                  "<Boolean name=\"mCastShadow\">true</Boolean>" +
                                  Colour(1, 1, 1));
  ASSERT_NE(spot, nullptr);
  ASSERT_TRUE(spot->HasShadowMap());
  LogCapture log;
  Frame();
  Frame();
  EXPECT_TRUE(log.Matching("draws nothing").empty());

  // The cube, 1.5 to 2.5 high, throws its shadow over z from -1 to 1 below
  // the light; the camera sees the floor at z = 0.6 past the cube.
  const Rgba shadow = PixelOf(2.0f, 0.0f, 0.6f);
  const Rgba lit = PixelOf(2.0f, 0.0f, 1.6f);
  EXPECT_GT(Brightness(lit), Brightness(shadow) + 120) << lit << " " << shadow;
  EXPECT_GT(lit.r, 150) << lit;
}

}  // namespace
}  // namespace tvk::test
