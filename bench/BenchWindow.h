#pragma once
// The window and GL context of the drawing benchmarks, made as the game's
// platform layer makes them, and the median time of a series of frames
// (each ended with glFinish, so the GPU's time counts as much as the CPU's).
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "vlm/Core/Platform/GLContext.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace bench {

struct BenchWindow {
  std::unique_ptr<vlm::platform::NativeWindow> mWindow;
  std::unique_ptr<vlm::platform::GLContext> mContext;

  // False when there is no OpenGL 3.3 window (no display).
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
