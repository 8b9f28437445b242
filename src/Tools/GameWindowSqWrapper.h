#pragma once
#include <Bind/Bind.h>

#include <optional>

#include "vlm/Core/GameWindow.h"
#include "vlm/Core/GameWindowSize.h"

namespace tvk {

// The game window as scripts see it: the class "GameWindowSqWrapper" in
// "tvk", whose native object is the vlm::GameWindow service itself (the
// global "_window"). The sizes it hands out are copies: a script that
// changes one changes nothing of the window.
class GameWindowSqWrapper {
 public:
  // Where the current resolution (width, height and bits per pixel) stands
  // in the window's display modes; 0 when it is not listed.
  static int GetCurrentResolutionIndex(const vlm::GameWindow& window);
  // The number of display modes of the "GameWindow" service; without the
  // service, those of the given window.
  static int GetResolutionCount(const vlm::GameWindow& window);
  // Display mode number index of the window; nullopt outside the list.
  static std::optional<vlm::GameWindowSize> GetResolutionByIndex(const vlm::GameWindow& window, int index);

  // Builds the class into the table.
  static void Bind(const bind::Table& space);
};

}  // namespace tvk
