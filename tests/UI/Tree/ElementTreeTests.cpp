// The element tree: draw order by layer and by DrawBeforeChildren, the hit
// traversals, creation by type name, loading, finding and removing.
#include <gtest/gtest.h>

#include "UITreeFixture.h"
#include "UI/UIDebugText.h"
#include "UI/UIFill.h"
#include "mrl/GameTime.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

using Names = std::vector<std::string>;

class ElementTreeTest : public UITreeFixture {};

// All three boxes cover the same square and their creation order (5, -1, 0) differs from their
// layer order, so both the draw list and the pick can come only from the layer.
TEST_F(ElementTreeTest, HigherLayersDrawLaterAndAreHitFirst) {
  AddProbe(Root(), "five", 0, 0, 100, 100, 5);
  AddProbe(Root(), "minusOne", 0, 0, 100, 100, -1);
  AddProbe(Root(), "zero", 0, 0, 100, 100, 0);
  Layout();
  EXPECT_EQ(mDrawn, (Names{"minusOne", "zero", "five"}));
  // (1000, 650) lies inside every box, which the default layout puts at 960 to 1060 across and 600
  // to 700 down.
  UIElement* hit = Root().FindClick(1000, 650, vlm::Mouse::Left);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetName()->GetText(), "five");
}

// One setting of the flag, the draw order it must give, and the name FindOver must return at a
// point inside both boxes.
struct OwnDrawingCase {
  bool drawBeforeChildren;
  Names order;
  const char* hit;
};

class DrawBeforeChildrenTest : public UITreeFixture, public ::testing::WithParamInterface<OwnDrawingCase> {};

// True, as the key is named, draws the element after its children.
TEST_P(DrawBeforeChildrenTest, DecidesWhetherTheElementLiesOverItsChildren) {
  ProbeElement* parent = AddProbe(Root(), "parent", 0, 0, 100, 100);
  parent->mDrawBeforeChildren = GetParam().drawBeforeChildren;
  AddProbe(*parent, "child", 0, 0, 50, 50);
  Layout();
  EXPECT_EQ(mDrawn, GetParam().order);
  // (970, 610) is inside both the parent and its 50-square child, and the element found is the one
  // drawn last, so the hit follows the draw order.
  UIElement* hit = Root().FindOver(970, 610, 0, 0);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetName()->GetText(), GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(BothWays, DrawBeforeChildrenTest,
                         ::testing::Values(OwnDrawingCase{true, {"child", "parent"}, "parent"},
                                           OwnDrawingCase{false, {"parent", "child"}, "child"}));

TEST_F(ElementTreeTest, ClickableFalseKeepsTheSubtreeVisibleButOutOfReach) {
  UIElement* panel = Root().CreateElement(mrl::Hash("UIContainer"), "panel");
  AddProbe(*panel, "inside", 0, 0, 100, 100);
  // mClickable false on the panel takes its whole subtree out of hit tests, while the child inside
  // is still drawn.
  panel->mClickable = false;
  Layout();
  EXPECT_EQ(mDrawn, (Names{"inside"}));
  EXPECT_EQ(Root().FindClick(1000, 650, vlm::Mouse::Left), nullptr);

  panel->mClickable = true;
  // Hiding, unlike mClickable, also stops the subtree from drawing, and it is still not hit.
  panel->mShow = false;
  Layout();
  EXPECT_TRUE(mDrawn.empty());
  EXPECT_EQ(Root().FindClick(1000, 650, vlm::Mouse::Left), nullptr);
}

TEST_F(ElementTreeTest, AnElementIsHitOnlyOnceAFrameHasDrawnIt) {
  AddProbe(Root(), "late", 0, 0, 100, 100);
  // Before any Layout the probe has no screen rectangle from a drawn frame, so nothing is found at
  // a point inside its box.
  EXPECT_EQ(Root().FindClick(1000, 650, vlm::Mouse::Left), nullptr);
  Layout();
  EXPECT_NE(Root().FindClick(1000, 650, vlm::Mouse::Left), nullptr);
}

TEST_F(ElementTreeTest, ASecondCreationOfANameReturnsTheFirstElementWithAWarning) {
  LogCapture log;
  UIElement* first = Root().CreateElement(mrl::Hash("UIFill"), "box");
  ASSERT_NE(first, nullptr);
  // A repeat returns the first element even when it asks for another type. Each of the two repeats
  // logs a warning, and neither adds a child.
  EXPECT_EQ(Root().CreateElement(mrl::Hash("UIFill"), "box"), first);
  EXPECT_EQ(Root().CreateElement(mrl::Hash("UIContainer"), "box"), first);
  EXPECT_EQ(Root().GetChildCount(), 1u);
  const auto warnings = log.Matching("UIElement box already exists! Returning existing element.");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].level, mrl::LOG_WARNING);
}

