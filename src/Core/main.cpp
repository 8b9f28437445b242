#include "mrl/LogManager.h"

namespace tvk {
const char* GetGameName();
}

int main() {
  MRL_LOG(mrl::LOG_INFO) << tvk::GetGameName() << " starting.";
  MRL_LOG(mrl::LOG_WARNING) << "The game window is not built yet: nothing to show, exiting.";
  return 0;
}
