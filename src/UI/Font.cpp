#include "UI/Font.h"

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "mrl/LogManager.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {
namespace {

struct LibraryRelease {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct GlyphRelease {
  void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryRelease>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceRelease>;
using GlyphHandle = std::unique_ptr<FT_GlyphRec_, GlyphRelease>;

// One glyph rendered by FreeType, before it goes onto the glyph sheet.
struct RenderedGlyph {
  int left = 0;
  int top = 0;
  unsigned width = 0;
  unsigned rows = 0;
  float advance = 0;
  std::vector<uint8_t> coverage;  // rows x width, top row first
  // Top-left texel of the glyph on the sheet.
  unsigned sheetX = 0;
  unsigned sheetY = 0;

  bool IsEmpty() const { return width == 0 || rows == 0; }
};

// Texels left empty round every glyph, so that linear filtering never picks
// up a neighbour.
constexpr unsigned kSheetGap = 1;
constexpr unsigned kSmallestSheetSide = 64;

unsigned NextPowerOfTwo(unsigned value) {
  unsigned result = 1;
  while (result < value) result <<= 1;
  return result;
}

// How FreeType packs a pixel of a bitmap: bits a pixel for the packed modes
// (1, 2 or 4, high bits first), else whole bytes a pixel with the coverage
// in one of them.
struct PixelLayout {
  unsigned bits = 0;
  unsigned bytes = 0;
  unsigned coverageByte = 0;
};

// The layout of the pixel modes read here: every grey mode, and the alpha of
// colour bitmaps. LCD bitmaps (three samples a pixel) have none.
std::optional<PixelLayout> LayoutOf(unsigned char pixelMode) {
  switch (pixelMode) {
    case FT_PIXEL_MODE_MONO:
      return PixelLayout{1, 0, 0};
    case FT_PIXEL_MODE_GRAY2:
      return PixelLayout{2, 0, 0};
    case FT_PIXEL_MODE_GRAY4:
      return PixelLayout{4, 0, 0};
    case FT_PIXEL_MODE_GRAY:
      return PixelLayout{0, 1, 0};
    case FT_PIXEL_MODE_BGRA:
      return PixelLayout{0, 4, 3};
    default:
      return std::nullopt;
  }
}

// One pixel's coverage scaled to 0..255.
uint8_t CoverageAt(const unsigned char* row, unsigned column, const PixelLayout& layout, unsigned grays) {
  if (layout.bits != 0) {
    const unsigned bit = column * layout.bits;
    const unsigned mask = (1u << layout.bits) - 1;
    const unsigned value = (row[bit / 8] >> (8 - layout.bits - bit % 8)) & mask;
    return static_cast<uint8_t>(value * 255 / mask);
  }
  const unsigned value = row[column * layout.bytes + layout.coverageByte];
  // An 8-bit grey bitmap of fewer levels than 256 (from a bitmap font).
  if (layout.bytes == 1 && grays >= 2 && grays < 256) return static_cast<uint8_t>(std::min(255u, value * 255 / (grays - 1)));
  return static_cast<uint8_t>(value);
}

// The bitmap's coverage, one byte a pixel, top row first, whatever its pixel
// mode, row pitch and flow; none for a pixel mode that is not read or rows
// shorter than their pixels need.
std::optional<std::vector<uint8_t>> CopyCoverage(const FT_Bitmap& bitmap) {
  const std::optional<PixelLayout> layout = LayoutOf(bitmap.pixel_mode);
  if (!layout) return std::nullopt;
  const size_t pitch = static_cast<size_t>(bitmap.pitch < 0 ? -static_cast<long>(bitmap.pitch) : bitmap.pitch);
  const size_t rowBytes = layout->bits != 0 ? (static_cast<size_t>(bitmap.width) * layout->bits + 7) / 8
                                            : static_cast<size_t>(bitmap.width) * layout->bytes;
  if (bitmap.rows != 0 && (rowBytes > pitch || !bitmap.buffer)) return std::nullopt;
  std::vector<uint8_t> coverage(static_cast<size_t>(bitmap.width) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows flow upwards in memory when the pitch is negative.
    const size_t stored = bitmap.pitch < 0 ? bitmap.rows - 1 - row : row;
    const unsigned char* source = bitmap.buffer + stored * pitch;
    uint8_t* target = coverage.data() + static_cast<size_t>(row) * bitmap.width;
    for (unsigned column = 0; column < bitmap.width; ++column)
      target[column] = CoverageAt(source, column, *layout, bitmap.num_grays);
  }
  return coverage;
}

// Renders character c, or returns the name of the FreeType step that failed.
const char* RenderGlyph(FT_Face face, unsigned char c, RenderedGlyph& out) {
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) != 0) return "FT_Load_Glyph";
  FT_Glyph copy = nullptr;
  if (FT_Get_Glyph(face->glyph, &copy) != 0) return "FT_Get_Glyph";
  GlyphHandle glyph(copy);
  FT_Glyph bitmapGlyph = glyph.get();
  if (FT_Glyph_To_Bitmap(&bitmapGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) return "FT_Glyph_To_Bitmap";
  glyph.release();  // the outline was destroyed; the bitmap glyph replaced it
  glyph.reset(bitmapGlyph);
  const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(bitmapGlyph);
  out.left = bitmap->left;
  out.top = bitmap->top;
  out.width = bitmap->bitmap.width;
  out.rows = bitmap->bitmap.rows;
  std::optional<std::vector<uint8_t>> coverage = CopyCoverage(bitmap->bitmap);
  if (!coverage) return "Reading the glyph bitmap (pixel mode not supported)";
  out.coverage = std::move(*coverage);
  // Whole pixels, rounded down.
  out.advance = static_cast<float>(face->glyph->advance.x >> 6);
  return nullptr;
}

// Places the glyphs in rows on a sheet of the given width; returns the height
// used, gaps included.
unsigned PlaceGlyphs(std::vector<RenderedGlyph>& glyphs, unsigned sheetWidth) {
  unsigned x = kSheetGap;
  unsigned y = kSheetGap;
  unsigned rowHeight = 0;
  for (RenderedGlyph& glyph : glyphs) {
    if (glyph.IsEmpty()) continue;
    if (x + glyph.width + kSheetGap > sheetWidth) {
      x = kSheetGap;
      y += rowHeight + kSheetGap;
      rowHeight = 0;
    }
    glyph.sheetX = x;
    glyph.sheetY = y;
    x += glyph.width + kSheetGap;
    rowHeight = std::max(rowHeight, glyph.rows);
  }
  return y + rowHeight + kSheetGap;
}

struct SheetSize {
  unsigned width = 0;
  unsigned height = 0;
};

// The smallest square-ish power-of-two sheet that holds every glyph, no side
// above maxSide; none when the glyphs do not fit.
std::optional<SheetSize> LayOutSheet(std::vector<RenderedGlyph>& glyphs, unsigned maxSide) {
  unsigned widest = 0;
  for (const RenderedGlyph& glyph : glyphs) widest = std::max(widest, glyph.width);
  for (unsigned width = NextPowerOfTwo(std::max(kSmallestSheetSide, widest + 2 * kSheetGap)); width <= maxSide;
       width *= 2) {
    const unsigned height = NextPowerOfTwo(PlaceGlyphs(glyphs, width));
    if (height <= width) return SheetSize{width, height};
  }
  return std::nullopt;
}

// Luminance-alpha texels of the sheet, both bytes the glyph's coverage.
std::vector<uint8_t> SheetTexels(const std::vector<RenderedGlyph>& glyphs, const SheetSize& sheet) {
  std::vector<uint8_t> texels(static_cast<size_t>(sheet.width) * sheet.height * 2, 0);
  for (const RenderedGlyph& glyph : glyphs) {
    for (unsigned row = 0; row < glyph.rows; ++row) {
      for (unsigned column = 0; column < glyph.width; ++column) {
        const uint8_t value = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
        const size_t texel = (static_cast<size_t>(glyph.sheetY + row) * sheet.width + glyph.sheetX + column) * 2;
        texels[texel] = value;
        texels[texel + 1] = value;
      }
    }
  }
  return texels;
}

GLuint MakeSheetTexture(const std::vector<RenderedGlyph>& glyphs, const SheetSize& sheet) {
  const std::vector<uint8_t> texels = SheetTexels(glyphs, sheet);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are 2 x width bytes with width >= 64, so every unpack alignment fits.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(sheet.width), static_cast<GLsizei>(sheet.height), 0,
               GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void EmitQuad(const Font::Glyph& glyph, float x, float y) {
  glTexCoord2f(glyph.s0, glyph.t0);
  glVertex2f(x + glyph.left, y + glyph.top);
  glTexCoord2f(glyph.s0, glyph.t1);
  glVertex2f(x + glyph.left, y + glyph.bottom);
  glTexCoord2f(glyph.s1, glyph.t1);
  glVertex2f(x + glyph.right, y + glyph.bottom);
  glTexCoord2f(glyph.s1, glyph.t0);
  glVertex2f(x + glyph.right, y + glyph.top);
}

std::string_view LineOf(const char* text, uint32_t length) {
  if (text == nullptr) return {};
  return length == 0 ? std::string_view(text) : std::string_view(text, length);
}

// The glyph boxes from the outlines' metrics, without rendering a bitmap:
// each no larger than the bitmap it renders to (the bitmap covers the box
// rounded outwards). A glyph that does not load counts as empty here; the
// rendering names it.
std::vector<RenderedGlyph> MeasureGlyphs(FT_Face face) {
  std::vector<RenderedGlyph> boxes(Font::kGlyphCount);
  for (unsigned c = 0; c < Font::kGlyphCount; ++c) {
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) != 0) continue;
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    boxes[c].width = static_cast<unsigned>(std::max<FT_Pos>(0, metrics.width) >> 6);
    boxes[c].rows = static_cast<unsigned>(std::max<FT_Pos>(0, metrics.height) >> 6);
  }
  return boxes;
}

// Renders characters 0 to 127 of the font file at the size; on failure logs
// which step failed and releases FreeType. A size whose glyphs cannot share
// one sheet of side maxSide is refused before any glyph is rendered: the
// bitmaps of a huge size take gigabytes.
bool RenderGlyphs(const std::string& path, const std::string& fontName, uint32_t size, float scale,
                  unsigned maxSide, std::vector<RenderedGlyph>& glyphs) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    MRL_LOG(mrl::LOG_ERROR) << "FT_Init_FreeType failed";
    return false;
  }
  const LibraryHandle libraryHandle(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    MRL_LOG(mrl::LOG_ERROR) << "FT_New_Face failed (there is probably a problem with your font file): " << path;
    return false;
  }
  const FaceHandle faceHandle(face);
  // 26.6 fixed point at 72 dpi: one em is size x scale pixels.
  const auto charSize = static_cast<FT_F26Dot6>(static_cast<double>(size) * 64.0 * scale);
  if (FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0) {
    MRL_LOG(mrl::LOG_ERROR) << "FT_Set_Char_Size failed for font " << fontName << " at size " << size;
    return false;
  }
  std::vector<RenderedGlyph> boxes = MeasureGlyphs(face);
  if (!LayOutSheet(boxes, maxSide)) {
    MRL_LOG(mrl::LOG_ERROR) << "Font " << fontName << ": the glyphs at size " << size << " x scale " << scale
                            << " cannot fit one texture of side " << maxSide << "; the size is refused.";
    return false;
  }
  glyphs.assign(Font::kGlyphCount, RenderedGlyph{});
  for (unsigned c = 0; c < Font::kGlyphCount; ++c) {
    if (const char* failedStep = RenderGlyph(face, static_cast<unsigned char>(c), glyphs[c])) {
      MRL_LOG(mrl::LOG_ERROR) << failedStep << " failed (font " << fontName << ", character " << c << ")";
      return false;
    }
  }
  return true;
}

}  // namespace

