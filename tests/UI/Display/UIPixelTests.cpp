// The UI drawn in the running game, read back from the frame: the sample
// menu, images, fills on whole pixels, tinted shadows, the hover glow, the
// mouse through the window's events, and the frame-rate line.
#include <gtest/gtest.h>

#include <algorithm>

#include "Graphics/GraphicsManager.h"
#include "UI/Font.h"
#include "UI/UIContainer.h"
#include "UI/UIDebugText.h"
#include "UI/UIFill.h"
#include "UI/UIImage.h"
#include "UI/UIText.h"
#include "UIGameFixture.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::test {
namespace {

using Rect = UI2DElement::ScreenRect;

// The dark test for label glyphs needs red and green under 60 and blue under 80; a pixel of the
// button's light blue (about 110, 170, 235) fails it on every channel.
bool IsDark(const Rgba& p) { return p.r < 60 && p.g < 60 && p.b < 80; }
// Sum of the three colour channels with alpha ignored; for the plain button's light blue it is 110
// + 170 + 235 = 515, the figure the hover tests compare against.
int Brightness(const Rgba& p) { return p.r + p.g + p.b; }

// Every test here runs on the started game from UIGameFixture; this fixture adds lookups for the
// sample menu's button and label and a dark-pixel count over a rectangle.
class UIPixelTest : public UIGameFixture {
 protected:
  // Looks for "Button" under the root's "menu" element and returns null if the menu is absent or
  // the button is not a UIImage, so callers assert on the result before using it.
  UIImage* MenuButton() {
    UIElement* menu = UI().GetRoot()->FindElement("menu");
    return menu ? dynamic_cast<UIImage*>(menu->FindElement("Button")) : nullptr;
  }
  // Calls MenuButton twice, once to test it and once to search it; the result is null unless the
  // "Label" child is a UIText.
  UIText* MenuLabel() { return MenuButton() ? dynamic_cast<UIText*>(MenuButton()->FindElement("Label")) : nullptr; }

  // Dark pixels of the rectangle, counted inside and outside the inner one.
  std::pair<int, int> DarkPixels(const Rect& outer, const Rect& inner) {
    // The scan skips a four-pixel margin on every side of the outer rectangle, which keeps edge
    // pixels such as a border out of both counts; for an outer rectangle with left 100 and right
    // 200, columns 104 to 196 inclusive are read.
    int inside = 0;
    int outside = 0;
    for (int y = outer.top + 4; y <= outer.bottom - 4; ++y)
      for (int x = outer.left + 4; x <= outer.right - 4; ++x) {
        // Each pixel is a separate glReadPixels call made through Pixel, so a rectangle costs one
        // read per pixel scanned.
        if (!IsDark(Pixel(x, y))) continue;
        // The inner rectangle's edges are inclusive at both ends, just as the outer loop's bounds
        // are.
        const bool within = x >= inner.left && x <= inner.right && y >= inner.top && y <= inner.bottom;
        (within ? inside : outside)++;
      }
    return {inside, outside};
  }
};

// Runs on the first frames after start: the button's fill is checked to the right of the label,
// and every dark pixel inside the button must fall within the label's rectangle.
TEST_F(UIPixelTest, TheMenuButtonShowsItsColourAndItsLabelStaysInItsBox) {
  UIImage* button = MenuButton();
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->GetTexture(), nullptr);
  const Rect rect = button->GetScreenRect();
  // The button must be more than 20 pixels wide so that right - 10 still lies inside it.
  ASSERT_GT(rect.right - rect.left, 20);
  // Right of the label, inside the border: the button's light blue.
  const Rgba inside = Pixel(rect.right - 10, (rect.top + rect.bottom) / 2);
  // Each channel gets a tolerance of 12 on either side, so red passes anywhere from 98 to 122.
  EXPECT_NEAR(inside.r, 110, 12);
  EXPECT_NEAR(inside.g, 170, 12);
  EXPECT_NEAR(inside.b, 235, 12);

