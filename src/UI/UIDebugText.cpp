/*
 * Keeps a one-frame queue of debug strings at window pixels and draws them with the debug font
 * taken from the font manager at construction. Draw sets its own blend and texture states and
 * renders the queue twice: first black with a one-pixel offset plus a second copy one pixel
 * further, then white in place. The queue is emptied at the end of every Draw, whether or not
 * anything was drawn.
 */
#include "UI/UIDebugText.h"

#include <GL/glew.h>

#include <cmath>

#include "Graphics/GraphicsManager.h"
#include "UI/FontManager.h"
#include "UI/UITextDrawing.h"
#include "mrl/Colour.h"
#include "mrl/Services.h"

namespace tvk {

// Without a font manager, mFont stays null; PrintCentred and Draw then do nothing.
UIDebugText::UIDebugText() {
  mState = kNoMouseState;
  FontManager* fonts = mrl::Services::Get<FontManager>();
  if (!fonts) return;
  mFont = fonts->FindOrAddFont(kFontResource, kFontSize);
}

void UIDebugText::Print(const char* text, float x, float y) { mEntries.push_back({text ? text : "", x, y}); }

void UIDebugText::PrintCentred(const char* text, float x, float y) {
  if (!mFont) return;
  const std::string line = text ? text : "";
  // Example: a 40-pixel-wide line with a line height of 12, centred on (100, 50), is queued at
  // (80, 44).
  mEntries.push_back({line, x - TextWidth(*mFont, line) * 0.5f, y - LineHeight(*mFont) * 0.5f});
}

void UIDebugText::Draw(GraphicsManager* graphics, float&, float&, float, RenderStateStack&) {
  if (graphics && mFont && !mEntries.empty()) {
    graphics->SetDepthTest(false, GL_LEQUAL);
    graphics->SetCullFace(false, GL_BACK);
    graphics->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    graphics->SetTexture2D(true);
    const mrl::Colour& black = mrl::Colour::BLACK;
    graphics->SetColour(black.r, black.g, black.b, black.a);
    DrawEntries(1.0f);
    const mrl::Colour& white = mrl::Colour::WHITE;
    graphics->SetColour(white.r, white.g, white.b, white.a);
    DrawEntries(0.0f);
  }
  // The queue is also emptied when nothing drew (no graphics, no font), so strings never carry
  // over to the next frame.
  mEntries.clear();
}

void UIDebugText::DrawEntries(float shadowOffset) const {
  for (const DebugTextEntry& entry : mEntries) {
    glPushMatrix();
    // trunc snaps each string to whole pixels, so glyphs are not placed between pixels.
    glTranslatef(std::trunc(entry.x) + shadowOffset, std::trunc(entry.y) + shadowOffset, 0.0f);
    glPushMatrix();
    CallGlyphs(*mFont, entry.text);
    glPopMatrix();
    // The shadow has a second copy one pixel further down and right.
    if (shadowOffset != 0.0f) {
      glTranslatef(1.0f, 1.0f, 0.0f);
      CallGlyphs(*mFont, entry.text);
    }
    glPopMatrix();
  }
}

}  // namespace tvk
