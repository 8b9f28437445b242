// The scripted-movement component on its own: arrivals are fired by hand
// through the Steering's event and frames are single Update calls, so each
// case sees exactly the step of the mover it is about. The sample level's
// tests walk real movers over real frames.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AI/PatrolWaypoint.h"
#include "ComponentFixture.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Type_Patrol.h"
#include "mrl/FileInfo.h"
#include "mrl/GameTime.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

using OC::ScriptedMovement;

// A waypoint element at x along the X axis, holding the step elements.
std::string WaypointXml(float x, const std::string& steps = "") {
  // The position is (x, 0, 0). The step elements go inside the waypoint, after its position.
  std::ostringstream text;
  text << "<Waypoint><Vector3 name=\"Position\"><Float32 name=\"X\">" << x
       << "</Float32><Float32 name=\"Y\">0</Float32><Float32 name=\"Z\">0</Float32></Vector3>" << steps
       << "</Waypoint>";
  return text.str();
}

std::string RouteXml(const std::string& waypoints) {
  return "<Object><Component type=\"Type_Patrol\">" + waypoints + "</Component></Object>";
}

// Min and max are equal, so the wait has a fixed length; for example, WaitXml(0.5f) always waits
// half a second.
std::string WaitXml(float seconds) {
  std::ostringstream text;
  text << "<IncomingEvent name=\"Wait\"><Float32 name=\"MinWaitTime\">" << seconds
       << "</Float32><Float32 name=\"MaxWaitTime\">" << seconds << "</Float32></IncomingEvent>";
  return text.str();
}

std::string TransitionXml(const std::string& route, int waypointId, int direction) {
  std::ostringstream text;
  text << "<IncomingEvent name=\"Transition\"><Uint32 name=\"WaypointID\">" << waypointId
       << "</Uint32><Uint32 name=\"TransitionDirection\">" << direction
       << "</Uint32><String name=\"ScriptedTypeName\">" << route << "</String></IncomingEvent>";
  return text.str();
}

// A Steering whose default actuator has a PosRadius of 0.5.
constexpr const char* kSteering =
    "<Component type=\"Steering\"><Actuator name=\"Default\"><Float32 name=\"PosRadius\">0.5</Float32>"
    "</Actuator></Component>";

// A mover at the origin walking by the movement object; with or without
// a Steering, never with a Physics component.
std::string MoverXml(const std::string& movementObject, bool withSteering = true) {
  return std::string("<Object><Component type=\"Transform\"/>") + (withSteering ? kSteering : "") +
         "<Component type=\"ScriptedMovement\"><String name=\"MovementObjectName\">" + movementObject +
         "</String></Component></Object>";
}

class ScriptedMovementTest : public ComponentFixture {
 protected:
  static ScriptedMovement& MoverOf(mrl::Object& object) {
    return *object.GetComponents().Get<ScriptedMovement>();
  }
  static OC::Type_Patrol& RouteOf(mrl::Object& object) { return *object.GetComponents().Get<OC::Type_Patrol>(); }
  static bool HasRecord(mrl::Object& route, const char* mover) {
    return RouteOf(route).FindInstanceInfo(mrl::Hash(mover)) != nullptr;
  }
  // Fires the steering's target-reached event by hand, standing in for a real arrival at the
  // current goal.
  static void Arrive(mrl::Object& mover) { mover.GetComponents().Get<OC::Steering>()->OnTargetReached.Fire(); }
  static void Frame(mrl::Object& mover, double seconds = 0.1) {
    // One Update call, with seconds as the GameTime's second argument. At the default 0.1, ten
    // calls cover the half-second wait of the transition test.
    MoverOf(mover).Update(mrl::GameTime(0.0, seconds));
  }
  static mrl::Uint32 HeadingFor(mrl::Object& mover) {
    const PatrolWaypoint* waypoint = MoverOf(mover).GetCurrentWaypoint();
    return waypoint ? waypoint->ID : 0;
  }

  LogCapture mLog;
};

TEST_F(ScriptedMovementTest, AMoverWithoutSteeringLogsOnceAndStaysDetached) {
  mrl::Object* route = Make("RouteA", RouteXml(WaypointXml(0) + WaypointXml(5)));
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA", false));
  ASSERT_TRUE(route && mover);
  EXPECT_FALSE(MoverOf(*mover).HasMovementType());
  EXPECT_FALSE(HasRecord(*route, "Mover01"));

  // Neither a script's switch nor a resume attaches it.
  Expose(mover);
  // Without a Steering even an empty name returns false. The test with a Steering below gets true
  // from the same call.
  EXPECT_FALSE(Evaluate<bool>("_obj.getScriptedMovement().set(\"\")", true));
  RunScript("_obj.getScriptedMovement().Resume(); _obj.getScriptedMovement().Pause();");
  EXPECT_FALSE(MoverOf(*mover).HasMovementType());
  EXPECT_FALSE(HasRecord(*route, "Mover01"));
  // The error is logged once, however many calls try to use the mover.
  const auto lines = mLog.Matching("Object Mover01: its ScriptedMovement component needs a Steering component");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
}

