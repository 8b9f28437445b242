// The scene's cull steps for billboards and heat-haze volumes: billboards
// turn towards the active camera, volumes are tested by their Transform's
// box, and objects without a Transform are passed over safely.
#include <string>
#include <vector>

#include "../SceneFixture.h"
#include "ObjectComponents/Billboard.h"
#include "ObjectComponents/HeatHaze.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

using Vector = mrl::Vector3f;

using SceneEffectCullTest = SceneFixture;

struct HazeCullCase {
  const char* what;
  Vector position;
  Vector scale;
  std::string hazeMembers;
  bool inView;
};

// The fixture's camera at (0, 0, 20) sees about ±16.6 in X at z = 0.
const std::vector<HazeCullCase> kHazeCullCases = {
    {"at the origin", {0, 0, 0}, {1, 1, 1}, "", true},
    {"beyond the right edge", {17.5f, 0, 0}, {1, 1, 1}, "", false},
    {"its scale reaches into view (half of it on each side)", {17.5f, 0, 0}, {3, 1, 1}, "", true},
    {"behind the camera", {0, 0, 30}, {1, 1, 1}, "", false},
    {"its own box in view, its Transform's out: out", {30, 0, 0}, {1, 1, 1},
     "<Boolean name=\"UseTransform\">false</Boolean>" + VectorXml("Offset", {-30, 0, 0}) +
         VectorXml("HalfDims", {2, 2, 2}),
     false},
    {"its own box out of view, its Transform's in: in", {10, 0, 0}, {1, 1, 1},
     "<Boolean name=\"UseTransform\">false</Boolean>" + VectorXml("Offset", {0, 40, 0}), true},
};

TEST_F(SceneEffectCullTest, HeatHazeVolumesAreTestedByTheirTransformBox) {
  ASSERT_NE(MakeCamera(), nullptr);
  std::vector<OC::HeatHaze*> hazes;
  for (const HazeCullCase& item : kHazeCullCases) {
    mrl::Object* object =
        Make(item.what, "<Object><Component type=\"Transform\">" + VectorXml("Position", item.position) +
                            VectorXml("Scale", item.scale) + "</Component><Component type=\"HeatHaze\">" +
                            item.hazeMembers + "</Component></Object>");
    hazes.push_back(object->GetComponents().Get<OC::HeatHaze>());
    hazes.back()->mInView = !item.inView;
  }
  Frame();
  for (size_t index = 0; index < hazes.size(); ++index)
    EXPECT_EQ(hazes[index]->mInView, kHazeCullCases[index].inView) << kHazeCullCases[index].what;
}

// A volume whose object has no Transform, or lost it, is out of view; a
// billboard without one is passed over.
TEST_F(SceneEffectCullTest, WithoutTransformAVolumeIsOutOfViewAndABillboardIsLeftAlone) {
  ASSERT_NE(MakeCamera(), nullptr);
  auto* bare = Make("Vent", "<Object><Component type=\"HeatHaze\"/><Component type=\"Billboard\">"
                            "<BillboardType name=\"Type\">2</BillboardType></Component></Object>")
                   ->GetComponents()
                   .Get<OC::HeatHaze>();
  mrl::Object* object = Make("Chimney", "<Object><Component type=\"Transform\"/><Component type=\"HeatHaze\"/>"
                                        "<Component type=\"Billboard\"><BillboardType name=\"Type\">2</BillboardType>"
                                        "</Component></Object>");
  auto* haze = object->GetComponents().Get<OC::HeatHaze>();
  Frame();
  EXPECT_FALSE(bare->mInView);
  EXPECT_TRUE(haze->mInView);
  ASSERT_TRUE(object->GetComponents().Remove(mrl::ComponentType<OC::Transform>()));
  Frame();
  EXPECT_FALSE(haze->mInView);
  EXPECT_EQ(mScene->mHeatHazes.size(), 2u);
  EXPECT_EQ(mScene->mBillboards.size(), 2u);
}

// The cull hands every billboard the active camera: it turns to face it,
// and the Transform's matrix follows in the same frame.
TEST_F(SceneEffectCullTest, BillboardsTurnTowardsTheActiveCamera) {
  OC::Type_Camera* camera = MakeCamera();
  ASSERT_NE(camera, nullptr);
  mrl::Object* object =
      Make("Sprite", "<Object><Component type=\"Transform\">" + Position(6, 0, 0) +
                         "</Component><Component type=\"Billboard\"><BillboardType name=\"Type\">2</BillboardType>"
                         "</Component></Object>");
  auto* transform = object->GetComponents().Get<OC::Transform>();
  transform->GetWorldMatrix();
  OC::Transform* eye = camera->mObject->GetComponents().Get<OC::Transform>();
  eye->mPosition = {10, 5, 0};
  eye->mOrientation = Quaternion::CreateLookAt(eye->mPosition, {0, 0, 0}, {0, 1, 0});
  camera->Invalidate();
  Frame();
  const OC::Transform::Axes axes = OC::Transform::GetAxes(transform->mOrientation);
  EXPECT_NEAR(axes.z.x, 1.0f, 1e-5f);
  EXPECT_NEAR(axes.y.y, 1.0f, 1e-5f);
  EXPECT_NEAR(transform->GetWorldMatrix()[2][0], 1.0f, 1e-5f);
}

}  // namespace
}  // namespace tvk::test
