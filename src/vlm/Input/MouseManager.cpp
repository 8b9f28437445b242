/*
 * Tracks mouse buttons, position and cursor state from the window's mouse and focus events, and
 * republishes them as its own events, each also sent to the topmost active event set of mFilter.
 * Presses and releases fire once. Moves fire with deltas from the last position, plus a drag event
 * for each held button. Update fires OnMouseDown every frame for each held button. Locking keeps
 * the pointer at the window centre and reports motion as deltas from it.
 */
#include "vlm/Input/MouseManager.h"

#include <stdexcept>

#include "mrl/Assert.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace vlm {

namespace {

constexpr const char* kSourceFile = "MouseManager";
constexpr const char* kOutOfRange = "invalid bitset<N> position";

}  // namespace

MouseManager::MouseManager(mrl::Game& game) : mrl::GameComponent(game) {}

MouseManager::~MouseManager() = default;

// Accepts bit 0 as well, so IsButtonDown on it returns false instead of throwing.
bool MouseManager::IsValidButton(Mouse::Button button) { return button >= 0 && button < kButtonBits; }

// Bit 0 names no button and is never set.
bool MouseManager::IsPressableButton(Mouse::Button button) { return button > 0 && button < kButtonBits; }

void MouseManager::Initialise() {
  mWindow = mrl::Services::Get<GameWindow>();
  if (!mWindow) mrl::Assert("mWindow", "Expression is false. Expected true.", kSourceFile, 60);
  MRL_LOG(mrl::LOG_NONE) << "Initialising mouse manager.";
  if (!mWindow) return;  // nothing to listen to
  mWindow->OnLostFocus.Add<MouseManager, &MouseManager::OnWindowLostFocus>(this);
  mWindow->OnGainedFocus.Add<MouseManager, &MouseManager::OnWindowGainedFocus>(this);
  mWindow->OnMouseMove.Add<MouseManager, &MouseManager::OnWindowMouseMove>(this);
  mWindow->OnMouseDown.Add<MouseManager, &MouseManager::OnWindowMouseDown>(this);
  mWindow->OnMouseUp.Add<MouseManager, &MouseManager::OnWindowMouseUp>(this);
  mWindow->OnMouseDblClick.Add<MouseManager, &MouseManager::OnWindowMouseDblClick>(this);
  mWindow->OnMouseWheel.Add<MouseManager, &MouseManager::OnWindowMouseWheel>(this);
  mWindow->OnMouseLeave.Add<MouseManager, &MouseManager::OnWindowMouseLeave>(this);
}

void MouseManager::Shutdown() {
  if (!mWindow) return;
  MRL_LOG(mrl::LOG_NONE) << "Shutting down mouse manager.";
  mWindow->OnMouseLeave.Remove<MouseManager, &MouseManager::OnWindowMouseLeave>(this);
  mWindow->OnMouseWheel.Remove<MouseManager, &MouseManager::OnWindowMouseWheel>(this);
  mWindow->OnMouseDblClick.Remove<MouseManager, &MouseManager::OnWindowMouseDblClick>(this);
  mWindow->OnMouseUp.Remove<MouseManager, &MouseManager::OnWindowMouseUp>(this);
  mWindow->OnMouseDown.Remove<MouseManager, &MouseManager::OnWindowMouseDown>(this);
  mWindow->OnMouseMove.Remove<MouseManager, &MouseManager::OnWindowMouseMove>(this);
  mWindow->OnGainedFocus.Remove<MouseManager, &MouseManager::OnWindowGainedFocus>(this);
  mWindow->OnLostFocus.Remove<MouseManager, &MouseManager::OnWindowLostFocus>(this);
  mWindow = nullptr;
}

bool MouseManager::IsButtonDown(Mouse::Button button) const {
  if (!IsValidButton(button)) throw std::out_of_range(kOutOfRange);
  return mButtonsDown.test(static_cast<std::size_t>(button));
}

MouseManager::Position MouseManager::GetWindowCentre() const {
  // Without a window the current position is returned. Otherwise each side is halved, so 801 x 600
  // gives (400, 300).
  if (!mWindow) return mPosition;
  const GameWindowSize& size = mWindow->GetWindowDimensions();
  return {static_cast<int>(size.Width / 2), static_cast<int>(size.Height / 2)};
}

void MouseManager::LockMouse(bool showCursor) {
  // A second lock returns early, so the position saved for UnlockMouse is not overwritten with the
  // centre.
  if (mLocked) return;
  mLocked = true;
  mLockedPosition = mPosition;
  // mPosition becomes the centre, so the first move after locking measures its delta from there.
  mPosition = GetWindowCentre();
  SetCursorPosition(mPosition.x, mPosition.y);
  if (showCursor) ShowCursor();
  else HideCursor();
}

void MouseManager::UnlockMouse() {
  if (!mLocked) return;
  mLocked = false;
  // The cursor is shown whatever LockMouse was asked for, and then the pointer goes back to where
  // it was before locking.
  ShowCursor();
  mPosition = mLockedPosition;
  SetCursorPosition(mPosition.x, mPosition.y);
}

void MouseManager::ShowCursor() {
  // mCursorShown is kept so that OnWindowGainedFocus can hide the cursor again after a focus loss
  // showed it.
  mCursorShown = true;
  if (mWindow) mWindow->ShowCursor(true);
}

void MouseManager::HideCursor() {
  mCursorShown = false;
  if (mWindow) mWindow->ShowCursor(false);
}

void MouseManager::ClipCursor(bool clip) {
  mClip = clip;
  if (mWindow) mWindow->ClipCursor(clip);
}

void MouseManager::CenterCursorPosition() {
  if (mWindow) mWindow->CenterCursorPosition();
}

