// The sample objects of the game folder that use the object types.
#include <string>

#include "ComponentFixture.h"
#include "ObjectComponents/Type_Cost.h"
#include "ObjectComponents/Type_Door.h"
#include "ObjectComponents/Type_GridObject.h"
#include "ObjectComponents/Type_Latchable.h"
#include "ObjectComponents/Type_POI.h"
#include "ObjectComponents/Type_Player.h"
#include "ObjectComponents/Type_ScriptedRegion.h"
#include "ObjectComponents/Type_Unit.h"
#include "ObjectComponents/Type_Waypoint.h"

namespace tvk::test {
namespace {

class SampleTypeObjectTest : public ComponentFixture {
 protected:
  // Registers the game folder's objects/<name>.xml under the id "OBJ_<name>" and creates an
  // uninitialised XMLObject from it. The object is initialised only if creation gave one;
  // otherwise this returns null.
  static mrl::Object* Load(const std::string& name) {
    const mrl::Hash id("OBJ_" + name);
    mrl::FileSystem::Instance().AddResource(id, std::string(TVK_GAME_DIR) + "/objects/" + name + ".xml");
    mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash(name), id);
    if (object) mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  }
};

TEST_F(SampleTypeObjectTest, EachSampleLoadsWithoutComplaint) {
  LogCapture log;
  mrl::Object* door = Load("Door");
  mrl::Object* waypoint = Load("Waypoint");
  mrl::Object* sentry = Load("Sentry");
  mrl::Object* player = Load("Player");
  mrl::Object* region = Load("SpawnRegion");
  mrl::Object* hook = Load("GrappleHook");
  mrl::Object* campfire = Load("Campfire");
  // Every sample must load with each message below warning level, so any warning from any of the
  // seven loads fails this test.
  for (const mrl::LogMessage& message : log.Messages()) EXPECT_LT(message.level, mrl::LOG_WARNING) << message.text;

  EXPECT_FALSE(door->GetComponents().Get<OC::Type_Door>()->IsOpen());
  const auto* gridObject = waypoint->GetComponents().Get<OC::Type_GridObject>();
  // The waypoint's grid object points at the Waypoint component's own position member, so it
  // follows that position rather than holding a copy.
  EXPECT_EQ(gridObject->mPosition, &waypoint->GetComponents().Get<OC::Type_Waypoint>()->mPosition);
  EXPECT_TRUE(gridObject->IsInGrid());
  // The Sentry's file gives its unit type "patrol" and two cost entries.
  EXPECT_EQ(sentry->GetComponents().Get<OC::Type_Unit>()->mUnitTypeID2, "patrol");
  EXPECT_EQ(sentry->GetComponents().Get<OC::Type_Cost>()->mCosts.size(), 2u);
  EXPECT_NE(player->GetComponents().Get<OC::Type_Player>(), nullptr);
  EXPECT_EQ(region->GetComponents().Get<OC::Type_ScriptedRegion>()->GetZonePointCount(), 2);
  EXPECT_EQ(hook->GetComponents().Get<OC::Type_Latchable>()->mLatchType, LEVERAGE);
  // The campfire's POI hash is computed at initialise from the type in its file.
  EXPECT_EQ(campfire->GetComponents().Get<OC::Type_POI>()->GetTypeHash(), mrl::Hash("campfire").GetValue());
}

}  // namespace
}  // namespace tvk::test
