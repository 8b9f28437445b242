/*
 * Wraps one SDL window that carries an OpenGL drawing surface and a queue of messages for its
 * owner. Create registers each window under its SDL id in a process-wide table, and FromId and
 * GetAll read that table. PumpEvents drains SDL's queue through EventTranslator, which turns
 * events into messages of the window they concern; owners then take those messages with
 * PeekMessage. Callers give outer rectangles that include the frame, which is subtracted using
 * Display::GetDecoration. Show feeds the real border sizes back to Display. A display-mode change
 * holds exclusive fullscreen until RestoreDisplayMode or destruction.
 */
#include "vlm/Core/Platform/NativeWindow.h"

#include <SDL.h>

#include <algorithm>
#include <unordered_map>

#include "EventTranslator.h"
#include "GLAttributes.h"
#include "Video.h"
#include "mrl/LogManager.h"
#include "vlm/Core/Platform/Display.h"

namespace vlm::platform {
namespace {

// A function-local static exists before its first use. It holds non-owning pointers: the
// destructor removes each entry.
std::unordered_map<uint32_t, NativeWindow*>& LiveWindows() {
  static std::unordered_map<uint32_t, NativeWindow*> windows;
  return windows;
}

SDL_Window* AsSdl(void* window) { return static_cast<SDL_Window*>(window); }

// Resetting first keeps attributes set for an earlier window or context from carrying over to this
// one.
void RequestDrawingSurface(int depthBits) {
  SDL_GL_ResetAttributes();
  RequestGLAttributes(depthBits);
}

// A popup has no frame even when it has a caption.
bool HasFrame(uint32_t style) { return (style & STYLE_CAPTION) != 0 && (style & STYLE_POPUP) == 0; }

}  // namespace

std::unique_ptr<NativeWindow> NativeWindow::Create(const CreateParams& params) {
  if (!EnsureVideo()) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot create a window without a display.";
    return nullptr;
  }
  // For example, an outer rect of 800x600 with a frame of left 1, right 1, top 30 and bottom 1
  // gives a 798x569 client placed at left+1, top+30. The max(1, ...) keeps at least one pixel when
  // the frame is larger than the rect.
  const Decoration frame = Display::GetDecoration(params.style);
  const Rect& outer = params.outerRect;
  const int clientWidth = std::max(1, outer.Width() - frame.left - frame.right);
  const int clientHeight = std::max(1, outer.Height() - frame.top - frame.bottom);
  // The window is created hidden and shown only at the end, after it is registered, so
  // STYLE_VISIBLE alone decides visibility.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!HasFrame(params.style)) flags |= SDL_WINDOW_BORDERLESS;

  std::unique_ptr<NativeWindow> window(new NativeWindow);
  // A 32-bit depth buffer is tried first and 24 bits as the fallback. mDepthBits keeps the depth
  // that succeeded.
  for (int depthBits : {32, 24}) {
    RequestDrawingSurface(depthBits);
    SDL_Window* created = SDL_CreateWindow(params.title.c_str(), outer.left + frame.left, outer.top + frame.top,
                                           clientWidth, clientHeight, flags);
    if (created) {
      window->mSystemWindow = created;
      window->mDepthBits = depthBits;
      break;
    }
  }
  if (!window->mSystemWindow) {
    MRL_LOG(mrl::LOG_ERROR) << "The desktop refused the window: " << SDL_GetError();
    return nullptr;
  }
  window->mId = SDL_GetWindowID(AsSdl(window->mSystemWindow));
  window->mStyle = params.style;
  window->mExtendedStyle = params.extendedStyle;
  // Registered only once the SDL window exists, so its id is valid for routing events.
  LiveWindows()[window->mId] = window.get();
  // Text input is switched on for SDL as a whole, not for this window alone.
  SDL_StartTextInput();
  if ((params.style & STYLE_VISIBLE) != 0) window->Show(true);
  return window;
}

// The entry is erased even when no system window exists. Fullscreen is left before destruction so
// the desktop's mode comes back.
NativeWindow::~NativeWindow() {
  LiveWindows().erase(mId);
  if (!mSystemWindow) return;
  if (mInDisplayMode) SDL_SetWindowFullscreen(AsSdl(mSystemWindow), 0);
  SDL_DestroyWindow(AsSdl(mSystemWindow));
}

NativeWindow* NativeWindow::FromId(uint32_t id) {
  const auto found = LiveWindows().find(id);
  return found == LiveWindows().end() ? nullptr : found->second;
}

std::vector<NativeWindow*> NativeWindow::GetAll() {
  std::vector<NativeWindow*> windows;
  for (const auto& [id, window] : LiveWindows()) windows.push_back(window);
  return windows;
}

// With no live window, events stay in SDL's queue until a window exists.
void NativeWindow::PumpEvents() {
  if (LiveWindows().empty()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) EventTranslator::Translate(event);
}

// The loop lets a discarded leave message fall through to the next message. The function returns
// false only once the queue is empty.
bool NativeWindow::PeekMessage(Message& message) {
  while (!mQueue.empty()) {
    message = std::move(mQueue.front());
    mQueue.pop_front();
    // Whether a leave was asked for is decided when the owner takes the
    // message, so a request made while handling an earlier message of the
    // same batch counts.
    if (message.type == MessageType::MouseLeave) {
      // A leave that nobody asked for is dropped. A taken leave uses up the request, so a second
      // leave needs a new request.
      if (!mTrackingLeave) continue;
      mTrackingLeave = false;
    }
    return true;
  }
  return false;
}

