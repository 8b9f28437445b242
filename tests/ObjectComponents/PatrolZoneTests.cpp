// The patrol zone: random points in its area, random waypoints by the two
// bag modes, shared waypoints whose steps several movers run at once, its
// file form and a damaged file.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "AI/PatrolEvent.h"
#include "MovementTypeFixture.h"
#include "mrl/FileInfo.h"

namespace tvk::test {
namespace {

class PatrolZoneTest : public MovementTypeFixture {
 protected:
  void SetUp() override {
    MovementTypeFixture::SetUp();
    // Seeded after the fixture's own SetUp, so the random points and bag picks of every test start
    // from the same sequence and the counts below repeat from run to run.
    mrl::Random::Seed(38);
  }

  // A zone of the members whose one mover (named after it) picks by the mode.
  OC::ScriptedMovement& ZoneMover(const std::string& zone, const std::string& members, unsigned mode) {
    // The mover is made first and names the zone it moves in; the zone's file then carries an
    // instance record for that mover holding the Mode, and AddInstance attaches the mover to the
    // zone.
    const std::string mover = zone + "Mover";
    OC::ScriptedMovement& result = MakeMover(mover, zone);
    OC::Type_PatrolZone& made =
        MakeZone(zone, members + InstanceXml(mover, TypedMember("Uint32", "Mode", std::to_string(mode))));
    made.AddInstance(result);
    return result;
  }

  static OC::Type_PatrolZone& ZoneOf(const OC::ScriptedMovement& mover) {
    // The zone is found by hashing the mover's movement object name, and both lookups are
    // dereferenced as they stand, so the mover must belong to an existing object that carries a
    // patrol zone component.
    mrl::Object* zone = mrl::ObjectManager::Instance().Get(mrl::Hash(mover.GetMovementObjectName()));
    return *zone->GetComponents().Get<OC::Type_PatrolZone>();
  }

  // The zone's waypoint indices picked by n calls (each a copy in the
  // mover's record); -1 for none.
  static std::vector<int> Picks(OC::ScriptedMovement& mover, int n) {
    OC::Type_PatrolZone& zone = ZoneOf(mover);
    // Picks are compared against the mover's own copies, because GetCurrentWaypoint hands back a
    // pointer into this record rather than into the zone's list.
    const std::vector<PatrolWaypoint>& copies = zone.GetZoneInstance(mover)->mWaypoints;
    std::vector<int> picks;
    // Each GetCurrentWaypoint call makes a fresh pick, so n calls give n picks in order, and
    // IndexIn turns each returned pointer into its slot in the copies.
    for (int i = 0; i < n; ++i) picks.push_back(IndexIn(copies, zone.GetCurrentWaypoint(mover)));
    return picks;
  }

