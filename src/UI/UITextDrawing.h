#pragma once
// How the UI's text elements measure and draw with a font: the one place
// that knows the font's interface, shared by UIText and the debug overlay.
#include <string>

#include "mrl/Types.h"

namespace tvk {

class Font;

// The sum of the advances of the line's characters; bytes outside the
// font's 128 characters measure 0.
float TextWidth(const Font& font, const std::string& line);
// The distance from one line's top to the next.
float LineHeight(const Font& font);
// Draws the line from the current matrix, leaving the matrix moved right by
// its width. Bytes outside the font's 128 characters draw nothing.
void CallGlyphs(const Font& font, const std::string& line);
// The resource id and size the font was loaded under.
std::string FontResource(const Font& font);
mrl::Uint32 FontSize(const Font& font);

}  // namespace tvk
