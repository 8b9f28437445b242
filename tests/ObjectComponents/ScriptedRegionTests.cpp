// Scripted regions: zone points, the unit and closest-point queries, and
// the arrays they hand to scripts.
#include <cmath>
#include <limits>
#include <string>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/ScriptRootArray.h"
#include "ObjectComponents/Type_ScriptedRegion.h"

namespace tvk::test {
namespace {

// Builds a Transform component XML at the given position. std::to_string writes six decimals, so
// 10 becomes "10.000000", and the reader has to accept that form.
std::string TransformXml(float x, float y, float z) {
  return "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3></Component>";
}

// Builds the region component. The zone is written as a Vector3 carrying only X and Y, and Y sizes
// the zone along world z. The points text is placed inside ZonePoints unchanged.
std::string RegionXml(float zoneX, float zoneY, const std::string& points) {
  return "<Component type=\"Type_ScriptedRegion\"><Vector3 name=\"Zone\"><Float32 name=\"X\">" +
         std::to_string(zoneX) + "</Float32><Float32 name=\"Y\">" + std::to_string(zoneY) +
         "</Float32></Vector3><ZonePoints>" + points + "</ZonePoints></Component>";
}

// A zone point is a 2D offset from the region's position, and its Y is added to world Z. For
// example, (-3, 0.5) from (10, 0, 10) gives (7, 0, 10.5).
std::string PointXml(float x, float y) {
  return "<Vector2><Float32 name=\"X\">" + std::to_string(x) + "</Float32><Float32 name=\"Y\">" + std::to_string(y) +
         "</Float32></Vector2>";
}

std::string UnitXml(const std::string& type) {
  return "<Component type=\"Type_Unit\"><String name=\"UnitTypeID\">" + type + "</String></Component>";
}

// MakeAt adds this to every object it places, next to that object's Transform.
const std::string kGridObject = "<Component type=\"Type_GridObject\"/>";

class RegionTest : public ComponentFixture {
 protected:
  // Deletes every root slot these tests may write, so a later test cannot see a leftover array.
  void TearDown() override {
    for (const char* slot : {"_units", "_points", "_out", "_hacked", "_at"}) bind::Table::Root(VM()).DeleteSlot(slot);
    ComponentFixture::TearDown();
  }

  // A region at (10, 0, 10) with a zone of (4, 2), exposed as "_cmp".
  OC::Type_ScriptedRegion* MakeRegion(const std::string& points = "") {
    mrl::Object* object = Make("Region", "<Object>" + TransformXml(10, 0, 10) + RegionXml(4, 2, points) + "</Object>");
    Expose(object);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(RunScript("_cmp <- _obj.getType_ScriptedRegion();"));
    return object->GetComponents().Get<OC::Type_ScriptedRegion>();
  }

  // Places an object at height 0 with a grid object, plus any further component XML passed in
  // extra.
  static mrl::Object* MakeAt(const std::string& name, float x, float z, const std::string& extra) {
    return Make(name, "<Object>" + TransformXml(x, 0, z) + kGridObject + extra + "</Object>");
  }

  // Looks the object up by its hashed name, so deleteunits can be checked through the object
  // manager.
  static bool Exists(const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)) != nullptr; }
};

TEST_F(RegionTest, TheZoneCoversTheCellsAroundThePosition) {
  MakeRegion();
  // Zone (4, 2) at (10, 0, 10): x 8 to 12, z 9 to 11 (cells 24-28, 25-27).
  struct Case {
    const char* name;
    float x, z;
    bool listed;
  };
  // InsideB at x 12.9 is listed even though the zone ends at x 12, while EastOut at 13.1 is not.
  // Membership therefore follows the cells in the comment above, not the exact edges.
  const Case cases[] = {{"InsideA", 8.1f, 9.1f, true},   {"InsideB", 12.9f, 11.9f, true}, {"WestOut", 7.9f, 10, false},
                        {"EastOut", 13.1f, 10, false},   {"SouthOut", 10, 8.9f, false},   {"NorthOut", 10, 12.1f, false}};
  for (const Case& c : cases) MakeAt(c.name, c.x, c.z, UnitXml("grunt"));
  ASSERT_TRUE(RunScript("_cmp.getunits(\"_units\", \"grunt\");"));
  // A plain substring search works here because no case name contains another.
  const std::string listed = JoinArray("_units");
  for (const Case& c : cases)
    EXPECT_EQ(listed.find(c.name) != std::string::npos, c.listed) << c.name << " in " << listed;
}

