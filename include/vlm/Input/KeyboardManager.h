#pragma once
#include <bitset>

#include "mrl/Delegate.h"
#include "mrl/GameComponent.h"
#include "mrl/Types.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/KeyCodes.h"

namespace vlm {

class GameWindow;

// Modifier bits of the keyboard events: either key of a pair counts.
enum ModifierMask : mrl::Uint16 { MODIFIER_SHIFT = 1, MODIFIER_ALT = 2, MODIFIER_CTRL = 4 };

// Turns the game window's key events into the game's keyboard events: a
// click when a key goes down, a key-down every update while it is held, a
// key-up when it is released, and typed characters. Every event goes first
// to the manager's own listeners and then to the same event of the topmost
// active layer of the filter stack. A layer switched off while keys are held
// hears them go up at the next update, so nothing listening there is left
// believing a key is still down.
class KeyboardManager : public mrl::GameComponent {
 public:
  // The events of one filter layer, with the manager's arguments.
  struct FilterEvent {
    DelegateList<Key::Code, mrl::Uint16> OnKeyDown;
    DelegateList<Key::Code, mrl::Uint16> OnKeyUp;
    DelegateList<Key::Code, mrl::Uint16> OnKeyClick;
    DelegateList<mrl::Uint32> OnKeyChar;
  };
  using Filter = InputFilter<FilterEvent>;

  explicit KeyboardManager(mrl::Game& game);
  ~KeyboardManager() override;

  // Fires the held keys' down events (see the class comment).
  void Update(const mrl::GameTime& gameTime) override;
  // Joins the "GameWindow" service's key and focus events.
  void Initialise() override;
  void Shutdown() override;

  // Whether the key is held. Throws std::out_of_range for a value outside
  // the key codes, as a bitset does.
  bool IsKeyDown(Key::Code code) const;
  // The modifier mask of the keys held now.
  mrl::Uint16 GetModifierMask() const;

  Filter& GetFilter() { return mFilter; }
  const Filter& GetFilter() const { return mFilter; }
  // Scripts may hand the manager a whole stack; the blocks are shared.
  void SetFilter(const Filter& filter) { mFilter = filter; }

  // The window's key events; public so tests and tools can drive them.
  void OnWindowKeyDown(Key::Code code);
  void OnWindowKeyUp(Key::Code code);
  void OnWindowKeyChar(mrl::Uint32 character);
  void OnWindowLostFocus();

 private:
  Filter mFilter;

 public:
  DelegateList<Key::Code, mrl::Uint16> OnKeyDown;   // every update, per held key
  DelegateList<Key::Code, mrl::Uint16> OnKeyUp;
  DelegateList<Key::Code, mrl::Uint16> OnKeyClick;  // once, when a key goes down
  DelegateList<mrl::Uint32> OnKeyChar;

 private:
  static bool IsValidCode(Key::Code code);
  void ReleaseKey(Key::Code code, mrl::Uint16 mask);

  std::bitset<Key::Count> mKeysDown;
  GameWindow* mWindow = nullptr;
};

}  // namespace vlm
