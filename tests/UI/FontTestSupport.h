#pragma once
// Shared by the font tests: the sample game's debug font, damaged copies of
// it, FreeType's own figures for comparison, and a small canvas to draw text
// on and read back.
#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"

namespace tvk::test {

inline std::string DebugFontPath() { return std::string(TVK_GAME_DIR) + "/fonts/debug_font.ttf"; }

inline std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of its own in the temporary folder, removed afterwards.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& name) {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test) {
      if (c == '/') c = '_';  // parameterised tests
    }
    mPath = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + test + "_" + name)).string();
  }
  ~TemporaryFile() { std::filesystem::remove(mPath); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

// FreeType's own advances (whole pixels) of characters 0 to 127 at a
// character size in 26.6 units and 72 dpi.
inline std::array<float, 128> FreeTypeAdvances(const std::string& path, long charSize) {
  std::array<float, 128> advances{};
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return advances;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    FT_Set_Char_Size(face, charSize, charSize, 72, 72);
    for (unsigned c = 0; c < 128; ++c) {
      if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) == 0) {
        advances[c] = static_cast<float>(face->glyph->advance.x >> 6);
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return advances;
}

// A copy of a TrueType font whose outline of character c claims 30000
// contours, which FreeType refuses to load.
inline std::vector<char> FontWithBrokenGlyph(const std::string& path, unsigned char c) {
  std::vector<char> bytes = ReadBytes(path);
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at)) << 8 | static_cast<uint8_t>(bytes.at(at + 1)));
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  uint32_t head = 0, loca = 0, glyf = 0;
  for (uint32_t table = 0; table < u16(4); ++table) {
    const size_t entry = 12 + 16 * static_cast<size_t>(table);
    const std::string tag(bytes.data() + entry, 4);
    if (tag == "head") head = u32(entry + 8);
    if (tag == "loca") loca = u32(entry + 8);
    if (tag == "glyf") glyf = u32(entry + 8);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  FT_New_Face(library, path.c_str(), 0, &face);
  const FT_UInt index = FT_Get_Char_Index(face, c);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const bool longOffsets = u16(head + 50) == 1;
  const uint32_t offset = longOffsets ? u32(loca + 4 * index) : u16(loca + 2 * index) * 2;
  bytes.at(glyf + offset) = 0x75;  // 0x7530 = 30000
  bytes.at(glyf + offset + 1) = 0x30;
  return bytes;
}

// A frame buffer of its own with an orthographic frame of y down, one unit a
// pixel, where text is drawn white on black with alpha blending.
class TextCanvas {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 48;

  TextCanvas() {
    TextureDesc desc;
    desc.mWidth = kWidth;
    desc.mHeight = kHeight;
    desc.mFilter = GL_NEAREST;
    mTarget = std::make_unique<Texture>(desc);
    mFrame = std::make_unique<FrameBuffer>(kWidth, kHeight, 1);
    mFrame->AttachTexture(0, *mTarget);
    mFrame->Bind();
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    Clear();
  }
  ~TextCanvas() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mFrame->Unbind();
  }
  TextCanvas(const TextCanvas&) = delete;
  TextCanvas& operator=(const TextCanvas&) = delete;

  void Clear() { mFrame->Clear(0, 0, 0, 1); }

  // Red channel per pixel, row 0 at the top, as the text frame counts.
  std::vector<uint8_t> Red() const {
    const std::vector<uint8_t> rgba = ReadPixels(0, 0, kWidth, kHeight);
    std::vector<uint8_t> red(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        red[static_cast<size_t>(y) * kWidth + x] = rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
      }
    }
    return red;
  }

 private:
  std::unique_ptr<Texture> mTarget;
  std::unique_ptr<FrameBuffer> mFrame;
};

}  // namespace tvk::test
