// The game's script class. The game instance reaches scripts as the global
// "_game" when the script manager initialises; this only gives the class its
// name and members.
#include <Bind/Bind.h>

#include <string>

#include "Core/MiniDumper.h"
#include "Core/ProjectGame.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// Scripts see game time in seconds as a float; the game keeps a double.
float TotalGameTimeOf(ProjectGame& game) { return static_cast<float>(game.GetTotalGameTime()); }

std::string UserFolderText() { return UserFolder.GetPath(); }

void BindProjectGame() {
  bind::Class<ProjectGame>(CreateScriptEngine().GetNamespace("tvk"), "ProjectGame")
      .Func("exit", &mrl::Game::Exit)
      .Func("gametime", &TotalGameTimeOf)
      .StaticFunc("getuserdir", &UserFolderText)
      .Var("updatetimescale", &mrl::Game::mUpdateTimeScale);
}

[[maybe_unused]] const bool sProjectGameBound = [] {
  BindProjectGame();
  return true;
}();

}  // namespace
}  // namespace tvk