TEST_F(ScriptedMovementTest, ASteeringRemovedLaterDetachesTheMoverWhichNeverTouchesItAgain) {
  mrl::Object* route = Make("RouteA", RouteXml(WaypointXml(0) + WaypointXml(5, WaitXml(1.0f))));
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA"));
  ASSERT_TRUE(route && mover);
  ASSERT_TRUE(MoverOf(*mover).HasMovementType());
  ASSERT_TRUE(HasRecord(*route, "Mover01"));

  // The component is removed from the running object, after the mover has attached to RouteA.
  ASSERT_TRUE(mover->GetComponents().Remove<OC::Steering>());
  EXPECT_FALSE(MoverOf(*mover).HasMovementType());
  EXPECT_EQ(MoverOf(*mover).GetSteering(), nullptr);
  EXPECT_FALSE(HasRecord(*route, "Mover01"));
  EXPECT_EQ(mLog.Matching("Object Mover01: its ScriptedMovement component needs a Steering component").size(), 1u);

  // Nothing that follows reaches for the Steering that went.
  Expose(mover);
  EXPECT_FALSE(Evaluate<bool>("_obj.getScriptedMovement().set(\"\")", true));
  RunScript("_obj.getScriptedMovement().Resume(); _obj.getScriptedMovement().Pause();");
  // A frame and the route's destruction must both pass without touching the Steering or logging
  // the error again.
  Frame(*mover);
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("RouteA"));
  EXPECT_EQ(mLog.Matching("Object Mover01: its ScriptedMovement component needs a Steering component").size(), 1u);
}

TEST_F(ScriptedMovementTest, HaltingWithoutPhysicsStopsTheSteeringAlone) {
  ASSERT_TRUE(Make("RouteA", RouteXml(WaypointXml(3) + WaypointXml(5))));
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA"));
  ASSERT_TRUE(mover);
  const OC::Steering& steering = *mover->GetComponents().Get<OC::Steering>();
  ASSERT_TRUE(steering.GetGoal().HasPosition());
  // The first goal is the first waypoint, at x 3.
  EXPECT_EQ(steering.GetGoal().mPosition.x, 3.0f);

  MoverOf(*mover).Pause();
  // A goal with no flags set means the steering was stopped. With no Physics component there is
  // nothing else to halt.
  EXPECT_EQ(steering.GetGoal().mFlags, 0u);
  EXPECT_FALSE(MoverOf(*mover).IsActive());
  // Pausing keeps the route. Only the movement stops.
  EXPECT_TRUE(MoverOf(*mover).HasMovementType());
}

TEST_F(ScriptedMovementTest, ATransitionWhoseRouteWentWalksOnAlongTheOwnRoute) {
  // At its first waypoint the mover is told to switch to RouteB, then waits
  // half a second; RouteB goes during the wait.
  mrl::Object* routeA =
      Make("RouteA", RouteXml(WaypointXml(0, TransitionXml("RouteB", 1, 1) + WaitXml(0.5f)) + WaypointXml(5)));
  ASSERT_TRUE(Make("RouteB", RouteXml(WaypointXml(20))));
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA"));
  ASSERT_TRUE(routeA && mover);
  ScriptedMovement& movement = MoverOf(*mover);
  // Heading 1 is the first waypoint, at x 0, which holds the transition and the wait.
  ASSERT_EQ(HeadingFor(*mover), 1u);

  // The arrival at waypoint 1 starts its steps.
  Arrive(*mover);
  ASSERT_TRUE(movement.AreStepsRunning());
  Frame(*mover);  // the transition hands over; the wait starts
  ASSERT_TRUE(movement.IsResumePending());
  // The steps after the transition run from the list the mover arrived by.
  EXPECT_EQ(movement.GetDirection(), ScriptedMovement::kForward);
  EXPECT_TRUE(movement.AreStepsRunning());

  mrl::ObjectManager::Instance().Destroy(mrl::Hash("RouteB"));
  // At most ten frames of 0.1 s are played, which is 1 s against the 0.5 s wait.
  for (int frame = 0; frame < 10 && movement.AreStepsRunning(); ++frame) Frame(*mover);

  EXPECT_FALSE(movement.AreStepsRunning());
  EXPECT_FALSE(movement.IsResumePending());
  EXPECT_EQ(movement.GetMovementObjectName(), "RouteA");
  EXPECT_EQ(movement.GetMovementType(), &RouteOf(*routeA));
  EXPECT_TRUE(HasRecord(*routeA, "Mover01"));
  // Heading 2 is RouteA's second waypoint, at x 5, and the steering's goal follows it.
  EXPECT_EQ(HeadingFor(*mover), 2u);
  EXPECT_EQ(mover->GetComponents().Get<OC::Steering>()->GetGoal().mPosition.x, 5.0f);
  const auto lines = mLog.Matching("Object Mover01: the route \"RouteB\" of its transition is gone");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
}

