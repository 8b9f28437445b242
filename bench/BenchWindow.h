#pragma once
// The window and OpenGL 3.3 context of the drawing benchmarks, made as the
// game's platform layer makes them, the graphics manager or the whole
// renderer started on it, and the median time of a series of frames (each
// ended with glFinish, so the GPU's time counts as much as the CPU's).
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Graphics/GraphicsManager.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/Shapes.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindowSettings.h"
#include "vlm/Core/Platform/GLContext.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace bench {

struct Window {
  std::unique_ptr<vlm::platform::NativeWindow> mWindow;
  std::unique_ptr<vlm::platform::GLContext> mContext;

  // False without a display or without OpenGL 3.3.
  bool Open(const char* title, int width, int height) {
    vlm::platform::NativeWindow::CreateParams params;
    params.title = title;
    params.outerRect = {0, 0, width, height};
    mWindow = vlm::platform::NativeWindow::Create(params);
    if (!mWindow) return false;
    mContext = vlm::platform::GLContext::Create(*mWindow);
    if (!mContext || !mContext->MakeCurrent()) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK || !GLEW_VERSION_3_3) return false;
    glGetError();
    return true;
  }
};

// What the game's start-up does for the graphics manager, on the window of a
// game made but not initialised: the window size it reports (kept in the
// settings given), the image library, GL defaults and viewport.
inline tvk::GraphicsManager& StartGraphics(vlm::GameWindowSettings& settings, int width, int height) {
  settings.WindowDimensions.Width = static_cast<mrl::Uint32>(width);
  settings.WindowDimensions.Height = static_cast<mrl::Uint32>(height);
  settings.AspectRatio = static_cast<float>(width) / static_cast<float>(height);
  auto* graphics = mrl::Services::Get<tvk::GraphicsManager>();
  graphics->mWindowSettings = &settings;
  tvk::GraphicsManager::StartImageLibrary();
  graphics->SetDefaultStates();
  glViewport(0, 0, width, height);
  graphics->mViewport = {0, 0, width, height};
  return *graphics;
}

// And for the renderer: the shapes, the graphics manager as above and the
// render passes.
inline void StartRenderer(vlm::GameWindowSettings& settings, int width, int height) {
  static constexpr float kQuad[20] = {-1, 1, -1, 0, 1, -1, -1, -1, 0, 0, 1, 1, -1, 1, 1, 1, -1, -1, 1, 0};
  tvk::Shapes::CreateQuad(kQuad);
  tvk::Shapes::CreateCone();
  tvk::Shapes::CreateSphere();
  tvk::Shapes::CreateCube();
  tvk::Shapes::CreatePyramid();
  StartGraphics(settings, width, height);
  mrl::Services::Get<tvk::RenderPassManager>()->Initialise();
}

// The median frame time in milliseconds.
template <class DrawFrame>
double MedianFrameMs(int frames, DrawFrame drawFrame) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (int frame = 0; frame < frames; ++frame) {
    const Clock::time_point start = Clock::now();
    drawFrame();
    glFinish();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace bench
