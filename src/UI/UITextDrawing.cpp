#include "UI/UITextDrawing.h"

#include "UI/Font.h"

namespace tvk {

float TextWidth(const Font& font, const std::string& line) { return font.GetTextWidth(std::string_view(line)); }

float LineHeight(const Font& font) { return font.GetLineHeight(); }

// One batch per line, which draws and moves the matrix exactly as calling
// the lists of its bytes would.
void CallGlyphs(const Font& font, const std::string& line) { font.DrawLine(std::string_view(line)); }

std::string FontResource(const Font& font) { return font.GetName().GetText(); }

mrl::Uint32 FontSize(const Font& font) { return font.GetSize(); }

}  // namespace tvk