TEST_F(RegionTest, GetUnitsListsOnlyTheExactTypeAndMakesAnEmptyArrayWithoutMatches) {
  MakeRegion();
  MakeAt("Grunt", 10, 10, UnitXml("grunt"));
  // The type text is compared with case: "Grunt" does not match "grunt". Rock has no unit
  // component, so it is never listed.
  MakeAt("Boss", 10, 10, UnitXml("Grunt"));
  MakeAt("Rock", 10, 10, "");
  ASSERT_TRUE(RunScript("_cmp.getunits(\"_units\", \"grunt\");"));
  EXPECT_EQ(JoinArray("_units"), "Grunt");
  ASSERT_TRUE(RunScript("_cmp.getunits(\"_units\", \"nobody\");"));
  // The -1 fallback would show a missing slot, so 0 proves that an empty array was made.
  EXPECT_EQ(Evaluate<int>("_units.len()", -1), 0);
  ASSERT_TRUE(RunScript("_cmp.getunits(\"_units\", 7);")) << "a number is taken as its text";
  EXPECT_EQ(Evaluate<int>("_units.len()", -1), 0);
}

TEST_F(RegionTest, AUnitNameIsListedVerbatimAndRunsNothing) {
  MakeRegion();
  // An object name containing a quote and script text must come back as the same string, and no
  // _hacked slot may appear.
  const std::string hostile = "x\"); _hacked <- (\"";
  MakeAt(hostile, 10, 10, UnitXml("grunt"));
  ASSERT_TRUE(RunScript("_cmp.getunits(\"_units\", \"grunt\");"));
  EXPECT_EQ(Evaluate<std::string>("_units[0]"), hostile);
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_hacked"));
}

TEST_F(RegionTest, DeleteUnitsDestroysUnitsOfAnyTypeAndNothingElse) {
  MakeRegion();
  MakeAt("Grunt", 10, 10, UnitXml("grunt"));
  // Boss at (11, 10.5) is inside the 8–12 by 9–11 zone. Its different type shows that deleteunits
  // ignores unit types.
  MakeAt("Boss", 11, 10.5f, UnitXml("boss"));
  MakeAt("Rock", 10, 10, "");
  // FarGrunt is outside the zone and Rock has no unit component, so both remain. The region itself
  // also survives.
  MakeAt("FarGrunt", -10, -10, UnitXml("grunt"));
  ASSERT_TRUE(RunScript("_cmp.deleteunits();"));
  EXPECT_FALSE(Exists("Grunt"));
  EXPECT_FALSE(Exists("Boss"));
  EXPECT_TRUE(Exists("Rock"));
  EXPECT_TRUE(Exists("FarGrunt"));
  EXPECT_TRUE(Exists("Region"));
}

TEST_F(RegionTest, ZonePointsAreOffsetsFromThePosition) {
  MakeRegion(PointXml(1, 2) + PointXml(-3, 0.5f));
  EXPECT_EQ(Evaluate<int>("_cmp.count()"), 2);
  EXPECT_EQ(Evaluate<std::string>("(function(){ local p = _cmp.getzonept(1); return p.X + \",\" + p.Y + \",\" + p.Z; })()"),
            "7,0,10.5");
  // Out-of-range indices on either side fall back to the region's own position, (10, 10).
  for (const char* index : {"-1", "2"})
    EXPECT_EQ(Evaluate<std::string>(std::string("(function(){ local p = _cmp.getzonept(") + index +
                                    "); return p.X + \",\" + p.Z; })()"),
              "10,10")
        << index;
  // With points (1, 2) and (-3, 0.5), each random draw must give x 11 or x 7. There are eight
  // draws.
  for (int draw = 0; draw < 8; ++draw) {
    const float x = Evaluate<float>("_cmp.getrandzonept().X");
    EXPECT_TRUE(x == 11.0f || x == 7.0f) << x;
  }
}

