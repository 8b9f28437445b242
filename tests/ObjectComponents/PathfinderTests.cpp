// The Pathfinder component: its members, file form, script class, the path
// slots of the script extension and the path kept for the steering.
#include <fstream>
#include <sstream>

#include "../AI/PathFixture.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Type_Cost.h"
#include "ObjectComponents/Type_Door.h"

namespace tvk::test {
namespace {

// Initialise registers the object's id with the five path slots of its script extension; each
// handler appends a word to the root array _heard, and OnPathReturned appends the text it is
// given, which the tests expect as x|y|z of the path's goal.
constexpr const char* kWatchScript =
    "function Initialise(obj, id) {\n"
    "  local e = obj.getScriptExtension();\n"
    "  e.regpathreturned(id); e.regnopath(id); e.regpathrequested(id); e.regpathapproximated(id);\n"
    "  e.regpathcomplete(id);\n"
    "}\n"
    "function OnPathReturned(obj, text) { ::_heard.append(\"returned \" + text); }\n"
    "function OnNoPath(obj) { ::_heard.append(\"nopath\"); }\n"
    "function OnPathRequested(obj) { ::_heard.append(\"requested\"); }\n"
    "function OnPathApproximated(obj) { ::_heard.append(\"approximated\"); }\n"
    "function OnPathComplete(obj) { ::_heard.append(\"complete\"); }\n";

class PathfinderTest : public PathFixture {
 protected:
  void TearDown() override {
    // The slots the scripts create are deleted before the base teardown so a later test's scripts
    // do not find them.
    for (const char* slot : {"_heard", "g_root", "_pf"}) bind::Table::Root(VM()).DeleteSlot(slot);
    PathFixture::TearDown();
  }

  // A walker whose script records the five path events in "_heard".
  OC::Pathfinder* Watched(const std::string& name, mrl::Uint32 column, mrl::Uint32 row, const std::string& members = "") {
    // Each call resets g_root and _heard to new empty containers, so events of an earlier Watched
    // walker are lost.
    AddScript("SCT_PathWatch", kWatchScript);
    EXPECT_TRUE(RunScript("g_root <- {};"));
    EXPECT_TRUE(RunScript("_heard <- [];"));
    return Walker(name, column, row, members,
                  "<Component type=\"ScriptExtension\"><Script>SCT_PathWatch</Script></Component>");
  }
  // Tests expect the entries comma-joined, e.g. "requested,nopath".
  static std::string Heard() { return JoinArray("_heard"); }

