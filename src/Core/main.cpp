#include "Core/MiniDumper.h"
#include "Core/ProjectGame.h"

namespace {

void RunGame() {
  tvk::ProjectGame game;
  game.Run();
}

}  // namespace

// The program takes no arguments. The guarded run seeds the random
// generator and catches a crash anywhere in the game.
int main() { return tvk::RunGuarded(RunGame); }
