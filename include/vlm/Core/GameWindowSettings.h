#pragma once
#include <string>

#include "mrl/Types.h"
#include "vlm/Core/GameWindowSize.h"
#include "vlm/util/XMLTools.h"

namespace vlm {

// Style bits of the game window.
enum GameWindowStyle : mrl::Uint32 {
  WINDOW_STYLE_SYSTEM_MENU = 1,
  WINDOW_STYLE_MINIMISE_BOX = 2,
  WINDOW_STYLE_FULLSCREEN = 4,
};

// What the game window shows and how. Title, style and resolution are kept
// in the settings file; the window dimensions and aspect ratio are worked
// out again whenever the window applies its size.
struct GameWindowSettings {
  std::string Title = "Velmora Window";
  mrl::Uint32 Style = WINDOW_STYLE_MINIMISE_BOX;
  // The client size the window has now: the resolution when fullscreen, the
  // best fit of the resolution into the work area when windowed.
  GameWindowSize WindowDimensions{1024, 768, 0};
  // The display mode used fullscreen, and the size asked for when windowed.
  GameWindowSize Resolution{1024, 768, 16};
  float AspectRatio = 0.0f;

  bool operator==(const GameWindowSettings&) const = default;
};

}  // namespace vlm

template <>
struct vlm::XMLTools::MemberTraits<vlm::GameWindowSettings>
    : CompoundMember<"GameWindowSettings", Field<"Title", &vlm::GameWindowSettings::Title>,
                     Field<"Style", &vlm::GameWindowSettings::Style>,
                     Field<"Resolution", &vlm::GameWindowSettings::Resolution>> {};