void MouseManager::SetCursorPosition(int x, int y) {
  if (mWindow) mWindow->SetCursorPosition(x, y);
}

void MouseManager::SetCursor(const char* resourceId) {
  if (mWindow) mWindow->SetCursor(resourceId);
}

void MouseManager::OnWindowMouseMove(mrl::Int32 x, mrl::Int32 y) {
  if (mSkipNextMove) {
    // The pointer arriving back at the centre after a locked move.
    mSkipNextMove = false;
    mPosition = {x, y};
    return;
  }
  // A move to the same position fires nothing. Otherwise deltas are taken from mPosition, so a
  // move from (400, 300) to (410, 295) gives dx 10 and dy -5.
  if (x == mPosition.x && y == mPosition.y) return;
  const mrl::Int32 dx = x - mPosition.x;
  const mrl::Int32 dy = y - mPosition.y;
  OnMouseMove.Fire(x, y, dx, dy);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseMove.Fire(x, y, dx, dy);
  // Index 0 is no button; each held button gets its own drag event with the same deltas.
  for (int index = 1; index < kButtonBits; ++index) {
    if (!mButtonsDown.test(static_cast<std::size_t>(index))) continue;
    const auto button = static_cast<Mouse::Button>(index);
    OnMouseDrag.Fire(x, y, dx, dy, button);
    if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseDrag.Fire(x, y, dx, dy, button);
  }
  // Without the focus, a locked mouse is not re-centred and tracks the pointer like an unlocked
  // one.
  if (mLocked && mHasFocus) {
    // Pull the pointer back so the next move measures from the centre
    // again; the position stays where it is.
    mSkipNextMove = true;
    CenterCursorPosition();
  } else {
    mPosition = {x, y};
  }
}

// The window's handlers run inside the window's own event firing: a button
// it should never send is logged and dropped rather than thrown through it.
void MouseManager::OnWindowMouseDown(mrl::Int32 x, mrl::Int32 y, Mouse::Button button) {
  if (!IsPressableButton(button)) {
    MRL_LOG(mrl::LOG_ERROR) << "Mouse manager ignored press of unknown button " << static_cast<int>(button) << ".";
    return;
  }
  // A press of a button already down is not filtered and fires OnMouseClick again.
  mButtonsDown.set(static_cast<std::size_t>(button));
  OnMouseClick.Fire(x, y, button);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseClick.Fire(x, y, button);
}

void MouseManager::OnWindowMouseUp(mrl::Int32 x, mrl::Int32 y, Mouse::Button button) {
  if (!IsPressableButton(button)) {
    MRL_LOG(mrl::LOG_ERROR) << "Mouse manager ignored release of unknown button " << static_cast<int>(button) << ".";
    return;
  }
  // A release already reported (on leaving the window) is not reported again.
  if (!mButtonsDown.test(static_cast<std::size_t>(button))) return;
  mButtonsDown.reset(static_cast<std::size_t>(button));
  ReleaseButton(x, y, button);
}

void MouseManager::OnWindowMouseDblClick(mrl::Int32 x, mrl::Int32 y, Mouse::Button button) {
  // Double clicks are passed on without checking the button or changing the held set.
  OnMouseDblClick.Fire(x, y, button);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseDblClick.Fire(x, y, button);
}

void MouseManager::OnWindowMouseWheel(mrl::Int32 notches) {
  OnMouseWheel.Fire(notches);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseWheel.Fire(notches);
}

// Releases outside the window are not reported: every held button goes up
// now, at the last position seen inside.
void MouseManager::OnWindowMouseLeave() {
  for (int index = 1; index < kButtonBits; ++index) {
    if (!mButtonsDown.test(static_cast<std::size_t>(index))) continue;
    mButtonsDown.reset(static_cast<std::size_t>(index));
    // Each bit is cleared before its release fires, so the window's own later release of that
    // button is dropped by OnWindowMouseUp.
    ReleaseButton(mPosition.x, mPosition.y, static_cast<Mouse::Button>(index));
  }
}

// Another window has the pointer: free it and show it, keeping the flags so
// that the focus coming back restores clip, lock and hiding.
void MouseManager::OnWindowLostFocus() {
  if (mClip && mWindow) mWindow->ClipCursor(false);
  mHasFocus = false;
  if (mWindow) mWindow->ShowCursor(true);
}

void MouseManager::OnWindowGainedFocus() {
  if (mClip && mWindow) mWindow->ClipCursor(true);
  mHasFocus = true;
  if (mLocked) CenterCursorPosition();
  // Hides the cursor again only when mCursorShown is false; OnWindowLostFocus showed it without
  // changing that flag.
  if (!mCursorShown && mWindow) mWindow->ShowCursor(false);
}

void MouseManager::ReleaseButton(mrl::Int32 x, mrl::Int32 y, Mouse::Button button) {
  OnMouseUp.Fire(x, y, button);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseUp.Fire(x, y, button);
}

void MouseManager::Update(const mrl::GameTime& /*gameTime*/) {
  for (int index = 1; index < kButtonBits; ++index) {
    if (!mButtonsDown.test(static_cast<std::size_t>(index))) continue;
    const auto button = static_cast<Mouse::Button>(index);
    // Held buttons are reported at mPosition, not at a fresh pointer reading.
    const mrl::Int32 x = mPosition.x;
    const mrl::Int32 y = mPosition.y;
    OnMouseDown.Fire(x, y, button);
    // Each event set that ForEachSwitchedOff visits gets a release for every held button, before
    // the topmost active set gets the press.
    mFilter.ForEachSwitchedOff([&](FilterEvent& events) { events.OnMouseUp.Fire(x, y, button); });
    if (auto layer = mFilter.ShareTopmostActive()) layer->OnMouseDown.Fire(x, y, button);
  }
  mFilter.RememberActive();
}

}  // namespace vlm
