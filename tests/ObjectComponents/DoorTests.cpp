// Doors: state, change events, the grid's blocking test and object scripts.
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Type_Door.h"
#include "Physics/Body.h"

namespace tvk::test {
namespace {

// Each door object carries Transform, Type_GridObject and Physics as well, so a test can check the
// grid's blocking test and the body's collision flag beside the door's own state.
class DoorTest : public ComponentFixture {
 protected:
  // The members text goes inside the Type_Door element, for example an Open Boolean to start the
  // door open.
  OC::Type_Door* MakeDoor(const std::string& members = "") {
    mrl::Object* object = Make("Door", "<Object><Component type=\"Transform\"/><Component type=\"Type_GridObject\"/>"
                                       "<Component type=\"Physics\"/>"
                                       "<Component type=\"Type_Door\">" + members + "</Component></Object>");
    Expose(object);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; the script slot "_cmp" is what later RunScript and Evaluate calls address.
    EXPECT_TRUE(RunScript("_cmp <- _obj.getType_Door();"));
    return object->GetComponents().Get<OC::Type_Door>();
  }
  // Reads the Physics body's collision flag; this assumes the object has a Physics with a body, as
  // MakeDoor's objects do.
  static bool Collides(const OC::Type_Door* door) {
    return door->mObject->GetComponents().Get<OC::Physics>()->mBody->mCollision;
  }
};

// Records each change with the state the door reported while it ran.
struct Listener {
  // Stores both the new state passed in and what IsOpen reports during the call, so the recorded
  // text shows whether the event runs before or after the state changes.
  void OnChange(bool open) { calls.push_back(std::string(open ? "to open" : "to closed") + (door->IsOpen() ? ", was open" : ", was closed")); }
  OC::Type_Door* door = nullptr;
  std::vector<std::string> calls;
};

// The point (0.2, 0, 0.2) lies in the door's cell, so the grid's answer follows the door's state.
TEST_F(DoorTest, ADoorIsClosedByDefaultAndBlocksItsCell) {
  OC::Type_Door* door = MakeDoor();
  EXPECT_FALSE(door->IsOpen());
  EXPECT_FALSE(Evaluate<bool>("_cmp.open", true));
  EXPECT_TRUE(Collides(door));
  const LevelSystem& grid = mrl::Services::Get<LevelManager>()->mSystem;
  EXPECT_TRUE(grid.IsPositionBlocked({0.2f, 0, 0.2f}));
  ASSERT_TRUE(RunScript("_cmp.open = true;"));
  EXPECT_FALSE(grid.IsPositionBlocked({0.2f, 0, 0.2f})) << "an open door lets paths through";
}

// The second "open = true" must add no call: the expected list has just two entries. The listener
// is removed at the end because it is a local that the door would otherwise still point to.
TEST_F(DoorTest, OpeningFiresOnceWithTheNewStateWhileTheOldOneStillHolds) {
  OC::Type_Door* door = MakeDoor();
  Listener listener;
  listener.door = door;
  door->OnDoorChange.Add<Listener, &Listener::OnChange>(&listener);
  ASSERT_TRUE(RunScript("_cmp.open = true;"));
  EXPECT_TRUE(door->IsOpen());
  EXPECT_FALSE(Collides(door));
  ASSERT_TRUE(RunScript("_cmp.open = true;"));
  door->SetOpen(false);
  EXPECT_TRUE(Collides(door));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"to open, was closed", "to closed, was open"}));
  door->OnDoorChange.Remove<Listener, &Listener::OnChange>(&listener);
}

// Deserialise changes the state but fires no event and leaves the body's collision as Initialise
// set it; the written text then carries the new false value.
TEST_F(DoorTest, ReadingTheStateFiresNothingAndRoundTrips) {
  OC::Type_Door* door = MakeDoor("<Boolean name=\"Open\">TRUE</Boolean>");
  EXPECT_TRUE(door->IsOpen());
  EXPECT_FALSE(Collides(door)) << "Initialise aligns the body";
  Listener listener;
  listener.door = door;
  door->OnDoorChange.Add<Listener, &Listener::OnChange>(&listener);
  vlm::xml::Document document;
  document.Parse("<Component><Boolean name=\"Open\">false</Boolean></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  door->Deserialise(&element);
  EXPECT_FALSE(door->IsOpen());
  EXPECT_FALSE(Collides(door)) << "reading leaves the body";
  EXPECT_TRUE(listener.calls.empty());
  door->OnDoorChange.Remove<Listener, &Listener::OnChange>(&listener);
  EXPECT_NE(Written(*door->mObject).find("<Boolean name=\"Open\">false</Boolean>"), std::string::npos);
}

// The root slots are made before the object so the script's function finds them. After
// unregdoorchange, closing the door is not heard, so only "Gate true" is recorded. The slots are
// deleted at the end so later tests start without them.
TEST_F(DoorTest, AnObjectScriptJoinedByRegDoorChangeHearsOnDoorChange) {
  AddScript("SCT_DoorWatch", "function OnDoorChange(obj, open) { ::_heard.append(obj.getname() + \" \" + open); }");
  ASSERT_TRUE(RunScript("g_root <- {};"));
  ASSERT_TRUE(RunScript("_heard <- [];"));
  mrl::Object* object = Make("Gate", "<Object><Component type=\"Type_Door\"/><Component type=\"ScriptExtension\">"
                                     "<Script>SCT_DoorWatch</Script></Component></Object>");
  bind::Table::Root(VM()).SetValue("_ext", object->GetComponents().Get<OC::ScriptExtension>());
  ASSERT_TRUE(RunScript("_ext.regdoorchange(\"SCT_DoorWatch\");"));
  object->GetComponents().Get<OC::Type_Door>()->SetOpen(true);
  ASSERT_TRUE(RunScript("_ext.unregdoorchange(\"SCT_DoorWatch\");"));
  object->GetComponents().Get<OC::Type_Door>()->SetOpen(false);
  EXPECT_EQ(JoinArray("_heard"), "Gate true");
  EXPECT_TRUE(object->GetComponents().Get<OC::Type_Door>()->OnDoorChange.IsEmpty());
  for (const char* slot : {"_ext", "_heard", "g_root"}) bind::Table::Root(VM()).DeleteSlot(slot);
}

}  // namespace
}  // namespace tvk::test
