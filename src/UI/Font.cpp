#include "UI/Font.h"

namespace tvk {

Font::~Font() = default;

bool Font::Init(const std::string&, uint32_t, float) { return false; }

float Font::GetTextWidth(const char*, uint32_t) const { return 0; }

float Font::GetTextWidth(std::string_view) const { return 0; }

void Font::DrawLine(const char*, uint32_t) const {}

void Font::DrawLine(std::string_view) const {}

void Font::Print(float, float, std::string_view) const {}

float Font::GetAdvance(unsigned char) const { return 0; }

const Font::Glyph& Font::GetGlyph(unsigned char c) const {
  static const Glyph kNone;
  return c < kGlyphCount ? mGlyphs[c] : kNone;
}

}  // namespace tvk
