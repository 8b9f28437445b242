#include "Core/MiniDumper.h"
#include "Core/ProjectGame.h"

namespace {

int RunGame() {
  tvk::ProjectGame game;
  return game.Play();
}

}  // namespace

// The program takes no arguments. The guarded run seeds the random
// generator and catches a crash anywhere in the game. The status is not 0
// when another game holds the per-user folder.
int main() { return tvk::RunGuarded(RunGame); }
