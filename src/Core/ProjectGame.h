#pragma once
#include <string>
#include <vector>

#include "mrl/FolderLock.h"
#include "mrl/Types.h"
#include "vlm/Core/Game.h"
#include "vlm/Input/KeyCodes.h"

namespace tvk {

// The game. On top of the shell game's window and input managers it creates
// every game service, adds each to the game's components and registers it
// under its class name; its Initialise runs the start-up scripts and hooks
// the window's close and the Ctrl+R key; its destructor removes and deletes
// the services in a fixed order. The services live on the heap and are
// found again through the service registry; the game itself keeps only the
// lock of the per-user folder.
//
// One game at a time on a per-user folder: the game takes the folder's lock
// before it writes anything there. A game that finds it held by another
// says so (a log line naming the folder, and a message box where one can be
// shown), creates no service and writes nothing; Play then ends at once
// with a non-zero status. A per-user folder the game cannot write is told
// the same way at start, naming what the session will not keep, and the
// game runs on.
class ProjectGame : public vlm::Game {
 public:
  ProjectGame();
  ~ProjectGame() override;

  // Runs the game; the program's exit status: 0, or sFolderInUseStatus when
  // another game holds the per-user folder.
  int Play();
  // Whether another game held the per-user folder when this one was made.
  bool FoundUserFolderInUse() const { return mUserFolderInUse; }

  void Initialise() override;
  // Unhooks the key and close handlers, shuts every component down and
  // then destroys the script engine.
  void Shutdown() override;

  // Ctrl+R (with or without Shift or Alt) toggles the frames-per-second
  // display; every other key is ignored.
  void OnKeyClick(vlm::Key::Code code, mrl::Uint16 modifiers);

  static const char* const sGameName;  // "Tavik"
  static constexpr int sFolderInUseStatus = 3;

 private:
  void OnWindowClose();
  // Takes the per-user folder's lock; false when another game holds it.
  bool TakeUserFolder();
  // Removes the file writer's temporary files that killed games left.
  static void RemoveStaleTemporaries();
  // Tries a write in the per-user folder and its two subfolders and, when
  // any fails, tells the player once what this session will not keep
  // (settings, checkpoints, crash dumps) and why.
  static void TellWhatWillNotBeKept();
  // One log line of the lines, and the lines in a message box where one can
  // be shown.
  static void TellPlayer(const std::vector<std::string>& lines, bool isError);

  // Loads the script resource, runs it once and unloads it; a script that
  // does not load is skipped.
  static void RunStartupScript(const char* resourceId);

  template <typename T>
  void CreateService();
  template <typename T>
  void DestroyService();
  void DestroyPauseSystem();

  mrl::FolderLock mUserFolderLock;
  bool mUserFolderInUse = false;
};

}  // namespace tvk