  // These three waypoints are the ones the bag tests count as slots 0, 1 and 2.
  const std::string kThreeWaypoints = WaypointXml(0, 0) + WaypointXml(1, 0) + WaypointXml(2, 0);
};

// All area cases are centred at (10, 0, 10), so each case's box and distance bound below are
// measured from x = 10, z = 10.
const std::string kCentre = VectorXml("Vector3f", "Position", 10.0f, 0.0f, 10.0f);

// Every point of many picks lies in the area; together they reach near
// its edges.
TEST_F(PatrolZoneTest, ModeZeroPicksPointsInsideTheArea) {
  // With Length 4 and Width 2, the rectangle spans x 8..12 and z 9..11, and its distance bound of
  // 10 only loosely caps it, since its corners lie hypot(2, 1) ≈ 2.24 from the centre. With no
  // ZoneType, the zone is the radius-3 disc: box 7..13 and distance 3. ZoneType 5 gives only the
  // centre itself.
  const struct {
    const char* name;
    std::string members;
    float minX, maxX, minZ, maxZ;
    // From the centre, on the ground.
    float maxDistance;
  } cases[] = {
      {"Rectangle",
       TypedMember("Uint32", "ZoneType", "1") + TypedMember("Float32", "Length", "4") +
           TypedMember("Float32", "Width", "2") + kCentre,
       8.0f, 12.0f, 9.0f, 11.0f, 10.0f},
      {"Disc", TypedMember("Float32", "Radius", "3") + kCentre, 7.0f, 13.0f, 7.0f, 13.0f, 3.0f},
      {"Centre", TypedMember("Uint32", "ZoneType", "5") + TypedMember("Float32", "Radius", "3") + kCentre, 10.0f,
       10.0f, 10.0f, 10.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OC::ScriptedMovement& mover = ZoneMover(c.name, c.members, 0);
    OC::Type_PatrolZone& zone = ZoneOf(mover);
    // The starting values sit far outside every box, so the first point sets both ends of each
    // range.
    float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f;
    for (int i = 0; i < 400; ++i) {
      PatrolWaypoint* point = zone.GetCurrentWaypoint(mover);
      ASSERT_NE(point, nullptr);
      const mrl::Vector3f p = point->Position;
      // The 1e-4 margin allows for float rounding at the edges, but y must be exactly 0 because
      // every point lies on the ground.
      ASSERT_TRUE(p.x >= c.minX - 1e-4f && p.x <= c.maxX + 1e-4f && p.z >= c.minZ - 1e-4f && p.z <= c.maxZ + 1e-4f &&
                  p.y == 0.0f)
          << p.x << "," << p.y << "," << p.z;
      ASSERT_LE(std::hypot(p.x - 10.0f, p.z - 10.0f), c.maxDistance + 1e-4f);
      EXPECT_FALSE(point->HasSteps());
      lowX = std::min(lowX, p.x);
      highX = std::max(highX, p.x);
      lowZ = std::min(lowZ, p.z);
      highZ = std::max(highZ, p.z);
    }
    // The spread must cover 80% of each side, e.g. at least 3.2 of the rectangle's 4 in x and 1.6
    // of its 2 in z. For the centre case, 0.8 × 0 = 0 asks for nothing.
    EXPECT_GE(highX - lowX, 0.8f * (c.maxX - c.minX));
    EXPECT_GE(highZ - lowZ, 0.8f * (c.maxZ - c.minZ));
    // A random point has no steps, so arriving at it starts nothing and OnWaypointReached reports
    // false.
    EXPECT_FALSE(zone.OnWaypointReached(mover, *zone.GetCurrentWaypoint(mover))) << "a point has no steps";
  }
}

TEST_F(PatrolZoneTest, ModeTwoVisitsEachWaypointOnceBeforeRepeating) {
  OC::ScriptedMovement& mover = ZoneMover("Zone", kThreeWaypoints, 2);
  // Twelve picks make four rounds (picks 0–2, 3–5, 6–8, 9–11), and each round must be some order
  // of all three slots.
  const std::vector<int> picks = Picks(mover, 12);
  for (std::size_t round = 0; round < 4; ++round) {
    std::vector<int> visited(picks.begin() + 3 * round, picks.begin() + 3 * round + 3);
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2})) << "round " << round;
  }
}

TEST_F(PatrolZoneTest, ModeOneNeverPicksTheSameSlotTwiceRunning) {
  OC::ScriptedMovement& pair = ZoneMover("Pair", WaypointXml(0, 0) + WaypointXml(1, 0), 1);
  const std::vector<int> picks = Picks(pair, 10);
  // With two slots and no repeat allowed, the picks must alternate between 0 and 1.
  for (std::size_t i = 1; i < picks.size(); ++i) EXPECT_NE(picks[i], picks[i - 1]) << "pick " << i;

  OC::ScriptedMovement& single = ZoneMover("Single", WaypointXml(0, 0), 1);
  // With one slot, the no-repeat rule gives way and the only slot is picked every time rather than
  // none.
  EXPECT_EQ(Picks(single, 3), (std::vector<int>{0, 0, 0}));
}

