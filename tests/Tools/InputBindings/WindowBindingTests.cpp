// The game window as scripts see it ("_window", the class
// "GameWindowSqWrapper") and the mouse operations that go through it, in a
// shell game whose window is open on a display-mode list the test sets.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../ScriptTestSupport.h"
#include "Tools/PooledScriptClass.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/Colour.h"
#include "mrl/FileSystem.h"
#include "mrl/Hash.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"
#include "vlm/Core/DesktopPlatformWindow.h"
#include "vlm/Core/Game.h"
#include "vlm/Core/Platform/Display.h"
#include "vlm/Core/Platform/NativeWindow.h"
#include "vlm/Core/Platform/SyntheticInput.h"

namespace tvk::test {
namespace {

using vlm::GameWindow;
using vlm::GameWindowSize;
using vlm::platform::Display;
using vlm::platform::DisplayOverrides;

// Values held in the maths pools of every pooled type.
size_t MathsPoolsInUse() {
  // Adds up the live values in the pools of seven maths types, so a test can show that window
  // sizes never take pool slots.
  return ScriptObjectPool<mrl::Vector2f>::CountInUse() + ScriptObjectPool<mrl::Vector2i>::CountInUse() +
         ScriptObjectPool<mrl::Vector3f>::CountInUse() + ScriptObjectPool<mrl::Vector4<float>>::CountInUse() +
         ScriptObjectPool<mrl::Matrix4>::CountInUse() + ScriptObjectPool<mrl::Colour>::CountInUse() +
         ScriptObjectPool<mrl::Hash>::CountInUse();
}

class WindowBindingTest : public ::testing::Test {
 protected:
  // Saves the GameWindow statics and points the settings file at a scratch window.cfg asking for a
  // 1024x768x32 window. It then sets the display overrides, makes synthetic input exclusive, and
  // initialises the game. The script manager is built last, on the initialised game.
  void SetUp() override {
    mScratch = std::make_unique<ScratchFolder>("tvk_window_bindings");
    mrl::FileSystem::Instance().ClearResources();
    mPreviousSettingsFile = GameWindow::sSettingsFile;
    mPreviousMinimumX = GameWindow::sMinimumResolutionX;
    mPreviousMinimumY = GameWindow::sMinimumResolutionY;
    // These statics are shared by every GameWindow, so their old values are saved above and
    // restored in TearDown.
    GameWindow::sSettingsFile = mrl::FileInfo(mScratch->Write("window.cfg", WindowedSettings(1024, 768, 32)));
    GameWindow::sMinimumResolutionX = 640;
    GameWindow::sMinimumResolutionY = 480;

    DisplayOverrides overrides;
    // List order fixes the indexes the tests use: 1280x1024 is 0, 1024x768 is 1 and 800x600 is 2.
    overrides.modes = {{1280, 1024, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}};
    overrides.desktopMode = overrides.modes->front();
    overrides.workArea = vlm::platform::Rect{0, 0, 1280, 1024};
    overrides.metrics = vlm::platform::SystemMetrics{4, 5, 20};
    overrides.captionDecoration = vlm::platform::Decoration{3, 25, 3, 3};
    Display::SetOverrides(overrides);
    vlm::platform::synthetic::SetExclusive(true);

    mGame = std::make_unique<vlm::Game>("Tavik");
    mGame->Initialise();
    ASSERT_NE(Window().GetGameWindowHandle(), nullptr);
    // Gives the new native window time to handle its pending events before any script reads its
    // state.
    Pump();
    mScripts = std::make_unique<ScriptManager>(*mGame);
    mScripts->Initialise();
  }
  void TearDown() override {
    for (const char* slot : {"_window", "_mouse", "_keyboard", "_held", "_size", "_result"})
      bind::Table::Root(VM()).DeleteSlot(slot);
    // The script manager goes first, while the game it was built on still exists. Shutdown runs
    // only if a platform window is still there, so a game whose SetUp stopped early is just
    // destroyed.
    mScripts.reset();
    if (mGame && Window().GetPlatformWindow()) mGame->Shutdown();
    mGame.reset();
    // The display overrides, input mode and statics are restored only after the game is gone.
    Display::ClearOverrides();
    vlm::platform::synthetic::SetExclusive(false);
    GameWindow::sSettingsFile = mPreviousSettingsFile;
    GameWindow::sMinimumResolutionX = mPreviousMinimumX;
    GameWindow::sMinimumResolutionY = mPreviousMinimumY;
    mrl::FileSystem::Instance().ClearResources();
    mScratch.reset();
  }

