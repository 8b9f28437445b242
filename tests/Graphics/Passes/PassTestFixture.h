#pragma once
// The game's services with a real GL context current: the render-pass
// manager of the game, a window size the graphics manager reports, and a
// pass that records what the manager asks of it.
#include <string>
#include <vector>

#include "../../ObjectComponents/ComponentFixture.h"
#include "../GLTestSupport.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/RenderPass.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Type_Camera.h"
#include "vlm/Core/GameWindow.h"

namespace tvk::test {

// Appends "<what> <name>" to a shared journal for every call it gets.
class RecordingPass : public RenderPass {
 public:
  RecordingPass(const char* name, mrl::Int32 drawOrder, bool enabled, std::vector<std::string>& journal)
      : RenderPass(name, drawOrder, enabled), mJournal(journal) {}

  void Initialise() override {
    RenderPass::Initialise();
    Note("init");
  }
  void Shutdown() override { Note("shutdown"); }
  void Draw(const mrl::GameTime&) override { Note("draw"); }
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override {
    Note("resize " + std::to_string(width) + "x" + std::to_string(height));
  }
  void LoadShaders() override { Note("shaders"); }

 private:
  void Note(const std::string& what) { mJournal.push_back(what + " " + GetName()); }
  std::vector<std::string>& mJournal;
};

class PassTestFixture : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    ASSERT_NE(GLTestContext::Get(), nullptr) << "no OpenGL 3.3 context on the test display";
    GLTestContext::ResetState();
    mManager = mrl::Services::Get<RenderPassManager>();
    mScene = mrl::Services::Get<SceneManager>();
    ASSERT_NE(mManager, nullptr);
    ASSERT_NE(mScene, nullptr);
    SetWindowSize(800, 600);
  }
  void TearDown() override {
    mManager->Shutdown();
    mScene->SetActiveCamera(nullptr);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::sCurrent = 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ComponentFixture::TearDown();
  }

  // The size the graphics manager reports from now on.
  void SetWindowSize(mrl::Uint32 width, mrl::Uint32 height) {
    mWindowSettings.WindowDimensions.Width = width;
    mWindowSettings.WindowDimensions.Height = height;
    mWindowSettings.AspectRatio = static_cast<float>(width) / static_cast<float>(height);
  }

  // What the window's back end does when it has applied a new size.
  void ApplyWindowSize(mrl::Uint32 width, mrl::Uint32 height) {
    SetWindowSize(width, height);
    mrl::Services::Get<vlm::GameWindow>()->OnResolutionApplied.Fire(width, height, width, height, 32,
                                                                    mWindowSettings.AspectRatio);
  }

  // An initialised camera object, made the active camera.
  OC::Type_Camera* ActivateCamera() {
    mrl::Object* object = Make("PassCamera",
                               "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"/></Object>");
    auto* camera = object ? object->GetComponents().Get<OC::Type_Camera>() : nullptr;
    if (camera) camera->SetAsActive();
    return camera;
  }

  RenderPassManager* mManager = nullptr;
  SceneManager* mScene = nullptr;
  std::vector<std::string> mJournal;
};

}  // namespace tvk::test