Font::~Font() { Release(); }

void Font::Release() {
  if (vlm::platform::GLContext::HasCurrent()) {
    if (mListBase != 0) glDeleteLists(mListBase, kListCount);
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
  }
  mListBase = 0;
  mTexture = 0;
}

const std::string& Font::Describe(const std::string& path) const {
  return mName.IsEmpty() ? path : mName.GetText();
}

bool Font::Init(const std::string& path, uint32_t size, float scale) {
  Release();
  mSize = size;
  mHeight = static_cast<float>(size) * scale;
  mAdvances.fill(0);
  mGlyphs.fill(Glyph{});
  if (!vlm::platform::GLContext::HasCurrent()) {
    MRL_LOG(mrl::LOG_ERROR) << "Font " << Describe(path) << " needs a current GL context.";
    return false;
  }
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // Also refuses a NaN or negative height.
  if (!(mHeight >= 0 && mHeight <= static_cast<float>(maxSide))) {
    MRL_LOG(mrl::LOG_ERROR) << "Font " << Describe(path) << ": size " << size << " x scale " << scale
                            << " is above the largest texture side, " << maxSide << ".";
    return false;
  }
  std::vector<RenderedGlyph> glyphs;
  if (!RenderGlyphs(path, Describe(path), size, scale, static_cast<unsigned>(maxSide), glyphs)) return false;
  const std::optional<SheetSize> sheet = LayOutSheet(glyphs, static_cast<unsigned>(maxSide));
  if (!sheet) {
    MRL_LOG(mrl::LOG_ERROR) << "Font " << Describe(path) << ": the glyphs at size " << size
                            << " do not fit one texture of side " << maxSide << ".";
    return false;
  }
  mTexture = MakeSheetTexture(glyphs, *sheet);
  for (unsigned c = 0; c < kGlyphCount; ++c) {
    const RenderedGlyph& rendered = glyphs[c];
    Glyph& glyph = mGlyphs[c];
    glyph.left = static_cast<float>(rendered.left);
    glyph.right = static_cast<float>(rendered.left + static_cast<int>(rendered.width));
    glyph.top = mHeight - static_cast<float>(rendered.top);
    glyph.bottom = glyph.top + static_cast<float>(rendered.rows);
    if (!rendered.IsEmpty()) {
      glyph.s0 = static_cast<float>(rendered.sheetX) / static_cast<float>(sheet->width);
      glyph.s1 = static_cast<float>(rendered.sheetX + rendered.width) / static_cast<float>(sheet->width);
      glyph.t0 = static_cast<float>(rendered.sheetY) / static_cast<float>(sheet->height);
      glyph.t1 = static_cast<float>(rendered.sheetY + rendered.rows) / static_cast<float>(sheet->height);
    }
    mAdvances[c] = rendered.advance;
  }
  if (!CompileLists()) {
    MRL_LOG(mrl::LOG_ERROR) << "Font " << Describe(path) << ": no display lists left.";
    Release();
    return false;
  }
  return true;
}

