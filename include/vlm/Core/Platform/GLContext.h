#pragma once
#include <memory>

namespace vlm::platform {

class NativeWindow;

// An OpenGL rendering context on a native window: compatibility profile 3.3,
// double-buffered RGBA with 8 stencil bits and the depth bits the window's
// surface was created with (32, or 24 when the display has no 32).
class GLContext {
 public:
  struct Attributes {
    int majorVersion = 0;
    int minorVersion = 0;
    bool compatibilityProfile = false;
    bool doubleBuffered = false;
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
  };

  // Creates the context and makes it current; null, after logging why, when
  // the display refuses.
  static std::unique_ptr<GLContext> Create(NativeWindow& window);
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  bool MakeCurrent();
  // Shows the back buffer.
  void SwapBuffers();
  // What the display actually gave (call while current).
  Attributes QueryAttributes() const;

  // Whether any OpenGL context is current on this thread (none at exit,
  // once the window's context is gone).
  static bool HasCurrent();

  // The address of an OpenGL entry point, for the function loader.
  static void* GetProcAddress(const char* name);

 private:
  GLContext() = default;
  NativeWindow* mWindow = nullptr;
  void* mContext = nullptr;
};

}  // namespace vlm::platform
