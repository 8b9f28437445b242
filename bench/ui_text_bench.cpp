// The UI's text against a minimal text drawer written here, in a 1920 x 1200
// window, at 2,000 and at 16,000 characters a frame.
//
// The UI's frame is the UI manager's draw of its trees: UIText elements on
// the pixel root holding half the characters, and debug prints holding the
// other half ("FONT_DebugFont" at 12 for both). The minimal drawer renders
// the same 128 glyphs with FreeType into one texture once, and each frame
// draws the same glyph quads the UI draws (each UIText line twice, each
// debug print three times: two shadow copies and the text) from one client
// vertex array in one call. Each frame ends with glFinish, so the times are
// the GPU's (llvmpipe under Xvfb) as much as the CPU's.
//
// It also times FontManager::AddFont (a new size of the debug font) against
// FreeType rendering the 128 glyphs alone.
//
//   DISPLAY=:N build-release/bin/bench_ui_text [frames]
#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "Core/ProjectGame.h"
#include "Graphics/GraphicsManager.h"
#include "UI/FontManager.h"
#include "UI/UIContainer.h"
#include "UI/UIDebugText.h"
#include "UI/UIManager.h"
#include "UI/UIText.h"
#include "mrl/FileSystem.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr unsigned kFontSize = 12;
constexpr const char* kFont = "FONT_DebugFont";
constexpr int kCharactersPerLine = 100;

// A printable line of the length, different per index.
std::string Line(int index, int length) {
  std::string line;
  for (int i = 0; i < length; ++i) line += static_cast<char>(' ' + 1 + (index * 7 + i) % 94);
  return line;
}

// One positioned string the minimal drawer draws, and how many times.
struct Run {
  std::string text;
  float x, y;
  int copies;
};

// The 128 glyphs in one luminance-alpha texture, 16 x 8 cells.
class MinimalTextDrawer {
 public:
  bool Build(const std::string& path, unsigned size) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face)) {
      FT_Done_FreeType(library);
      return false;
    }
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(size * 64), static_cast<FT_F26Dot6>(size * 64), 72, 72);
    mCell = static_cast<int>(size) * 2;
    const int atlasWidth = mCell * 16;
    const int atlasHeight = mCell * 8;
    std::vector<unsigned char> texels(static_cast<size_t>(atlasWidth) * atlasHeight * 2, 0);
    for (int c = 0; c < 128; ++c) {
      Glyph& glyph = mGlyphs[c];
      if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER)) continue;
      const FT_GlyphSlot slot = face->glyph;
      glyph.advance = static_cast<float>(slot->advance.x >> 6);
      glyph.left = static_cast<float>(slot->bitmap_left);
      glyph.top = static_cast<float>(slot->bitmap_top);
      glyph.width = static_cast<float>(std::min<int>(static_cast<int>(slot->bitmap.width), mCell));
      glyph.rows = static_cast<float>(std::min<int>(static_cast<int>(slot->bitmap.rows), mCell));
      const int cellX = (c % 16) * mCell;
      const int cellY = (c / 16) * mCell;
      for (int j = 0; j < static_cast<int>(glyph.rows); ++j)
        for (int i = 0; i < static_cast<int>(glyph.width); ++i) {
          const unsigned char value = slot->bitmap.buffer[i + slot->bitmap.pitch * j];
          const size_t at = (static_cast<size_t>(cellY + j) * atlasWidth + cellX + i) * 2;
          texels[at] = texels[at + 1] = value;
        }
      glyph.s0 = static_cast<float>(cellX) / atlasWidth;
      glyph.t0 = static_cast<float>(cellY) / atlasHeight;
      glyph.s1 = (cellX + glyph.width) / atlasWidth;
      glyph.t1 = (cellY + glyph.rows) / atlasHeight;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    mHeight = static_cast<float>(size);
    if (mTexture == 0) glGenTextures(1, &mTexture);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlasWidth, atlasHeight, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                 texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
  }
  ~MinimalTextDrawer() {
    if (mTexture) glDeleteTextures(1, &mTexture);
  }

  void Draw(const std::vector<Run>& runs) {
    mVertices.clear();
    for (const Run& run : runs)
      for (int copy = 0; copy < run.copies; ++copy) Append(run.text, run.x, run.y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), mVertices.data());
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), mVertices.data() + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(mVertices.size() / 4));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

 private:
  struct Glyph {
    float advance = 0, left = 0, top = 0, width = 0, rows = 0, s0 = 0, t0 = 0, s1 = 0, t1 = 0;
  };

  void Append(const std::string& text, float x, float y) {
    for (unsigned char c : text) {
      if (c >= 128) continue;
      const Glyph& g = mGlyphs[c];
      const float left = x + g.left;
      const float top = y + mHeight - g.top;
      const float quad[16] = {left, top, g.s0, g.t0, left, top + g.rows, g.s0, g.t1,
                              left + g.width, top + g.rows, g.s1, g.t1, left + g.width, top, g.s1, g.t0};
      mVertices.insert(mVertices.end(), quad, quad + 16);
      x += g.advance;
    }
  }

  Glyph mGlyphs[128];
  float mHeight = 0.0f;
  int mCell = 0;
  GLuint mTexture = 0;
  std::vector<float> mVertices;
};

