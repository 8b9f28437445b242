// The movement-type base through the patrol route: waypoint IDs, per-mover
// records and their copies, the records' filtering at Initialise, the
// route's advance rule, its file forms and damaged files.
#include <string>
#include <vector>

#include "AI/PatrolEvent.h"
#include "MovementTypeFixture.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

using PatrolRouteTest = MovementTypeFixture;

// The four corners of a 4 by 4 square, with no IDs, numbered 1 to 4 when read.
const std::string kFourWaypoints =
    WaypointXml(0.0f, 0.0f) + WaypointXml(4.0f, 0.0f) + WaypointXml(4.0f, 4.0f) + WaypointXml(0.0f, 4.0f);

TEST_F(PatrolRouteTest, WaypointsWithoutAnIdGetTheSmallestFreeOne) {
  const struct {
    std::string waypoints;
    std::vector<mrl::Uint32> ids;
  } cases[] = {
      {WaypointXml(0, 0) + WaypointXml(1, 0) + WaypointXml(2, 0), {1, 2, 3}},
      {WaypointXml(0, 0, 1) + WaypointXml(1, 0, 3) + WaypointXml(2, 0), {1, 3, 2}},
      {WaypointXml(0, 0, 2) + WaypointXml(1, 0, 2) + WaypointXml(2, 0), {2, 2, 1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waypoints);
    const OC::Type_Patrol& route = MakeRoute("Route" + std::to_string(n++), c.waypoints);
    EXPECT_EQ(IdsOf(route), c.ids);
    // Every waypoint in the route's list points back at the route as its Owner.
    for (const PatrolWaypoint& waypoint : route.GetWaypoints()) EXPECT_EQ(waypoint.Owner, &route);
  }
}

TEST_F(PatrolRouteTest, AddWaypointNumbersOnlyTheTypesOwnList) {
  OC::Type_Patrol& route = MakeRoute("Route", WaypointXml(0, 0, 1) + WaypointXml(1, 0, 3));
  PatrolWaypoint loose;
  loose.ID = 7;
  loose.Position = {5.0f, 0.0f, 5.0f};
  // The loose waypoint's ID 7 is ignored for the route's own list: it gets 2, the smallest free,
  // and the route as Owner.
  route.AddWaypoint(loose, route.GetWaypoints());
  EXPECT_EQ(IdsOf(route), (std::vector<mrl::Uint32>{1, 3, 2}));
  EXPECT_EQ(route.GetWaypoints().back().Owner, &route);
  EXPECT_EQ(route.GetWaypoints().back().Position, loose.Position);

  std::vector<PatrolWaypoint> elsewhere;
  // Into any other vector it is added as given: ID 7 and no Owner.
  route.AddWaypoint(loose, elsewhere);
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0].ID, 7u);
  EXPECT_EQ(elsewhere[0].Owner, nullptr);

  mrl::Uint32 index = 99;
  // The index is a list position: ID 2 is the third waypoint, index 2.
  EXPECT_TRUE(route.FindWaypointIndexById(2, index));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(route.FindWaypointIndexById(4, index));
  EXPECT_EQ(index, 2u) << "a failed search leaves the index";
}

TEST_F(PatrolRouteTest, GetrootposGivesTheFirstWaypointOrTheOrigin) {
  const struct {
    std::string waypoints;
    mrl::Vector3f position;
  } cases[] = {
      {"", {0.0f, 0.0f, 0.0f}},
      {WaypointXml(3, -2) + WaypointXml(1, 1), {3.0f, 0.0f, -2.0f}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waypoints);
    Expose(MakeMovementObject("Route" + std::to_string(n++), "Type_Patrol", c.waypoints));
    ASSERT_TRUE(RunScript("_cmp <- _obj.getType_Patrol().getrootpos();"));
    // A default of -1 keeps a missing value from passing as 0.
    EXPECT_EQ(Evaluate<float>("_cmp.X", -1.0f), c.position.x);
    EXPECT_EQ(Evaluate<float>("_cmp.Y", -1.0f), c.position.y);
    EXPECT_EQ(Evaluate<float>("_cmp.Z", -1.0f), c.position.z);
  }
}

