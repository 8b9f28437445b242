#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace tvk {

// Switches whole parts of the running game off and on by bit. Pauses nest:
// each bit counts its sets, and its part comes back on only when as many
// unsets have reached it. The parts are found through the service registry
// at the moment of the call; a part whose service is absent is skipped.
//
// Not a game component: the game registers it as the service "PauseSystem".
class PauseSystem {
 public:
  enum Bit : unsigned int {
    OBJECTS = 1,           // the component update-draw handler (update and draw)
    PHYSICS = 2,           // the physics manager
    ANIMATIONS = 4,        // the scene manager's skeletal animations
    MESSAGES = 8,          // the message manager's queue
    SCRIPTED_EVENTS = 16,  // the scripted-event system
    SCRIPT_STATES = 32,    // every script-run game state
    ALL_SYSTEMS = 63,
    ALL_EXCEPT_ANIM = 59,
    ALL_EXCEPT_STATES = 31,
  };
  static constexpr int sBitCount = 6;

  // Counts one pause on every bit of the mask and switches its part off,
  // even when it was paused already. Bits above the sixth are ignored.
  void set(unsigned int mask);
  // Takes one pause off every bit of the mask; a part whose count returns to
  // zero is switched on. An unset without a set leaves the count at zero and
  // the part as it is.
  void unset(unsigned int mask);
  // Every count to zero and every part on.
  void reset();

  // The pauses counted on one bit (0 to 5); 0 for any other bit number.
  int32_t GetCount(int bit) const;

  // The running flags of the live script-run game states, which add theirs
  // when built and remove it when destroyed; the bit SCRIPT_STATES writes
  // them all.
  static std::vector<bool*>& ScriptStateRunningFlags();

 private:
  static void SwitchPart(int bit, bool on);

  std::array<int32_t, sBitCount> mCounts{};
};

}  // namespace tvk
