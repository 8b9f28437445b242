#pragma once
#include "mrl/Types.h"
#include "vlm/Core/Game.h"
#include "vlm/Input/KeyCodes.h"

namespace tvk {

// The game. On top of the shell game's window and input managers it creates
// every game service, adds each to the game's components and registers it
// under its class name; its Initialise runs the start-up scripts and hooks
// the window's close and the Ctrl+R key; its destructor removes and deletes
// the services in a fixed order. The services live on the heap and are
// found again through the service registry, so the game keeps no members.
class ProjectGame : public vlm::Game {
 public:
  ProjectGame();
  ~ProjectGame() override;

  void Initialise() override;
  // Unhooks the key and close handlers, shuts every component down and
  // then destroys the script engine.
  void Shutdown() override;

  // Ctrl+R (with or without Shift or Alt) toggles the frames-per-second
  // display; every other key is ignored.
  void OnKeyClick(vlm::Key::Code code, mrl::Uint16 modifiers);

  static const char* const sGameName;  // "Tavik"

 private:
  void OnWindowClose();

  // Loads the script resource, runs it once and unloads it; a script that
  // does not load is skipped.
  static void RunStartupScript(const char* resourceId);

  template <typename T>
  void CreateService();
  template <typename T>
  void DestroyService();
  void DestroyPauseSystem();
};

}  // namespace tvk