TEST_F(RegionTest, ARegionWithoutPointsOrTransformAnswersWithItsPosition) {
  MakeRegion();
  // With no points, the random point is the position itself.
  EXPECT_EQ(Evaluate<float>("_cmp.getrandzonept().X"), 10.0f);
  LogCapture log;
  // Bare has no Transform, so an error naming it is logged. Its points then come back as raw
  // offsets: (1, 2) becomes (1, 0, 2), and an index out of range gives zero.
  mrl::Object* bare = Make("Bare", "<Object>" + RegionXml(2, 2, PointXml(1, 2)) + "</Object>");
  EXPECT_TRUE(log.Contains("Bare", mrl::LOG_ERROR));
  const OC::Type_ScriptedRegion* region = bare->GetComponents().Get<OC::Type_ScriptedRegion>();
  EXPECT_EQ(region->GetZonePoint(0), mrl::Vector3<float>(1, 0, 2));
  EXPECT_EQ(region->GetZonePoint(5), mrl::Vector3<float>(0, 0, 0));
}

TEST_F(RegionTest, ClosestPointsComeNearestFirstWithTiesInListOrder) {
  // Distances from (10, 0, 10): 3, 1, 1.
  MakeRegion(PointXml(3, 0) + PointXml(0, 1) + PointXml(-1, 0));
  ASSERT_TRUE(RunScript("_at <- mrl.Vector3f(); _at.X = 10; _at.Z = 10;"));
  // With a count of 2, the two points at distance 1 win. (10, 11) is listed before (9, 10) because
  // it comes first in the list.
  ASSERT_TRUE(RunScript("_cmp.getclosestpts(\"_points\", _at, 2);"));
  EXPECT_EQ(Evaluate<int>("_points.len()"), 2);
  EXPECT_EQ(Evaluate<std::string>("_points[0].X + \",\" + _points[0].Z + \";\" + _points[1].X + \",\" + _points[1].Z"),
            "10,11;9,10");
  EXPECT_TRUE(Evaluate<bool>("_points[0] instanceof mrl.Vector3f"));
  // A count of 0 still writes an array, but an empty one.
  ASSERT_TRUE(RunScript("_cmp.getclosestpts(\"_points\", _at, 0);"));
  EXPECT_EQ(Evaluate<int>("_points.len()", -1), 0);
  ASSERT_TRUE(RunScript("_cmp.getclosestpts(\"_points\", _at, 10);"));
  EXPECT_EQ(Evaluate<int>("_points.len()"), 3);
  // -1 becomes a very large unsigned count, which yields all three points, just as 10 did.
  ASSERT_TRUE(RunScript("_cmp.getclosestpts(\"_points\", _at, -1);")) << "taken as unsigned";
  EXPECT_EQ(Evaluate<int>("_points.len()"), 3);
}

TEST_F(RegionTest, ClosestPointsKeepExactFloats) {
  OC::Type_ScriptedRegion* region = MakeRegion();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Writing the points directly skips XML parsing, so NaN and infinity can be used. 10 + 1e-30f
  // rounds to 10 in float, so the check only asks for the same float sum.
  region->mZonePoints = {{0.1f, 1e-30f}, {inf, 0}, {nan, 0}};
  region->GetClosestPoints("_points", {10, 0, 10}, 5);
  ASSERT_EQ(Evaluate<int>("_points.len()"), 3);
  EXPECT_EQ(Evaluate<float>("_points[0].X"), 10.0f + 0.1f);
  EXPECT_EQ(Evaluate<float>("_points[0].Z"), 10.0f + 1e-30f);
  EXPECT_TRUE(std::isinf(Evaluate<float>("_points[1].X")));
  EXPECT_TRUE(std::isnan(Evaluate<float>("_points[2].X")));
}

