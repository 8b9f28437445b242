#pragma once
#include "mrl/DrawableGameComponent.h"

namespace tvk {

// Owns the UI element trees and draws them last, over the finished image.
// A shell for now: its behaviour arrives with the UI subsystem.
class UIManager : public mrl::DrawableGameComponent {
 public:
  explicit UIManager(mrl::Game& game);
  ~UIManager() override;
};

}  // namespace tvk
