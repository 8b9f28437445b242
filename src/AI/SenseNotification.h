#pragma once
#include "AI/SenseSignal.h"

namespace tvk {

namespace OC {
class Perception;
}

// A signal on its way to one receiver: when it falls due (seconds of game
// time) and the signal as it is for that receiver (its intensity).
struct SenseNotification {
  OC::Perception* receiver = nullptr;
  double due = 0.0;
  SenseSignal signal;
};

}  // namespace tvk
