// The sample level's attachables and luminance as the game plays them: the
// figure carries a box in its hand, the crate rides on the walking block, the lamp above it turns its light with
// the block, the level's luminance map is loaded and the level script prints
// the crate's light value when the key L is pressed (and only then).
#include <gtest/gtest.h>

#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "Graphics/LuminanceReader.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/Attachable.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Luminance.h"
#include "ObjectComponents/Transform.h"
#include "vlm/Input/KeyboardManager.h"

namespace tvk::test {
namespace {

using AttachableSampleLevelTest = SampleGameFixture;

mrl::Object* Find(const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); }

TEST_F(AttachableSampleLevelTest, TheCrateRidesTheWalkerAndTheKeyLPrintsItsLightValue) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  // The scene loads the level's luminance map when the level has loaded.
  SceneManager& scene = *mrl::Services::Get<SceneManager>();
  scene.Initialise();
  mrl::Services::Get<LuminanceReader>()->Initialise();

  ASSERT_TRUE(LoadLevel("level01"));
  EXPECT_TRUE(mrl::Services::Get<LuminanceReader>()->HasMap());
  EXPECT_TRUE(log.Contains("Loaded luminance map from: levels/level01.lmap"));
  mrl::Object* walker = Find("Walker01");
  mrl::Object* crate = Find("CarriedCrate01");
  mrl::Object* lamp = Find("WalkerLamp01");
  ASSERT_TRUE(walker && crate && lamp);
  ASSERT_NE(scene.GetActiveCamera(), nullptr);

  Tick(150);
  const OC::Transform& walkerPlace = *walker->GetComponents().Get<OC::Transform>();
  const mrl::Vector3f cratePosition = crate->GetComponents().Get<OC::Transform>()->mPosition;
  // The walker's script may move it after the crate followed in the same
  // frame: within one frame's walk (1.5 units a second).
  EXPECT_NEAR(cratePosition.x, walkerPlace.mPosition.x, 0.03f);
  EXPECT_NEAR(cratePosition.y, walkerPlace.mPosition.y + 0.75f, 1e-4f);
  EXPECT_NEAR(cratePosition.z, walkerPlace.mPosition.z, 0.03f);
  // Ahead of the walker (its -Z axis) and down.
  const OC::Transform::Axes axes = OC::Transform::GetAxes(walkerPlace.mOrientation);
  const mrl::Vector3f direction = lamp->GetComponents().Get<OC::Light>()->mDir;
  EXPECT_LT(direction.y, -0.5f);
  EXPECT_LT(direction.Dot(axes.z), -0.7f);
  // The map's light under the crate (the value has moved halfway towards it
  // every frame), somewhere between the darkest and the brightest cells.
  const float value = crate->GetComponents().Get<OC::Luminance>()->GetLightValue();
  EXPECT_GE(value, 0.14f);
  EXPECT_LE(value, 0.8602f);
  EXPECT_TRUE(log.Matching("light value is").empty()) << "printed on a key, not on a timer";
  mrl::Services::Get<vlm::KeyboardManager>()->OnKeyClick.Fire(static_cast<vlm::Key::Code>('l'), 0);
  const auto printed = log.Matching("level01: the carried crate's light value is");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].text.find(std::to_string(value).substr(0, 4)), std::string::npos) << printed[0].text;

  // The box in the figure's right hand: on the hand bone, within the pose
  // change of one frame (the controller may pose after the box followed).
  mrl::Object* figure = Find("Figure01");
  mrl::Object* box = Find("HandBox01");
  ASSERT_TRUE(figure && box);
  const OC::Attachable& attachable = *box->GetComponents().Get<OC::Attachable>();
  EXPECT_TRUE(attachable.IsAttached());
  EXPECT_EQ(attachable.mAttachableType, kAttachBone);
  const mrl::Vector3f hand = figure->GetComponents().Get<OC::AnimationController>()->GetBoneWorldPos("Hand_R");
  const mrl::Vector3f boxPosition = box->GetComponents().Get<OC::Transform>()->mPosition;
  EXPECT_LT(boxPosition.DistanceSquared(hand), 0.15f * 0.15f);
  EXPECT_TRUE(log.Matching("A script error").empty());

  mrl::Services::Get<LuminanceReader>()->Shutdown();
  scene.Shutdown();
}

}  // namespace
}  // namespace tvk::test
