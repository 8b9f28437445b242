// The graphics manager making its own context on a shell game's window on
// the test display: a good start-up, a frame, a shutdown that writes
// "graphics.cfg"; and a display that offers less than OpenGL 3.3.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "../GraphicsTestFiles.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Graphics/VertexBuffer.h"
#include "mrl/FileInfo.h"
#include "vlm/Core/Game.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {
namespace {

using test::LogCapture;

class GraphicsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFolder = test::TemporaryFolder() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    vlm::GameWindow::sSettingsFile = mrl::FileInfo(mFolder + "window.cfg");
    std::ofstream(vlm::GameWindow::sSettingsFile.GetPath())
        << "<GameWindowSettings><Uint32 name=\"Style\">2</Uint32><GameWindowSize name=\"Resolution\">"
           "<Uint32 name=\"Width\">320</Uint32><Uint32 name=\"Height\">240</Uint32>"
           "<Uint16 name=\"BitsPerPixel\">24</Uint16></GameWindowSize></GameWindowSettings>";
    mGame = std::make_unique<vlm::Game>("Graphics device");
    mGame->Initialise();
    ASSERT_NE(mGame->GetWindow().GetGameWindowHandle(), nullptr);
    mGraphics = std::make_unique<GraphicsManager>(*mGame);
    mGraphics->mSettingsPath = mFolder + "graphics.cfg";
  }
  void TearDown() override {
    if (mGraphics) mGraphics->Shutdown();
    mGraphics.reset();
    if (mGame) mGame->Shutdown();
    mGame.reset();
  }

  std::string mFolder;
  std::unique_ptr<vlm::Game> mGame;
  std::unique_ptr<GraphicsManager> mGraphics;
};

TEST_F(GraphicsDeviceTest, StartsDrawsAndWritesItsSettingsAtShutdown) {
  LogCapture log;
  mGraphics->Initialise();
  ASSERT_TRUE(mGraphics->IsDeviceReady());
  EXPECT_TRUE(log.Contains("Initialized.", mrl::LOG_INFO));
  EXPECT_FALSE(mGame->IsExiting());
  EXPECT_TRUE(vlm::platform::GLContext::HasCurrent());
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
  const vlm::GameWindowSize& size = mGame->GetWindow().GetWindowDimensions();
  EXPECT_EQ(mGraphics->mViewport[2], static_cast<mrl::Int32>(size.Width));
  EXPECT_EQ(mGraphics->mViewport[3], static_cast<mrl::Int32>(size.Height));
  EXPECT_TRUE(mGraphics->mDepthTest);
  EXPECT_EQ(mGraphics->GetWidth(), size.Width);

  mGraphics->SetClearColour(0, 0, 1, 1);
  mGraphics->Draw(mrl::GameTime());
  GLubyte pixel[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[2], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  mGraphics->Shutdown();
  mGraphics.reset();
  EXPECT_FALSE(vlm::platform::GLContext::HasCurrent());
  std::ifstream file(mFolder + "graphics.cfg");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Gamma>1</Gamma>"), std::string::npos);
}

// The records of what the renderer last bound are kept per process, and a
// new context hands out the old one's names again: after a second start-up
// the records must say what GL says, or a binding of a reused name is skipped.
TEST_F(GraphicsDeviceTest, ASecondContextStartsWithBindingRecordsThatMatchGl) {
  mGraphics->Initialise();
  ASSERT_TRUE(mGraphics->IsDeviceReady());
  {
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    VertexBuffer buffer;
    buffer.UploadFloats(triangle, 9);
    buffer.Bind(true);
    Texture::SetActiveUnit(3);
    ASSERT_NE(VertexBuffer::sBoundArrayBuffer, 0u);
    mGraphics->Shutdown();
    mGraphics.reset();
  }
  mGraphics = std::make_unique<GraphicsManager>(*mGame);
  mGraphics->mSettingsPath = mFolder + "graphics.cfg";
  mGraphics->Initialise();
  ASSERT_TRUE(mGraphics->IsDeviceReady());
  GLint arrayBuffer = -1, elementBuffer = -1, frameBuffer = -1, activeUnit = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  EXPECT_EQ(VertexBuffer::sBoundArrayBuffer, static_cast<GLuint>(arrayBuffer));
  EXPECT_EQ(VertexBuffer::sBoundElementBuffer, static_cast<GLuint>(elementBuffer));
  EXPECT_EQ(FrameBuffer::sCurrent, static_cast<GLuint>(frameBuffer));
  EXPECT_EQ(Texture::sActiveUnit, static_cast<unsigned>(activeUnit - GL_TEXTURE0));
}

// A display that offers only OpenGL 3.0 (the driver reads the override
// when the display opens): start-up stops with the error and its box, asks
// the game to end and makes no GL call.
class OldDisplayTest : public GraphicsDeviceTest {
 protected:
  void SetUp() override {
    setenv("MESA_GL_VERSION_OVERRIDE", "3.0COMPAT", 1);
    GraphicsDeviceTest::SetUp();
  }
  void TearDown() override {
    GraphicsDeviceTest::TearDown();
    unsetenv("MESA_GL_VERSION_OVERRIDE");
  }
};

TEST_F(OldDisplayTest, BelowOpenGL33StartUpStops) {
  LogCapture log;
  mGraphics->Initialise();
  EXPECT_FALSE(mGraphics->IsDeviceReady());
  EXPECT_TRUE(mGame->IsExiting());
  EXPECT_FALSE(log.Contains("Initialized."));
  EXPECT_FALSE(log.Matching("Message box \"ERROR\"").empty());
  bool errorLogged = false;
  for (const mrl::LogMessage& message : log.Messages()) errorLogged = errorLogged || message.level == mrl::LOG_ERROR;
  EXPECT_TRUE(errorLogged);
  EXPECT_EQ(mGraphics->mViewport, (std::array<mrl::Int32, 4>{0, 0, 0, 0}));
  mGraphics->Draw(mrl::GameTime());
}

}  // namespace
}  // namespace tvk
