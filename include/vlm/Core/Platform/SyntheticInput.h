#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vlm/Core/Platform/PlatformTypes.h"

namespace vlm::platform {

class NativeWindow;

// Raw desktop events made up by tests. Each one enters the desktop's event
// queue and goes through the same translation as real input when
// NativeWindow::PumpEvents() runs next, so tests see exactly the messages a
// person at the keyboard would cause.
namespace synthetic {

// keyName is the desktop's name of the physical key: "A", "7", "F5",
// "Left Shift", "Right Shift", "Right Ctrl", "Return", "Escape",
// "Backspace", "Keypad 7", "[", ... False for a name it does not know.
bool Key(const NativeWindow& window, const std::string& keyName, bool down, bool repeat = false);
// Typed text (UTF-8), as the desktop reports it after a key press.
void Text(const NativeWindow& window, const std::string& utf8);
void MouseMotion(const NativeWindow& window, int32_t x, int32_t y);
// clicks counts presses in quick succession (2 for the second press of a
// double click).
void MouseButton(const NativeWindow& window, PointerButton button, bool down, int32_t x, int32_t y,
                 uint8_t clicks = 1);
// notches away from the user (fractions for smooth wheels).
void MouseWheel(const NativeWindow& window, float notches);
void Focus(const NativeWindow& window, bool gained);
void PointerEnter(const NativeWindow& window);
void PointerLeave(const NativeWindow& window);
void CloseRequest(const NativeWindow& window);
void Moved(const NativeWindow& window, int32_t x, int32_t y);
// A drop of several names, with the pointer at its current place.
void Drop(const NativeWindow& window, const std::vector<std::string>& names);
// The request to end the application (as on an interrupt signal).
void Quit();

// While exclusive, the desktop's own pointer and window events (moves,
// enter, leave, focus) are dropped, so that tests sharing one display see
// only the events they made up.
void SetExclusive(bool exclusive);
bool IsExclusive();
// Whether an event of the desktop's queue was made up here.
bool IsSynthetic(const void* systemEvent);

}  // namespace synthetic
}  // namespace vlm::platform
