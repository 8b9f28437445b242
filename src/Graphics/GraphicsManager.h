#pragma once
#include <chrono>

#include "mrl/DrawableGameComponent.h"

namespace vlm {
struct GameWindowSettings;
}

namespace tvk {

// The OpenGL device: each frame it first presents the image the previous
// frame drew and clears the back buffer for the scene, the passes and the
// UI. It also keeps the graphics settings and the resource caches.
// A shell for now: its behaviour arrives with the renderer.
class GraphicsManager : public mrl::DrawableGameComponent {
 public:
  explicit GraphicsManager(mrl::Game& game);
  ~GraphicsManager() override;

  // Keeps the game window's settings, whose aspect ratio the cameras use.
  void Initialise() override;
  // Until frames are presented, holds the loop to the display's pace.
  void Draw(const mrl::GameTime& gameTime) override;

  // The aspect ratio of the window's settings; 0 before there are any.
  float GetAspectRatio() const;

  // The settings of the game window, from Initialise on; null before.
  const vlm::GameWindowSettings* mWindowSettings = nullptr;

  float mGamma = 1.0f;
  // Show the frames-per-second line; the game toggles it on Ctrl+R.
  bool mShowFPS = false;
  // Shadow filtering quality, 0 to 2.
  int mShadowQuality = 2;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration sFrameTime = std::chrono::microseconds(16667);

  Clock::time_point mNextFrame{};
};

}  // namespace tvk
