#include "Video.h"

#include <SDL.h>

#include "mrl/LogManager.h"

namespace vlm::platform {
namespace {

// Starts the video subsystem once, for the rest of the process. It is never
// shut down from a static destructor: when the display connection is lost,
// the X library ends the process with exit() from inside its error handler,
// and a shutdown that talks to the dead connection then hangs the process.
// Windows and display modes are released when their windows close; what
// remains belongs to the process and goes with it.
class VideoSubsystem {
 public:
  VideoSubsystem() {
    // The game decides itself what closing its window means, and a game
    // window in a fullscreen mode must not minimise when it loses focus.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    mStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!mStarted) {
      MRL_LOG(mrl::LOG_ERROR) << "No display available: " << SDL_GetError();
      return;
    }
    // Without any display the video library falls back to drawing into
    // memory; a game window there would run unseen, so that counts as no
    // display unless it was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (offscreen && !SDL_getenv("SDL_VIDEODRIVER")) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      mStarted = false;
      MRL_LOG(mrl::LOG_ERROR) << "No display available.";
    }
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
