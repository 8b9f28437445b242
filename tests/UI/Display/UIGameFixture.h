#pragma once
// The game on a copy of the sample game folder, its window on the test
// display, with images of the test's own added before it starts. Pixels are
// read back from the frame just drawn (the back buffer, not yet presented),
// addressed as the UI addresses them: window pixels from the top left.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "Core/LevelManager.h"
#include "ImageFileWriter.h"
#include "RunningGameFixture.h"
#include "ScriptTestSupport.h"
#include "UI/UIManager.h"
#include "mrl/FileSystem.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace tvk::test {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

class UIGameFixture : public RunningGameFixture {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "needs a display";
    mPreviousFolder = std::filesystem::current_path();
    mFolder = std::filesystem::path(::testing::TempDir()) / ("tvk_ui_game_" + std::to_string(getpid()));
    std::filesystem::remove_all(mFolder);
    std::filesystem::copy(TVK_GAME_DIR, mFolder, std::filesystem::copy_options::recursive);
    std::filesystem::current_path(mFolder);
    // No level: its first-person camera would lock the pointer, and the UI
    // is read over the plain cleared frame.
    const std::filesystem::path init = mFolder / "scripts" / "init.nut";
    std::string script = ReadText(init);
    const std::string load = "_levels.load(g_game.FIRST_LEVEL);";
    if (script.find(load) != std::string::npos) script.replace(script.find(load), load.size(), "");
    std::ofstream(init, std::ios::trunc) << script;
    // Top half red, bottom half blue, as the image is seen.
    tools::ImageFileWriter::WriteTga((mFolder / "textures" / "ui_test_redtop.tga").string(), 16, 16, [](int, int y) {
      return y >= 8 ? tools::ImageFileWriter::Pixel{255, 0, 0, 255} : tools::ImageFileWriter::Pixel{0, 0, 255, 255};
    });
    ASSERT_TRUE(Start());
    Frames(3);
    RunScript(
        "function V2(x, y) { local v = mrl.Vector2f(); v.X = x; v.Y = y; return v; }\n"
        "function RGBA(r, g, b, a) { local c = mrl.Colour(); c.R = r; c.G = g; c.B = b; c.A = a; return c; }\n");
  }
  void TearDown() override {
    if (mGame) {
      if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->Unload();
    }
    RunningGameFixture::TearDown();
    if (!mPreviousFolder.empty()) std::filesystem::current_path(mPreviousFolder);
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
  }

  static std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  UIManager& UI() { return *mrl::Services::Get<UIManager>(); }
  int WindowWidth() { return static_cast<int>(mGame->GetWindow().GetWindowDimensions().Width); }
  int WindowHeight() { return static_cast<int>(mGame->GetWindow().GetWindowDimensions().Height); }

  // The pixel of the last frame at (x, y) from the window's top left.
  Rgba Pixel(int x, int y) {
    glReadBuffer(GL_BACK);
    unsigned char bytes[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, WindowHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  std::filesystem::path mPreviousFolder;
  std::filesystem::path mFolder;
};

}  // namespace tvk::test