// Invalid in the file, or made invalid while in the bag: never picked. With
// none valid there is no destination.
TEST_F(PatrolZoneTest, AnInvalidWaypointIsNeverPicked) {
  const std::string invalid = TypedMember("Boolean", "IsValid", "false");
  for (unsigned mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    const std::string name = "Zone" + std::to_string(mode);
    OC::ScriptedMovement& mover =
        ZoneMover(name, WaypointXml(0, 0) + WaypointXml(1, 0, 0, invalid) + WaypointXml(2, 0) + WaypointXml(3, 0), mode);
    std::map<int, int> counts;
    for (int pick : Picks(mover, 30)) ++counts[pick];
    EXPECT_EQ(counts.count(1), 0u);
    EXPECT_EQ(counts.size(), 3u);

    // The flag is set on the zone's own waypoint, not on the mover's copy, and that is enough to
    // keep slot 3 out of later picks even if it is already in the bag.
    ZoneOf(mover).GetWaypoints()[3].IsValid = false;
    counts.clear();
    for (int pick : Picks(mover, 30)) ++counts[pick];
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts.count(3), 0u) << "taken out of a bag it was in";

    ZoneOf(mover).GetWaypoints()[0].IsValid = false;
    ZoneOf(mover).GetWaypoints()[2].IsValid = false;
    // Once all four slots are invalid, each call returns nothing, which Picks records as -1.
    EXPECT_EQ(Picks(mover, 2), (std::vector<int>{-1, -1}));
  }
  OC::ScriptedMovement& empty = ZoneMover("Empty", "", 2);
  EXPECT_EQ(Picks(empty, 1), (std::vector<int>{-1}));
  OC::ScriptedMovement& unknown = ZoneMover("Unknown", kThreeWaypoints, 3);
  EXPECT_EQ(Picks(unknown, 1), (std::vector<int>{-1})) << "no such mode";
}

// MinWaitTime and MaxWaitTime are equal, so the wait lasts exactly the given seconds. The gate
// members go inside the event element, ahead of the times.
std::string TimedWait(const std::string& seconds, const std::string& gates = "") {
  return "<IncomingEvent name=\"Wait\">" + gates + TypedMember("Float32", "MinWaitTime", seconds) +
         TypedMember("Float32", "MaxWaitTime", seconds) + "</IncomingEvent>";
}

// Two movers run the steps of one waypoint of the zone at once, each at its
// own place in the list, and both finish within it.
TEST_F(PatrolZoneTest, MoversAtOneWaypointRunItsStepsEachOnItsOwn) {
  OC::ScriptedMovement& first = MakeMover("First", "Zone");
  OC::ScriptedMovement& second = MakeMover("Second", "Zone");
  // The zone has a single waypoint, so both movers must pick it whatever their modes. Its three
  // steps are a 0.05 s wait, a WaitStepXml step and a second 0.05 s wait.
  OC::Type_PatrolZone& zone =
      MakeZone("Zone", WaypointXml(0, 0, 0, TimedWait("0.05") + WaitStepXml("IncomingEvent") + TimedWait("0.05")) +
                           InstanceXml("First", TypedMember("Uint32", "Mode", "1")) +
                           InstanceXml("Second", TypedMember("Uint32", "Mode", "2")));
  zone.AddInstance(first);
  zone.AddInstance(second);
  PatrolWaypoint* firstAt = zone.GetCurrentWaypoint(first);
  PatrolWaypoint* secondAt = zone.GetCurrentWaypoint(second);
  ASSERT_NE(firstAt, nullptr);
  ASSERT_NE(secondAt, nullptr);
  EXPECT_EQ(firstAt->Position, zone.GetWaypoints()[0].Position);
  EXPECT_EQ(secondAt->Position, zone.GetWaypoints()[0].Position);

  ASSERT_TRUE(zone.OnWaypointReached(first, *firstAt));
  // The first mover's 0.1 s update is enough to complete the opening 0.05 s wait, which puts it
  // one step ahead before the second mover even arrives.
  EXPECT_EQ(firstAt->UpdateSteps(1, 0.1f, first), PatrolEvent::kRunning) << "the first mover is on its second step";
  ASSERT_TRUE(zone.OnWaypointReached(second, *secondAt));
  EXPECT_EQ(second.GetDirection(), 1u);
  int firstFrames = 0, secondFrames = 0;
  bool firstDone = false, secondDone = false;
  // Twenty frames of 0.03 s are ample for both lists. The loop stops once both are done, and it
  // stops counting a mover's frames when that mover finishes.
  for (int frame = 0; frame < 20 && !(firstDone && secondDone); ++frame) {
    if (!firstDone) {
      firstDone = firstAt->UpdateSteps(1, 0.03f, first) == PatrolEvent::kDone;
      ++firstFrames;
    }
    if (!secondDone) {
      secondDone = secondAt->UpdateSteps(1, 0.03f, second) == PatrolEvent::kDone;
      ++secondFrames;
    }
    // Each mover's running step must stay an index into the three-step list, even while the other
    // mover runs the same waypoint.
    ASSERT_LT(first.mRunningStep, 3u);
    ASSERT_LT(second.mRunningStep, 3u);
  }
  EXPECT_TRUE(firstDone && secondDone);
  EXPECT_LT(firstFrames, secondFrames) << "the first mover was ahead";
}