TEST_F(RegionTest, ArrayNamesAreIdentifiersOrDottedPathsFromTheRoot) {
  MakeRegion(PointXml(0, 0));
  ASSERT_TRUE(RunScript("_out <- { inner = {} };"));
  // A dotted path sets the slot inside an existing nested table.
  ASSERT_TRUE(RunScript("_cmp.getclosestpts(\"_out.inner.list\", mrl.Vector3f(), 5);"));
  EXPECT_EQ(Evaluate<int>("_out.inner.list.len()", -1), 1);

  // The refused names cover: empty, a leading digit, a space, a statement separator, a trailing,
  // leading or doubled dot, a keyword, a missing table on the path, a path through an array, an
  // index, and quote-based script text.
  const char* refused[] = {"",          "1abc",   "a b",       "_points;_hacked",     "_points.",
                           ".x",        "a..b",   "_out.local", "_missing.list",       "_out.inner.list.len",
                           "_points[0]", "class", "x\"); _hacked <- (\""};
  for (const char* name : refused) {
    LogCapture log;
    // Each refused name returns false and logs that the root table was not changed.
    EXPECT_TRUE(OC::ScriptRootArray::Set(name, std::vector<std::string>{"a"}) == false) << name;
    EXPECT_TRUE(log.Contains("root table is unchanged", mrl::LOG_ERROR)) << name;
  }
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_points"));
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_hacked"));
  EXPECT_EQ(Evaluate<int>("_out.inner.list.len()", -1), 1) << "a refused path changes nothing";
}

TEST_F(RegionTest, TheZoneIsWrittenAsAVector3OfTwoAndPointsAreReplacedOnRead) {
  mrl::Object* object = Read("Region", "<Object>" + RegionXml(4, 2, PointXml(1, 2)) + "</Object>");
  auto* region = object->GetComponents().Get<OC::Type_ScriptedRegion>();
  const std::string text = Written(*object);
  // The written zone is a Vector3 with only X and Y, at the writer's indentation.
  EXPECT_NE(text.find("<Vector3 name=\"Zone\">\n            <Float32 name=\"X\">4</Float32>\n            "
                      "<Float32 name=\"Y\">2</Float32>\n        </Vector3>"),
            std::string::npos)
      << text;
  // Read again (as over a template): the written points replace those
  // there, "Z" is ignored.
  vlm::xml::Document document;
  // The Z of 9 must be ignored. The second point has no X, so its X is read as 0.
  document.Parse(
      "<Component><Vector3 name=\"Zone\"><Float32 name=\"X\">6</Float32><Float32 name=\"Y\">3</Float32>"
      "<Float32 name=\"Z\">9</Float32></Vector3><ZonePoints>" +
      PointXml(5, 6) + "<Vector2><Float32 name=\"Y\">7</Float32></Vector2></ZonePoints></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  region->Deserialise(&element);
  EXPECT_EQ(region->mZone, mrl::Vector2<float>(6, 3));
  ASSERT_EQ(region->mZonePoints.size(), 2u);
  EXPECT_EQ(region->mZonePoints[0], mrl::Vector2<float>(5, 6));
  EXPECT_EQ(region->mZonePoints[1], mrl::Vector2<float>(0, 7));
  // An element without a point list leaves the points alone.
  vlm::xml::Document zoneDocument;
  zoneDocument.Parse("<Component><Vector3 name=\"Zone\"><Float32 name=\"X\">1</Float32></Vector3></Component>");
  const vlm::xml::Element zoneOnly = zoneDocument.RequireFirstChildElement("Component");
  region->Deserialise(&zoneOnly);
  // The zone-only element changes nothing in the two points read just before.
  EXPECT_EQ(region->mZonePoints.size(), 2u);
}

TEST_F(RegionTest, TheFileFormLogsXmlErrorsAndKeepsTheRegion) {
  OC::Type_ScriptedRegion* region = MakeRegion(PointXml(1, 1));
  // The file is cut off in the middle of a Vector2.
  const std::string path = Write("broken.xml", "<Component><ZonePoints><Vector2>");
  LogCapture log;
  region->Deserialise(mrl::FileInfo(path));
  // The parse error is logged with the file name, and the region's one point stays.
  EXPECT_FALSE(log.Matching("broken.xml").empty());
  EXPECT_EQ(region->mZonePoints.size(), 1u);
  // Round trip: the region written to a file is read into Other, whose own zone (1, 1) and empty
  // point list are replaced by zone (4, 2) and one point.
  region->Serialise(mrl::FileInfo(Write("out/region.xml", "")));
  OC::Type_ScriptedRegion* other = MakeAt("Other", 0, 0, RegionXml(1, 1, ""))->GetComponents().Get<OC::Type_ScriptedRegion>();
  other->Deserialise(mrl::FileInfo((mFolder / "out/region.xml").string()));
  EXPECT_EQ(other->mZone, mrl::Vector2<float>(4, 2));
  EXPECT_EQ(other->mZonePoints.size(), 1u);
}

}  // namespace
}  // namespace tvk::test