TEST_F(ElementTreeTest, AnUnknownTypeMakesNothingAndSaysSo) {
  LogCapture log;
  EXPECT_EQ(Root().CreateElement(mrl::Hash("Button"), "b"), nullptr);
  // UIDebugText is refused by type name too; only the Button error's text is checked.
  EXPECT_EQ(Root().CreateElement(mrl::Hash("UIDebugText"), "d"), nullptr);
  EXPECT_TRUE(log.Contains("Unabled to create new element of type Button with name b.", mrl::LOG_ERROR));
  EXPECT_EQ(Root().GetChildCount(), 0u);
}

TEST_F(ElementTreeTest, LoadSkipsChildrenWithoutANameOrOfNoRegisteredType) {
  vlm::xml::Document document;
  // Of the four child tags, the UIText has no name, Button is no registered type and the first
  // UIFill's name is empty, so only fill is created. The Boolean Show property sets the panel's
  // own mShow.
  document.Parse(
      "<UIContainer><Boolean name=\"Show\">false</Boolean><UIText><String name=\"Text\">x</String></UIText>"
      "<Button name=\"button\"/><UIFill name=\"\"/><UIFill name=\"fill\"><Vector2 name=\"Size\"><Float32 "
      "name=\"X\">0.005</Float32><Float32 name=\"Y\">50</Float32></Vector2></UIFill></UIContainer>");
  UIElement* panel = Root().CreateElement(mrl::Hash("UIContainer"), "panel");
  panel->Load(document.FirstChildElement());
  EXPECT_FALSE(panel->mShow);
  ASSERT_EQ(panel->GetChildCount(), 1u);
  auto* fill = dynamic_cast<UIFill*>(panel->FindElement("fill"));
  ASSERT_NE(fill, nullptr);
  // A side below 0.01 reads as 10.
  EXPECT_FLOAT_EQ(fill->mWidth, 10.0f);
  EXPECT_FLOAT_EQ(fill->mHeight, 50.0f);
}

TEST_F(ElementTreeTest, RemovalTakesOnlyOwnChildrenAndReportsOthers) {
  UIElement* left = Root().CreateElement(mrl::Hash("UIContainer"), "left");
  UIElement* right = Root().CreateElement(mrl::Hash("UIContainer"), "right");
  UIElement* child = left->CreateElement(mrl::Hash("UIFill"), "child");
  LogCapture log;
  // right is not child's parent: removal by pointer and removal by name each log once and leave
  // child under left.
  right->RemoveElement(child);
  right->RemoveElementByName("child");
  EXPECT_EQ(log.Matching("Unable to find element: child").size(), 2u);
  EXPECT_EQ(left->FindElement("child"), child);

  left->RemoveElement(child);
  EXPECT_EQ(left->FindElement("child"), nullptr);
  EXPECT_EQ(left->GetChildCount(), 0u);
}

TEST_F(ElementTreeTest, DeletingTheHoveredElementClearsTheHover) {
  AddProbe(Root(), "hovered", 0, 0, 100, 100);
  Layout();
  mMouse->OnWindowMouseMove(1000, 650);
  ASSERT_NE(mUI->GetHovered(), nullptr);
  // Removing the element by name with no mouse move in between still clears the manager's hovered
  // element.
  Root().RemoveElementByName("hovered");
  EXPECT_EQ(mUI->GetHovered(), nullptr);
}

TEST_F(ElementTreeTest, TheDebugOverlayForgetsItsEntriesEachFrameEvenHidden) {
  UIDebugText& overlay = *mUI->GetDebugText();
  overlay.Print("one", 1, 2);
  overlay.mShow = false;
  // Draw empties the overlay's entries even though mShow is false.
  mUI->Draw(mrl::GameTime());
  EXPECT_TRUE(overlay.GetEntries().empty());
  // No debug font without a font manager: centred prints queue nothing.
  overlay.PrintCentred("two", 1, 2);
  EXPECT_TRUE(overlay.GetEntries().empty());
}

}  // namespace
}  // namespace tvk::test