// The state of a waypoint's steps is each mover's own: a Wait's elapsed
// time (two movers waiting there each wait the whole time, and one's Stop
// leaves the other's wait alone), the run-once flag and the frequency
// counter.
TEST_F(PatrolZoneTest, MoversAtOneWaypointKeepTheirOwnStepState) {
  struct Case {
    const char* name;
    std::string step;
    // Whether the list starts for each mover at its first arrival.
    bool starts;
  };
  const Case cases[] = {
      {"Wait", TimedWait("0.1"), true},
      {"RunOnce", TimedWait("0.1", TypedMember("Uint32", "RunType", "1")), true},
      {"Frequency", TimedWait("0.1", TypedMember("Uint32", "Frequency", "2")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zoneName = std::string("Zone") + c.name;
    OC::ScriptedMovement& first = MakeMover(std::string("First") + c.name, zoneName);
    OC::ScriptedMovement& second = MakeMover(std::string("Second") + c.name, zoneName);
    OC::Type_PatrolZone& zone =
        MakeZone(zoneName, WaypointXml(0, 0, 0, c.step) +
                               InstanceXml(first.GetObject()->GetName().GetText(), TypedMember("Uint32", "Mode", "1")) +
                               InstanceXml(second.GetObject()->GetName().GetText(), TypedMember("Uint32", "Mode", "1")));
    zone.AddInstance(first);
    zone.AddInstance(second);
    PatrolWaypoint& firstAt = *zone.GetCurrentWaypoint(first);
    PatrolWaypoint& secondAt = *zone.GetCurrentWaypoint(second);
    const bool firstStarts = zone.OnWaypointReached(first, firstAt);
    EXPECT_EQ(firstStarts, c.starts);
    EXPECT_EQ(zone.OnWaypointReached(second, secondAt), c.starts) << "each mover's first arrival";
    // The Frequency case only checks the arrivals, since the list does not start at each mover's
    // first arrival.
    if (!c.starts) continue;
    // The first mover finishes (and stops its step) while the second waits.
    EXPECT_EQ(firstAt.UpdateSteps(1, 0.06f, first), PatrolEvent::kRunning);
    EXPECT_EQ(secondAt.UpdateSteps(1, 0.06f, second), PatrolEvent::kRunning) << "0.06 of 0.1 s waited";
    EXPECT_EQ(firstAt.UpdateSteps(1, 0.06f, first), PatrolEvent::kDone);
    EXPECT_EQ(secondAt.UpdateSteps(1, 0.06f, second), PatrolEvent::kDone) << "0.12 of 0.1 s waited";
  }
}

// Both movement types are in the common group and their own, from
// Initialise to Shutdown.
TEST_F(PatrolZoneTest, MovementObjectsJoinTheirGroupsWhileInitialised) {
  const auto inGroup = [](const char* group, const char* name) {
    const mrl::ObjectNameList* names = mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash(group));
    // A group that does not exist counts as not containing the name.
    return names && names->Contains(mrl::Hash(name));
  };
  MakeRoute("Route", "");
  MakeZone("Zone", "");
  for (const char* name : {"Route", "Zone"}) EXPECT_TRUE(inGroup("Type_ScriptedMovement", name)) << name;
  EXPECT_TRUE(inGroup("Type_Patrol", "Route"));
  EXPECT_TRUE(inGroup("Type_PatrolZone", "Zone"));
  EXPECT_FALSE(inGroup("Type_PatrolZone", "Route"));
  // DestroyAll shuts both objects down, which must take each of them out of every group it joined.
  mrl::ObjectManager::Instance().DestroyAll();
  for (const char* group : {"Type_ScriptedMovement", "Type_Patrol", "Type_PatrolZone"})
    for (const char* name : {"Route", "Zone"}) EXPECT_FALSE(inGroup(group, name)) << group << " " << name;
}

TEST_F(PatrolZoneTest, TheZoneWritesAndReadsTheComponentFile) {
  MakeMover("Wanderer", "Zone");
  const OC::Type_PatrolZone& zone =
      MakeZone("Zone", WaypointXml(1, 1, 4, WaitStepXml("IncomingEvent")) + TypedMember("Uint32", "ZoneType", "1") +
                           TypedMember("Float32", "Radius", "2.5") + TypedMember("Float32", "Length", "4") +
                           TypedMember("Float32", "Width", "3") + kCentre +
                           InstanceXml("Wanderer", TypedMember("Uint32", "Mode", "2")));
  // The zone is written with every member set, and read back under the name Copy, so the two texts
  // and fields can be compared.
  zone.Serialise(mrl::FileInfo("zone.xml"));
  EXPECT_EQ(RootOfFile("zone.xml"), "Component");
  auto* copy = ReadComponentFile<OC::Type_PatrolZone>("Copy", "zone.xml");
  EXPECT_EQ(ComponentText(*copy), ComponentText(zone));
  EXPECT_EQ(copy->ZoneType, 1u);
  EXPECT_EQ(copy->Radius, 2.5f);
  EXPECT_EQ(copy->Length, 4.0f);
  EXPECT_EQ(copy->Width, 3.0f);
  EXPECT_EQ(copy->Position, mrl::Vector3f(10.0f, 0.0f, 10.0f));
  // Only the single waypoint written, with id 4, comes back.
  EXPECT_EQ(IdsOf(*copy), (std::vector<mrl::Uint32>{4}));
  auto* record = static_cast<OC::Type_PatrolZone::InstanceInfo*>(copy->FindInstanceInfo(mrl::Hash("Wanderer")));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Mode, 2u);
  // The bag is not written to the file, so a record read back starts with an empty WaypointBag.
  EXPECT_TRUE(record->WaypointBag.empty());

  // The instance record's file form alone also keeps Mode 2.
  EXPECT_EQ(ThroughRecordFile(*record)->Mode, 2u);
}