  // Each call builds an object named "Reader" holding only a Pathfinder with the given member
  // elements; the damaged-members test looks for that name in the log.
  static OC::Pathfinder* Read(const std::string& members) {
    mrl::Object* object = ComponentFixture::Read("Reader", "<Object><Component type=\"Pathfinder\">" + members +
                                                               "</Component></Object>");
    return object->GetComponents().Get<OC::Pathfinder>();
  }
  // Deserialises into the existing component without making an object, so the first read's values
  // stay wherever the new text is unreadable.
  static void ReadMore(OC::Pathfinder& pathfinder, const std::string& members) {
    vlm::xml::Document document;
    document.Parse("<Component>" + members + "</Component>");
    const vlm::xml::Element element = document.RequireFirstChildElement("Component");
    pathfinder.Deserialise(&element);
  }
};

TEST_F(PathfinderTest, MembersAreWrittenInOrderAndReadBack) {
  OC::Pathfinder* fresh = Read("");
  // A fresh component still writes every member, with defaults such as priority 2 and
  // ApproximatePaths false.
  const std::string defaults = Written(*fresh->GetObject());
  EXPECT_NE(defaults.find("<Uint32 name=\"RequestPriority\">2</Uint32>"), std::string::npos) << defaults;
  EXPECT_NE(defaults.find("<Boolean name=\"ApproximatePaths\">false</Boolean>"), std::string::npos) << defaults;
  EXPECT_EQ(fresh->GetOccupancyTest(), &PathRequest::IsBlocked) << "a missing name means IsBlocked";
  EXPECT_EQ(fresh->GetHeuristic(), &PathRequest::Cardinal) << "and Cardinal";
  // Each Read names its object "Reader"; the previous one is destroyed before the next Read.
  mrl::ObjectManager::Instance().Destroy(fresh->GetObject());

  // "TRUE" in capitals is read as true, while the heuristic and occupancy names must match
  // exactly.
  OC::Pathfinder* named = Read(
      "<String name=\"HeuristicType\">Manhattan</String><Boolean name=\"ApproximatePaths\">TRUE</Boolean>"
      "<String name=\"OccupancyTest\">IsDoor</String><Uint32 name=\"RequestPriority\">7</Uint32>");
  EXPECT_EQ(named->mRequestPriority, 7u);
  EXPECT_TRUE(named->mApproximatePaths);
  EXPECT_EQ(named->mOccupancyTest, &PathRequest::IsDoor);
  EXPECT_EQ(named->mHeuristic, &PathRequest::Manhattan);
  const std::string text = Written(*named->GetObject());
  // The input lists the members in another order; the written text always holds priority,
  // approximate, occupancy, heuristic in that order.
  const size_t priority = text.find("RequestPriority");
  const size_t approximate = text.find("ApproximatePaths");
  const size_t occupancy = text.find("\"OccupancyTest\">IsDoor");
  const size_t heuristic = text.find("\"HeuristicType\">Manhattan");
  EXPECT_TRUE(priority < approximate && approximate < occupancy && occupancy < heuristic) << text;
  mrl::ObjectManager::Instance().Destroy(named->GetObject());
  // The substring from the first "<Uint32" up to "</Component>" is the written member list;
  // reading it back gives the same priority and function pointers.
  OC::Pathfinder* copy = Read(text.substr(text.find("<Uint32"), text.find("</Component>") - text.find("<Uint32")));
  EXPECT_EQ(copy->mOccupancyTest, &PathRequest::IsDoor);
  EXPECT_EQ(copy->mHeuristic, &PathRequest::Manhattan);
  EXPECT_EQ(copy->mRequestPriority, 7u);
}

TEST_F(PathfinderTest, DamagedMembersAreLoggedAndKeepTheirValues) {
  OC::Pathfinder* pathfinder = Read(
      "<Uint32 name=\"RequestPriority\">4</Uint32><Boolean name=\"ApproximatePaths\">true</Boolean>"
      "<String name=\"OccupancyTest\">IsWall</String><String name=\"HeuristicType\">Euclidean</String>");
  LogCapture log;
  // Every value here is unreadable or unknown: "soon", "yes", "IsSolid" and lower-case "cardinal";
  // each member keeps what the first read gave it.
  ReadMore(*pathfinder,
           "<Uint32 name=\"RequestPriority\">soon</Uint32><Boolean name=\"ApproximatePaths\">yes</Boolean>\n"
           "<String name=\"OccupancyTest\">IsSolid</String>\n<String name=\"HeuristicType\">cardinal</String>");
  EXPECT_EQ(pathfinder->mRequestPriority, 4u);
  EXPECT_TRUE(pathfinder->mApproximatePaths);
  EXPECT_EQ(pathfinder->mOccupancyTest, &PathRequest::IsWall);
  // The stored name is kept alongside the pointer, not replaced by the rejected one.
  EXPECT_EQ(pathfinder->mOccupancyTestName, "IsWall");
  EXPECT_EQ(pathfinder->mHeuristic, &PathRequest::Euclidean) << "names are case-sensitive";
  EXPECT_FALSE(log.Matching("RequestPriority").empty());
  EXPECT_FALSE(log.Matching("ApproximatePaths").empty());
  // The unknown occupancy name is one error line naming the object and ":2:", since the IsSolid
  // element sits on the second line of the text passed to ReadMore.
  const auto occupancy = log.Matching("\"IsSolid\"");
  ASSERT_EQ(occupancy.size(), 1u);
  EXPECT_EQ(occupancy[0].level, mrl::LOG_ERROR);
  EXPECT_NE(occupancy[0].text.find("Reader"), std::string::npos) << occupancy[0].text;
  EXPECT_NE(occupancy[0].text.find(":2:"), std::string::npos) << "the line: " << occupancy[0].text;
  EXPECT_EQ(log.Matching("\"cardinal\"").size(), 1u);
}

TEST_F(PathfinderTest, TheFileFormIsAComponentElement) {
  OC::Pathfinder* pathfinder = Read("<Uint32 name=\"RequestPriority\">9</Uint32><String name=\"OccupancyTest\">IsWall</String>");
  const std::string path = (mScratch->Path() / "pathfinder.xml").string();
  pathfinder->Serialise(mrl::FileInfo(path));
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // The file opens with "<Component>" at offset 0: no Object element or declaration precedes it.
  EXPECT_EQ(text.str().find("<Component>"), 0u) << text.str();
  OC::Pathfinder* other = Walker("Other", 0, 0);
  // Reading the file into another walker's component overwrites its priority and occupancy test.
  other->Deserialise(mrl::FileInfo(path));
  EXPECT_EQ(other->mRequestPriority, 9u);
  EXPECT_EQ(other->mOccupancyTest, &PathRequest::IsWall);
  LogCapture log;
  // The Component element is never closed, so the read fails: the log names broken.xml and the
  // priority stays 9 instead of taking the 1.
  other->Deserialise(mrl::FileInfo(Write("broken.xml", "<Component><Uint32 name=\"RequestPriority\">1</Uint32>")));
  EXPECT_FALSE(log.Matching("broken.xml").empty());
  EXPECT_EQ(other->mRequestPriority, 9u);
}

TEST_F(PathfinderTest, WithoutNamesAWallAndAClosedDoorBlock) {
  // Column 2 is blocked in rows 0 to 2 by wall, door and wall, so from column 0 row 0 to column 4
  // row 0 the path must pass row 3.
  Build({
      "..#..",
      "..D..",
      "..#..",
      ".....",
  });
  OC::Pathfinder* walker = Walker("Walker", 0, 0);
  walker->RequestPath(Centre(4, 0));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(walker->GetStatus(), PathSearched);
  // Below the wall and the door, then up to the goal.
  const std::vector<mrl::Vector3f> expected = {Centre(4, 0), Centre(3, 3), Centre(1, 3)};
  // The path is stored goal first; the walker heads for column 1 row 3 first, since points are
  // taken from the back.
  EXPECT_EQ(walker->GetPath(), expected) << PointsText(walker->GetPath());
}

TEST_F(PathfinderTest, ScriptsHearARequestAndItsPathAsText) {
  // With no Build, a 64 by 64 grid lets the walker at column 2 row 2 reach (10, 20).
  SetGridSize(64, 64);
  OC::Pathfinder* walker = Watched("Walker", 2, 2);
  walker->RequestPath(mrl::Vector3f(10, 5, 20));
  // The requested height is dropped: (10, 5, 20) is recorded as the goal (10, 0, 20).
  EXPECT_EQ(walker->GetRequestRecord().mGoalPosition, mrl::Vector3f(10, 0, 20));
  // Until the manager takes the request, kQueued is the only flag set.
  EXPECT_EQ(walker->mFlags, OC::Pathfinder::kQueued);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Heard(), "requested,returned 10|0|20");
  EXPECT_EQ(walker->GoalPoint(), mrl::Vector3f(10, 0, 20));
  // PathComplete is registered and hooked, yet not among the events heard after the search.
  EXPECT_EQ(walker->GetObject()->GetComponents().Get<OC::ScriptExtension>()->GetSlotSize(OC::ScriptExtension::PathComplete), 1u);
  EXPECT_TRUE(walker->GetObject()->GetComponents().Get<OC::ScriptExtension>()->IsHooked(OC::ScriptExtension::PathComplete));
}

TEST_F(PathfinderTest, TwoRequestsBeforeTheManagerTakesTheFirstSearchOnce) {
  SetGridSize(64, 64);
  OC::Pathfinder* walker = Watched("Walker", 2, 2);
  walker->RequestPath(mrl::Vector3f(10, 0, 20));
  walker->RequestPath(mrl::Vector3f(-4.5f, 0, 7.5f));
  // The second request, made before the manager runs, replaces the first in the queue: one entry
  // and one search toward (-4.5, 0, 7.5), though both requests are heard.
  EXPECT_EQ(mManager->GetQueueSize(), 1u);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Heard(), "requested,requested,returned -4.5|0|7.5");
}

