// Points of interest and the path costs they raise.
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Type_Cost.h"
#include "ObjectComponents/Type_POI.h"

namespace tvk::test {
namespace {

// Builds an object with a Transform position, a Type_GridObject and a Type_POI of the given type.
// Only X and Z are written, so points are placed by those two coordinates. std::to_string prints
// six decimals, so 0.5 becomes "0.500000".
std::string PoiAt(float x, float z, const std::string& type) {
  return "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3></Component><Component type=\"Type_GridObject\"/>"
         "<Component type=\"Type_POI\"><String name=\"Type\">" + type + "</String></Component></Object>";
}

class PoiCostTest : public ComponentFixture {
 protected:
  // Makes an initialised "Walker" whose Type_Cost holds the given <Type> entries, and returns that
  // component.
  static OC::Type_Cost* MakeCost(const std::string& entries) {
    mrl::Object* object = Make("Walker", "<Object><Component type=\"Type_Cost\">" + entries + "</Component></Object>");
    return object->GetComponents().Get<OC::Type_Cost>();
  }
  // Only column and row are set, since those are all that GetCellCost is queried by here.
  static LevelGridNode Node(mrl::Uint32 column, mrl::Uint32 row) {
    LevelGridNode node;
    node.mColumn = column;
    node.mRow = row;
    return node;
  }
};

// Cell (16,16) holds fire, guard and flower, so 1 + 2 + 10 = 13, and "flower" has no table entry
// and adds nothing. Cell (18,16) holds two fires, so 1 + 2 + 2 = 5. The expectations show that x
// 0.5 maps to column 16 and x 2.5 to column 18, and z maps to rows the same way. "Case" is of type
// "Fire", which does not match "fire", so its cell stays at 1.
TEST_F(PoiCostTest, ACellCostsOnePlusTheCostsOfItsKnownPointsOfInterest) {
  OC::Type_Cost* cost = MakeCost("<Type name=\"fire\">2</Type><Type name=\"guard\">10</Type>");
  Make("Fire", PoiAt(0.5f, 0.5f, "fire"));
  Make("Guard", PoiAt(0.5f, 0.5f, "guard"));
  Make("Flower", PoiAt(0.5f, 0.5f, "flower"));
  Make("Fire2", PoiAt(2.5f, 0.5f, "fire"));
  Make("Fire3", PoiAt(2.5f, 0.5f, "fire"));
  Make("Case", PoiAt(2.5f, 2.5f, "Fire"));
  EXPECT_EQ(cost->GetCellCost(Node(16, 16)), 13.0f);
  EXPECT_EQ(cost->GetCellCost(Node(18, 16)), 5.0f) << "each point counts";
  EXPECT_EQ(cost->GetCellCost(Node(18, 18)), 1.0f) << "type names match exactly";
  EXPECT_EQ(cost->GetCellCost(Node(3, 3)), 1.0f) << "empty cell";
  EXPECT_EQ(cost->GetCellCost(Node(40, 3)), 1.0f) << "outside the grid";
}

TEST_F(PoiCostTest, TheSumIsRoundedToFloatAfterEachAddition) {
  // 0.1f is not exact in float, so the result depends on where rounding to float happens; 3 keeps
  // the second addend exact.
  OC::Type_Cost* cost = MakeCost("<Type name=\"a\">0.1</Type><Type name=\"b\">3</Type>");
  Make("A", PoiAt(0.5f, 0.5f, "a"));
  Make("B", PoiAt(0.5f, 0.5f, "b"));
  const float result = cost->GetCellCost(Node(16, 16));
  // Whichever order the cell yields them, each step is rounded to float.
  const float ab = static_cast<float>(static_cast<double>(static_cast<float>(1.0 + 0.1f)) + 3.0);
  // This order adds the whole costs first: 1 + 3 = 4 is exact, and 0.1f is added and rounded once.
  const float ba = static_cast<float>(static_cast<double>(static_cast<float>(1.0 + 3.0)) + 0.1f);
  // Either order is accepted, because the test does not fix the order in which the cell lists its
  // points.
  EXPECT_TRUE(result == ab || result == ba) << result;
}

// The table is read as finite costs, but code may fill it otherwise, and
// many dear points in one cell sum past a float: a cell's cost stays from 0
// to the most whatever the table holds.
TEST_F(PoiCostTest, ACellCostsFromZeroToTheMostWhateverTheTableHolds) {
  // The table starts empty; the loop writes the only entry it ever holds.
  OC::Type_Cost* cost = MakeCost("");
  Make("A", PoiAt(0.5f, 0.5f, "a"));
  // There are two points of type "a" in one cell, so each entry counts twice. For example, 2 gives
  // 1 + 2 + 2 = 5.
  Make("A2", PoiAt(0.5f, 0.5f, "a"));
  struct Case {
    float entry;
    float expected;
  };
  const float most = OC::Type_Cost::sMaxCellCost;
  // -5 gives 1 - 10 = -9, which is held at 0. -inf is held at 0. NaN, +inf, 3.0e38 doubled (past
  // float's range) and float max doubled all give the most.
  const std::vector<Case> cases = {
      {-5.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), most},
      {std::numeric_limits<float>::infinity(), most},
      {-std::numeric_limits<float>::infinity(), 0.0f},
      {3.0e38f, most},
      {std::numeric_limits<float>::max(), most},
      {2.0f, 5.0f},
  };
  for (const Case& c : cases) {
    // This writes straight into the public table, so values that reading would refuse still reach
    // GetCellCost.
    cost->mCosts["a"] = c.entry;
    EXPECT_EQ(cost->GetCellCost(Node(16, 16)), c.expected) << c.entry;
  }
}

TEST_F(PoiCostTest, WithoutALevelGridACellCostsOne) {
  // Read leaves the component uninitialised, as the "not initialised" message says, so the "a"
  // point in the cell adds nothing and the cost is 1.
  mrl::Object* object = Read("Unready", "<Object><Component type=\"Type_Cost\"><Type name=\"a\">4</Type></Component></Object>");
  Make("A", PoiAt(0.5f, 0.5f, "a"));
  EXPECT_EQ(object->GetComponents().Get<OC::Type_Cost>()->GetCellCost(Node(16, 16)), 1.0f) << "not initialised";
}

TEST_F(PoiCostTest, TheCostTableIsReadLeniently) {
  LogCapture log;
  OC::Type_Cost* cost = MakeCost(
      "<Type name=\"b\">1</Type><Type name=\"a\">2.5</Type><Type name=\"b\">7</Type><Type name=\"\">9</Type>"
      "<Type>9</Type><Type name=\"empty\"/><Type name=\"word\">lots</Type><Type name=\"last\">3</Type>");
  // A repeated "b" keeps its last value, 7. An empty or missing name drops the entry. An empty
  // element reads as 0. "lots" is dropped. "last" is still read after the bad entries.
  EXPECT_EQ(cost->mCosts, (std::map<std::string, float>{{"a", 2.5f}, {"b", 7.0f}, {"empty", 0.0f}, {"last", 3.0f}}));
  // Only the non-number text logs; entries with an empty or missing name are dropped without a
  // line.
  ASSERT_EQ(log.Matching("Type").size(), 1u) << "a text that is no number is the one line";
  EXPECT_NE(log.Matching("Type")[0].text.find("\"word\""), std::string::npos);
  const std::string text = Written(*cost->mObject);
  // The writer follows the map's key order, so "a" comes before "b" although "b" was read first.
  EXPECT_LT(text.find("name=\"a\""), text.find("name=\"b\"")) << text;
  // Reading the written text back gives the same table, so the written form round-trips.
  OC::Type_Cost* copy = Read("Copy", text)->GetComponents().Get<OC::Type_Cost>();
  EXPECT_EQ(copy->mCosts, cost->mCosts);
}

TEST_F(PoiCostTest, TheCostFileFormLogsXmlErrors) {
  OC::Type_Cost* cost = MakeCost("<Type name=\"a\">2</Type>");
  // The file never closes <Component>, so its XML is malformed.
  const std::string path = Write("cost.xml", "<Component><Type name=\"b\">3</Type>");
  LogCapture log;
  cost->Deserialise(mrl::FileInfo(path));
  EXPECT_FALSE(log.Matching("cost.xml").empty());
  // The malformed file leaves the table as it was, with only "a".
  EXPECT_EQ(cost->mCosts.size(), 1u);
}

// "nan" and "inf" read as numbers to atof, and a NaN cost made every path
// cost through the cell NaN: costs that are not finite numbers are refused,
// each with a line naming the file, its line and the type, and the type
// keeps the cost it had. A negative cost is sound: its cells are preferred.
TEST_F(PoiCostTest, CostsThatAreNotFiniteAreRefused) {
  OC::Type_Cost* cost = MakeCost("<Type name=\"a\">2</Type>");
  const std::string path = Write("cost.xml",
                                 "<Component>\n<Type name=\"a\">nan</Type>\n<Type name=\"b\">inf</Type>\n"
                                 "<Type name=\"c\">-1</Type>\n<Type name=\"d\">1e39</Type>\n"
                                 "<Type name=\"e\">-inf</Type>\n<Type name=\"f\">-0.5</Type>\n"
                                 "<Type name=\"kept\">4</Type>\n</Component>");
  LogCapture log;
  cost->Deserialise(mrl::FileInfo(path));
  // "a" keeps its earlier 2 because "nan" is refused. 1e39 is past float's range, so "d" is
  // refused. The negative costs -1 and -0.5 are kept.
  EXPECT_EQ(cost->mCosts, (std::map<std::string, float>{{"a", 2.0f}, {"c", -1.0f}, {"f", -0.5f}, {"kept", 4.0f}}));
  const std::vector<std::pair<const char*, const char*>> refused = {{"cost.xml:2: Type \"a\"", "nan"},
                                                                    {"cost.xml:3: Type \"b\"", "inf"},
                                                                    {"cost.xml:5: Type \"d\"", "1e39"},
                                                                    {"cost.xml:6: Type \"e\"", "-inf"}};
  // There are exactly four "skipped" lines, one per refused entry and none for the accepted ones.
  EXPECT_EQ(log.Matching("skipped").size(), refused.size());
  for (const auto& [where, text] : refused) {
    SCOPED_TRACE(where);
    const std::vector<mrl::LogMessage> lines = log.Matching(where);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("its cost \"" + std::string(text) + "\""), std::string::npos) << lines[0].text;
  }
}

