// The sample level's projector as the game runs it: seen from the
// first-person camera at load, it casts its slide on the floor below it and
// leaves the floor around the footprint as it was.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../Graphics/GLTestSupport.h"
#include "RunningGameFixture.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/ProjTexturePass.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/ProjectiveTexture.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace tvk::test {
namespace {

class ProjectorSampleLevelTest : public SampleLevelGameFixture {
 protected:
  // The passes drawn once more, the window's image read back.
  std::vector<uint8_t> DrawnImage() {
    mrl::Services::Get<RenderPassManager>()->Draw(mrl::GameTime(0.0, kFrame));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::sCurrent = 0;
    glReadBuffer(GL_BACK);
    const vlm::GameWindowSize size = WindowSize();
    return ReadPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height));
  }

  static vlm::GameWindowSize WindowSize() {
    return mrl::Services::Get<vlm::GameWindow>()->GetSettings().WindowDimensions;
  }

  // The byte offset of the pixel where a world point appears.
  static size_t PixelOffsetOf(float x, float y, float z) {
    OC::Type_Camera& camera = *mrl::Services::Get<SceneManager>()->GetActiveCamera();
    const mrl::Matrix4 clip = camera.GetViewProjectionMatrix().Concatenate(mrl::Matrix4::Translation(x, y, z));
    const vlm::GameWindowSize size = WindowSize();
    const auto column = static_cast<size_t>((clip[3][0] / clip[3][3] * 0.5f + 0.5f) * static_cast<float>(size.Width));
    const auto row = static_cast<size_t>((clip[3][1] / clip[3][3] * 0.5f + 0.5f) * static_cast<float>(size.Height));
    return (row * size.Width + column) * 4;
  }

  static bool SamePixel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t at) {
    return a[at] == b[at] && a[at + 1] == b[at + 1] && a[at + 2] == b[at + 2];
  }
};

TEST_F(ProjectorSampleLevelTest, TheProjectorCastsItsSlideOnTheFloorBelowIt) {
  Frames(3);
  const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash("Projector01"));
  ASSERT_NE(object, nullptr);
  const auto* projector = object->GetComponents().Get<OC::ProjectiveTexture>();
  ASSERT_NE(projector, nullptr);
  EXPECT_NE(projector->GetDiffuseTexture(), nullptr) << "TEX_MISC_ProjectorSlide";
  EXPECT_TRUE(projector->mVisible);

  RenderPassManager& passes = *mrl::Services::Get<RenderPassManager>();
  auto& pass = *dynamic_cast<ProjTexturePass*>(passes.GetRenderPass("ProjTexturePass"));
  const std::vector<uint8_t> with = DrawnImage();
  EXPECT_EQ(pass.GetLastFrame().mBatchSizes, std::vector<mrl::Uint32>{1});
  pass.mEnabled = false;
  const std::vector<uint8_t> without = DrawnImage();
  pass.mEnabled = true;

  // The slide's disc lies on the floor around (1, 0, 3.5), about 1.2
  // across; two units beyond it the floor is untouched.
  const std::vector<std::pair<float, float>> inside{{1.0f, 3.5f}, {0.5f, 3.0f}, {1.5f, 4.0f}};
  const std::vector<std::pair<float, float>> outside{{-1.5f, 3.5f}, {3.5f, 3.5f}, {1.0f, 1.0f}};
  for (auto [x, z] : inside) EXPECT_FALSE(SamePixel(with, without, PixelOffsetOf(x, 0, z))) << x << ", " << z;
  for (auto [x, z] : outside) EXPECT_TRUE(SamePixel(with, without, PixelOffsetOf(x, 0, z))) << x << ", " << z;
}

}  // namespace
}  // namespace tvk::test
