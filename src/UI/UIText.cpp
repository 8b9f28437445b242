/*
 * Draws text in one font, split into lines, and is registered with the element factory as
 * "UIText". It owns a UIScriptHandler that answers its mouse events. SetText turns written "\n"
 * pairs into real breaks, splits the text into lines and remeasures it. SetFont fetches the font
 * from the font manager and also remeasures. Draw places each line by its measured width and the
 * alignment. Deserialise sets the font before the text, so the text is measured with the loaded
 * font.
 */
#include "UI/UIText.h"

#include <GL/glew.h>

#include <algorithm>

#include "Graphics/GraphicsManager.h"
#include "UI/Font.h"
#include "UI/FontManager.h"
#include "UI/RenderStateStack.h"
#include "UI/UIElementFactoryRegistry.h"
#include "UI/UITextDrawing.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {
const UIElementRegistrar<UIText> sRegistrar("UIText");

using vlm::XMLTools::LoadValue;
using vlm::XMLTools::MemberReader;
using vlm::XMLTools::MemberWriter;
using vlm::XMLTools::SaveValue;

// Backslash followed by "n", as gui files and scripts write a line break.
void MakeLineBreaks(std::string& text) {
  // The search restarts at the start after each replacement; "a\\nb" becomes "a", a break, and
  // "b".
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n")) text.replace(at, 2, "\n");
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A trailing break yields an empty last line, and empty text yields one empty line: "a\nb\n"
  // gives {"a", "b", ""}, and that empty line still counts toward the height.
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

// The handler subscribes to this element's events during construction.
UIText::UIText() : mHandler(std::make_unique<UIScriptHandler>(*this)) {}

void UIText::SetText(const std::string& text) {
  mText = text;
  MakeLineBreaks(mText);
  mLines = SplitLines(mText);
  UpdateDimensions();
}

void UIText::SetFont(const char* resource, mrl::Uint32 size) {
  const char* id = resource ? resource : "";
  FontManager* fonts = mrl::Services::Get<FontManager>();
  if (!fonts) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to load font file: " << id;
  } else {
    // Without a font manager the previous font is kept, and the dimensions are recomputed with it.
    mFont = fonts->FindOrAddFont(id, size);
  }
  UpdateDimensions();
}

void UIText::UpdateDimensions() {
  // Without a font, the old widths and size stay; SetText before any SetFont takes this path.
  if (!mFont) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to determine the UIText dimensions! No valid font loaded!";
    return;
  }
  mLineWidths.clear();
  for (const std::string& line : mLines) mLineWidths.push_back(TextWidth(*mFont, line));
  mWidth = mLineWidths.empty() ? 0.0f : *std::max_element(mLineWidths.begin(), mLineWidths.end());
  mHeight = static_cast<float>(mLines.size()) * LineHeight(*mFont);
}

void UIText::Draw(GraphicsManager* graphics, float&, float&, float, RenderStateStack& stack) {
  if (!graphics || !mFont || mLines.empty()) return;
  const mrl::Colour& colour = stack.Top().colour;
  // A fully transparent colour skips drawing, but the matrix is still reset below.
  if (colour.a > 0.0f) {
    LoadPixelFrame(stack);
    // The shadow is drawn first so the text covers it, and its colour is multiplied by the stack
    // colour so that it fades with the tint.
    if (mDropShadow) {
      glPushMatrix();
      glTranslatef(mDropShadowOffset.x, mDropShadowOffset.y, 0.0f);
      const mrl::Colour shadow = colour * mDropShadowColour;
      graphics->SetColour(shadow.r, shadow.g, shadow.b, shadow.a);
      DrawLines();
      glPopMatrix();
    }
    graphics->SetColour(colour.r, colour.g, colour.b, colour.a);
    DrawLines();
  }
  // The modelview matrix is left as identity for the next element, whatever LoadPixelFrame set.
  glLoadIdentity();
}

float UIText::LineOffset(size_t line) const {
  const float lineWidth = line < mLineWidths.size() ? mLineWidths[line] : 0.0f;
  // Mode 1 right-aligns and mode 2 centres; with width 70 and a 40-pixel line they give offsets 30
  // and 15, and any other value gives 0.
  if (mTextAlign == 1) return mWidth - lineWidth;
  if (mTextAlign == 2) return (mWidth - lineWidth) * 0.5f;
  return 0.0f;
}

void UIText::DrawLines() const {
  const float lineHeight = LineHeight(*mFont);
  float y = 0.0f;
  for (size_t line = 0; line < mLines.size(); ++line) {
    // Each line's translation is popped afterwards, so a line's glyph advances do not carry into
    // the next line.
    glPushMatrix();
    glTranslatef(LineOffset(line), y, 0.0f);
    glPushMatrix();
    CallGlyphs(*mFont, mLines[line]);
    glPopMatrix();
    CallGlyphs(*mFont, mLines[line]);
    glPopMatrix();
    y += lineHeight;
  }
}

void UIText::Serialise(vlm::xml::Element& node) const {
  SaveBoxMembers(node);
  MemberWriter writer{this, node};
  writer = SaveValue(writer, "TextAlign", mTextAlign);
  writer = SaveValue(writer, "DropShadow", mDropShadow);
  // The shadow colour and offset are written only when the shadow is on; with no font, the
  // resource is written empty and the size as 0.
  if (mDropShadow) {
    writer = SaveValue(writer, "DropShadowColour", mDropShadowColour);
    writer = SaveValue(writer, "DropShadowOffset", mDropShadowOffset, "Vector2f");
  }
  writer = SaveValue(writer, "Text", mText);
  writer = SaveValue(writer, "FontResource", mFont ? FontResource(*mFont) : std::string());
  SaveValue(writer, "FontSize", mFont ? FontSize(*mFont) : mrl::Uint32{0});
  if (mHandler) {
    vlm::xml::Element handler = node.AppendElement("UIScriptHandler");
    mHandler->Write(handler);
  }
}

void UIText::Deserialise(const vlm::xml::Element& node) {
  LoadBoxMembers(node);
  MemberReader reader{this, node};
  reader = LoadValue(reader, "TextAlign", mTextAlign);
  reader = LoadValue(reader, "DropShadow", mDropShadow);
  reader = LoadValue(reader, "DropShadowColour", mDropShadowColour);
  reader = LoadValue(reader, "DropShadowOffset", mDropShadowOffset, "Vector2f");
  std::string text;
  std::string fontResource;
  mrl::Uint32 fontSize = 0;
  reader = LoadValue(reader, "Text", text);
  reader = LoadValue(reader, "FontResource", fontResource);
  LoadValue(reader, "FontSize", fontSize);
  // The font is set first so that SetText measures the loaded text with it.
  SetFont(fontResource.c_str(), fontSize);
  SetText(text);
  // When the node has no "UIScriptHandler" child, Read gets a null element and leaves the commands
  // as they were.
  if (mHandler) mHandler->Read(node.FirstChildElement("UIScriptHandler"));
}

}  // namespace tvk
