#pragma once
#include <bitset>

#include "mrl/Delegate.h"
#include "mrl/GameComponent.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/MouseButtons.h"

namespace vlm {

class GameWindow;

// Turns the game window's pointer events into the game's mouse events:
// movement with its delta, a drag per held button on movement, a click when
// a button goes down, a down event every update while it is held, release,
// double click and wheel. Every event goes first to the manager's own
// listeners and then to the same event of the topmost active layer of the
// filter stack; a layer switched off while buttons are held hears them go up
// at the next update.
//
// It keeps the pointer position in client pixels, can lock the pointer to
// the window centre for mouse-look (reporting only the deltas), clips, hides
// and replaces the pointer through the window, and follows the window's
// focus: without it the pointer is shown, freed and never pulled back.
class MouseManager : public mrl::GameComponent {
 public:
  using Position = mrl::Vector2<int>;

  // The events of one filter layer, with the manager's arguments.
  struct FilterEvent {
    DelegateList<mrl::Int32, mrl::Int32, mrl::Int32, mrl::Int32> OnMouseMove;
    DelegateList<mrl::Int32, mrl::Int32, mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDrag;
    DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDown;
    DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseUp;
    DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseClick;
    DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDblClick;
    DelegateList<mrl::Int32> OnMouseWheel;
  };
  using Filter = InputFilter<FilterEvent>;

  explicit MouseManager(mrl::Game& game);
  ~MouseManager() override;

  // Fires the held buttons' down events (see the class comment).
  void Update(const mrl::GameTime& gameTime) override;
  // Joins the "GameWindow" service's pointer and focus events.
  void Initialise() override;
  void Shutdown() override;

  // Whether the button is held. Throws std::out_of_range for a value
  // outside 0 to 5, as a bitset does.
  bool IsButtonDown(Mouse::Button button) const;

  // Mouse-look: the pointer is held at the window centre and only the
  // deltas of each move are reported. Nothing when already locked.
  void LockMouse(bool showCursor);
  // Back to where the pointer was when locked, shown. Nothing when unlocked.
  void UnlockMouse();
  bool IsLocked() const { return mLocked; }

  void ShowCursor();
  void HideCursor();
  bool IsCursorShown() const { return mCursorShown; }
  // Confines the pointer to the client area, or frees it.
  void ClipCursor(bool clip);
  bool GetClipCursor() const { return mClip; }
  // Move the system pointer; the position follows with the next move.
  void CenterCursorPosition();
  void SetCursorPosition(int x, int y);
  // A cursor by resource id; null for the standard arrow.
  void SetCursor(const char* resourceId);

  const Position& GetPosition() const { return mPosition; }
  const Position* GetPositionPtr() const { return &mPosition; }
  Position GetPositionCopy() const { return mPosition; }
  bool HasFocus() const { return mHasFocus; }

  Filter& GetFilter() { return mFilter; }
  const Filter& GetFilter() const { return mFilter; }
  // Scripts may hand the manager a whole stack; the blocks are shared.
  void SetFilter(const Filter& filter) { mFilter = filter; }

  // The window's pointer events; public so tests and tools can drive them.
  void OnWindowMouseMove(mrl::Int32 x, mrl::Int32 y);
  void OnWindowMouseDown(mrl::Int32 x, mrl::Int32 y, Mouse::Button button);
  void OnWindowMouseUp(mrl::Int32 x, mrl::Int32 y, Mouse::Button button);
  void OnWindowMouseDblClick(mrl::Int32 x, mrl::Int32 y, Mouse::Button button);
  void OnWindowMouseWheel(mrl::Int32 notches);
  void OnWindowMouseLeave();
  void OnWindowGainedFocus();
  void OnWindowLostFocus();

 private:
  Filter mFilter;

 public:
  DelegateList<mrl::Int32, mrl::Int32, mrl::Int32, mrl::Int32> OnMouseMove;  // x, y, dx, dy
  DelegateList<mrl::Int32, mrl::Int32, mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDrag;
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDown;  // every update, per held button
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseUp;
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseClick;  // once, when a button goes down
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDblClick;
  DelegateList<mrl::Int32> OnMouseWheel;  // notches

 private:
  static constexpr int kButtonBits = 6;  // indexed by Mouse::Button; bit 0 unused

  static bool IsValidButton(Mouse::Button button);
  static bool IsPressableButton(Mouse::Button button);
  Position GetWindowCentre() const;
  void ReleaseButton(mrl::Int32 x, mrl::Int32 y, Mouse::Button button);

  std::bitset<kButtonBits> mButtonsDown;
  GameWindow* mWindow = nullptr;
  Position mPosition;
  Position mLockedPosition;  // where the pointer was when locked
  bool mClip = false;
  bool mCursorShown = true;  // the window shows the pointer at start
  bool mLocked = false;
  bool mHasFocus = true;
  bool mSkipNextMove = false;  // the move caused by pulling the pointer back
};

}  // namespace vlm