TEST_F(PoiCostTest, ThePoiHashFollowsSetTypeAtOnceAndADescriptionAtTheNextInitialise) {
  mrl::Object* object = Make("Sign", PoiAt(0, 0, "shop"));
  auto* poi = object->GetComponents().Get<OC::Type_POI>();
  EXPECT_EQ(poi->GetTypeHash(), mrl::Hash("shop").GetValue());
  Expose(object);
  // settype from script updates the hash at once, which gettypehash reads back.
  ASSERT_TRUE(RunScript("_cmp <- _obj.getType_POI(); _cmp.settype(\"inn\");"));
  EXPECT_EQ(Evaluate<std::string>("_cmp.gettype()"), "inn");
  EXPECT_EQ(static_cast<mrl::Uint32>(Evaluate<int>("_cmp.gettypehash()")), mrl::Hash("inn").GetValue());

  vlm::xml::Document document;
  document.Parse("<Component><String name=\"Type\">forge</String></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  // Deserialise changes only the type text; the hash still holds the "inn" value.
  poi->Deserialise(&element);
  EXPECT_EQ(poi->GetType(), "forge");
  EXPECT_EQ(poi->GetTypeHash(), mrl::Hash("inn").GetValue()) << "until the next Initialise";
  poi->Shutdown();
  // Shutdown then Initialise recomputes the hash from the type that was read.
  poi->Initialise();
  EXPECT_EQ(poi->GetTypeHash(), mrl::Hash("forge").GetValue());

  mrl::Object* blank = Make("Blank", "<Object><Component type=\"Type_POI\"/></Object>");
  auto* empty = blank->GetComponents().Get<OC::Type_POI>();
  // With no Type read, the hash stays 0.
  EXPECT_EQ(empty->GetTypeHash(), 0u);
  // SetType returns the new hash, even for an empty type.
  EXPECT_EQ(empty->SetType(""), mrl::Hash("").GetValue());
}

}  // namespace
}  // namespace tvk::test