bool Font::CompileLists() {
  mListBase = glGenLists(kListCount);
  if (mListBase == 0) return false;
  for (unsigned c = 0; c < kListCount; ++c) {
    glNewList(mListBase + c, GL_COMPILE);
    if (c < kGlyphCount) {
      glBindTexture(GL_TEXTURE_2D, mTexture);
      if (!IsEmpty(mGlyphs[c])) {
        glBegin(GL_QUADS);
        EmitQuad(mGlyphs[c], 0, 0);
        glEnd();
      }
      glTranslatef(mAdvances[c], 0, 0);
    }
    // Lists of bytes 128 to 255 stay empty: such a byte draws nothing.
    glEndList();
  }
  return true;
}

bool Font::IsEmpty(const Glyph& glyph) { return glyph.right <= glyph.left || glyph.bottom <= glyph.top; }

float Font::GetTextWidth(const char* text, uint32_t length) const { return GetTextWidth(LineOf(text, length)); }

float Font::GetTextWidth(std::string_view text) const {
  float width = 0;
  for (const char c : text) width += GetAdvance(static_cast<unsigned char>(c));
  return width;
}

float Font::DrawQuads(std::string_view text, float x, float y) const {
  glBindTexture(GL_TEXTURE_2D, mTexture);
  glBegin(GL_QUADS);
  float pen = 0;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= kGlyphCount) continue;
    if (!IsEmpty(mGlyphs[c])) EmitQuad(mGlyphs[c], x + pen, y);
    pen += mAdvances[c];
  }
  glEnd();
  return pen;
}

void Font::DrawLine(const char* text, uint32_t length) const { DrawLine(LineOf(text, length)); }

void Font::DrawLine(std::string_view text) const {
  if (mListBase == 0) return;
  glTranslatef(DrawQuads(text, 0, 0), 0, 0);
}

void Font::Print(float x, float y, std::string_view text) const {
  if (mListBase == 0) return;
  DrawQuads(text, x, y);
}

float Font::GetAdvance(unsigned char c) const { return c < kGlyphCount ? mAdvances[c] : 0.0f; }

const Font::Glyph& Font::GetGlyph(unsigned char c) const {
  static const Glyph kNone;
  return c < kGlyphCount ? mGlyphs[c] : kNone;
}

}  // namespace tvk