// The four end rules over a route of four waypoints, from a new record.
TEST_F(PatrolRouteTest, LoopAndBacktrackDecideTheOrderOfVisits) {
  const struct {
    bool loop;
    bool backtrack;
    std::vector<int> visits;
  } cases[] = {
      {false, false, {0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {true, false, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {false, true, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1}},
      {true, true, {0, 1, 2, 3, 0, 3, 2, 1, 0, 1, 2, 3, 0, 3}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Loop " << c.loop << ", Backtrack " << c.backtrack);
    const std::string name = "Route" + std::to_string(n++);
    OC::Type_Patrol& route =
        MakeRoute(name, kFourWaypoints + TypedMember("Boolean", "Loop", c.loop ? "true" : "false") +
                            TypedMember("Boolean", "Backtrack", c.backtrack ? "TRUE" : "False"));
    OC::ScriptedMovement& mover = MakeMover("Mover" + name, name);
    // AddInstance makes the mover's record with its own copy of the waypoints; the visits are
    // indices in that copy.
    route.AddInstance(mover);
    const std::vector<PatrolWaypoint>& copy = route.GetInstanceInfo(mover)->mWaypoints;
    std::vector<int> visits;
    for (std::size_t i = 0; i < c.visits.size(); ++i) {
      visits.push_back(IndexIn(copy, route.GetCurrentWaypoint(mover)));
      // The returned direction is also the one stored on the mover and in its record.
      const mrl::Uint32 direction = route.AdvanceWaypoint(mover);
      EXPECT_EQ(direction, mover.GetDirection());
      EXPECT_EQ(direction, route.GetPatrolInstance(mover)->PatrolDirection);
    }
    EXPECT_EQ(visits, c.visits);
  }
}

TEST_F(PatrolRouteTest, SetCurrentWaypointAtTheStartGoingForwardLeadsToWaypointOne) {
  OC::Type_Patrol& route = MakeRoute("Route", kFourWaypoints);
  OC::ScriptedMovement& mover = MakeMover("Mover", "Route");
  route.AddInstance(mover);
  OC::Type_Patrol::InstanceInfo& record = *route.GetPatrolInstance(mover);

  // Index 4 is one past the last of four waypoints, so no waypoint and no change.
  EXPECT_EQ(route.SetCurrentWaypoint(mover, 4, 1), nullptr);
  // The result points into the record's copy, not the route's list, and direction 2 is stored.
  EXPECT_EQ(route.SetCurrentWaypoint(mover, 2, 2), &record.mWaypoints[2]);
  EXPECT_EQ(record.PatrolDirection, 2u);
  EXPECT_EQ(route.SetCurrentWaypoint(mover, 9, 1), nullptr);
  EXPECT_EQ(record.WaypointIndex, 2u) << "an index outside the route changes nothing";
  EXPECT_EQ(record.PatrolDirection, 2u);

  // At index 0 the requested direction 1 is stored as 0; the advance then moves to index 1 and
  // sets direction 1.
  EXPECT_EQ(route.SetCurrentWaypoint(mover, 0, 1), &record.mWaypoints[0]);
  EXPECT_EQ(record.PatrolDirection, 0u);
  route.AdvanceWaypoint(mover);
  EXPECT_EQ(record.WaypointIndex, 1u) << "without Loop";
  EXPECT_EQ(record.PatrolDirection, 1u);
}

TEST_F(PatrolRouteTest, AOneWaypointRouteNeverMovesItsIndex) {
  // Even with Loop, a single waypoint keeps index 0 for any number of advances.
  OC::Type_Patrol& route = MakeRoute("Route", WaypointXml(2, 2) + TypedMember("Boolean", "Loop", "true"));
  OC::ScriptedMovement& mover = MakeMover("Mover", "Route");
  route.AddInstance(mover);
  for (int i = 0; i < 3; ++i) {
    route.AdvanceWaypoint(mover);
    EXPECT_EQ(route.GetPatrolInstance(mover)->WaypointIndex, 0u);
  }
}

// A run-once step run by one mover still runs for another, and the route's
// own step never runs.
TEST_F(PatrolRouteTest, EachMoverWalksItsOwnCopyOfTheWaypoints) {
  // The first waypoint holds one wait step with RunType 1, the run-once step this test follows.
  OC::Type_Patrol& route = MakeRoute("Route", WaypointXml(0, 0, 0, WaitStepXml("IncomingEvent", 1)) + WaypointXml(4, 0));
  OC::ScriptedMovement& first = MakeMover("First", "Route");
  OC::ScriptedMovement& second = MakeMover("Second", "Route");
  route.AddInstance(first);
  route.AddInstance(second);
  // Each record has its own copy, so the two movers' current waypoints are different objects with
  // the route's IDs.
  PatrolWaypoint* firstStop = route.GetCurrentWaypoint(first);
  PatrolWaypoint* secondStop = route.GetCurrentWaypoint(second);
  ASSERT_TRUE(firstStop && secondStop);
  EXPECT_NE(firstStop, secondStop);
  EXPECT_EQ(IndexIn(route.GetInstanceInfo(first)->mWaypoints, firstStop), 0);
  EXPECT_EQ(firstStop->ID, route.GetWaypoints()[0].ID);

  // Arrival starts the step, and one update of 0.1 finishes it.
  ASSERT_TRUE(route.OnWaypointReached(first, *firstStop));
  EXPECT_EQ(firstStop->UpdateSteps(first.GetDirection(), 0.1f, first), PatrolEvent::kDone);
  // Back at waypoint 0 going forward, this mover's run-once step is spent, so arrival starts
  // nothing.
  EXPECT_FALSE(route.OnWaypointReached(first, *route.SetCurrentWaypoint(first, 0, 1))) << "run once";
  // The second mover's copy is untouched, so its step still starts.
  EXPECT_TRUE(route.OnWaypointReached(second, *secondStop));
  // The route's own list keeps RunType 1 and no attempts: steps run only in the movers' copies.
  EXPECT_EQ(route.GetWaypoints()[0].GetSteps(PatrolWaypoint::kIncoming)[0]->RunType, 1u);
  EXPECT_EQ(route.GetWaypoints()[0].GetSteps(PatrolWaypoint::kIncoming)[0]->GetAttempts(), 0u);
}

// Going 0 1 0 1 ...: list 1 runs on arrivals going forward, list 2 on
// arrivals going backward; a list that is empty or starts nothing moves the
// mover on at once.
TEST_F(PatrolRouteTest, WithBacktrackArrivalsForwardRunIncomingAndBackwardOutgoing) {
  const std::string steps = WaitStepXml("IncomingEvent") + WaitStepXml("OutgoingEvent");
  // Each of the two waypoints carries one incoming and one outgoing wait step.
  OC::Type_Patrol& route = MakeRoute(
      "Route", WaypointXml(0, 0, 0, steps) + WaypointXml(4, 0, 0, steps) + TypedMember("Boolean", "Backtrack", "true"));
  OC::ScriptedMovement& mover = MakeMover("Mover", "Route");
  route.AddInstance(mover);
  const std::vector<PatrolWaypoint>& copy = route.GetInstanceInfo(mover)->mWaypoints;
  std::string arrivals;
  for (int i = 0; i < 5; ++i) {
    PatrolWaypoint* stop = route.GetCurrentWaypoint(mover);
    ASSERT_TRUE(route.OnWaypointReached(mover, *stop));
    // "in" marks direction 1 at arrival; the mover turns at waypoint 1, so arrivals at 1 are
    // forward and the later ones at 0 backward.
    arrivals += std::to_string(IndexIn(copy, stop)) + (mover.GetDirection() == 1 ? "in " : "out ");
    ASSERT_EQ(stop->UpdateSteps(mover.GetDirection(), 0.1f, mover), PatrolEvent::kDone);
    route.AdvanceWaypoint(mover);
  }
  EXPECT_EQ(arrivals, "0in 1in 0out 1in 0out ");

  // The first waypoint's only step has RunType 2; the second waypoint has no steps.
  OC::Type_Patrol& bare = MakeRoute("Bare", WaypointXml(0, 0, 0, WaitStepXml("IncomingEvent", 2)) + WaypointXml(4, 0));
  OC::ScriptedMovement& walker = MakeMover("Walker", "Bare");
  bare.AddInstance(walker);
  // Nothing starts, so the mover is moved on at once: index 1, direction 1.
  EXPECT_FALSE(bare.OnWaypointReached(walker, *bare.GetCurrentWaypoint(walker))) << "a spent step";
  EXPECT_EQ(IndexIn(bare.GetInstanceInfo(walker)->mWaypoints, bare.GetCurrentWaypoint(walker)), 1);
  EXPECT_EQ(walker.GetDirection(), 1u);
  EXPECT_FALSE(bare.OnWaypointReached(walker, *bare.GetCurrentWaypoint(walker))) << "no steps";
}

TEST_F(PatrolRouteTest, AnExistingRecordIsKeptAndRemovingOneTwiceIsHarmless) {
  OC::ScriptedMovement& mover = MakeMover("Guard", "Route");
  OC::Type_Patrol& route =
      MakeRoute("Route", kFourWaypoints + InstanceXml("Guard", TypedMember("Uint32", "WaypointIndex", "2") +
                                                                   TypedMember("Direction", "PatrolDirection", "2")));
  route.AddInstance(mover);
  OC::Type_Patrol::InstanceInfo* record = route.GetPatrolInstance(mover);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->ObjName, "Guard");
  EXPECT_EQ(record->WaypointIndex, 2u);
  EXPECT_EQ(record->PatrolDirection, 2u);
  ASSERT_EQ(record->mWaypoints.size(), 4u);
  EXPECT_EQ(IndexIn(record->mWaypoints, route.GetCurrentWaypoint(mover)), 2);

  route.RemoveInstance(mover);
  EXPECT_EQ(route.GetInstanceInfo(mover), nullptr);
  // A second removal finds no record and changes nothing.
  route.RemoveInstance(mover);
  EXPECT_TRUE(route.GetInstances().empty());
  // A record made after removal is new, not the one read from the file.
  route.AddInstance(mover);
  EXPECT_EQ(route.GetPatrolInstance(mover)->WaypointIndex, 0u) << "a new record starts at the first waypoint";
  EXPECT_EQ(route.GetPatrolInstance(mover)->PatrolDirection, 0u);
}

// The records a route reads are kept only for movers that move by it, or
// may still come to it; shutting down lets go only of such movers.
TEST_F(PatrolRouteTest, InitialiseAndShutdownTouchOnlyTheRoutesOwnMovers) {
  // Elsewhere is attached to OtherRoute, Kept names Route, Waiting names OtherRoute without being
  // attached, Unnamed names no route, NoMover has no mover and Missing is no object.
  MakeRoute("OtherRoute", WaypointXml(9, 9));
  OC::ScriptedMovement& elsewhere = MakeAttachedMover("Elsewhere", "OtherRoute");
  ASSERT_TRUE(elsewhere.HasMovementType());
  OC::ScriptedMovement& kept = MakeMover("Kept", "Route");
  MakeMover("Waiting", "OtherRoute");
  MakeMover("Unnamed", "");
  Read("NoMover", "<Object/>");
  std::string instances;
  for (const char* name : {"Kept", "Waiting", "Elsewhere", "Unnamed", "NoMover", "Missing"})
    instances += InstanceXml(name, TypedMember("Uint32", "WaypointIndex", "1"));
  LogCapture log;
  // The route is made after the movers, so its records are filtered when it initialises: only Kept
  // and Waiting stay, and only Missing is logged, at error level.
  OC::Type_Patrol& route = MakeRoute("Route", kFourWaypoints + instances);
  std::vector<std::string> names;
  for (const auto& [name, record] : route.GetInstances()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Waiting"}))
      << "a mover not yet attached to any movement object may still come";
  const auto dropped = log.Matching("drops the record");
  ASSERT_EQ(dropped.size(), 1u) << "only a name of no object is worth a line";
  EXPECT_NE(dropped[0].text.find("\"Missing\""), std::string::npos);
  EXPECT_EQ(dropped[0].level, mrl::LOG_ERROR);

  // Destroying the route leaves Elsewhere's own route in place while Kept's movement object name
  // is cleared.
  route.AddInstance(elsewhere);
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Route"));
  EXPECT_TRUE(elsewhere.HasMovementType()) << "it moves by another route";
  EXPECT_EQ(elsewhere.GetMovementObjectName(), "OtherRoute");
  EXPECT_EQ(kept.GetMovementObjectName(), "") << "let go";
}

TEST_F(PatrolRouteTest, TheRouteAndItsRecordsWriteAndReadTheComponentFile) {
  MakeMover("Guard", "Route");
  const std::string steps = WaitStepXml("IncomingEvent", 1) + WaitStepXml("OutgoingEvent");
  const OC::Type_Patrol& route = MakeRoute(
      "Route", WaypointXml(1, 2, 5, steps) + WaypointXml(3, 4) + TypedMember("Boolean", "Loop", "true") +
                   InstanceXml("Guard", TypedMember("Uint32", "WaypointIndex", "1") +
                                            TypedMember("Direction", "PatrolDirection", "2")));
  // Serialise writes a bare Component root, with no Object around it.
  route.Serialise(mrl::FileInfo("route.xml"));
  EXPECT_EQ(RootOfFile("route.xml"), "Component");

  // The copy writes the same text, and reading the file over it again adds no second set of
  // waypoints or records.
  auto* copy = ReadComponentFile<OC::Type_Patrol>("Copy", "route.xml");
  EXPECT_EQ(ComponentText(*copy), ComponentText(route));
  copy->Deserialise(mrl::FileInfo("route.xml"));
  EXPECT_EQ(ComponentText(*copy), ComponentText(route)) << "read again over itself, as over an object template";
  // The first waypoint keeps its explicit 5 and the second gets the smallest free ID, 1.
  EXPECT_EQ(IdsOf(*copy), (std::vector<mrl::Uint32>{5, 1}));
  EXPECT_TRUE(copy->Loop);
  EXPECT_FALSE(copy->Backtrack);
  const PatrolWaypoint& first = copy->GetWaypoints()[0];
  ASSERT_EQ(first.GetSteps(PatrolWaypoint::kIncoming).size(), 1u);
  EXPECT_EQ(first.GetSteps(PatrolWaypoint::kIncoming)[0]->RunType, 1u);
  EXPECT_EQ(first.GetSteps(PatrolWaypoint::kOutgoing).size(), 1u);
  // FindInstanceInfo looks the record up by the name's hash and returns the base type, hence the
  // cast.
  auto* record = static_cast<OC::Type_Patrol::InstanceInfo*>(copy->FindInstanceInfo(mrl::Hash("Guard")));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->WaypointIndex, 1u);
  EXPECT_EQ(record->PatrolDirection, 2u);
  EXPECT_EQ(record->mWaypoints.size(), 2u) << "a read record gets its copy of the waypoints";

  // The record alone is written to its own file and read back.
  const auto loaded = ThroughRecordFile(*record);
  EXPECT_EQ(loaded->WaypointIndex, 1u);
  EXPECT_EQ(loaded->PatrolDirection, 2u);
}

// The way a checkpoint keeps a route made from an object template: the
// object written over its template and read back.
TEST_F(PatrolRouteTest, ARouteWrittenOverItsTemplateReadsBackAsItWas) {
  const std::string path = Write("route_template.xml", "<Object><Component type=\"Type_Patrol\">" + kFourWaypoints +
                                                           TypedMember("Boolean", "Backtrack", "true") +
                                                           "</Component></Object>");
  mrl::FileSystem::Instance().AddResource(mrl::Hash("OBJ_TestRoute"), path);
  // As a level or a checkpoint makes it: the object knows its template.
  const auto makeRoute = [](const std::string& objectXml) {
    mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(
        mrl::Hash("Route"), mrl::Hash("OBJ_TestRoute"));
    vlm::xml::Document document;
    document.Parse(objectXml);
    const vlm::xml::Element element = document.RequireFirstChildElement("Object");
    dynamic_cast<vlm::XMLObject&>(*object).Deserialise(&element);
    mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  };
  // Guard is made before each route so its record survives that filtering.
  OC::ScriptedMovement& guard = MakeMover("Guard", "Route");
  mrl::Object* object = makeRoute("<Object resource=\"OBJ_TestRoute\"/>");
  OC::Type_Patrol* route = object->GetComponents().Get<OC::Type_Patrol>();
  ASSERT_EQ(route->GetWaypoints().size(), 4u);
  route->AddInstance(guard);
  ASSERT_TRUE(route->SetCurrentWaypoint(guard, 2, 2));
  const std::string written = Written(*object);
  ASSERT_NE(written.find("resource=\"OBJ_TestRoute\""), std::string::npos);
  // Everything is destroyed; a new Guard and a route made only from the written text follow.
  mrl::ObjectManager::Instance().DestroyAll();

  OC::ScriptedMovement& restored = MakeMover("Guard", "Route");
  route = makeRoute(written)->GetComponents().Get<OC::Type_Patrol>();
  // Exactly four IDs show the template's waypoints and the written ones are not both added.
  EXPECT_EQ(IdsOf(*route), (std::vector<mrl::Uint32>{1, 2, 3, 4}));
  EXPECT_TRUE(route->Backtrack);
  const OC::Type_Patrol::InstanceInfo* record = route->GetPatrolInstance(restored);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->WaypointIndex, 2u);
  EXPECT_EQ(record->PatrolDirection, 2u);
  EXPECT_EQ(record->mWaypoints.size(), 4u);
}

// What cannot be read is logged with its file and line; the rest loads.
TEST_F(PatrolRouteTest, ADamagedRouteFileLogsAndLoadsTheRest) {
  MakeMover("Guard", "Route");
  // File lines: 2 is a waypoint with no Position, 3 has ID "first" and an unknown step Dance, 5
  // has Loop "often", 6 is Guard with index "two", 7 an Instance naming no mover, 8 Ghost and 9 a
  // second Guard.
  Write("damaged.xml",
            "<Component>\n"
            "  <Waypoint/>\n" +
                WaypointXml(1, 1, 0, TypedMember("Uint32", "ID", "first") + "<IncomingEvent name=\"Dance\"/>") + "\n" +
                WaypointXml(2, 2, 0, WaitStepXml("IncomingEvent")) + "\n" + TypedMember("Boolean", "Loop", "often") +
                TypedMember("Boolean", "Backtrack", "true") + "\n" +
                InstanceXml("Guard", TypedMember("Uint32", "WaypointIndex", "two")) + "\n" +
                "<Instance>" + TypedMember("String", "ObjName", "Nobody") + "</Instance>\n" +
                InstanceXml("Ghost", "") + "\n" + InstanceXml("Guard", TypedMember("Uint32", "WaypointIndex", "1")) +
                "\n</Component>\n");
  LogCapture log;
  const auto* route = ReadComponentFile<OC::Type_Patrol>("Route", "damaged.xml", true);

  // The empty waypoint is skipped; the waypoint with the unreadable ID gets 1 and the next gets 2.
  EXPECT_EQ(IdsOf(*route), (std::vector<mrl::Uint32>{1, 2}));
  EXPECT_TRUE(route->GetWaypoints()[0].GetSteps(PatrolWaypoint::kIncoming).empty()) << "no such step kind";
  EXPECT_EQ(route->GetWaypoints()[1].GetSteps(PatrolWaypoint::kIncoming).size(), 1u);
  // The unreadable Loop stays false while Backtrack on the same line is still read.
  EXPECT_FALSE(route->Loop);
  EXPECT_TRUE(route->Backtrack);
  // Only Guard's first record stays: the nameless one and the second Guard are dropped while
  // reading, and Ghost when the route initialises.
  ASSERT_EQ(route->GetInstances().size(), 1u);
  const auto* record = static_cast<OC::Type_Patrol::InstanceInfo*>(route->FindInstanceInfo(mrl::Hash("Guard")));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->WaypointIndex, 0u) << "the first record of a name stays, its unreadable index at 0";

  const struct {
    const char* text;
    int line;
  } reports[] = {
      {"\"Waypoint\" skipped: it has no Position", 2},
      {"Uint32 \"ID\" skipped", 3},
      {"Boolean \"Loop\" skipped", 5},
      {"Uint32 \"WaypointIndex\" skipped", 6},
      {"\"Instance\" skipped: it names no mover", 7},
      {"\"Instance\" skipped: a record for \"Guard\" was read before", 9},
  };
  for (const auto& report : reports) {
    SCOPED_TRACE(report.text);
    const auto found = log.Matching(report.text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].text.find("damaged.xml:" + std::to_string(report.line)), std::string::npos) << found[0].text;
  }
  // The unknown step kind Dance is logged once.
  EXPECT_EQ(log.Matching("Dance").size(), 1u);
  EXPECT_EQ(log.Matching("drops the record of \"Ghost\"").size(), 1u);
}

}  // namespace
}  // namespace tvk::test