  // Builds the settings XML the window reads. For example, (1024, 768, 32) gives Width 1024,
  // Height 768 and BitsPerPixel 32 inside the Resolution element.
  static std::string WindowedSettings(int width, int height, int bitsPerPixel) {
    return "<GameWindowSettings><Uint32 name=\"Style\">2</Uint32><GameWindowSize name=\"Resolution\">"
           "<Uint32 name=\"Width\">" + std::to_string(width) + "</Uint32><Uint32 name=\"Height\">" +
           std::to_string(height) + "</Uint32><Uint16 name=\"BitsPerPixel\">" + std::to_string(bitsPerPixel) +
           "</Uint16></GameWindowSize></GameWindowSettings>";
  }

  GameWindow& Window() { return mGame->GetWindow(); }
  vlm::platform::NativeWindow& Native() { return *Window().GetGameWindowHandle(); }

  // Runs three rounds of a 10 ms sleep followed by a window Update, so events the platform
  // delivers late are still handled before the test checks.
  void Pump() {
    for (int round = 0; round < 3; ++round) {
      usleep(10000);
      Window().Update(mrl::GameTime{});
    }
  }

  // Runs the text as a script the script manager loads and runs; false when
  // it logged a script error.
  bool RunManaged(const std::string& text) {
    // A counter keeps ids unique (SCT_Window0, SCT_Window1, ...), so each call loads a new script
    // instead of one already held under that hash.
    const std::string id = "SCT_Window" + std::to_string(mScriptCount++);
    mScratch->AddScript(id, text);
    Script* script = mScripts->Load(mrl::Hash(id));
    if (script == nullptr) return false;
    const size_t errorsBefore = ScriptErrorCount();
    script->Run();
    return ScriptErrorCount() == errorsBefore;
  }
  size_t ScriptErrorCount() const { return mLog.Matching("script error occured").size(); }

  // A GameWindowSize expression as "w x h x bpp".
  static std::string SizeText(const std::string& expression) {
    // Evaluates the expression inside a script function that reads its width, height and bpp
    // fields. Both overloads produce the same "800x600x32" form, so script and native sizes
    // compare as strings.
    return Evaluate<std::string>("(function(s) { return s.width + \"x\" + s.height + \"x\" + s.bpp; })(" +
                                 expression + ")");
  }
  static std::string SizeText(const GameWindowSize& size) {
    return std::to_string(size.Width) + "x" + std::to_string(size.Height) + "x" + std::to_string(size.BitsPerPixel);
  }

