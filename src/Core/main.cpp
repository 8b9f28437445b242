#include <chrono>
#include <thread>

#include "mrl/LogManager.h"
#include "vlm/Core/Game.h"

namespace tvk {
const char* GetGameName();
}

namespace {

// The shell game on its own until the game class exists: it opens the
// window and ends when the window is closed.
class ShellGame : public vlm::Game {
 public:
  ShellGame() : vlm::Game(tvk::GetGameName()) {}

  void Initialise() override {
    vlm::Game::Initialise();
    GetWindow().OnClose.Add<ShellGame, &ShellGame::OnWindowClose>(this);
    if (!GetWindow().GetGameWindowHandle()) Exit();  // no display: nothing to run
  }

  void EndDraw() override {
    vlm::Game::EndDraw();
    // Nothing draws yet, so nothing paces the frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  void OnWindowClose() { Exit(); }
};

}  // namespace

int main() {
  MRL_LOG(mrl::LOG_INFO) << tvk::GetGameName() << " starting.";
  ShellGame game;
  game.Run();
  return 0;
}
