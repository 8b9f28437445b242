// Points of interest and the path costs they raise.
#include <string>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Type_Cost.h"
#include "ObjectComponents/Type_POI.h"

namespace tvk::test {
namespace {

std::string PoiAt(float x, float z, const std::string& type) {
  return "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3></Component><Component type=\"Type_GridObject\"/>"
         "<Component type=\"Type_POI\"><String name=\"Type\">" + type + "</String></Component></Object>";
}

class PoiCostTest : public ComponentFixture {
 protected:
  static OC::Type_Cost* MakeCost(const std::string& entries) {
    mrl::Object* object = Make("Walker", "<Object><Component type=\"Type_Cost\">" + entries + "</Component></Object>");
    return object->GetComponents().Get<OC::Type_Cost>();
  }
  static LevelGridNode Node(mrl::Uint32 column, mrl::Uint32 row) {
    LevelGridNode node;
    node.mColumn = column;
    node.mRow = row;
    return node;
  }
};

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
  OC::Type_Cost* cost = MakeCost("<Type name=\"a\">0.1</Type><Type name=\"b\">-3</Type>");
  Make("A", PoiAt(0.5f, 0.5f, "a"));
  Make("B", PoiAt(0.5f, 0.5f, "b"));
  const float result = cost->GetCellCost(Node(16, 16));
  // Whichever order the cell yields them, each step is rounded to float.
  const float ab = static_cast<float>(static_cast<double>(static_cast<float>(1.0 + 0.1f)) - 3.0);
  const float ba = static_cast<float>(static_cast<double>(static_cast<float>(1.0 - 3.0)) + 0.1f);
  EXPECT_TRUE(result == ab || result == ba) << result;
  EXPECT_LT(result, 0.0f) << "negative costs lower the result below zero";
}

TEST_F(PoiCostTest, WithoutALevelGridACellCostsOne) {
  mrl::Object* object = Read("Unready", "<Object><Component type=\"Type_Cost\"><Type name=\"a\">4</Type></Component></Object>");
  Make("A", PoiAt(0.5f, 0.5f, "a"));
  EXPECT_EQ(object->GetComponents().Get<OC::Type_Cost>()->GetCellCost(Node(16, 16)), 1.0f) << "not initialised";
}

TEST_F(PoiCostTest, TheCostTableIsReadLeniently) {
  LogCapture log;
  OC::Type_Cost* cost = MakeCost(
      "<Type name=\"b\">1</Type><Type name=\"a\">2.5</Type><Type name=\"b\">7</Type><Type name=\"\">9</Type>"
      "<Type>9</Type><Type name=\"empty\"/><Type name=\"word\">lots</Type><Type name=\"last\">3</Type>");
  EXPECT_EQ(cost->mCosts, (std::map<std::string, float>{{"a", 2.5f}, {"b", 7.0f}, {"empty", 0.0f}, {"last", 3.0f}, {"word", 0.0f}}));
  EXPECT_TRUE(log.Matching("Type").empty()) << "no XML error";
  const std::string text = Written(*cost->mObject);
  EXPECT_LT(text.find("name=\"a\""), text.find("name=\"b\"")) << text;
  OC::Type_Cost* copy = Read("Copy", text)->GetComponents().Get<OC::Type_Cost>();
  EXPECT_EQ(copy->mCosts, cost->mCosts);
}

TEST_F(PoiCostTest, TheCostFileFormLogsXmlErrors) {
  OC::Type_Cost* cost = MakeCost("<Type name=\"a\">2</Type>");
  const std::string path = Write("cost.xml", "<Component><Type name=\"b\">3</Type>");
  LogCapture log;
  cost->Deserialise(mrl::FileInfo(path));
  EXPECT_FALSE(log.Matching("cost.xml").empty());
  EXPECT_EQ(cost->mCosts.size(), 1u);
}

TEST_F(PoiCostTest, ThePoiHashFollowsSetTypeAtOnceAndADescriptionAtTheNextInitialise) {
  mrl::Object* object = Make("Sign", PoiAt(0, 0, "shop"));
  auto* poi = object->GetComponents().Get<OC::Type_POI>();
  EXPECT_EQ(poi->GetTypeHash(), mrl::Hash("shop").GetValue());
  Expose(object);
  ASSERT_TRUE(RunScript("_cmp <- _obj.getType_POI(); _cmp.settype(\"inn\");"));
  EXPECT_EQ(Evaluate<std::string>("_cmp.gettype()"), "inn");
  EXPECT_EQ(static_cast<mrl::Uint32>(Evaluate<int>("_cmp.gettypehash()")), mrl::Hash("inn").GetValue());

  vlm::xml::Document document;
  document.Parse("<Component><String name=\"Type\">forge</String></Component>");
  const vlm::xml::Element element = document.RequireFirstChildElement("Component");
  poi->Deserialise(&element);
  EXPECT_EQ(poi->GetType(), "forge");
  EXPECT_EQ(poi->GetTypeHash(), mrl::Hash("inn").GetValue()) << "until the next Initialise";
  poi->Shutdown();
  poi->Initialise();
  EXPECT_EQ(poi->GetTypeHash(), mrl::Hash("forge").GetValue());

  mrl::Object* blank = Make("Blank", "<Object><Component type=\"Type_POI\"/></Object>");
  auto* empty = blank->GetComponents().Get<OC::Type_POI>();
  EXPECT_EQ(empty->GetTypeHash(), 0u);
  EXPECT_EQ(empty->SetType(""), mrl::Hash("").GetValue());
}

}  // namespace
}  // namespace tvk::test
