// Walls and traps give their object's physics body the box of one grid square.
#include <string>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"

namespace tvk::test {
namespace {

using WallBodyTest = ComponentFixture;

// With a grid square size of 2.0 passed to `Create`, a wall or a trap sets its Physics body to the
// box `GridSquareBox::ForSquareSize(2)` gives: shape 2, edges 2, half extents 1, radius sqrt 2.
TEST_F(WallBodyTest, AWallOrTrapBodyIsOneGridSquareWide) {
  mrl::Services::Get<LevelManager>()->mSystem.Create(16, 16, 2.0f);
  for (const char* tag : {"Type_Wall", "Type_Trap"}) {
    SCOPED_TRACE(tag);
    mrl::Object* object = Make(std::string("Block_") + tag,
                               std::string("<Object><Component type=\"Transform\"/><Component type=\"Physics\"/>"
                                           "<Component type=\"") + tag + "\"/></Object>");
    // `mBody` is used directly, so Physics must have built its body by the time `Make` returns.
    const Body& body = *object->GetComponents().Get<OC::Physics>()->mBody;
    EXPECT_EQ(body.mShape, 2u);
    EXPECT_EQ(body.GetBoxDimensions(), mrl::Vector3<float>(2, 2, 2));
    EXPECT_EQ(body.GetHalfBoxDimensions(), mrl::Vector3<float>(1, 1, 1));
    EXPECT_FLOAT_EQ(body.mBoundingRadius, 1.4142135f);
  }
}

// Without a Physics component the wall has no body to shape, but it still joins its group.
TEST_F(WallBodyTest, WithoutPhysicsAWallOnlyTagsItsObject) {
  mrl::Object* object = Make("Plain", "<Object><Component type=\"Transform\"/><Component type=\"Type_Wall\"/></Object>");
  EXPECT_EQ(object->GetComponents().Get<OC::Physics>(), nullptr);
  EXPECT_TRUE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Wall"))->Contains(object->GetName()));
}

}  // namespace
}  // namespace tvk::test