  UIText* label = MenuLabel();
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->GetFont(), nullptr);
  // Any dark pixel outside the label's own screen rectangle means glyphs spilled past its box or
  // something else dark was drawn in the button.
  const auto [inLabel, outsideLabel] = DarkPixels(rect, label->GetScreenRect());
  EXPECT_GT(inLabel, 20);
  EXPECT_EQ(outsideLabel, 0);
}

// The 16 by 16 image scaled 4 times covers 64 by 64 pixels from (300, 200); the samples at x 332
// sit on rows 208 and 256, well clear of the seam at row 232, and red must be at the top, so the
// rows are not flipped on screen.
TEST_F(UIPixelTest, AnImageShowsItsTopRowsAtTheTop) {
  ASSERT_TRUE(RunScript("local image = _ui.sroot().createUIImage(\"img\"); image.relative = false;"
                        "image.position = V2(300, 200); image.setimg(\"TEX_UiTestRedtop\");"
                        "image.scale = V2(4, 4);"));
  // One frame is needed to draw the new element; without it the read would see the earlier frame.
  Frames(1);
  const Rgba top = Pixel(300 + 32, 200 + 8);
  const Rgba bottom = Pixel(300 + 32, 200 + 56);
  EXPECT_GT(top.r, 200);
  EXPECT_LT(top.b, 50);
  EXPECT_GT(bottom.b, 200);
  EXPECT_LT(bottom.r, 50);
}

// Row 310 is the middle of the 20-pixel fill that starts at y 300; with x at 10.9 the fill must
// cover column 10 but not column 9.
TEST_F(UIPixelTest, AFillAtAFractionalPixelStartsAtItsWholePixel) {
  ASSERT_TRUE(RunScript("local fill = _ui.sroot().createUIFill(\"fill\"); fill.relative = false;"
                        "fill.position = V2(10.9, 300); fill.size = V2(20, 20);"
                        "fill.tint = RGBA(1, 0, 1, 1);"));
  Frames(1);
  const Rgba first = Pixel(10, 310);
  // A tint of (1, 0, 1, 1) must reach the frame as exactly 255, 0, 255, so the test checks for
  // equality.
  EXPECT_EQ(first.r, 255);
  EXPECT_EQ(first.g, 0);
  EXPECT_EQ(first.b, 255);
  const Rgba before = Pixel(9, 310);
  // Column 9 passes with any colour except the fill's magenta.
  EXPECT_FALSE(before.r == 255 && before.g == 0 && before.b == 255);
}