  std::unique_ptr<ScratchFolder> mScratch;
  std::unique_ptr<vlm::Game> mGame;
  std::unique_ptr<ScriptManager> mScripts;
  LogCapture mLog;
  mrl::FileInfo mPreviousSettingsFile;
  mrl::Uint32 mPreviousMinimumX = 0;
  mrl::Uint32 mPreviousMinimumY = 0;
  int mScriptCount = 0;
};

TEST_F(WindowBindingTest, TheDisplayModeListAndTheCurrentResolution) {
  EXPECT_TRUE(Evaluate<bool>("_window instanceof tvk.GameWindowSqWrapper"));
  EXPECT_EQ(Evaluate<int>("_window.getrescount()"), 3);
  // Index 1, because the settings file asks for 1024x768x32, the second listed mode.
  EXPECT_EQ(Evaluate<int>("_window.getcurrentresidx()", -1), 1);
  EXPECT_EQ(SizeText("_window.getresbyidx(_window.getcurrentresidx())"), SizeText("_window.getresolution()"));
  EXPECT_EQ(SizeText("_window.getresbyidx(2)"), "800x600x32");

  struct Case {
    int width, height, bitsPerPixel;
    const char* resolution;
    int index;
  };
  const Case cases[] = {
      {1280, 1024, 32, "1280x1024x32", 0},
      {800, 600, 32, "800x600x32", 2},
      {1024, 768, 24, "1024x768x24", 0},  // a listed size at a depth the list lacks: not listed
      {1000, 700, 32, "1024x768x24", 0},  // a size the display does not offer is ignored
  };
  // The cases run in order, each starting from the state the previous one left. The fourth case's
  // size is ignored, so the resolution stays at 1024x768x24 from the third. While the current size
  // is not in the list, the expected index is 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    ASSERT_TRUE(RunManaged("_window.setresolution(" + std::to_string(c.width) + ", " + std::to_string(c.height) +
                           ", " + std::to_string(c.bitsPerPixel) + ");"));
    EXPECT_EQ(SizeText("_window.getresolution()"), c.resolution);
    EXPECT_EQ(SizeText(Window().GetResolution()), c.resolution);
    EXPECT_EQ(Evaluate<int>("_window.getcurrentresidx()", -1), c.index);
  }
}

TEST_F(WindowBindingTest, SizesAreCopiesOutsideTheMathsPools) {
  const GameWindowSize before = Window().GetResolution();
  // Changes to the copy and to another size copy must reach neither the window nor each other.
  ASSERT_TRUE(RunManaged("_size <- _window.getresolution(); _size.width = 5; _size.bpp = 8;"
                         "local other = _window.getwindims(); other.set(_size);"));
  EXPECT_EQ(Window().GetResolution(), before);
  // The height 768 comes from the copy taken before the edits, so only width and bpp changed.
  EXPECT_EQ(SizeText("_size"), "5x768x8");
  EXPECT_EQ(SizeText(Window().GetWindowDimensions()), SizeText("_window.getwindims()"));
  EXPECT_EQ(SizeText("_window.getresbyidx(0)"), "1280x1024x32") << "the list is copied from, not written";

  const size_t pooled = MathsPoolsInUse();
  // Holds 2000 sizes alive at once; the maths pool count must stay the same, so sizes are not
  // allocated from those pools.
  ASSERT_TRUE(RunManaged("_held <- []; for (local i = 0; i < 2000; ++i) _held.append(_window.getresolution());"));
  EXPECT_EQ(Evaluate<int>("_held.len()"), 2000);
  EXPECT_EQ(SizeText("_held[1999]"), SizeText(before));
  EXPECT_EQ(MathsPoolsInUse(), pooled);

  EXPECT_FALSE(RunScript("vlm.GameWindowSize().width;")) << "scripts make no sizes of their own";
}

TEST_F(WindowBindingTest, AnIndexOutsideTheListIsAScriptError) {
  // Besides -1 and 100, getrescount() is used as an index; it is 3 here, one past the last valid
  // index 2.
  for (const char* index : {"-1", "_window.getrescount()", "100"}) {
    SCOPED_TRACE(index);
    const size_t errorsBefore = ScriptErrorCount();
    EXPECT_FALSE(RunManaged(std::string("_window.getresbyidx(") + index + ");"));
    EXPECT_EQ(ScriptErrorCount(), errorsBefore + 1);
  }
  // The logged text gives the evaluated index and the list size: -1, and 3 for the getrescount()
  // case.
  EXPECT_TRUE(mLog.Contains("getresbyidx: index -1 is outside the 3 display modes", mrl::LOG_ERROR));
  EXPECT_TRUE(mLog.Contains("getresbyidx: index 3 is outside the 3 display modes", mrl::LOG_ERROR));
}