// A request made before the component initialises (from a script of the
// object, or its Steering, while the object is built) waits and is searched
// once it does; the latest request wins, and a cancelled one is gone.
TEST_F(PathfinderTest, ARequestBeforeInitialisationIsSearchedOnceInitialised) {
  std::ostringstream returned;
  // The expected text is built from Centre so it holds whatever coordinates the grid gives; the
  // recorder's events are expected joined with ", ".
  returned << "requested, returned " << Centre(7, 3).x << "|0|" << Centre(7, 3).z;
  struct Case {
    const char* name;
    bool cancel;
    std::string heard;
  };
  // Both cases make two requests before initialisation; the cancelled one expects no events at
  // all, not even "requested".
  for (const Case& c : {Case{"Waiting", false, returned.str()}, Case{"Cancelled", true, ""}}) {
    SCOPED_TRACE(c.name);
    mrl::Object* object = ComponentFixture::Read(
        c.name, "<Object>" + PositionXml(Centre(2, 2)) + "<Component type=\"Pathfinder\"/></Object>");
    OC::Pathfinder& pathfinder = *object->GetComponents().Get<OC::Pathfinder>();
    PathEventRecorder recorder(pathfinder);
    pathfinder.RequestPath(Centre(9, 9));
    pathfinder.RequestPath(Centre(7, 3));
    if (c.cancel) pathfinder.CancelCurrentPath();
    // Before initialisation nothing enters the manager's queue.
    EXPECT_EQ(mManager->GetQueueSize(), 0u);
    // The waiting request, now only the goal at column 7 row 3, is searched after this call.
    mrl::ObjectManager::Instance().InitialiseObject(object);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(recorder.Joined(), c.heard);
  }
}

