#pragma once
// The window and OpenGL 3.3 context of the drawing benchmarks, made as the
// game's platform layer makes them.
#include <GL/glew.h>

#include <memory>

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

}  // namespace bench
