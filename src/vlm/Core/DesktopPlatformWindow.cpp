/*
 * Desktop back end of a GameWindow: it creates and sizes the native window, keeps its title,
 * style, display mode, cursor and cursor clipping in line with the shared settings, and turns the
 * native messages that PumpMessages reads into GameWindow events. Sizes flow one way: the chosen
 * resolution and style give the window dimensions and aspect ratio written back into the settings,
 * and every resize ends by firing OnResolutionApplied. Cursors loaded from files are cached by
 * path hash and live as long as this object, while the live count and the title buffer are shared
 * by every instance.
 */
#include "vlm/Core/DesktopPlatformWindow.h"

#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/Cursor.h"
#include "vlm/Core/Platform/Display.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace vlm {
namespace {

using platform::MessageType;
using platform::VirtualKey;

// Counts constructed back ends not yet destroyed; GetLiveCount reads it.
int sLiveBackEnds = 0;
// The title last handed to a native window, shared by every back end.
std::string sTitleBuffer = "Velmora Window";

// Each byte of the title is one character of the same value.
std::string WidenTitle(const std::string& title) {
  std::string utf8;
  for (const unsigned char byte : title) {
    // Bytes below 0x80 stay single; others take two bytes, for example 0xE9 becomes 0xC3 0xA9.
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

Key::Code CodeAt(Key::Code first, VirtualKey key, VirtualKey firstKey) {
  // Relies on the key range and the code range being laid out in the same order, e.g. Digit3 maps
  // to Num0 plus 3.
  return static_cast<Key::Code>(first + (static_cast<int>(key) - static_cast<int>(firstKey)));
}

bool InRange(VirtualKey key, VirtualKey first, VirtualKey last) {
  return static_cast<int>(key) >= static_cast<int>(first) && static_cast<int>(key) <= static_cast<int>(last);
}

Key::Code TranslateNamedKey(const platform::Message& message) {
  switch (message.key) {
    case VirtualKey::Escape: return Key::Escape;
    // The extended flag tells the right Control and Alt from the left; Shift is told apart by its
    // scan code.
    case VirtualKey::Control: return message.extended ? Key::RCtrl : Key::LCtrl;
    case VirtualKey::Shift: return message.scanCode == platform::RightShiftScanCode() ? Key::RShift : Key::LShift;
    case VirtualKey::Alt: return message.extended ? Key::RAlt : Key::LAlt;
    case VirtualKey::LeftSystem: return Key::LSystem;
    case VirtualKey::RightSystem: return Key::RSystem;
    case VirtualKey::Applications: return Key::Menu;
    case VirtualKey::OpenBracket: return Key::LBracket;
    case VirtualKey::CloseBracket: return Key::RBracket;
    case VirtualKey::Semicolon: return Key::Colon;
    case VirtualKey::Comma: return Key::Comma;
    case VirtualKey::Period: return Key::Period;
    case VirtualKey::Quote: return Key::Quote;
    case VirtualKey::Slash: return Key::Slash;
    case VirtualKey::Backslash: return Key::BackSlash;
    case VirtualKey::Backquote: return Key::Tilde;
    case VirtualKey::Equals: return Key::Equal;
    case VirtualKey::Minus: return Key::Dash;
    case VirtualKey::Space: return Key::Space;
    case VirtualKey::Return: return Key::Return;
    case VirtualKey::Backspace: return Key::Back;
    case VirtualKey::Tab: return Key::Tab;
    case VirtualKey::PageUp: return Key::PageUp;
    case VirtualKey::PageDown: return Key::PageDown;
    case VirtualKey::End: return Key::End;
    case VirtualKey::Home: return Key::Home;
    case VirtualKey::Insert: return Key::Insert;
    case VirtualKey::Delete: return Key::Delete;
    case VirtualKey::NumpadAdd: return Key::Add;
    case VirtualKey::NumpadSubtract: return Key::Subtract;
    case VirtualKey::NumpadMultiply: return Key::Multiply;
    case VirtualKey::NumpadDivide: return Key::Divide;
    case VirtualKey::Left: return Key::Left;
    case VirtualKey::Right: return Key::Right;
    case VirtualKey::Up: return Key::Up;
    case VirtualKey::Down: return Key::Down;
    case VirtualKey::Pause: return Key::Pause;
    // Unlisted keys give NoKey, which HandleMessage drops.
    default: return Key::NoKey;
  }
}

}  // namespace

int DesktopPlatformWindow::GetLiveCount() { return sLiveBackEnds; }

DesktopPlatformWindow::DesktopPlatformWindow(GameWindow& gameWindow, GameWindowSettings& settings)
    : PlatformWindow(gameWindow, settings) {
  ++sLiveBackEnds;
  const platform::Rect rect = ComputeWindowedRect();
  // The title always comes from the game's name, replacing any title in the settings.
  mSettings.Title = mGameWindow.GetGame().GetName();
  sTitleBuffer = WidenTitle(mSettings.Title);

  platform::NativeWindow::CreateParams params;
  params.title = sTitleBuffer;
  // The window is created with the visible bit masked off; the full style is set just after, and
  // Show comes once the cursor is chosen.
  params.style = GameWindow::GetSystemWindowStyle(mSettings.Style) & ~static_cast<mrl::Uint32>(platform::STYLE_VISIBLE);
  params.outerRect = rect;
  mWindow = platform::NativeWindow::Create(params);
  if (!mWindow) {
    MRL_LOG(mrl::LOG_ERROR) << "The game window could not be created.";
    // Without a native window the methods that use it return early.
    return;
  }
  mWindow->SetStyle(GameWindow::GetSystemWindowStyle(mSettings.Style));

  mCursor = platform::Cursor::Arrow();
  mWindow->Show(true);
  platform::Cursor::Apply(mCursor);
  // Fullscreen goes through ApplyFullscreen, which also ends in UpdateWindow.
  if (mSettings.Style & WINDOW_STYLE_FULLSCREEN) ApplyFullscreen();
  else UpdateWindow();
  mWindow->BringToForeground();
}

DesktopPlatformWindow::~DesktopPlatformWindow() {
  if (mClipped && mWindow) mWindow->ClipCursor(nullptr);
  // The cursors go before the window; none may stay on show once freed.
  if (platform::Cursor::GetApplied() != platform::Cursor::Arrow()) platform::Cursor::Apply(platform::Cursor::Arrow());
  mCursorCache.clear();
  mWindow.reset();
  --sLiveBackEnds;
}

platform::Rect DesktopPlatformWindow::ComputeWindowedRect() {
  mrl::Uint32 width = 0, height = 0;
  GameWindow::GetBestClientWindowDimensions(mSettings.Resolution.Width, mSettings.Resolution.Height, mSettings.Style,
                                            width, height);
  // Writes the chosen client size back into the settings, which UpdateWindow reads for the aspect
  // ratio.
  mSettings.WindowDimensions.Width = width;
  mSettings.WindowDimensions.Height = height;
  mrl::Int32 centreX = 0, centreY = 0;
  GameWindow::GetWorkableAreaCenter(centreX, centreY, mSettings.Style);
  platform::Rect client;
  // The client rect is centred on the work area: width 800 at centre x 960 gives left 560 and
  // right 1360; AdjustWindowRect then grows it to an outer rect for the style.
  client.left = centreX - static_cast<mrl::Int32>(width / 2);
  client.right = client.left + static_cast<mrl::Int32>(width);
  client.top = centreY - static_cast<mrl::Int32>(height / 2);
  client.bottom = client.top + static_cast<mrl::Int32>(height);
  return platform::Display::AdjustWindowRect(client, GameWindow::GetSystemWindowStyle(mSettings.Style));
}

void DesktopPlatformWindow::UpdateWindow() {
  if (!mWindow) return;
  const GameWindowSize& resolution = mSettings.Resolution;
  if (mSettings.Style & WINDOW_STYLE_FULLSCREEN) {
    mSettings.WindowDimensions.Width = resolution.Width;
    mSettings.WindowDimensions.Height = resolution.Height;
    // In fullscreen the window covers the resolution from the origin and its aspect ratio is the
    // resolution's.
    mSettings.AspectRatio = static_cast<float>(resolution.Width) / static_cast<float>(resolution.Height);
    mWindow->SetRect(platform::Rect{0, 0, static_cast<mrl::Int32>(resolution.Width),
                                    static_cast<mrl::Int32>(resolution.Height)},
                     true);
  } else {
    const platform::Rect rect = ComputeWindowedRect();
    // The windowed aspect ratio comes from the client size just computed, e.g. 1280 by 720 gives
    // about 1.78.
    mSettings.AspectRatio = static_cast<float>(mSettings.WindowDimensions.Width) /
                            static_cast<float>(mSettings.WindowDimensions.Height);
    mWindow->SetRect(rect);
  }
  // The next Moved message reapplies the cursor clip to the new client rect.
  mReclipPending = true;
  mGameWindow.OnResolutionApplied.Fire(resolution.Width, resolution.Height, mSettings.WindowDimensions.Width,
                                       mSettings.WindowDimensions.Height, resolution.BitsPerPixel,
                                       mSettings.AspectRatio);
  mWindow->BringToForeground();
}

void DesktopPlatformWindow::ApplyTitle() {
  // The shared buffer is refreshed before use, as in the constructor.
  sTitleBuffer = WidenTitle(mSettings.Title);
  if (mWindow) mWindow->SetTitle(sTitleBuffer);
}

void DesktopPlatformWindow::ApplyStyle() {
  if (mWindow) mWindow->SetStyle(GameWindow::GetSystemWindowStyle(mSettings.Style));
}

void DesktopPlatformWindow::ApplyFullscreen() {
  if (!mWindow) return;
  const GameWindowSize& resolution = mSettings.Resolution;
  if (mSettings.Style & WINDOW_STYLE_FULLSCREEN) {
    // If the display mode cannot change, OnFullscreenFailed fires and the window keeps its style,
    // size and display mode.
    if (!mWindow->ChangeDisplayMode(resolution.Width, resolution.Height, resolution.BitsPerPixel)) {
      mGameWindow.OnFullscreenFailed.Fire(true, 1);
      MRL_LOG(mrl::LOG_ERROR) << "Failed to change display mode for fullscreen.";
      return;
    }
    // Fullscreen replaces the configured style with a popup style.
    mWindow->SetStyle(platform::STYLE_POPUP | platform::STYLE_CLIP_SIBLINGS | platform::STYLE_CLIP_CHILDREN);
    mWindow->SetExtendedStyle(platform::EXSTYLE_APPLICATION_WINDOW);
  } else {
    // Leaving fullscreen restores the display mode before the configured style comes back.
    mWindow->RestoreDisplayMode();
    ApplyStyle();
  }
  UpdateWindow();
  mWindow->Show(true);
}

void DesktopPlatformWindow::Show(bool show) {
  if (mWindow) mWindow->Show(show);
}

// A hidden cursor is applied as null; the chosen cursor stays in mCursor for when it is shown
// again.
void DesktopPlatformWindow::ApplyCursor() { platform::Cursor::Apply(mCursorShown ? mCursor : nullptr); }

void DesktopPlatformWindow::ShowCursor(bool show) {
  mCursorShown = show;
  ApplyCursor();
}

void DesktopPlatformWindow::SetCursor(const char* cursorPath) {
  // Starts from the arrow, which stays when the path is null or the file fails to load; failed
  // loads are not cached and are tried again on the next call.
  mCursor = platform::Cursor::Arrow();
  if (cursorPath) {
    const mrl::Hash key(cursorPath);
    auto cached = mCursorCache.find(key.GetValue());
    if (cached != mCursorCache.end()) {
      mCursor = cached->second.get();
    } else if (std::unique_ptr<platform::Cursor> loaded = platform::Cursor::LoadFromFile(cursorPath)) {
      mCursor = loaded.get();
      // The cache owns the loaded cursor, so the pointer in mCursor stays valid until the cache is
      // cleared in the destructor.
      mCursorCache.emplace(key.GetValue(), std::move(loaded));
    }
  }
  ApplyCursor();
}

void DesktopPlatformWindow::SetCursorPosition(int x, int y) {
  platform::Rect client;
  if (!mWindow || !mWindow->GetClientRectOnScreen(client)) return;
  // Maps a client coordinate to a screen one, clamped to the client rect: with left 100 and right
  // 740, x of -5 gives 100, 10 gives 110 and 639 or more gives 739.
  const auto place = [](int value, mrl::Int32 low, mrl::Int32 high) {
    if (value < 0) return low;
    if (value >= high - low - 1) return high - 1;
    return low + value;
  };
  platform::Cursor::WarpTo(place(x, client.left, client.right), place(y, client.top, client.bottom));
}

void DesktopPlatformWindow::ClipCursor(bool clip) {
  if (!mWindow) return;
  // Only a change of state touches the native clip; repeating the current request does nothing.
  if (mClipped) {
    if (!clip) mWindow->ClipCursor(nullptr);
  } else if (clip) {
    platform::Rect client;
    if (mWindow->GetClientRectOnScreen(client)) mWindow->ClipCursor(&client);
  }
  mClipped = clip;
}

void DesktopPlatformWindow::PumpMessages() {
  if (!mWindow) return;
  platform::NativeWindow::PumpEvents();
  platform::Message message;
  // A listener may shut the game window down; its back end then stops
  // delivering at once.
  while (mGameWindow.GetPlatformWindow() == this && mWindow->PeekMessage(message)) HandleMessage(message);
}

void DesktopPlatformWindow::SetAcceptDragDrop(bool accept) {
  if (mWindow) mWindow->SetAcceptDrops(accept);
}

Mouse::Button DesktopPlatformWindow::TranslateButton(platform::PointerButton button) {
  switch (button) {
    case platform::PointerButton::Left: return Mouse::Left;
    case platform::PointerButton::Right: return Mouse::Right;
    case platform::PointerButton::Middle: return Mouse::Middle;
    case platform::PointerButton::Extra1: return Mouse::XButton1;
    case platform::PointerButton::Extra2: return Mouse::XButton2;
    case platform::PointerButton::None: break;
  }
  return Mouse::NoButton;
}

Key::Code DesktopPlatformWindow::TranslateKey(const platform::Message& message) {
  const VirtualKey key = message.key;
  // Contiguous ranges are mapped by offset first; anything else falls through to the named keys.
  if (InRange(key, VirtualKey::Digit0, VirtualKey::Digit9)) return CodeAt(Key::Num0, key, VirtualKey::Digit0);
  if (InRange(key, VirtualKey::A, VirtualKey::Z)) return CodeAt(Key::A, key, VirtualKey::A);
  if (InRange(key, VirtualKey::Numpad0, VirtualKey::Numpad9)) return CodeAt(Key::Numpad0, key, VirtualKey::Numpad0);
  if (InRange(key, VirtualKey::F1, VirtualKey::F15)) return CodeAt(Key::F1, key, VirtualKey::F1);
  return TranslateNamedKey(message);
}

void DesktopPlatformWindow::HandleMessage(const platform::Message& message) {
  if (!mWindow) return;
  GameWindow& window = mGameWindow;
  // Translated for every message; those without a button give NoButton, which only the button
  // cases use.
  const Mouse::Button button = TranslateButton(message.button);
  switch (message.type) {
    case MessageType::Moved:
      if (mReclipPending) {
        mReclipPending = false;
        if (mClipped) {
          // The confinement follows the window to its new place.
          ClipCursor(false);
          ClipCursor(true);
        }
      }
      break;
    case MessageType::SetFocus: window.OnGainedFocus.Fire(); break;
    case MessageType::KillFocus: window.OnLostFocus.Fire(); break;
    case MessageType::Close: window.OnClose.Fire(); break;
    case MessageType::SetCursor:
      if (message.overClient) ApplyCursor();
      break;
    case MessageType::KeyDown:
    case MessageType::SystemKeyDown:
      // System key messages give the same key events; keys without a code are dropped.
      if (const Key::Code code = TranslateKey(message); code != Key::NoKey) window.OnKeyDown.Fire(code);
      break;
    case MessageType::KeyUp:
    case MessageType::SystemKeyUp:
      if (const Key::Code code = TranslateKey(message); code != Key::NoKey) window.OnKeyUp.Fire(code);
      break;
    case MessageType::Character: window.OnKeyChar.Fire(message.character); break;
    case MessageType::MouseMove:
      // The first move after entering or after a leave starts leave tracking and fires
      // OnMouseEnter once; MouseLeave clears the flag.
      if (!mTracking) {
        mWindow->TrackMouseLeave();
        mTracking = true;
        window.OnMouseEnter.Fire();
      }
      window.OnMouseMove.Fire(message.x, message.y);
      break;
    case MessageType::ButtonDown: window.OnMouseDown.Fire(message.x, message.y, button); break;
    case MessageType::ButtonUp: window.OnMouseUp.Fire(message.x, message.y, button); break;
    case MessageType::ButtonDoubleClick: window.OnMouseDblClick.Fire(message.x, message.y, button); break;
    case MessageType::MouseWheel: window.OnMouseWheel.Fire(message.wheelDelta / platform::WHEEL_NOTCH); break;
    case MessageType::MouseLeave:
      mTracking = false;
      window.OnMouseLeave.Fire();
      break;
    case MessageType::DropFiles: DropFiles(message); break;
    case MessageType::None: break;
  }
}

void DesktopPlatformWindow::DropFiles(const platform::Message& message) {
  const mrl::FileSystem& files = mrl::FileSystem::Instance();
  GameWindow::FileList paths;
  for (const std::string& name : message.files) {
    // Empty names are skipped; a folder is replaced by its listing, each entry prefixed with the
    // folder and one slash, e.g. saves and a.txt give saves/a.txt.
    if (name.empty()) continue;
    if (!files.FolderExists(name)) {
      paths.push_back(name);
      continue;
    }
    const std::string prefix = name.back() == '/' ? name : name + "/";
    for (const std::string& entry : files.GetFileListing(name, true)) paths.push_back(prefix + entry);
  }
  // The list is passed by address and lives only until Fire returns.
  mGameWindow.OnFilesDropped.Fire(message.x, message.y, &paths);
}

}  // namespace vlm
