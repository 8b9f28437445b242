// The G-buffer pass skins a model by its animation controller's pose: the
// sample figure's right arm, read back from the G-buffer, hangs in its bind
// pose until the first pose, then moves between two poses of a clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AnimFileWriter.h"
#include "DeferredFixture.h"
#include "Graphics/GBufferFill.h"
#include "ObjectComponents/AnimationController.h"
#include "SampleFigure.h"
#include "mrl/Vector4.h"

namespace tvk::test {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kUpperArmR = 8;
const Rgba kGreen{0, 255, 0, 0};
const Rgba kByteClear{0, 0, 0, 255};

class FigurePoseTest : public DeferredFixture {
 protected:
  void SetUp() override {
    DeferredFixture::SetUp();
    ASSERT_TRUE(tools::FigureMesh().Write((mFolder / "figure.mdl").string()));
    // The idle clip with every bone still and the right arm turning about x
    // from hanging (time 0) to raised over the shoulder (time 1).
    tools::AnimFileWriter raise = tools::FigureAnimation(tools::FigureClip::Idle);
    raise.mDuration = 1.0f;
    for (size_t bone = 0; bone < raise.mTracks.size(); ++bone) {
      auto& track = raise.mTracks[bone];
      track.resize(2);
      track[1] = track[0];
      track[1].time = 1.0f;
      track[0].rotation = {1, 0, 0, 0};
      track[1].rotation = bone == kUpperArmR ? tools::AnimFileWriter::AxisAngle({1, 0, 0}, kPi) : track[0].rotation;
    }
    ASSERT_TRUE(raise.Write((mFolder / "raise.anim").string()));
    Register("figure.mdl");
    Register("raise.anim");
  }

  // The pixel of the world point in the active camera's image.
  std::pair<int, int> PixelOf(OC::Type_Camera& camera, float x, float y, float z) {
    camera.UpdateViewMatrix();
    const mrl::Vector4<float> clip = camera.GetViewProjectionMatrix() * mrl::Vector4<float>(x, y, z, 1.0f);
    const auto toPixel = [](float ndc) { return static_cast<int>(std::floor((ndc * 0.5f + 0.5f) * kSize)); };
    return {toPixel(clip.x / clip.w), toPixel(clip.y / clip.w)};
  }
};

TEST_F(FigurePoseTest, TheArmHangsUnskinnedBeforeThePoseThenMovesBetweenTwoPoses) {
  mManager->Initialise();
  OnlyGBufferPasses();
  // A camera 2 units in front of the right arm, looking back at it.
  mrl::Object* eye = Make("Eye", "<Object><Component type=\"Transform\">" +
                                     Vector("Vector3", "Position", -0.28f, 1.7f, 2.0f) +
                                     "</Component><Component type=\"Type_Camera\"><Float32 name=\"FOV\">45</Float32>"
                                     "<Float32 name=\"NearPlane\">0.1</Float32><Float32 name=\"FarPlane\">20</Float32>"
                                     "<Boolean name=\"SetActive\">true</Boolean></Component></Object>");
  ASSERT_NE(eye, nullptr);
  OC::Type_Camera& camera = *eye->GetComponents().Get<OC::Type_Camera>();
  mrl::Object* figure =
      Make("Figure", "<Object><Component type=\"Transform\"/><Component type=\"Model\"><Boolean name=\"IsDynamic\">"
                     "true</Boolean><String name=\"MeshFile\">figure.mdl</String>" + Tint(0, 1, 0) +
                     "</Component><Component type=\"AnimationController\"/></Object>");
  ASSERT_NE(figure, nullptr);
  OC::Model& model = *figure->GetComponents().Get<OC::Model>();
  OC::AnimationController& controller = *figure->GetComponents().Get<OC::AnimationController>();
  ASSERT_TRUE(controller.RegisterAnimation("Raise", "raise.anim", 1.0f, 0.0f));

  // The middle of the forearm, hanging and raised.
  const auto [hangingX, hangingY] = PixelOf(camera, -0.28f, 1.25f, 0.0f);
  const auto [raisedX, raisedY] = PixelOf(camera, -0.28f, 2.15f, 0.0f);
  ASSERT_GT(raisedY, hangingY + 10);
  const auto hanging = [&] { return Texel("DiffuseSpecBuffer", hangingX, hangingY); };
  const auto raised = [&] { return Texel("DiffuseSpecBuffer", raisedX, raisedY); };

  EXPECT_EQ(GBufferFill::PoseOf(model), nullptr);
  Frame();
  EXPECT_EQ(hanging(), kGreen) << "the bind pose, unskinned";
  EXPECT_EQ(raised(), kByteClear);

  ASSERT_TRUE(controller.PauseAt("Raise", 2.0f, 0.0f, 0, 1));  // past the end: the last keys
  controller.UpdateAnimation(0.0f, true);
  ASSERT_NE(GBufferFill::PoseOf(model), nullptr);
  Frame();
  EXPECT_EQ(hanging(), kByteClear);
  EXPECT_EQ(raised(), kGreen);

  ASSERT_TRUE(controller.PauseAt("Raise", 0.0f, 0.0f, 1, 2));
  controller.UpdateAnimation(0.0f, true);
  Frame();
  EXPECT_EQ(hanging(), kGreen);
  EXPECT_EQ(raised(), kByteClear);
}

}  // namespace
}  // namespace tvk::test
