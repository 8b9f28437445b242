#include "Tools/EventHook.h"

namespace tvk {

EventHook& EventHook::operator=(EventHook&& other) noexcept {
  if (this == &other) return *this;
  Release();
  mSource = std::exchange(other.mSource, Source());
  mFind = std::exchange(other.mFind, Finder());
  mReceiver = std::exchange(other.mReceiver, nullptr);
  mRemove = std::exchange(other.mRemove, nullptr);
  return *this;
}

void EventHook::Release() {
  if (!mSource.list) return;
  // A held block is the list itself; anything else may have gone with its
  // owner, so only the list the lookup still gives is touched.
  const bool stillThere = mSource.block || (mFind && mFind().list == mSource.list);
  if (stillThere) mRemove(mReceiver, mSource.list);
  mSource = Source();
  mFind = Finder();
  mReceiver = nullptr;
  mRemove = nullptr;
}

}  // namespace tvk