TEST_F(WindowBindingTest, FullscreenAndWindowDimensions) {
  ASSERT_TRUE(RunManaged("_window.setfullscreen(true);"));
  EXPECT_TRUE(Window().IsFullscreen());
  EXPECT_TRUE(Evaluate<bool>("_window.getfullscreen()"));
  ASSERT_TRUE(RunManaged("_window.setfullscreen(false);"));
  EXPECT_FALSE(Window().IsFullscreen());
  EXPECT_FALSE(Evaluate<bool>("_window.getfullscreen()", true));

  // Pumped after leaving fullscreen so the native client rectangle reflects the windowed size
  // before it is compared with getwindims.
  Pump();
  vlm::platform::Rect client;
  ASSERT_TRUE(Native().GetClientRectOnScreen(client));
  EXPECT_EQ(SizeText("_window.getwindims()"),
            std::to_string(client.Width()) + "x" + std::to_string(client.Height()) + "x" +
                std::to_string(Window().GetWindowDimensions().BitsPerPixel));
}

TEST_F(WindowBindingTest, ThePointerOperationsReachTheWindow) {
  // The synthetic motion reaches the mouse manager only once the window has pumped its events.
  vlm::platform::synthetic::MouseMotion(Native(), 210, 140);
  Pump();
  EXPECT_EQ(Evaluate<int>("_mouse.position().X"), 210);
  EXPECT_EQ(Evaluate<int>("_mouse.position().Y"), 140);

  // The clip state is read from the desktop back end of the platform window, where clipcursor is
  // expected to land.
  auto& backEnd = *static_cast<vlm::DesktopPlatformWindow*>(Window().GetPlatformWindow());
  ASSERT_TRUE(RunManaged("_mouse.clipcursor(true);"));
  EXPECT_TRUE(backEnd.IsCursorClipped());
  ASSERT_TRUE(RunManaged("_mouse.clipcursor(false);"));
  EXPECT_FALSE(backEnd.IsCursorClipped());

  // A 2 by 2 bitmap as the cursor image.
  const std::string image = (mScratch->Path() / "pointer.bmp").string();
  {
    const unsigned char bitmap[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0,
                                    0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    // Binary mode writes the bytes unchanged.
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bitmap), sizeof bitmap);
  }
  // Both names refer to the same file, so the two setcursor calls are told apart only by the
  // resource name the window records.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("CUR_ScriptPointer"), image);
  mrl::FileSystem::Instance().AddResource(mrl::Hash("CUR_WindowPointer"), image);
  ASSERT_TRUE(RunManaged("_mouse.setcursor(\"CUR_ScriptPointer\");"));
  EXPECT_EQ(Window().GetCursorResource(), "CUR_ScriptPointer");
  ASSERT_TRUE(RunManaged("_window.setcursor(\"CUR_WindowPointer\");"));
  EXPECT_EQ(Window().GetCursorResource(), "CUR_WindowPointer");
}

TEST_F(WindowBindingTest, AWrongNumberOfArgumentsIsAScriptError) {
  for (const char* call : {"_window.setfullscreen()", "_window.getfullscreen(1)", "_window.getcurrentresidx(1)",
                           "_window.getresbyidx()", "_window.getrescount(1)", "_window.setresolution(800, 600)",
                           "_window.getresolution(1)", "_window.getwindims(1)", "_window.setcursor()",
                           "_window.getresolution().set()"}) {
    SCOPED_TRACE(call);
    const size_t errorsBefore = ScriptErrorCount();
    EXPECT_FALSE(RunManaged(std::string(call) + ";"));
    EXPECT_EQ(ScriptErrorCount(), errorsBefore + 1);
  }
  // The resolution must still be the one from SetUp, so the two-argument setresolution call
  // changed nothing.
  EXPECT_EQ(SizeText(Window().GetResolution()), "1024x768x32");
}

}  // namespace
}  // namespace tvk::test