TEST_F(ScriptedMovementTest, SwitchingMovesTheRecordAndAnEmptyNameLeavesTheMoverStanding) {
  mrl::Object* routeA = Make("RouteA", RouteXml(WaypointXml(3)));
  mrl::Object* routeB = Make("RouteB", RouteXml(WaypointXml(7)));
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA"));
  ASSERT_TRUE(routeA && routeB && mover);
  Expose(mover);
  const OC::Steering& steering = *mover->GetComponents().Get<OC::Steering>();

  // The switch returns true. It takes the record from RouteA and steers for RouteB's only
  // waypoint, at x 7.
  EXPECT_TRUE(Evaluate<bool>("_obj.getScriptedMovement().set(\"RouteB\")"));
  EXPECT_FALSE(HasRecord(*routeA, "Mover01"));
  EXPECT_TRUE(HasRecord(*routeB, "Mover01"));
  EXPECT_EQ(steering.GetGoal().mPosition.x, 7.0f);

  // An empty name still returns true, but it detaches the mover and clears the steering's goal.
  EXPECT_TRUE(Evaluate<bool>("_obj.getScriptedMovement().set(\"\")"));
  EXPECT_FALSE(Evaluate<bool>("_obj.getScriptedMovement().HasMovementType()", true));
  EXPECT_FALSE(HasRecord(*routeB, "Mover01"));
  EXPECT_FALSE(steering.GetGoal().HasPosition());
}

TEST_F(ScriptedMovementTest, ARouteThatShutsDownLetsItsMoverGo) {
  ASSERT_TRUE(Make("RouteA", RouteXml(WaypointXml(3))));
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA"));
  ASSERT_TRUE(mover);
  const OC::Steering& steering = *mover->GetComponents().Get<OC::Steering>();
  ASSERT_TRUE(steering.GetGoal().HasPosition());

  // Destroying the route clears the mover's route, current waypoint, name and steering goal.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("RouteA"));
  EXPECT_FALSE(MoverOf(*mover).HasMovementType());
  EXPECT_EQ(MoverOf(*mover).GetCurrentWaypoint(), nullptr);
  EXPECT_TRUE(MoverOf(*mover).GetMovementObjectName().empty());
  EXPECT_FALSE(steering.GetGoal().HasPosition());
  // An arrival or a frame afterwards does nothing.
  Arrive(*mover);
  Frame(*mover);
  EXPECT_FALSE(MoverOf(*mover).IsActive());
}

TEST_F(ScriptedMovementTest, TheFileFormKeepsTheMovementObjectName) {
  mrl::Object* mover = Make("Mover01", MoverXml("RouteA"));
  ASSERT_TRUE(mover);
  // The file starts empty and is filled by Serialise.
  const std::string path = Write("mover.xml", "");
  MoverOf(*mover).Serialise(mrl::FileInfo(path));
  vlm::xml::Document written;
  written.LoadFile(path);
  // The written file's root is the Component element, holding a String element for the name.
  const vlm::xml::Element root = written.FirstChildElement("Component");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root.FirstChildElement("String"));
  // The copy starts with an empty movement name, so only Deserialise can give it "RouteA".
  mrl::Object* copy = Read("Mover02", MoverXml(""));
  ASSERT_TRUE(copy);
  MoverOf(*copy).Deserialise(mrl::FileInfo(path));
  EXPECT_EQ(MoverOf(*copy).GetMovementObjectName(), "RouteA");
  // The text form from Written must carry the name under the attribute MovementObjectName.
  EXPECT_NE(Written(*mover).find("<String name=\"MovementObjectName\">RouteA</String>"), std::string::npos);
}

}  // namespace
}  // namespace tvk::test
