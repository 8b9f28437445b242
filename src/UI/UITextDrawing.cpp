#include "UI/UITextDrawing.h"

#include <GL/glew.h>

#include <vector>

#include "UI/Font.h"

namespace tvk {
namespace {

constexpr unsigned char kGlyphCount = 128;

bool HasGlyph(unsigned char c) { return c < kGlyphCount; }

}  // namespace

float TextWidth(const Font& font, const std::string& line) {
  float width = 0.0f;
  for (unsigned char c : line)
    if (HasGlyph(c)) width += font.GetTextWidth(reinterpret_cast<const char*>(&c), 1);
  return width;
}

float LineHeight(const Font& font) { return font.mHeight; }

void UseFont(const Font& font) { glListBase(font.mListBase); }

void CallGlyphs(const Font& font, const std::string& line) {
  (void)font;
  std::vector<unsigned char> glyphs;
  glyphs.reserve(line.size());
  for (unsigned char c : line)
    if (HasGlyph(c)) glyphs.push_back(c);
  if (!glyphs.empty()) glCallLists(static_cast<GLsizei>(glyphs.size()), GL_UNSIGNED_BYTE, glyphs.data());
}

std::string FontResource(const Font& font) { return font.mName.GetText(); }

mrl::Uint32 FontSize(const Font& font) { return font.mSize; }

}  // namespace tvk