TEST_F(UIPixelTest, AHalfShadowUnderAHalfTintDrawsAtAQuarter) {
  // White ground; the text's shadow lies 40 pixels below the text itself.
  ASSERT_TRUE(RunScript("local ground = _ui.sroot().createUIFill(\"ground\"); ground.relative = false;"
                        "ground.position = V2(400, 400); ground.size = V2(300, 140);"
                        "local half = _ui.sroot().createUIContainer(\"half\"); half.relative = false;"
                        "half.position = V2(420, 410); half.tint = RGBA(1, 1, 1, 0.5);"
                        "local text = half.createUIText(\"text\"); text.setfont(\"FONT_DebugFont\", 24);"
                        "text.text = \"MMMM\";"));
  // The element is found by name through the screen root and then cast; the cast gives null if
  // "text" is not a UIText.
  auto* text = dynamic_cast<UIText*>(UI().GetScreenRoot()->FindElement("half")->FindElement("text"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetFont(), nullptr);
  // The shadow fields are set directly in C++ after the script has built the text, and they take
  // effect on the next frame.
  text->mDropShadow = true;
  text->mDropShadowColour = {0.0f, 0.0f, 0.0f, 0.5f};
  // This moves the shadow 60 pixels down from the text in the container at y 410, into the band
  // from y 470 that the loop below reads.
  text->mDropShadowOffset = {0.0f, 60.0f};
  Frames(1);
  // Keeps the lowest red value over a 100 by 30 block; on the white ground red starts at 255, so
  // only the shadow lowers it.
  int darkest = 255;
  for (int y = 470; y < 500; ++y)
    for (int x = 420; x < 520; ++x) darkest = std::min(darkest, Pixel(x, y).r);
  // Where a glyph covers the pixel fully: white under black at alpha 0.25,
  // twice, since every text line is drawn twice (255 x 0.75 x 0.75).
  EXPECT_NEAR(darkest, 143, 8);
}

// Samples a pixel 3 to the left of the button's edge, outside the button, before and after the
// pointer moves 5 pixels inside it; the channel sum there must rise by more than 30.
TEST_F(UIPixelTest, HoveringTheButtonBrightensThePixelsRoundIt) {
  UIImage* button = MenuButton();
  ASSERT_NE(button, nullptr);
  const Rect rect = button->GetScreenRect();
  const int x = rect.left - 3;
  const int y = (rect.top + rect.bottom) / 2;
  const int before = Brightness(Pixel(x, y));
  // The move goes through the mouse manager's window handler, and the next frame draws the hover
  // state.
  mGame->GetMouseManager().OnWindowMouseMove(rect.left + 5, y);
  Frames(1);
  EXPECT_EQ(button->mState, kMouseOver);
  EXPECT_GT(Brightness(Pixel(x, y)), before + 30);
}

TEST_F(UIPixelTest, TheHoveredButtonsLabelStaysReadableOverItsGlow) {
  UIImage* button = MenuButton();
  ASSERT_NE(button, nullptr);
  UIText* label = MenuLabel();
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->GetFont(), nullptr);
  const Rect rect = button->GetScreenRect();
  vlm::MouseManager& mouse = mGame->GetMouseManager();
  // Move, press and release at one point inside the button make a single left click; the label
  // reads "Clicked 1" at once, before any frame is drawn.
  mouse.OnWindowMouseMove(rect.left + 5, rect.top + 5);
  mouse.OnWindowMouseDown(rect.left + 5, rect.top + 5, vlm::Mouse::Left);
  mouse.OnWindowMouseUp(rect.left + 5, rect.top + 5, vlm::Mouse::Left);
  ASSERT_EQ(label->GetText(), "Clicked 1");
  Frames(1);
  ASSERT_EQ(button->mState, kMouseOver);
  // The button glows beside its label (lighter than its own light blue)...
  const Rgba glowing = Pixel(rect.right - 10, (rect.top + rect.bottom) / 2);
  // The glow must beat the plain button's sum of 515 by more than 60, which means exceeding 575.
  EXPECT_GT(Brightness(glowing), 110 + 170 + 235 + 60);
  // ...and the label's dark glyphs lie over the glow, not under it.
  const auto [inLabel, outsideLabel] = DarkPixels(rect, label->GetScreenRect());
  EXPECT_GT(inLabel, 20);
  EXPECT_EQ(outsideLabel, 0);
}

// With the pointer over the button, the mouse manager's UI filter layer is active; moving 200
// pixels past the bottom-right corner turns it off, and the log must show the pointer-over, click
// and pointer-out lines.
TEST_F(UIPixelTest, AClickOnTheButtonRunsItsCommandAndItsScriptUnderTheUILayer) {
  UIImage* button = MenuButton();
  ASSERT_NE(button, nullptr);
  const Rect rect = button->GetScreenRect();
  vlm::MouseManager& mouse = mGame->GetMouseManager();
  // The capture starts before the first event so that the pointer-over line is recorded.
  LogCapture log;
  mouse.OnWindowMouseMove(rect.left + 5, rect.top + 5);
  EXPECT_TRUE(mouse.GetFilter().IsActive(vlm::FILTER_UI));
  mouse.OnWindowMouseDown(rect.left + 5, rect.top + 5, vlm::Mouse::Left);
  mouse.OnWindowMouseUp(rect.left + 5, rect.top + 5, vlm::Mouse::Left);
  EXPECT_TRUE(log.Contains("Menu button: left click."));
  EXPECT_TRUE(log.Contains("Menu button: pointer over."));
  EXPECT_EQ(MenuLabel()->GetText(), "Clicked 1");
  mouse.OnWindowMouseMove(rect.right + 200, rect.bottom + 200);
  EXPECT_FALSE(mouse.GetFilter().IsActive(vlm::FILTER_UI));
  EXPECT_TRUE(log.Contains("Menu button: pointer out."));
}

