// Fonts: what loading costs and what drawing text costs.
//
// Loading: FontManager::AddFont of the debug font (FreeType, the glyph sheet,
// 256 display lists) against FreeType alone rendering the 128 glyphs (init,
// face, size, load, copy and render each glyph), at sizes 12, 24 and 48.
//
// Drawing: a 1920 x 1200 frame buffer filled with lines of size-12 text,
// 2,000 and then 16,000 characters a frame, drawn three ways:
//   batch      Font::DrawLine: one texture bind and one quad batch a line;
//   lists      glCallLists over the font's display lists (one list a glyph,
//              all on the one sheet);
//   per-glyph  a texture and a display list for every glyph, built here: the
//              form that draws each character with a texture of its own.
// Each frame ends with glFinish, so the times are llvmpipe's as much as the
// CPU's.
//
//   DISPLAY=:N build-release/bin/bench_font [frames]
#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "UI/Font.h"
#include "UI/FontManager.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/LogManager.h"

namespace {

using tvk::Font;
using tvk::FontManager;
using tvk::FrameBuffer;
using tvk::Texture;
using tvk::TextureDesc;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
const std::string kFontPath = std::string(TVK_GAME_DIR) + "/fonts/debug_font.ttf";

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Median milliseconds of one run of the work over the repetitions, after
// one run to warm up.
double TimeEach(int repetitions, const std::function<void()>& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const Clock::time_point start = Clock::now();
    work();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// FreeType alone: the 128 glyphs rendered to bitmaps and dropped.
void RenderGlyphsWithFreeTypeAlone(uint32_t size) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Face(library, kFontPath.c_str(), 0, &face);
  FT_Set_Char_Size(face, size * 64, size * 64, 72, 72);
  for (unsigned c = 0; c < 128; ++c) {
    FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT);
    FT_Glyph glyph = nullptr;
    FT_Get_Glyph(face->glyph, &glyph);
    FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
    FT_Done_Glyph(glyph);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void BenchLoading(FontManager& fonts) {
  std::printf("AddFont against FreeType rendering the 128 glyphs alone (ms, median of 40)\n");
  std::printf("%6s %10s %10s %8s\n", "size", "AddFont", "FreeType", "ratio");
  for (const uint32_t size : {12u, 24u, 48u}) {
    const double add = TimeEach(40, [&] {
      fonts.AddFont("FONT_DebugFont", size);
      glFinish();
      fonts.Shutdown();
    });
    const double alone = TimeEach(40, [&] { RenderGlyphsWithFreeTypeAlone(size); });
    std::printf("%6u %10.3f %10.3f %8.2f\n", size, add, alone, add / alone);
  }
}

// A texture and a display list a glyph, cropped from the font's sheet: the
// per-glyph form, for comparison.
class PerGlyphFont {
 public:
  explicit PerGlyphFont(const Font& font) {
    glBindTexture(GL_TEXTURE_2D, font.GetTexture());
    GLint sheetWidth = 0;
    GLint sheetHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &sheetWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &sheetHeight);
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, sheet.data());
    glGenTextures(128, mTextures.data());
    mListBase = glGenLists(128);
    for (unsigned c = 0; c < 128; ++c) {
      const Font::Glyph& glyph = font.GetGlyph(static_cast<unsigned char>(c));
      const int width = static_cast<int>(glyph.right - glyph.left);
      const int rows = static_cast<int>(glyph.bottom - glyph.top);
      const int x0 = static_cast<int>(glyph.s0 * sheetWidth + 0.5f);
      const int y0 = static_cast<int>(glyph.t0 * sheetHeight + 0.5f);
      int w = 1;
      int h = 1;
      while (w < width) w *= 2;
      while (h < rows) h *= 2;
      std::vector<uint8_t> texels(static_cast<size_t>(w) * h * 2, 0);
      for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < width; ++i) {
          const uint8_t value = sheet[(static_cast<size_t>(y0 + j) * sheetWidth + x0 + i) * 4 + 3];
          texels[(static_cast<size_t>(j) * w + i) * 2] = value;
          texels[(static_cast<size_t>(j) * w + i) * 2 + 1] = value;
        }
      }
      glBindTexture(GL_TEXTURE_2D, mTextures[c]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
      const float tx = static_cast<float>(width) / w;
      const float ty = static_cast<float>(rows) / h;
      glNewList(mListBase + c, GL_COMPILE);
      glBindTexture(GL_TEXTURE_2D, mTextures[c]);
      glPushMatrix();
      glTranslatef(glyph.left, glyph.top, 0);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0);
      glVertex2i(0, 0);
      glTexCoord2f(0, ty);
      glVertex2i(0, rows);
      glTexCoord2f(tx, ty);
      glVertex2i(width, rows);
      glTexCoord2f(tx, 0);
      glVertex2i(width, 0);
      glEnd();
      glPopMatrix();
      glTranslatef(font.GetAdvance(static_cast<unsigned char>(c)), 0, 0);
      glEndList();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~PerGlyphFont() {
    glDeleteLists(mListBase, 128);
    glDeleteTextures(128, mTextures.data());
  }
  PerGlyphFont(const PerGlyphFont&) = delete;
  PerGlyphFont& operator=(const PerGlyphFont&) = delete;

