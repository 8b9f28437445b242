#pragma once
#include <cstddef>
#include <deque>
#include <functional>

namespace tvk {

// Runs level loads, level unloads and checkpoint restores one at a time.
//
// Each is asked for as a request. A request runs at once when nothing is
// under way; asked for while a load, an unload or a restore runs (over
// frames or within the call), from inside its events, from a script it
// starts or from an object it initialises, it waits, and the waiting ones
// run in the order asked once the running one has finished. So one
// operation never starts inside another: a build never sees its level
// replaced halfway through a step, and each one begun is completed.
//
// An operation marks itself under way with Begin and over with End; the End
// that leaves nothing under way runs what waits. Operations nest: an unload
// inside a load is part of it.
class LoadQueue {
 public:
  using Request = std::function<void()>;

  // Holds the queue busy for a scope (an operation done within one call).
  class Scope {
   public:
    explicit Scope(LoadQueue& queue) : mQueue(queue) { mQueue.Begin(); }
    ~Scope() { mQueue.End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LoadQueue& mQueue;
  };

  LoadQueue() = default;
  LoadQueue(const LoadQueue&) = delete;
  LoadQueue& operator=(const LoadQueue&) = delete;

  // Runs the request now when nothing is under way, else once everything
  // asked before it has run. The owner lets its waiting requests be dropped
  // (Forget) when it goes away.
  void Ask(const void* owner, Request request);
  void Begin() { ++mDepth; }
  void End();
  // Drops the owner's waiting requests.
  void Forget(const void* owner);

  bool IsBusy() const { return mDepth > 0; }
  size_t GetWaitingCount() const { return mWaiting.size(); }

 private:
  struct Waiting {
    const void* owner;
    Request request;
  };

  void RunWaiting();

  std::deque<Waiting> mWaiting;
  int mDepth = 0;
  // A request running from RunWaiting: requests it asks for join the queue
  // and run from the same loop, never nested.
  bool mRunning = false;
};

}  // namespace tvk
