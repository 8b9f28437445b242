// Where elements land: containers' relative and absolute positions and
// scales, boxes' alignment and padding, the scaled root at several window
// sizes, and the inclusive screen rectangles the hit tests use.
#include <gtest/gtest.h>

#include <functional>

#include "UITreeFixture.h"

namespace tvk::test {
namespace {

// One layout case: the window size to lay out at, a builder that creates and places the probe, and
// the inclusive screen rectangle expected for it.
struct LayoutCase {
  const char* name;
  float windowWidth;
  float windowHeight;
  // Builds the probe under root (or under a container of its own).
  std::function<ProbeElement*(UIContainer& root)> build;
  UI2DElement::ScreenRect expected;
};

using Names = std::vector<std::string>;

// Creates a ProbeElement named probe under parent with absolute positioning, so x, y and the sizes
// are units that a 1920x1200 window shows as pixels.
ProbeElement* Probe(UIElement& parent, float x, float y, float width, float height) {
  auto* probe = dynamic_cast<ProbeElement*>(parent.CreateElement(mrl::Hash("ProbeElement"), "probe"));
  probe->mRelative = false;
  probe->mPosition = {x, y};
  probe->mWidth = width;
  probe->mHeight = height;
  return probe;
}

// Creates a UIContainer named anchor under root at position. With relative true the position is
// read as fractions of the window; with false it is read as absolute units.
UIContainer* Anchor(UIContainer& root, mrl::Vector2<float> position, bool relative) {
  auto* anchor = dynamic_cast<UIContainer*>(root.CreateElement(mrl::Hash("UIContainer"), "anchor"));
  anchor->mPosition = position;
  anchor->mRelative = relative;
  return anchor;
}

class LayoutTest : public UITreeFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, TheScreenRectangleIsWhereTheBoxLands) {
  ProbeElement* probe = GetParam().build(Root());
  // At 1280x800 everything scales by 2/3 about the centre (640, 400): the offset (300, 150)
  // becomes (200, 100) and the size 90x60 becomes 60x40, giving 840, 500, 900, 540. At 1920x1080
  // an absolute unit stays one pixel, so (100, 100) from the centre (960, 540) lands at 1060, 640.
  Layout(GetParam().windowWidth, GetParam().windowHeight);
  const UI2DElement::ScreenRect& rect = probe->GetScreenRect();
  const UI2DElement::ScreenRect& expected = GetParam().expected;
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.top, expected.top);
  EXPECT_EQ(rect.right, expected.right);
  EXPECT_EQ(rect.bottom, expected.bottom);
}