  GLuint ListBase() const { return mListBase; }

 private:
  std::array<GLuint, 128> mTextures{};
  GLuint mListBase = 0;
};

// Lines of printable characters, 100 a line, as many as make the count.
std::vector<std::string> TextLines(int characters) {
  std::vector<std::string> lines;
  for (int made = 0; made < characters; made += 100) {
    std::string line;
    for (int i = 0; i < std::min(100, characters - made); ++i) {
      line += static_cast<char>('!' + (made / 100 * 7 + i) % 94);
    }
    lines.push_back(line);
  }
  return lines;
}

double TimeFrames(int frames, FrameBuffer& target, const std::vector<std::string>& lines, float lineHeight,
                  const std::function<void(const std::string&)>& drawLine) {
  std::vector<double> times;
  for (int frame = 0; frame < frames; ++frame) {
    const Clock::time_point start = Clock::now();
    target.Clear(0, 0, 0, 1);
    for (size_t row = 0; row < lines.size(); ++row) {
      glLoadIdentity();
      // Lines wrap round the frame when there are more than fit.
      const float y = static_cast<float>(row) * lineHeight;
      glTranslatef(static_cast<float>(static_cast<int>(y / kHeight) * 8 % 600), std::fmod(y, kHeight - lineHeight), 0);
      drawLine(lines[row]);
    }
    glFinish();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BenchDrawing(const Font& font, int frames) {
  TextureDesc desc;
  desc.mWidth = kWidth;
  desc.mHeight = kHeight;
  desc.mFilter = GL_NEAREST;
  Texture colour(desc);
  FrameBuffer target(kWidth, kHeight, 1);
  target.AttachTexture(0, colour);
  target.Bind();
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  const PerGlyphFont perGlyph(font);

  std::printf("\nText in a %d x %d frame, size 12, median ms a frame over %d frames\n", kWidth, kHeight, frames);
  std::printf("%11s %10s %10s %10s %12s %12s\n", "characters", "batch", "lists", "per-glyph", "lists/batch",
              "glyph/batch");
  for (const int characters : {2000, 16000}) {
    const std::vector<std::string> lines = TextLines(characters);
    const float height = font.GetLineHeight();
    const double batch = TimeFrames(frames, target, lines, height, [&](const std::string& line) { font.DrawLine(line); });
    const double lists = TimeFrames(frames, target, lines, height, [&](const std::string& line) {
      glListBase(font.GetListBase());
      glCallLists(static_cast<GLsizei>(line.size()), GL_UNSIGNED_BYTE, line.data());
    });
    const double glyphs = TimeFrames(frames, target, lines, height, [&](const std::string& line) {
      glListBase(perGlyph.ListBase());
      glCallLists(static_cast<GLsizei>(line.size()), GL_UNSIGNED_BYTE, line.data());
    });
    std::printf("%11d %10.3f %10.3f %10.3f %12.2f %12.2f\n", characters, batch, lists, glyphs, lists / batch,
                glyphs / batch);
  }
  target.Unbind();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  bench::Window window;
  if (!window.Open("bench_font", 64, 64)) {
    std::fprintf(stderr, "bench_font: no OpenGL 3.3 window (is DISPLAY set?)\n");
    return 1;
  }
  mrl::FileSystem::Instance().AddResource(mrl::Hash("FONT_DebugFont"), kFontPath);
  mrl::Game game("bench_font");
  FontManager fonts(game);
  BenchLoading(fonts);
  fonts.AddFont("FONT_DebugFont", 12);
  const Font* font = fonts.GetFont("FONT_DebugFont", 12);
  if (font == nullptr) {
    std::fprintf(stderr, "bench_font: the debug font did not load\n");
    return 1;
  }
  BenchDrawing(*font, frames);
  fonts.Shutdown();
  return 0;
}
