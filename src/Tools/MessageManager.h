#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Queues delayed messages between scripts and objects and delivers them
// when they are due; the pause bit MESSAGES stops the queue.
// A shell for now: its behaviour arrives with the message queue subsystem.
class MessageManager : public mrl::GameComponent {
 public:
  explicit MessageManager(mrl::Game& game);
  ~MessageManager() override;
};

}  // namespace tvk
