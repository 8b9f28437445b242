/*
 * Maps each pause bit to the part it switches and keeps one count per bit, so nested pauses from
 * different callers add up. Set and unset walk the mask from bit 0 to bit 5 and call SwitchPart
 * only for bits present in it, while reset switches all six parts on.
 */
#include "Core/PauseSystem.h"

#include "Core/OCUpdateDrawHandler.h"
#include "Core/ScriptedEventSystem.h"
#include "Graphics/SceneManager.h"
#include "Physics/PhysicsManager.h"
#include "Tools/MessageManager.h"
#include "mrl/Services.h"

namespace tvk {

void PauseSystem::set(unsigned int mask) {
  for (int bit = 0; bit < sBitCount; ++bit) {
    if (!(mask & (1u << bit))) continue;
    // A part that is already off is switched off again; SwitchPart only writes flags, so repeating
    // it changes nothing.
    ++mCounts[bit];
    SwitchPart(bit, false);
  }
}

void PauseSystem::unset(unsigned int mask) {
  for (int bit = 0; bit < sBitCount; ++bit) {
    if (!(mask & (1u << bit))) continue;
    // With two sets on a bit the count is 2: the first unset leaves 1 and the part stays off, and
    // the second reaches 0 and switches it on.
    const int32_t count = --mCounts[bit];
    if (count == 0) SwitchPart(bit, true);
    else if (count < 0) mCounts[bit] = 0;  // an unset without a set
  }
}

void PauseSystem::reset() {
  for (int bit = 0; bit < sBitCount; ++bit) {
    mCounts[bit] = 0;
    // Parts never paused are switched on too, which for bit 5 includes states stopped for other
    // reasons.
    SwitchPart(bit, true);
  }
}

int32_t PauseSystem::GetCount(int bit) const { return bit >= 0 && bit < sBitCount ? mCounts[bit] : 0; }

std::vector<bool*>& PauseSystem::ScriptStateRunningFlags() {
  static std::vector<bool*> flags;
  return flags;
}

void PauseSystem::SwitchPart(int bit, bool on) {
  // Case n serves the enum value 1 << n: case 0 is OBJECTS and case 5 is SCRIPT_STATES.
  switch (bit) {
    case 0:
      if (auto* handler = mrl::Services::Get<OCUpdateDrawHandler>()) {
        handler->mEnabled = on;
        handler->mVisible = on;
      }
      break;
    case 1:
      if (auto* physics = mrl::Services::Get<PhysicsManager>()) physics->mEnabled = on;
      break;
    case 2:
      if (auto* scene = mrl::Services::Get<SceneManager>()) scene->mRunAnimations = on;
      break;
    case 3:
      if (auto* messages = mrl::Services::Get<MessageManager>()) messages->mEnabled = on;
      break;
    case 4:
      if (auto* events = mrl::Services::Get<ScriptedEventSystem>()) events->mEnabled = on;
      break;
    case 5:
      // Every state, also those stopped for other reasons: the counter does
      // not remember which states it stopped.
      for (bool* running : ScriptStateRunningFlags()) *running = on;
      break;
    default:
      break;
  }
}

}  // namespace tvk
