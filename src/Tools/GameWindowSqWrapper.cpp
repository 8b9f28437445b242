/*
 * Supplies the native side of the window's script class. It has helpers that turn the window's
 * list of display modes into int indices and counts, and a Bind routine that registers them with
 * the window's own setters and getters under short lower-case names. The index helpers read the
 * window they are given, while the count prefers the registered GameWindow service. A bad mode
 * index becomes a thrown out_of_range.
 */
#include "Tools/GameWindowSqWrapper.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mrl/Services.h"

namespace tvk {

namespace {

using vlm::GameWindow;
using vlm::GameWindowSize;

// Clamps to the int range scripts use, so a count above INT32_MAX reads as INT32_MAX instead of
// wrapping to a negative number.
int ToScriptCount(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, INT32_MAX)); }

// "getresbyidx" refuses an index outside the list with a script error (the
// binding layer turns the exception into one) instead of reading past it.
GameWindowSize ResolutionByIndexOrError(const GameWindow& window, int index) {
  // GetResolutionByIndex already rejects negative and too-large indices, so they all end at the
  // throw; e.g. index 5 with 3 modes gives "index 5 is outside the 3 display modes".
  if (std::optional<GameWindowSize> size = GameWindowSqWrapper::GetResolutionByIndex(window, index)) {
    return *size;
  }
  throw std::out_of_range("getresbyidx: index " + std::to_string(index) + " is outside the " +
                          std::to_string(window.GetAvailableResolutions().size()) + " display modes");
}

// Sizes reach scripts by value, as copies on the general heap.
GameWindowSize ResolutionCopy(const GameWindow& window) { return window.GetResolution(); }
GameWindowSize WindowDimensionsCopy(const GameWindow& window) { return window.GetWindowDimensions(); }

}  // namespace

int GameWindowSqWrapper::GetCurrentResolutionIndex(const GameWindow& window) {
  const std::vector<GameWindowSize>& modes = window.GetAvailableResolutions();
  // The match uses GameWindowSize's equality on whole values; with modes [A, B, C] and current B
  // the result is 1.
  const auto found = std::find(modes.begin(), modes.end(), window.GetResolution());
  return found == modes.end() ? 0 : ToScriptCount(static_cast<std::size_t>(found - modes.begin()));
}

int GameWindowSqWrapper::GetResolutionCount(const GameWindow& window) {
  // The service is looked up on every call; when it is null the count falls back to the window the
  // script called on.
  const GameWindow* service = mrl::Services::Get<GameWindow>();
  return ToScriptCount((service != nullptr ? *service : window).GetAvailableResolutions().size());
}

std::optional<GameWindowSize> GameWindowSqWrapper::GetResolutionByIndex(const GameWindow& window, int index) {
  const std::vector<GameWindowSize>& modes = window.GetAvailableResolutions();
  // The cast to size_t comes only after the negative check, so -1 cannot wrap into a huge index
  // that passes the bound test.
  if (index < 0 || static_cast<std::size_t>(index) >= modes.size()) {
    return std::nullopt;
  }
  return modes[static_cast<std::size_t>(index)];
}

// GameWindow members bind directly, while the free helpers take the window as their first
// parameter and so act as methods on the instance. setcursor uses a lambda to pass the script
// string as a C string, which lives only for that call.
void GameWindowSqWrapper::Bind(const bind::Table& space) {
  bind::Class<GameWindow>(space, "GameWindowSqWrapper")
      .Func("setfullscreen", &GameWindow::SetFullscreen)
      .Func("getfullscreen", &GameWindow::IsFullscreen)
      .Func("getcurrentresidx", &GetCurrentResolutionIndex)
      .Func("getresbyidx", &ResolutionByIndexOrError)
      .Func("getrescount", &GetResolutionCount)
      .Func("setresolution", &GameWindow::SetResolution)
      .Func("getresolution", &ResolutionCopy)
      .Func("getwindims", &WindowDimensionsCopy)
      .Func("setcursor", [](GameWindow& window, const std::string& resourceId) { window.SetCursor(resourceId.c_str()); });
}

}  // namespace tvk
