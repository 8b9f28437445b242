#pragma once
#include <SDL.h>

namespace vlm::platform {

class NativeWindow;

// Turns the desktop's events into the messages of the window they concern.
// Internal to the layer.
class EventTranslator {
 public:
  static void Translate(const SDL_Event& event);

 private:
  static void TranslateWindowEvent(NativeWindow& window, const SDL_WindowEvent& event);
  static void TranslateKey(NativeWindow& window, const SDL_KeyboardEvent& event);
  static void TranslateText(NativeWindow& window, const char* utf8);
  static void TranslateButton(NativeWindow& window, const SDL_MouseButtonEvent& event);
  static void TranslateWheel(NativeWindow& window, const SDL_MouseWheelEvent& event);
  static void TranslateDrop(NativeWindow* window, const SDL_DropEvent& event);
  static void PostDrop(NativeWindow& window);
};

}  // namespace vlm::platform
