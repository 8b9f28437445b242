#include "vlm/Core/Platform/GLContext.h"

#include <SDL.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "GLAttributes.h"
#include "mrl/LogManager.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace vlm::platform {

void RequestGLAttributes(int depthBits) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

namespace {

int Attribute(SDL_GLattr attribute) {
  int value = 0;
  SDL_GL_GetAttribute(attribute, &value);
  return value;
}

// What the current context really is, asked of OpenGL itself: the window
// system reports only what was requested for version and profile.
void ReadVersion(GLContext::Attributes& attributes) {
  using GetString = const unsigned char* (*)(unsigned int);
  using GetIntegerv = void (*)(unsigned int, int*);
  constexpr unsigned int GL_VERSION_NAME = 0x1F02;
  constexpr unsigned int GL_CONTEXT_PROFILE_MASK_NAME = 0x9126;
  constexpr int GL_COMPATIBILITY_PROFILE_BIT = 0x2;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  if (!getString || !getIntegerv) return;
  const char* version = reinterpret_cast<const char*>(getString(GL_VERSION_NAME));
  if (!version || SDL_sscanf(version, "%d.%d", &attributes.majorVersion, &attributes.minorVersion) != 2) return;
  int profile = 0;
  getIntegerv(GL_CONTEXT_PROFILE_MASK_NAME, &profile);
  attributes.compatibilityProfile = (profile & GL_COMPATIBILITY_PROFILE_BIT) != 0;
}

// A software rasteriser (Mesa's llvmpipe here) builds each frame's scene in
// freshly allocated blocks and frees them when the frame is drawn. With the
// allocator's defaults, every frame hands that memory back to the system and
// faults it in again, zeroed: on a frame with many light volumes that cost
// the render thread more than the drawing itself. The heap keeps up to this
// much free memory at its top for the next frame instead.
constexpr int kKeptFreeHeapBytes = 64 * 1024 * 1024;

void KeepFreedHeapForNextFrame() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, kKeptFreeHeapBytes);
#endif
}

}  // namespace

std::unique_ptr<GLContext> GLContext::Create(NativeWindow& window) {
  SDL_Window* system = static_cast<SDL_Window*>(window.GetSystemWindow());
  if (!system) return nullptr;
  KeepFreedHeapForNextFrame();
  std::unique_ptr<GLContext> context(new GLContext);
  context->mWindow = &window;
  for (int depthBits : {window.GetRequestedDepthBits(), 24}) {
    RequestGLAttributes(depthBits);
    context->mContext = SDL_GL_CreateContext(system);
    if (context->mContext) break;
  }
  if (!context->mContext) {
    MRL_LOG(mrl::LOG_ERROR) << "No OpenGL 3.3 compatibility context: " << SDL_GetError();
    return nullptr;
  }
  return context;
}

GLContext::~GLContext() {
  if (mContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
}

bool GLContext::MakeCurrent() {
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(mWindow->GetSystemWindow()),
                            static_cast<SDL_GLContext>(mContext)) == 0;
}

void GLContext::SwapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(mWindow->GetSystemWindow())); }

GLContext::Attributes GLContext::QueryAttributes() const {
  Attributes attributes;
  ReadVersion(attributes);
  attributes.doubleBuffered = Attribute(SDL_GL_DOUBLEBUFFER) != 0;
  attributes.redBits = Attribute(SDL_GL_RED_SIZE);
  attributes.greenBits = Attribute(SDL_GL_GREEN_SIZE);
  attributes.blueBits = Attribute(SDL_GL_BLUE_SIZE);
  attributes.alphaBits = Attribute(SDL_GL_ALPHA_SIZE);
  attributes.depthBits = Attribute(SDL_GL_DEPTH_SIZE);
  attributes.stencilBits = Attribute(SDL_GL_STENCIL_SIZE);
  return attributes;
}

bool GLContext::HasCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }

void* GLContext::GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace vlm::platform
