/*
 * Tracks which keys are held from the window's key events and passes them on as events of its own.
 * A press fires OnKeyClick once, with auto-repeats dropped, and a release fires OnKeyUp. Each
 * Update fires OnKeyDown for every key still held. Each of these also goes to the topmost active
 * event set of mFilter. Initialise subscribes to the window and Shutdown unsubscribes.
 */
#include "vlm/Input/KeyboardManager.h"

#include <stdexcept>

#include "mrl/Assert.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace vlm {

namespace {

constexpr const char* kSourceFile = "KeyboardManager";
constexpr const char* kOutOfRange = "invalid bitset<N> position";

}  // namespace

KeyboardManager::KeyboardManager(mrl::Game& game) : mrl::GameComponent(game) {}

KeyboardManager::~KeyboardManager() = default;

bool KeyboardManager::IsValidCode(Key::Code code) { return code >= 0 && code < Key::Count; }

void KeyboardManager::Initialise() {
  mWindow = mrl::Services::Get<GameWindow>();
  if (!mWindow) mrl::Assert("mWindow", "Expression is false. Expected true.", kSourceFile, 56);
  MRL_LOG(mrl::LOG_NONE) << "Initialising keyboard manager.";
  if (!mWindow) return;  // nothing to listen to
  mWindow->OnKeyDown.Add<KeyboardManager, &KeyboardManager::OnWindowKeyDown>(this);
  mWindow->OnKeyUp.Add<KeyboardManager, &KeyboardManager::OnWindowKeyUp>(this);
  mWindow->OnKeyChar.Add<KeyboardManager, &KeyboardManager::OnWindowKeyChar>(this);
  mWindow->OnLostFocus.Add<KeyboardManager, &KeyboardManager::OnWindowLostFocus>(this);
}

void KeyboardManager::Shutdown() {
  if (!mWindow) return;
  MRL_LOG(mrl::LOG_NONE) << "Shutting down keyboard manager.";
  mWindow->OnLostFocus.Remove<KeyboardManager, &KeyboardManager::OnWindowLostFocus>(this);
  mWindow->OnKeyChar.Remove<KeyboardManager, &KeyboardManager::OnWindowKeyChar>(this);
  mWindow->OnKeyUp.Remove<KeyboardManager, &KeyboardManager::OnWindowKeyUp>(this);
  mWindow->OnKeyDown.Remove<KeyboardManager, &KeyboardManager::OnWindowKeyDown>(this);
  // Cleared so that a second Shutdown, or one after Initialise found no window, does nothing.
  mWindow = nullptr;
}

bool KeyboardManager::IsKeyDown(Key::Code code) const {
  // Negative codes and Count or above throw std::out_of_range; a valid code that is not held gives
  // false.
  if (!IsValidCode(code)) throw std::out_of_range(kOutOfRange);
  return mKeysDown.test(static_cast<std::size_t>(code));
}

mrl::Uint16 KeyboardManager::GetModifierMask() const {
  mrl::Uint16 mask = 0;
  // Left and right share one flag: holding either Shift sets MODIFIER_SHIFT, and both must be up
  // for the mask to lose it.
  if (mKeysDown.test(Key::LShift) || mKeysDown.test(Key::RShift)) mask |= MODIFIER_SHIFT;
  if (mKeysDown.test(Key::LAlt) || mKeysDown.test(Key::RAlt)) mask |= MODIFIER_ALT;
  if (mKeysDown.test(Key::LCtrl) || mKeysDown.test(Key::RCtrl)) mask |= MODIFIER_CTRL;
  return mask;
}

// The window's handlers run inside the window's own event firing: a code it
// should never send is logged and dropped rather than thrown through it.
void KeyboardManager::OnWindowKeyDown(Key::Code code) {
  if (!IsValidCode(code)) {
    MRL_LOG(mrl::LOG_ERROR) << "Keyboard manager ignored key down of unknown key code " << static_cast<int>(code) << ".";
    return;
  }
  if (mKeysDown.test(static_cast<std::size_t>(code))) return;  // auto-repeat
  // The bit is set before the mask is taken, so pressing Shift reports MODIFIER_SHIFT in its own
  // click.
  mKeysDown.set(static_cast<std::size_t>(code));
  const mrl::Uint16 mask = GetModifierMask();
  OnKeyClick.Fire(code, mask);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnKeyClick.Fire(code, mask);
}

void KeyboardManager::OnWindowKeyUp(Key::Code code) {
  if (!IsValidCode(code)) {
    MRL_LOG(mrl::LOG_ERROR) << "Keyboard manager ignored key up of unknown key code " << static_cast<int>(code) << ".";
    return;
  }
  // A key pressed while another window had the focus still goes up here.
  mKeysDown.reset(static_cast<std::size_t>(code));
  // The mask is taken after the reset. Releasing LShift while RShift stays down still reports
  // MODIFIER_SHIFT, while releasing the only Shift reports none.
  ReleaseKey(code, GetModifierMask());
}

void KeyboardManager::OnWindowKeyChar(mrl::Uint32 character) {
  OnKeyChar.Fire(character);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnKeyChar.Fire(character);
}

// The window will not report releases that happen elsewhere: every held key
// goes up now, each with the mask as it stood while it was still held.
void KeyboardManager::OnWindowLostFocus() {
  for (int code = 0; code < Key::Count; ++code) {
    // The loop runs in code order, and each mask is taken before that key's bit is cleared. A key
    // visited after a modifier therefore no longer sees that modifier in its mask.
    if (!mKeysDown.test(static_cast<std::size_t>(code))) continue;
    const mrl::Uint16 mask = GetModifierMask();
    mKeysDown.reset(static_cast<std::size_t>(code));
    ReleaseKey(static_cast<Key::Code>(code), mask);
  }
}

void KeyboardManager::ReleaseKey(Key::Code code, mrl::Uint16 mask) {
  OnKeyUp.Fire(code, mask);
  if (auto layer = mFilter.ShareTopmostActive()) layer->OnKeyUp.Fire(code, mask);
}

void KeyboardManager::Update(const mrl::GameTime& /*gameTime*/) {
  for (int index = 0; index < Key::Count; ++index) {
    if (!mKeysDown.test(static_cast<std::size_t>(index))) continue;
    const auto code = static_cast<Key::Code>(index);
    const mrl::Uint16 mask = GetModifierMask();
    OnKeyDown.Fire(code, mask);
    // Every held key also fires OnKeyUp on each event set that ForEachSwitchedOff visits, before
    // the topmost active set gets its OnKeyDown.
    mFilter.ForEachSwitchedOff([&](FilterEvent& events) { events.OnKeyUp.Fire(code, mask); });
    if (auto layer = mFilter.ShareTopmostActive()) layer->OnKeyDown.Fire(code, mask);
  }
  // Runs every frame, whether or not any key is held.
  mFilter.RememberActive();
}

}  // namespace vlm