// After C++ and script escaping, the text holds a backslash followed by n, which UIText splits
// into the two lines checked below.
TEST_F(UIPixelTest, TextLinesAreMeasuredAlignedAndPrintedCentred) {
  ASSERT_TRUE(RunScript("held <- _ui.sroot().createUIText(\"text\"); held.setfont(\"FONT_DebugFont\", 12);"
                        "held.text = \"ab\\\\nabcd\";"));
  auto* text = dynamic_cast<UIText*>(UI().GetScreenRoot()->FindElement("text"));
  ASSERT_NE(text, nullptr);
  const Font* font = text->GetFont();
  ASSERT_NE(font, nullptr);
  const float shortLine = font->GetTextWidth("ab");
  const float longLine = font->GetTextWidth("abcd");
  ASSERT_GT(longLine, shortLine);
  EXPECT_EQ(text->GetLines(), (std::vector<std::string>{"ab", "abcd"}));
  EXPECT_FLOAT_EQ(text->GetWidth(), longLine);
  EXPECT_FLOAT_EQ(text->GetHeight(), 2.0f * font->GetLineHeight());
  EXPECT_FLOAT_EQ(text->LineOffset(0), 0.0f);
  text->mTextAlign = 1;
  EXPECT_FLOAT_EQ(text->LineOffset(0), longLine - shortLine);
  EXPECT_FLOAT_EQ(text->LineOffset(1), 0.0f);
  text->mTextAlign = 2;
  EXPECT_FLOAT_EQ(text->LineOffset(0), (longLine - shortLine) * 0.5f);

  // printctr centres on the given point, moving x left by half the text width and y up by half the
  // line height, both measured with the overlay's own font.
  UIDebugText& overlay = *UI().GetDebugText();
  ASSERT_TRUE(RunScript("_ui.dbg().printctr(\"abcd\", 100, 50);"));
  // Exactly one entry is expected: this print is the overlay's only one.
  ASSERT_EQ(overlay.GetEntries().size(), 1u);
  const Font& debugFont = *overlay.GetFont();
  EXPECT_FLOAT_EQ(overlay.GetEntries()[0].x, 100.0f - debugFont.GetTextWidth("abcd") * 0.5f);
  EXPECT_FLOAT_EQ(overlay.GetEntries()[0].y, 50.0f - debugFont.GetLineHeight() * 0.5f);
}

// Ctrl+R is sent as Left Ctrl down, a press of R and Left Ctrl up; two frames then draw the line.
TEST_F(UIPixelTest, CtrlRShowsTheFrameRateTopLeftAfterSixtyFrames) {
  GraphicsManager& graphics = *mrl::Services::Get<GraphicsManager>();
  UIDebugText& overlay = *UI().GetDebugText();
  ASSERT_NE(overlay.GetFont(), nullptr);
  // A grey ground under the line, so both its white and its black show.
  ASSERT_TRUE(RunScript("local ground = _ui.sroot().createUIFill(\"ground\"); ground.relative = false;"
                        "ground.size = V2(200, 40); ground.tint = RGBA(0.5, 0.5, 0.5, 1);"));
  Key("Left Ctrl", true);
  Press("R");
  Key("Left Ctrl", false);
  Frames(2);
  ASSERT_TRUE(graphics.mShowFPS);
  // Before sixty frames have passed, the line is only the "FPS: " prefix with no value.
  EXPECT_EQ(graphics.GetFPSLine(), "FPS: ");
  int white = 0;
  int black = 0;
  // Counts near-white and near-black pixels in a 60 by 24 block at the top left over the mid-grey
  // fill, where neither colour would appear without the line.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 60; ++x) {
      const Rgba p = Pixel(x, y);
      white += p.r > 230 && p.g > 230 && p.b > 230;
      black += p.r < 20 && p.g < 20 && p.b < 20;
    }
  EXPECT_GT(white, 10);
  EXPECT_GT(black, 10);
  // After 60 more frames the line carries a value.
  Frames(60);
  EXPECT_NE(graphics.GetFPSLine(), "FPS: ");
  // The overlay forgets what it drew.
  EXPECT_TRUE(overlay.GetEntries().empty());
}

}  // namespace
}  // namespace tvk::test