// Puts the characters on screen: half in UIText elements of the pixel
// root, half in debug prints; returns what the minimal drawer draws.
std::vector<Run> BuildText(tvk::UIManager& ui, int characters) {
  tvk::UIContainer& root = *ui.GetScreenRoot();
  if (root.FindElement("bench")) root.RemoveElementByName("bench");
  tvk::UIElement& screen = *root.AddElement(mrl::Hash("UIContainer"), "bench");
  std::vector<Run> runs;
  const int lines = std::max(1, characters / kCharactersPerLine);
  const int textLines = lines / 2;
  const float lineHeight = static_cast<float>(kFontSize) + 2.0f;
  const int linesPerColumn = static_cast<int>((kHeight - 20) / lineHeight);
  for (int index = 0; index < lines; ++index) {
    const float x = 10.0f + static_cast<float>(index / linesPerColumn) * 700.0f;
    const float y = 10.0f + static_cast<float>(index % linesPerColumn) * lineHeight;
    const std::string text = Line(index, kCharactersPerLine);
    if (index < textLines) {
      const std::string name = "text" + std::to_string(index);
      auto* element = dynamic_cast<tvk::UIText*>(screen.AddElement(mrl::Hash("UIText"), name.c_str()));
      element->mRelative = false;
      element->mPosition = {x, y};
      element->SetFont(kFont, kFontSize);
      element->SetText(text);
      runs.push_back({text, x, y, 2});
    } else {
      runs.push_back({text, x, y, 3});
    }
  }
  return runs;
}

void PrintDebugLines(tvk::UIManager& ui, const std::vector<Run>& runs) {
  for (const Run& run : runs)
    if (run.copies == 3) ui.GetDebugText()->Print(run.text.c_str(), run.x, run.y);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  std::filesystem::current_path(TVK_GAME_DIR);
  bench::Window window;
  if (!window.Open("bench_ui_text", kWidth, kHeight)) {
    std::fprintf(stderr, "no OpenGL 3.3 window (is DISPLAY set?)\n");
    return 1;
  }
  // No resource definitions are read here: the debug font is registered by
  // hand under the id the UI asks for.
  mrl::FileSystem::Instance().AddResource(mrl::Hash(kFont), "fonts/debug_font.ttf");
  tvk::ProjectGame game;
  vlm::GameWindowSettings settings;
  tvk::GraphicsManager* graphics = &bench::StartGraphics(settings, kWidth, kHeight);
  auto* fonts = mrl::Services::Get<tvk::FontManager>();
  auto* ui = mrl::Services::Get<tvk::UIManager>();
  ui->Initialise();
  if (!ui->GetDebugText()->GetFont()) {
    std::fprintf(stderr, "the debug font did not load\n");
    return 1;
  }
  const mrl::FileSystem::Resource* fontFile = nullptr;
  for (const mrl::FileSystem::Resource& resource : mrl::FileSystem::Instance())
    if (resource.id == mrl::Hash(kFont)) fontFile = &resource;
  MinimalTextDrawer minimal;
  if (!fontFile || !minimal.Build(fontFile->file.GetPath(), kFontSize)) {
    std::fprintf(stderr, "FreeType could not read the debug font\n");
    return 1;
  }

  std::printf("%d x %d, \"%s\" at %u, %d frames each (median)\n", kWidth, kHeight, kFont, kFontSize, frames);
  for (int characters : {2000, 16000}) {
    const std::vector<Run> runs = BuildText(*ui, characters);
    const auto uiFrame = [&] {
      PrintDebugLines(*ui, runs);
      ui->RenderTrees(graphics, static_cast<float>(kWidth), static_cast<float>(kHeight));
    };
    const auto minimalFrame = [&] { minimal.Draw(runs); };
    for (int warm = 0; warm < 3; ++warm) {
      uiFrame();
      minimalFrame();
    }
    const double uiMs = bench::MedianFrameMs(frames, uiFrame);
    const double minimalMs = bench::MedianFrameMs(frames, minimalFrame);
    std::printf("%5d characters: UI %7.2f ms/frame, minimal %7.2f ms/frame, ratio %.2f (bar 4, goal 2)\n",
                characters, uiMs, minimalMs, uiMs / minimalMs);
  }

  // A font load against FreeType's share of it.
  const Clock::time_point addStart = Clock::now();
  fonts->AddFont(kFont, kFontSize + 1);
  const double addMs = std::chrono::duration<double, std::milli>(Clock::now() - addStart).count();
  MinimalTextDrawer rendering;
  const Clock::time_point renderStart = Clock::now();
  rendering.Build(fontFile->file.GetPath(), kFontSize + 1);
  const double renderMs = std::chrono::duration<double, std::milli>(Clock::now() - renderStart).count();
  std::printf("AddFont %.2f ms, FreeType rendering the 128 glyphs into one texture %.2f ms, ratio %.2f\n", addMs,
              renderMs, addMs / renderMs);

  ui->Shutdown();
  fonts->Shutdown();
  return 0;
}