TEST_F(PatrolZoneTest, ADamagedZoneFileLogsAndLoadsTheRest) {
  MakeMover("Wanderer", "Zone");
  // The newlines put the Position-less waypoint on the file's second line, Radius on its fourth
  // and the Wanderer record on its fifth, which the log messages below cite.
  Write("damaged.xml", "<Component>\n<Waypoint><IncomingEvent name=\"Wait\"/></Waypoint>\n" + WaypointXml(1, 1) +
                           "\n" + TypedMember("Float32", "Radius", "wide") + TypedMember("Float32", "Length", "6") +
                           "\n" + InstanceXml("Wanderer", TypedMember("Uint32", "Mode", "one")) + "\n" +
                           InstanceXml("Stranger", "") + "\n</Component>\n");
  LogCapture log;
  const auto* zone = ReadComponentFile<OC::Type_PatrolZone>("Zone", "damaged.xml", true);
  // The damaged first waypoint is dropped and the second one is kept.
  EXPECT_EQ(zone->GetWaypoints().size(), 1u);
  // The text "wide" is not a float, so Radius keeps 0 while Length, on the same line, still reads
  // 6.
  EXPECT_EQ(zone->Radius, 0.0f);
  EXPECT_EQ(zone->Length, 6.0f);
  // Stranger has no mover, so its record is dropped, and only Wanderer's record remains.
  ASSERT_EQ(zone->GetInstances().size(), 1u);
  // The text "one" is not a Uint32, so Mode stays 0.
  EXPECT_EQ(static_cast<OC::Type_PatrolZone::InstanceInfo&>(*zone->FindInstanceInfo(mrl::Hash("Wanderer"))).Mode, 0u);
  for (const char* text : {"damaged.xml:2: object Zone: \"Waypoint\" skipped: it has no Position",
                           "damaged.xml:4: Float32 \"Radius\" skipped", "damaged.xml:5: Uint32 \"Mode\" skipped",
                           "drops the record of \"Stranger\""})
    EXPECT_EQ(log.Matching(text).size(), 1u) << text;
}

}  // namespace
}  // namespace tvk::test
