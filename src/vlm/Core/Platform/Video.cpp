#include "Video.h"

#include <SDL.h>

#include "mrl/LogManager.h"

namespace vlm::platform {
namespace {

// Owns the video subsystem for the rest of the process.
class VideoSubsystem {
 public:
  VideoSubsystem() {
    // The game decides itself what closing its window means, and a game
    // window in a fullscreen mode must not minimise when it loses focus.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    mStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!mStarted) MRL_LOG(mrl::LOG_ERROR) << "No display available: " << SDL_GetError();
  }
  ~VideoSubsystem() {
    if (mStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool IsStarted() const { return mStarted; }

 private:
  bool mStarted = false;
};

}  // namespace

bool EnsureVideo() {
  static VideoSubsystem video;
  return video.IsStarted();
}

}  // namespace vlm::platform
