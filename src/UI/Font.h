#pragma once
// One font file at one size, ready to draw: the glyphs of the characters 0 to
// 127 rendered once with FreeType into one texture (the glyph sheet), one
// display list a character, and the advance of each character.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "mrl/Hash.h"

namespace tvk {

class Font {
 public:
  // Characters 0 to 127 have glyphs; bytes 128 to 255 have none, measure 0
  // and draw nothing.
  static constexpr unsigned kGlyphCount = 128;
  // Display lists made for a font: one a byte value, so that calling the
  // lists of any byte string stays inside this font's own lists.
  static constexpr unsigned kListCount = 256;

  // Where a glyph sits: its quad relative to the pen (the top-left corner of
  // the line) and its corners on the glyph sheet.
  struct Glyph {
    float left = 0, top = 0, right = 0, bottom = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
  };

  Font() = default;
  // Deletes the lists and the texture this font made, if any.
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Builds the font from the file at path; the em is size x scale pixels.
  // Needs a current GL context. On failure logs why (level 8), keeps no GL
  // object and returns false.
  bool Init(const std::string& path, uint32_t size, float scale);

  // Sum of the advances of the first length bytes; length 0 takes the text up
  // to its terminating zero byte.
  float GetTextWidth(const char* text, uint32_t length = 0) const;
  float GetTextWidth(std::string_view text) const;

  // Draws the first length bytes (0: up to the zero byte) as one batch with
  // the top-left corner of the line at the origin of the current model-view
  // matrix, and leaves the matrix moved right by their width, as calling the
  // display lists of the bytes would. Uses the current colour; blending and
  // the texture environment are the caller's.
  void DrawLine(const char* text, uint32_t length = 0) const;
  void DrawLine(std::string_view text) const;
  // Draws a line with its top-left corner at (x, y) of the current frame and
  // leaves the matrix as it was.
  void Print(float x, float y, std::string_view text) const;

  // The requested size.
  uint32_t GetSize() const { return mSize; }
  // size x scale: the pixel size, and the distance from the top of a line to
  // its baseline (the line height).
  float GetHeight() const { return mHeight; }
  float GetLineHeight() const { return mHeight; }
  // Advance of one byte in whole pixels; 0 for bytes 128 to 255.
  float GetAdvance(unsigned char c) const;
  // Display list base + c draws byte c and moves the pen by its advance.
  unsigned GetListBase() const { return mListBase; }
  // The glyph sheet, GL_TEXTURE_2D; 0 before a successful Init.
  unsigned GetTexture() const { return mTexture; }
  const Glyph& GetGlyph(unsigned char c) const;

  // The resource the font was loaded under (named in its log lines).
  const mrl::Hash& GetName() const { return mName; }
  void SetName(const mrl::Hash& name) { mName = name; }

 private:
  // Deletes the lists and the texture (only their names without a context).
  void Release();
  // The resource name for log lines, else the path.
  const std::string& Describe(const std::string& path) const;
  // Display lists of all 256 byte values over the glyph sheet.
  bool CompileLists();
  static bool IsEmpty(const Glyph& glyph);
  // Emits the quads of a line whose top-left corner is (x, y); returns its
  // width.
  float DrawQuads(std::string_view text, float x, float y) const;

  uint32_t mSize = 0;
  float mHeight = 0;
  std::array<float, kGlyphCount> mAdvances{};
  std::array<Glyph, kGlyphCount> mGlyphs{};
  unsigned mTexture = 0;
  unsigned mListBase = 0;
  mrl::Hash mName;
};

}  // namespace tvk
