// tvk::Font on the sample game's debug font in a real GL context: sizes,
// advances, the glyph sheet and lists, pixels of drawn text, and fonts that
// fail to build.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "FontTestSupport.h"
#include "Tools/ScriptTestSupport.h"
#include "UI/Font.h"

namespace tvk::test {
namespace {

using FontTest = GLTest;

struct SizeCase {
  const char* name;
  uint32_t size;
  float scale;
  long charSize;  // 26.6 units at 72 dpi
  float height;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class FontSizeTest : public GLTestWithParam<SizeCase> {};

// The em is size x scale pixels: every advance is FreeType's at that
// character size, and the height is the em.
TEST_P(FontSizeTest, AdvancesAreFreeTypesAtTheCharacterSize) {
  const SizeCase& c = GetParam();
  Font font;
  ASSERT_TRUE(font.Init(DebugFontPath(), c.size, c.scale));
  EXPECT_EQ(font.GetSize(), c.size);
  EXPECT_FLOAT_EQ(font.GetHeight(), c.height);
  EXPECT_FLOAT_EQ(font.GetLineHeight(), c.height);
  const std::array<float, 128> expected = FreeTypeAdvances(DebugFontPath(), c.charSize);
  for (unsigned ch = 0; ch < 128; ++ch) {
    EXPECT_EQ(font.GetAdvance(static_cast<unsigned char>(ch)), expected[ch]) << "character " << ch;
  }
  // A monospaced face: every printable character advances alike.
  EXPECT_GT(font.GetAdvance('M'), 0.0f);
  EXPECT_EQ(font.GetAdvance('i'), font.GetAdvance('M'));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FontSizeTest,
                         ::testing::Values(SizeCase{"Size12", 12, 1.0f, 768, 12.0f},
                                           SizeCase{"Size24", 24, 1.0f, 1536, 24.0f},
                                           SizeCase{"Size12ScaledByOneAndAHalf", 12, 1.5f, 1152, 18.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontTest, WidthsAddTheAdvancesOfTheBytesMeasured) {
  Font font;
  ASSERT_TRUE(font.Init(DebugFontPath(), 12, 1.0f));
  const float a = font.GetAdvance('a');
  const float b = font.GetAdvance('b');
  EXPECT_EQ(font.GetTextWidth(""), 0.0f);
  EXPECT_EQ(font.GetTextWidth("", 0), 0.0f);
  EXPECT_EQ(font.GetTextWidth("ab", 0), a + b);
  EXPECT_EQ(font.GetTextWidth("ab", 1), a);
  EXPECT_EQ(font.GetTextWidth(std::string_view("ab")), a + b);
  EXPECT_EQ(font.GetTextWidth(nullptr, 3), 0.0f);
  // Bytes 128 to 255 have no glyph: they measure 0.
  EXPECT_EQ(font.GetTextWidth("a\xe9" "b\xff", 0), a + b);
  for (unsigned byte = 128; byte < 256; ++byte) EXPECT_EQ(font.GetAdvance(static_cast<unsigned char>(byte)), 0.0f);
}

// The glyph sheet: one 2D texture, power-of-two sides, linear filtering and
// no mipmaps. Every byte value has a list; space has an empty quad and only
// its advance.
TEST_F(FontTest, GlyphsShareOneSheetAndEveryByteHasAList) {
  Font font;
  ASSERT_TRUE(font.Init(DebugFontPath(), 12, 1.0f));
  const GLuint sheet = font.GetTexture();
  ASSERT_TRUE(glIsTexture(sheet));
  const GLint width = TexLevelParameter(GL_TEXTURE_2D, sheet, 0, GL_TEXTURE_WIDTH);
  const GLint height = TexLevelParameter(GL_TEXTURE_2D, sheet, 0, GL_TEXTURE_HEIGHT);
  EXPECT_GT(width, 0);
  EXPECT_EQ(width & (width - 1), 0);
  EXPECT_EQ(height & (height - 1), 0);
  EXPECT_EQ(TexParameter(GL_TEXTURE_2D, sheet, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(TexParameter(GL_TEXTURE_2D, sheet, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(TexLevelParameter(GL_TEXTURE_2D, sheet, 1, GL_TEXTURE_WIDTH), 0);
  for (unsigned byte = 0; byte < Font::kListCount; ++byte) {
    EXPECT_TRUE(glIsList(font.GetListBase() + byte)) << "byte " << byte;
  }
  const Font::Glyph& space = font.GetGlyph(' ');
  EXPECT_EQ(space.left, space.right);
  EXPECT_GT(font.GetAdvance(' '), 0.0f);
  // A drawn glyph sits on the baseline y = height and lies inside the sheet.
  const Font::Glyph& x = font.GetGlyph('x');
  EXPECT_EQ(x.bottom, 12.0f);
  EXPECT_LT(x.top, x.bottom);
  EXPECT_LT(x.s0, x.s1);
  EXPECT_LE(x.s1, 1.0f);
  EXPECT_LE(x.t1, 1.0f);
}

// A line drawn in one batch gives the pixels that calling the display lists
// of its bytes gives, and both move the matrix right by the line's width.
TEST_F(FontTest, BatchedLineMatchesTheDisplayListsPixelForPixel) {
  Font font;
  ASSERT_TRUE(font.Init(DebugFontPath(), 24, 1.0f));
  TextCanvas canvas;
  const std::string text = "Hg@ {q}";

  glLoadIdentity();
  glTranslatef(3, 5, 0);
  font.DrawLine(text);
  GLfloat afterBatch[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, afterBatch);
  const std::vector<uint8_t> batched = canvas.Red();

  canvas.Clear();
  glLoadIdentity();
  glTranslatef(3, 5, 0);
  glListBase(font.GetListBase());
  glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
  GLfloat afterLists[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, afterLists);
  const std::vector<uint8_t> listed = canvas.Red();

  EXPECT_EQ(batched, listed);
  EXPECT_FLOAT_EQ(afterBatch[12], 3 + font.GetTextWidth(text));
  EXPECT_FLOAT_EQ(afterLists[12], afterBatch[12]);
  EXPECT_FLOAT_EQ(afterBatch[13], 5);
}

// Text pixels fall inside the line's box (width x height from the print
// position, with room below the baseline for descenders) and nowhere else;
// bytes 128 to 255 draw nothing, through Print and through the lists alike.
TEST_F(FontTest, PrintedTextLightsPixelsOnlyInsideItsBox) {
  Font font;
  ASSERT_TRUE(font.Init(DebugFontPath(), 24, 1.0f));
  TextCanvas canvas;
  const int x0 = 10;
  const int y0 = 6;
  font.Print(static_cast<float>(x0), static_cast<float>(y0), "Hi\x80\xff");
  const std::vector<uint8_t> red = canvas.Red();
  const int right = x0 + static_cast<int>(font.GetTextWidth("Hi"));
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < TextCanvas::kHeight; ++y) {
    for (int x = 0; x < TextCanvas::kWidth; ++x) {
      if (red[static_cast<size_t>(y) * TextCanvas::kWidth + x] < 128) continue;
      const bool inBox = x >= x0 && x < right && y >= y0 && y < y0 + 24;
      (inBox ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
  GLfloat matrix[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_FLOAT_EQ(matrix[12], 0.0f);  // Print leaves the matrix

  canvas.Clear();
  const std::string high = "\x80\xc3\xff";
  font.DrawLine(high);
  glListBase(font.GetListBase());
  glCallLists(static_cast<GLsizei>(high.size()), GL_UNSIGNED_BYTE, high.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_FLOAT_EQ(matrix[12], 0.0f);
  for (const uint8_t value : canvas.Red()) ASSERT_EQ(value, 0);
}

// A font that fails keeps no GL object and deletes none it did not make:
// the texture and list made beside it survive it.
struct FailureCase {
  const char* name;
  enum Damage { kMissingFile, kTruncatedFile, kBrokenGlyph, kTooLarge, kNaNScale } damage;
  const char* logged;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FontFailureTest : public GLTestWithParam<FailureCase> {};

TEST_P(FontFailureTest, LogsAndLeavesNothingBehind) {
  const FailureCase& c = GetParam();
  TemporaryFile file("font.ttf");
  std::string path = file.Path();
  uint32_t size = 12;
  float scale = 1.0f;
  switch (c.damage) {
    case FailureCase::kMissingFile:
      break;
    case FailureCase::kTruncatedFile: {
      std::vector<char> bytes = ReadBytes(DebugFontPath());
      bytes.resize(bytes.size() / 2);
      WriteBytes(path, bytes);
      break;
    }
    case FailureCase::kBrokenGlyph:
      WriteBytes(path, FontWithBrokenGlyph(DebugFontPath(), 'A'));
      break;
    case FailureCase::kTooLarge:
      path = DebugFontPath();
      size = static_cast<uint32_t>(Integer(GL_MAX_TEXTURE_SIZE)) + 1;
      break;
    case FailureCase::kNaNScale:
      path = DebugFontPath();
      scale = std::numeric_limits<float>::quiet_NaN();
      break;
  }
  GLuint bystanderTexture = 0;
  glGenTextures(1, &bystanderTexture);
  glBindTexture(GL_TEXTURE_2D, bystanderTexture);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLuint bystanderList = glGenLists(1);
  glNewList(bystanderList, GL_COMPILE);
  glEndList();

  LogCapture log;
  {
    Font font;
    EXPECT_FALSE(font.Init(path, size, scale));
    EXPECT_EQ(font.GetTexture(), 0u);
    EXPECT_EQ(font.GetListBase(), 0u);
    font.DrawLine("AB");  // draws nothing, and no GL error
  }
  EXPECT_TRUE(log.Contains(c.logged, mrl::LOG_ERROR)) << c.logged;
  EXPECT_TRUE(glIsTexture(bystanderTexture));
  EXPECT_TRUE(glIsList(bystanderList));
  glDeleteTextures(1, &bystanderTexture);
  glDeleteLists(bystanderList, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FontFailureTest,
    ::testing::Values(
        FailureCase{"MissingFile", FailureCase::kMissingFile, "FT_New_Face failed"},
        FailureCase{"TruncatedFile", FailureCase::kTruncatedFile, "FT_New_Face failed"},
        FailureCase{"BrokenGlyph", FailureCase::kBrokenGlyph, "FT_Load_Glyph failed (font "},
        FailureCase{"SizeAboveTheLargestTexture", FailureCase::kTooLarge, "is above the largest texture side"},
        FailureCase{"NaNScale", FailureCase::kNaNScale, "is above the largest texture side"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bitmap font of two-bit grey pixels: every character is its one glyph,
// four pixels a row of one byte each, with the grey levels 0 to 3.
std::string TwoBitGreyFont() {
  return "STARTFONT 2.2\nFONT -test-grey-medium-r-normal--12-120-72-72-c-40-iso8859-1\nSIZE 12 72 72 2\n"
         "FONTBOUNDINGBOX 4 2 0 0\nSTARTPROPERTIES 7\nPIXEL_SIZE 12\nPOINT_SIZE 120\nRESOLUTION_X 72\n"
         "RESOLUTION_Y 72\nFONT_ASCENT 10\nFONT_DESCENT 2\nDEFAULT_CHAR 65\nENDPROPERTIES\nCHARS 1\n"
         "STARTCHAR A\nENCODING 65\nSWIDTH 333 0\nDWIDTH 4 0\nBBX 4 2 0 0\nBITMAP\n1B\n1B\nENDCHAR\nENDFONT\n";
}

// Packed grey pixels are read a pixel at a time through the row pitch (no
// byte beyond a row is touched) and scaled to the full coverage range.
TEST_F(FontTest, TwoBitGreyBitmapsAreReadThroughTheirPitchAndScaled) {
  TemporaryFile file("grey.bdf");
  const std::string bdf = TwoBitGreyFont();
  WriteBytes(file.Path(), std::vector<char>(bdf.begin(), bdf.end()));
  Font font;
  ASSERT_TRUE(font.Init(file.Path(), 12, 1.0f));
  const Font::Glyph& a = font.GetGlyph('A');
  EXPECT_EQ(a.right - a.left, 4.0f);
  EXPECT_EQ(a.bottom - a.top, 2.0f);
  const GLint width = TexLevelParameter(GL_TEXTURE_2D, font.GetTexture(), 0, GL_TEXTURE_WIDTH);
  const GLint height = TexLevelParameter(GL_TEXTURE_2D, font.GetTexture(), 0, GL_TEXTURE_HEIGHT);
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
  glBindTexture(GL_TEXTURE_2D, font.GetTexture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // Glyph A's texels: the levels 0, 1, 2, 3 of each row as 0, 85, 170, 255.
  const auto x0 = static_cast<size_t>(a.s0 * static_cast<float>(width) + 0.5f);
  const auto y0 = static_cast<size_t>(a.t0 * static_cast<float>(height) + 0.5f);
  for (size_t row = 0; row < 2; ++row) {
    for (size_t column = 0; column < 4; ++column) {
      EXPECT_EQ(alpha[(y0 + row) * static_cast<size_t>(width) + x0 + column], 85 * column)
          << "row " << row << ", column " << column;
    }
  }
}

// Half the largest texture side passes the side check, but 95 glyphs of
// that size cannot share one sheet: the size is refused from the outlines'
// metrics before any glyph is rendered (the broken glyph of characters 0 to
// 31 would fail the rendering first).
TEST_F(FontTest, ASizeWhoseSheetCannotFitIsRefusedBeforeRendering) {
  TemporaryFile file("font.ttf");
  WriteBytes(file.Path(), FontWithBrokenGlyph(DebugFontPath(), 0));
  const auto size = static_cast<uint32_t>(Integer(GL_MAX_TEXTURE_SIZE) / 2);
  LogCapture log;
  Font font;
  EXPECT_FALSE(font.Init(file.Path(), size, 1.0f));
  EXPECT_EQ(font.GetTexture(), 0u);
  EXPECT_TRUE(log.Contains("the size is refused", mrl::LOG_ERROR));
  EXPECT_FALSE(log.Contains("FT_Load_Glyph failed"));
  // A size that fits still renders all its glyphs, and the broken one fails.
  EXPECT_FALSE(font.Init(file.Path(), 12, 1.0f));
  EXPECT_TRUE(log.Contains("FT_Load_Glyph failed (font " + file.Path() + ", character 0)", mrl::LOG_ERROR));
}

// The failing glyph is named by character in the log line.
TEST_F(FontTest, BrokenGlyphNamesItsCharacter) {
  TemporaryFile file("font.ttf");
  WriteBytes(file.Path(), FontWithBrokenGlyph(DebugFontPath(), 'A'));
  LogCapture log;
  Font font;
  font.SetName(mrl::Hash("FONT_Broken"));
  EXPECT_FALSE(font.Init(file.Path(), 12, 1.0f));
  EXPECT_TRUE(log.Contains("FT_Load_Glyph failed (font FONT_Broken, character 65)", mrl::LOG_ERROR));
}

}  // namespace
}  // namespace tvk::test