TEST_F(PathfinderTest, AClosedDoorGivesNoPathOrAnApproximatedOne) {
  // Only row 2 has cells, with a door at column 6; by default a closed door blocks, so the strict
  // walker from column 1 hears nopath.
  Build({"", "", "......D"});
  OC::Pathfinder* strict = Watched("Strict", 1, 2);
  strict->RequestPath(Centre(6, 2));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Heard(), "requested,nopath");

  // Clears the strict walker's events so the checks below see only the lenient walker's.
  RunScript("_heard.clear();");
  OC::Pathfinder* lenient = Walker("Lenient", 1, 2, "<Boolean name=\"ApproximatePaths\">true</Boolean>",
                                   "<Component type=\"ScriptExtension\"><Script>SCT_PathWatch</Script></Component>");
  lenient->RequestPath(Centre(6, 2));
  // After one Tick "approximated" is already heard, before the returned path arrives.
  Tick();
  EXPECT_EQ(Heard(), "requested,approximated");
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Heard(), "requested,approximated,returned -2|0|-5.5") << "the west edge of the door's cell";
}

TEST_F(PathfinderTest, ScriptDijkstraRequestsFindTheNearerWaypointThenTheOtherThenNone) {
  // The two waypoints are at column 3 row 1 and column 7 row 4; the seeker starts at column 0 row
  // 0.
  Build({
      "........",
      "...W....",
      "........",
      "........",
      ".......W",
  });
  Expose(Watched("Seeker", 0, 0)->GetObject());
  ASSERT_TRUE(RunScript("_pf <- _obj.getPathfinder();"));
  // Three rounds, the seeker never moving: the nearer waypoint is returned, then the farther, then
  // no path.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(RunScript("_pf.submitdijkstrarequest(200);"));
    ASSERT_TRUE(RunToEnd());
  }
  std::ostringstream expected;
  expected << "requested,returned " << Centre(3, 1).x << "|0|" << Centre(3, 1).z << ",requested,returned "
           << Centre(7, 4).x << "|0|" << Centre(7, 4).z << ",requested,nopath";
  EXPECT_EQ(Heard(), expected.str());
}

