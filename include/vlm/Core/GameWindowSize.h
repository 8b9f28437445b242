#pragma once
#include "mrl/Types.h"
#include "vlm/util/XMLTools.h"

namespace vlm {

// A size in pixels with a colour depth: a display mode, or a window's client
// size (whose bits per pixel the window leaves alone).
struct GameWindowSize {
  mrl::Uint32 Width = 0;
  mrl::Uint32 Height = 0;
  mrl::Uint16 BitsPerPixel = 0;

  bool operator==(const GameWindowSize&) const = default;
};

}  // namespace vlm

template <>
struct vlm::XMLTools::MemberTraits<vlm::GameWindowSize>
    : CompoundMember<"GameWindowSize", Field<"Width", &vlm::GameWindowSize::Width>,
                     Field<"Height", &vlm::GameWindowSize::Height>,
                     Field<"BitsPerPixel", &vlm::GameWindowSize::BitsPerPixel>> {};