// Messages are appended at the back and taken from the front, in arrival order.
void NativeWindow::PostMessage(const Message& message) { mQueue.push_back(message); }

void NativeWindow::SetTitle(const std::string& utf8Title) { SDL_SetWindowTitle(AsSdl(mSystemWindow), utf8Title.c_str()); }

std::string NativeWindow::GetTitle() const { return SDL_GetWindowTitle(AsSdl(mSystemWindow)); }

void NativeWindow::SetStyle(uint32_t style) {
  // Visibility changes only through Show(), as a change of frame must not
  // flash the window.
  mStyle = style;
  ApplyBorder();
}

void NativeWindow::ApplyBorder() {
  SDL_SetWindowBordered(AsSdl(mSystemWindow), HasFrame(mStyle) ? SDL_TRUE : SDL_FALSE);
}

// The border is applied even in a display mode; only size and position are left to fullscreen
// there. The frame is subtracted as in Create, so the same outer rect gives the same client rect.
void NativeWindow::SetRect(const Rect& outerRect, bool frameChanged) {
  if (frameChanged) ApplyBorder();
  if (mInDisplayMode) return;
  const Decoration frame = Display::GetDecoration(mStyle);
  const int width = std::max(1, outerRect.Width() - frame.left - frame.right);
  const int height = std::max(1, outerRect.Height() - frame.top - frame.bottom);
  SDL_Window* window = AsSdl(mSystemWindow);
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, outerRect.left + frame.left, outerRect.top + frame.top);
}

// Reads the same client position and size that Create and SetRect set, which already exclude the
// frame.
bool NativeWindow::GetClientRectOnScreen(Rect& rect) const {
  if (!mSystemWindow) return false;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(AsSdl(mSystemWindow), &x, &y);
  SDL_GetWindowSize(AsSdl(mSystemWindow), &width, &height);
  rect = Rect{x, y, x + width, y + height};
  return true;
}

// Border sizes are only read back for framed windows, and only after showing them. A failed query
// leaves Display's learned decoration as it was.
void NativeWindow::Show(bool show) {
  SDL_Window* window = AsSdl(mSystemWindow);
  if (show) {
    SDL_ShowWindow(window);
    if (HasFrame(mStyle)) {
      int top = 0, left = 0, bottom = 0, right = 0;
      if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0)
        Display::LearnCaptionDecoration(Decoration{left, top, right, bottom});
    }
  } else {
    SDL_HideWindow(window);
  }
}

bool NativeWindow::IsShown() const { return (SDL_GetWindowFlags(AsSdl(mSystemWindow)) & SDL_WINDOW_SHOWN) != 0; }

void NativeWindow::BringToForeground() { SDL_RaiseWindow(AsSdl(mSystemWindow)); }

// A null rect removes the clip. Otherwise the screen rect is made relative to the client area: a
// client at (100,50) with a clip from (120,60) to (220,160) gives x 20, y 10, w 100, h 100.
bool NativeWindow::ClipCursor(const Rect* screenRect) {
  SDL_Window* window = AsSdl(mSystemWindow);
  if (!screenRect) return SDL_SetWindowMouseRect(window, nullptr) == 0;
  Rect client;
  if (!GetClientRectOnScreen(client)) return false;
  const SDL_Rect relative{screenRect->left - client.left, screenRect->top - client.top, screenRect->Width(),
                          screenRect->Height()};
  return SDL_SetWindowMouseRect(window, &relative) == 0;
}

// This is the inverse of ClipCursor. It returns false when no clip is set.
bool NativeWindow::GetCursorClip(Rect& screenRect) const {
  const SDL_Rect* relative = SDL_GetWindowMouseRect(AsSdl(mSystemWindow));
  Rect client;
  if (!relative || !GetClientRectOnScreen(client)) return false;
  screenRect = Rect{client.left + relative->x, client.top + relative->y, client.left + relative->x + relative->w,
                    client.top + relative->y + relative->h};
  return true;
}

// The mode must appear in Display's list with the same width, height and bit depth. SDL is then
// asked for its closest mode by size alone, since the wanted format is left zero.
bool NativeWindow::ChangeDisplayMode(uint32_t width, uint32_t height, uint16_t bitsPerPixel) {
  if (Display::GetOverrides().refuseModeChanges) return false;
  const std::vector<DisplayMode> modes = Display::GetModes();
  const bool listed = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& mode) {
    return mode.width == width && mode.height == height && mode.bitsPerPixel == bitsPerPixel;
  });
  if (!listed) return false;

  SDL_Window* window = AsSdl(mSystemWindow);
  SDL_DisplayMode wanted{};
  wanted.w = static_cast<int>(width);
  wanted.h = static_cast<int>(height);
  SDL_DisplayMode closest{};
  // A failed display lookup returns a negative index, which is clamped to the first display.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  if (!SDL_GetClosestDisplayMode(display, &wanted, &closest)) return false;
  if (SDL_SetWindowDisplayMode(window, &closest) != 0) return false;
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
  // Set only after all three SDL steps succeed; the destructor and RestoreDisplayMode depend on
  // it.
  mInDisplayMode = true;
  return true;
}

// Does nothing unless ChangeDisplayMode succeeded.
void NativeWindow::RestoreDisplayMode() {
  if (!mInDisplayMode) return;
  SDL_SetWindowFullscreen(AsSdl(mSystemWindow), 0);
  mInDisplayMode = false;
}

}  // namespace vlm::platform