TEST_F(PathfinderTest, ScriptsMayStartADijkstraSearchElsewhereAndCancelIt) {
  Build({"W......."});
  OC::Pathfinder* seeker = Watched("Seeker", 7, 7);
  Expose(seeker->GetObject());
  ASSERT_TRUE(RunScript("_pf <- _obj.getPathfinder();"));
  // The search starts at (-5.5, -7.5) rather than at the seeker's cell; the only waypoint,
  // Centre(0, 0), is found.
  ASSERT_TRUE(RunScript("local at = mrl.Vector3f(); at.X = -5.5; at.Z = -7.5; _pf.submitdijkstrarequest(at, 0);"));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(seeker->GetStatus(), PathSearched) << "a Dijkstra goal is unknown until found: no shortcut";
  EXPECT_EQ(seeker->GoalPoint(), Centre(0, 0));
  // Request and cancel before the manager runs: status and flags stay as they were, path and queue
  // are empty, and only "requested" is heard.
  ASSERT_TRUE(RunScript("_pf.submitdijkstrarequest(0); _pf.CancelCurrentPath();"));
  EXPECT_EQ(seeker->GetStatus(), PathSearched) << "a queued request is withdrawn without a status";
  EXPECT_TRUE(seeker->GetPath().empty());
  EXPECT_EQ(mManager->GetQueueSize(), 0u);
  EXPECT_EQ(seeker->mFlags, 0u);
  // The first returned text is Centre(0, 0), the goal checked above.
  EXPECT_EQ(Heard(), "requested,returned -7.5|0|-7.5,requested");
}

TEST_F(PathfinderTest, ThePathIsConsumedFromTheBack) {
  OC::Pathfinder* walker = Walker("Walker", 0, 0);
  // With no path both points test false, and popping an empty path does nothing harmful.
  EXPECT_FALSE(walker->NextPoint());
  EXPECT_FALSE(walker->GoalPoint());
  walker->PopNextPoint();
  const std::vector<mrl::Vector3f> path = {Centre(5, 5), Centre(3, 3), Centre(1, 1)};
  // The vector is goal first: NextPoint reads its back (1, 1), GoalPoint its front (5, 5), and
  // PopNextPoint removes from the back.
  walker->DeliverPath(path, PathSearched);
  EXPECT_EQ(walker->NextPoint(), Centre(1, 1));
  EXPECT_EQ(walker->GoalPoint(), Centre(5, 5));
  walker->PopNextPoint();
  EXPECT_EQ(walker->NextPoint(), Centre(3, 3));
  walker->ClearPath();
  EXPECT_FALSE(walker->NextPoint());
}

TEST_F(PathfinderTest, ARemovedCostComponentIsLetGo) {
  OC::Pathfinder* walker =
      Walker("Walker", 0, 0, "", "<Component type=\"Type_Cost\"><Type name=\"mud\">3</Type></Component>");
  ASSERT_NE(walker->GetCost(), nullptr);
  // Once Type_Cost is removed the pathfinder reports no cost, and a later request still searches
  // to the end.
  ASSERT_TRUE(walker->GetObject()->GetComponents().Remove<OC::Type_Cost>());
  EXPECT_EQ(walker->GetCost(), nullptr);
  walker->RequestPath(Centre(5, 9));
  EXPECT_TRUE(RunToEnd());
  EXPECT_EQ(walker->GetStatus(), PathSearched);
}

TEST_F(PathfinderTest, ScriptsAddAndGetPathfinders) {
  mrl::Object* object = Make("Bare");
  Expose(object);
  // A script can add the component and then get it; cancelling with nothing requested also runs
  // without error.
  ASSERT_TRUE(RunScript("_obj.addPathfinder(); _pf <- _obj.getPathfinder();"));
  EXPECT_NE(object->GetComponents().Get<OC::Pathfinder>(), nullptr);
  EXPECT_TRUE(RunScript("_pf.CancelCurrentPath();"));
}

}  // namespace
}  // namespace tvk::test
