#pragma once
// The GL test fixture: one small hidden window on the test display with the
// platform layer's 3.3 compatibility context and GLEW, shared by every test
// of the process, and read-back helpers for pixels, textures and GL state.
// Pixels are read back from a real context (llvmpipe under Xvfb).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestFiles.h"
#include "vlm/Core/Platform/GLContext.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace tvk::test {

class GLTestContext {
 public:
  // The shared context, made current; null when the display refuses.
  static GLTestContext* Get() {
    static std::unique_ptr<GLTestContext> context = Create();
    if (context && !context->mContext->MakeCurrent()) return nullptr;
    return context.get();
  }

  vlm::platform::NativeWindow& Window() { return *mWindow; }

  // No error pending, and the state a new context starts with for what the
  // tests and the graphics manager's state records touch: every test gets
  // the shared context as a fresh one, and a new manager's records match it.
  static void ResetState() {
    while (glGetError() != GL_NO_ERROR) {
    }
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_SCISSOR_TEST})
      glDisable(capability);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glBlendFunc(GL_ONE, GL_ZERO);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

 private:
  static std::unique_ptr<GLTestContext> Create() {
    vlm::platform::NativeWindow::CreateParams params;
    params.title = "Graphics tests";
    params.outerRect = {0, 0, 64, 64};
    auto result = std::unique_ptr<GLTestContext>(new GLTestContext);
    result->mWindow = vlm::platform::NativeWindow::Create(params);
    if (!result->mWindow) return nullptr;
    result->mContext = vlm::platform::GLContext::Create(*result->mWindow);
    if (!result->mContext || !result->mContext->MakeCurrent()) return nullptr;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK || !GLEW_VERSION_3_3) return nullptr;
    glGetError();  // GLEW's probing may leave an error behind
    return result;
  }

  GLTestContext() = default;
  std::unique_ptr<vlm::platform::NativeWindow> mWindow;
  std::unique_ptr<vlm::platform::GLContext> mContext;
};

// Base of every test that draws: the context is current and no GL error is
// pending when a test starts; one left behind fails the test.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(GLTestContext::Get(), nullptr) << "no OpenGL 3.3 context on the test display";
    GLTestContext::ResetState();
  }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

template <class Param>
class GLTestWithParam : public GLTest, public ::testing::WithParamInterface<Param> {};

inline GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

inline GLint TexParameter(GLenum target, GLuint texture, GLenum name) {
  GLint value = 0;
  glBindTexture(target, texture);
  glGetTexParameteriv(target, name, &value);
  glBindTexture(target, 0);
  return value;
}

inline GLint TexLevelParameter(GLenum target, GLuint texture, GLint level, GLenum name) {
  GLint value = 0;
  glBindTexture(target, texture);
  glGetTexLevelParameteriv(target, level, name, &value);
  glBindTexture(target, 0);
  return value;
}

// Level 0 of a 2D texture as RGBA bytes, rows bottom first.
inline std::vector<uint8_t> TextureImage(GLuint texture, GLsizei width, GLsizei height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

// RGBA bytes of the bound read framebuffer.
inline std::vector<uint8_t> ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

inline std::vector<float> ReadDepth(GLint x, GLint y, GLsizei width, GLsizei height) {
  std::vector<float> depth(static_cast<size_t>(width) * height);
  glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  return depth;
}

inline std::vector<uint8_t> ReadStencil(GLint x, GLint y, GLsizei width, GLsizei height) {
  std::vector<uint8_t> stencil(static_cast<size_t>(width) * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
  return stencil;
}

}  // namespace tvk::test
