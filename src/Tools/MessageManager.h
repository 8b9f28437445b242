#pragma once
#include <array>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "Tools/EventHook.h"
#include "mrl/Delegate.h"
#include "mrl/GameComponent.h"
#include "mrl/Types.h"

namespace tvk {

// The game's message queue: a message is a numeric id with two texts,
// delivered after a delay (Send) or at once (SendNow) to every receiver
// registered for its id. Receivers are script-run game states and the
// script extensions of objects. The queue is emptied whenever a level or a
// checkpoint starts or finishes loading, so no message outlives the world it
// was sent in. The pause bit MESSAGES clears the enabled flag and so stops
// the delays from counting down.
class MessageManager : public mrl::GameComponent {
 public:
  using ReceiverList = DelegateList<mrl::Uint32, const std::string&, const std::string&>;

  explicit MessageManager(mrl::Game& game);
  ~MessageManager() override;

  // Counts the delays down and delivers what falls due (see Deliver).
  void Update(const mrl::GameTime& gameTime) override;
  // Hooks the level and checkpoint events that empty the queue.
  void Initialise() override;
  // Unhooks them and drops every receiver list.
  void Shutdown() override;

  // Queues the message; nothing is delivered now, even for a delay of 0.
  void Send(mrl::Uint32 id, const std::string& first, const std::string& second, float delay);
  // Delivers at once to the receivers of the id; the queue is not touched.
  void SendNow(mrl::Uint32 id, const std::string& first, const std::string& second);
  // Removes every queued message of the id; its receivers stay.
  void Clear(mrl::Uint32 id);
  // Drops every queued message unread.
  void ClearQueue();

  // The receiver list of the id, created empty on the first request. It
  // stays (possibly empty) until Shutdown.
  ReceiverList& GetReceivers(mrl::Uint32 id);
  // The same without creating one: null when the id has none.
  ReceiverList* FindReceivers(mrl::Uint32 id) const;
  // The receiver list of the id in the registered message manager, as a
  // hook's source: created when asked, none without a manager.
  static EventHook::Source FindReceiverList(mrl::Uint32 id, bool create);

  size_t GetQueuedCount() const { return mQueue.size(); }

 private:
  struct PendingMessage {
    mrl::Uint32 id;
    std::string first;
    std::string second;
    float delay;  // seconds still to wait
  };
  using Queue = std::list<PendingMessage>;

  // A due message is taken out of the queue before its receivers run, so
  // that a receiver clearing the queue or sending cannot pull it away.
  void Deliver(Queue::iterator message);
  // Erases one queued message, moving the update walk on when it is the one
  // the walk would visit next.
  Queue::iterator Erase(Queue::iterator message);

  void OnLevelBeginLoad(const char* level);
  void OnLevelLoad(const char* level);
  void OnLevelUnload();
  void OnCheckpointBeginLoad(const char* level, mrl::Uint32 slot);
  void OnCheckpointLoad(const char* level, mrl::Uint32 slot);
  void Unhook();

  std::unordered_map<mrl::Uint32, std::unique_ptr<ReceiverList>> mReceivers;
  Queue mQueue;
  // The message the running update walk visits next (the queue's end when
  // no walk runs or the walk has reached the end).
  Queue::iterator mWalkNext = mQueue.end();
  // The level and checkpoint events that empty the queue.
  std::array<EventHook, 5> mQueueEmptiers;
};

}  // namespace tvk