// At 1920x1200 root's origin is pixel (960, 600). A relative 0.5 is half the window, so {0.5,
// -0.5} lands at 960 + 960 = 1920 and 600 - 600 = 0, with y growing downward.
const LayoutCase kLayoutCases[] = {
    {"RootOriginIsTheWindowCentre", 1920, 1200, [](UIContainer& root) { return Probe(root, 0, 0, 10, 10); },
     {960, 600, 970, 610}},
    {"RelativeHalfUpRightIsTheTopRightCorner", 1920, 1200,
     [](UIContainer& root) { return Probe(*Anchor(root, {0.5f, -0.5f}, true), 0, 0, 10, 10); },
     {1920, 0, 1930, 10}},
    {"AbsoluteHalfMovesHalfAUnit", 1920, 1200,
     [](UIContainer& root) { return Probe(*Anchor(root, {0.5f, -0.5f}, false), 0, 0, 10, 10); },
     {960, 599, 970, 609}},
    {"ScaleTwoDoublesTheSubtree", 1920, 1200,
     [](UIContainer& root) {
       UIContainer* anchor = Anchor(root, {0, 0}, true);
       // Scale 2 doubles both the probe's offset and its size: it starts at 960 + 2 × 10 = 980 and
       // ends at 980 + 20 = 1000.
       anchor->mScale = {2.0f, 2.0f};
       return Probe(*anchor, 10, 10, 10, 10);
     },
     {980, 620, 1000, 640}},
    {"HAlignRightEndsPadRightLeftOfTheAnchor", 1920, 1200,
     [](UIContainer& root) {
       ProbeElement* probe = Probe(root, 0, 0, 100, 10);
       probe->mHAlign = 1;
       probe->mPadRight = 10;
       return probe;
     },
     // Box from anchor - 110 to anchor - 10; the rectangle takes the padding.
     {850, 600, 960, 610}},
    {"HAlignOutOfRangeAddsNoOffset", 1920, 1200,
     [](UIContainer& root) {
       ProbeElement* probe = Probe(root, 0, 0, 100, 10);
       // An HAlign of 5 adds no offset, so the box stays at 960 to 1060, and the rectangle takes
       // in the 7 of left padding, starting at 953.
       probe->mHAlign = 5;
       probe->mPadLeft = 7;
       return probe;
     },
     {953, 600, 1060, 610}},
    {"CentredBoxesShiftByHalfTheirPaddingDifference", 1920, 1200,
     [](UIContainer& root) {
       ProbeElement* probe = Probe(root, 0, 0, 100, 50);
       // The padded width of 120, centred on 960, spans 900 to 1020, so the box itself runs 920 to
       // 1020. That is 10 right of the unpadded 910 to 1010. The height of 50 centres to 575 to
       // 625.
       probe->mHAlign = 2;
       probe->mVAlign = 2;
       probe->mPadLeft = 20;
       return probe;
     },
     {900, 575, 1020, 625}},
    {"VAlignBottomSitsAboveTheAnchor", 1920, 1200,
     [](UIContainer& root) {
       ProbeElement* probe = Probe(root, 0, 0, 10, 50);
       // The box and its 5 of bottom padding, 55 in all, end at the anchor, so the rectangle spans
       // 545 to 600.
       probe->mVAlign = 1;
       probe->mPadBottom = 5;
       return probe;
     },
     {960, 545, 970, 600}},
    {"At1280x800EverythingIsTwoThirdsAroundTheCentre", 1280, 800,
     [](UIContainer& root) { return Probe(root, 300, 150, 90, 60); }, {840, 500, 900, 540}},
    {"At1920x1080AnAbsoluteUnitIsAPixelBothWays", 1920, 1080,
     [](UIContainer& root) { return Probe(root, 100, 100, 10, 10); }, {1060, 640, 1070, 650}},
    {"At1920x1080RelativeHalvesAreTheBottomRightCorner", 1920, 1080,
     [](UIContainer& root) { return Probe(*Anchor(root, {0.5f, 0.5f}, true), 0, 0, 10, 10); },
     {1920, 1080, 1930, 1090}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(UITreeFixture, RectangleEdgesAreInclusiveAndAnEmptyBoxIsNeverHit) {
  ProbeElement* box = AddProbe(Root(), "box", 0, 0, 100, 100);
  ProbeElement* empty = AddProbe(Root(), "empty", 300, 0, 0, 0);
  Layout();
  // Edges are inclusive: the 100-square box at (960, 600) holds both corners (960, 600) and (1060,
  // 700), but not one pixel past either. The empty box's single point (1260, 600) is still not
  // hit.
  EXPECT_TRUE(box->Contains(1060, 700));
  EXPECT_TRUE(box->Contains(960, 600));
  EXPECT_FALSE(box->Contains(1061, 700));
  EXPECT_FALSE(box->Contains(1060, 701));
  EXPECT_FALSE(empty->Contains(1260, 600));
}

TEST_F(UITreeFixture, AWindowOfNoSizeLaysNothingOut) {
  ProbeElement* box = AddProbe(Root(), "box", 0, 0, 100, 100);
  // A zero width or a zero height each stop the layout: nothing is drawn, and the rectangle's
  // right edge stays 0.
  Layout(0.0f, 800.0f);
  Layout(1280.0f, 0.0f);
  EXPECT_TRUE(mDrawn.empty());
  EXPECT_EQ(box->GetScreenRect().right, 0);
}

TEST_F(UITreeFixture, TheHoverGlowPassDrawsOnlyHoveredElementsInTheirPlace) {
  UIContainer* anchor = Anchor(Root(), {0.0f, 0.0f}, true);
  anchor->mScale = {2.0f, 2.0f};
  ProbeElement* hovered = Probe(*anchor, 10, 10, 10, 10);
  AddProbe(Root(), "other", 0, 0, 5, 5);
  hovered->mState = kMouseOver;
  float width = UIManager::UIReferenceWidth;
  float height = UIManager::UIReferenceHeight;
  RenderStateStack stack;
  stack.Translate(960.0f, 600.0f, 0.0f);
  mDrawn.clear();
  // Rendering from root in the kMouseOver pass draws only the probe whose state is kMouseOver.
  // After the translation to (960, 600), the anchor's scale places it at 960 + 2 × 10 = 980.
  Root().Render(nullptr, width, height, 1.0f, stack, kMouseOver);
  EXPECT_EQ(mDrawn, (Names{"probe"}));
  EXPECT_EQ(hovered->GetScreenRect().left, 980);
  EXPECT_EQ(stack.Size(), 1u);
}

TEST_F(UITreeFixture, SetScreenPosPutsTheOriginOnThePixelFromTheNextFrame) {
  // The position it sets is absolute.
  UIContainer* anchor = Anchor(Root(), {0.0f, 0.0f}, false);
  ProbeElement* probe = Probe(*anchor, 0, 0, 10, 10);
  Layout(1280, 800);
  // The argument is in window pixels: at 1280x800 the anchor's origin becomes pixel (100, 50) once
  // the next Layout lays it out again.
  anchor->SetScreenPos(100, 50);
  Layout(1280, 800);
  EXPECT_EQ(probe->GetScreenRect().left, 100);
  EXPECT_EQ(probe->GetScreenRect().top, 50);
}

}  // namespace
}  // namespace tvk::test
