#include "Core/LoadQueue.h"

#include <algorithm>
#include <utility>

namespace tvk {

void LoadQueue::Ask(const void* owner, Request request) {
  if (!request) return;
  mWaiting.push_back({owner, std::move(request)});
  RunWaiting();
}

void LoadQueue::End() {
  if (mDepth > 0) --mDepth;
  RunWaiting();
}

void LoadQueue::Forget(const void* owner) {
  std::erase_if(mWaiting, [owner](const Waiting& waiting) { return waiting.owner == owner; });
}

void LoadQueue::RunWaiting() {
  if (mRunning) return;
  mRunning = true;
  // A request that starts an operation over frames leaves the queue busy;
  // the operation's End carries on from here.
  while (mDepth == 0 && !mWaiting.empty()) {
    const Request request = std::move(mWaiting.front().request);
    mWaiting.pop_front();
    request();
  }
  mRunning = false;
}

}  // namespace tvk
