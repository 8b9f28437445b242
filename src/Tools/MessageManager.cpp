/*
 * Runs the game's message queue. Send appends a pending message with a delay, Update counts every
 * delay down each frame and hands each due message to Deliver, and SendNow fires the receivers of
 * an id at once without touching the queue. Receiver lists live in a map keyed by id, created on
 * demand and kept until Shutdown. While Update walks the queue, mWalkNext holds its next position;
 * Erase and ClearQueue keep that position on a valid element or at the end, so receivers may clear
 * the queue or send during a walk.
 */
#include "Tools/MessageManager.h"

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk {

MessageManager::MessageManager(mrl::Game& game) : mrl::GameComponent(game) {}

// The hooks leave the services' events when they go, as long as the
// services they joined are still the registered ones.
MessageManager::~MessageManager() = default;

void MessageManager::Initialise() {
  mrl::GameComponent::Initialise();
  // Releasing first means a second Initialise does not leave the first call's hooks joined
  // alongside the new ones.
  Unhook();
  // Each of the five slots is tied to one event, and every handler only empties the queue.
  mQueueEmptiers[0].Join<&MessageManager::OnLevelBeginLoad>(this, EventHook::OfService(&LevelManager::OnLevelBeginLoad));
  mQueueEmptiers[1].Join<&MessageManager::OnLevelLoad>(this, EventHook::OfService(&LevelManager::OnLevelLoad));
  mQueueEmptiers[2].Join<&MessageManager::OnLevelUnload>(this, EventHook::OfService(&LevelManager::OnLevelUnload));
  mQueueEmptiers[3].Join<&MessageManager::OnCheckpointBeginLoad>(
      this, EventHook::OfService(&CheckpointSystem::OnCheckpointBeginLoad));
  mQueueEmptiers[4].Join<&MessageManager::OnCheckpointLoad>(this,
                                                            EventHook::OfService(&CheckpointSystem::OnCheckpointLoad));
}

void MessageManager::Shutdown() {
  // Hooks are released before the receiver lists are dropped, so no level event reaches this
  // component after its lists are gone.
  Unhook();
  mReceivers.clear();
  mrl::GameComponent::Shutdown();
}

void MessageManager::Unhook() {
  for (EventHook& hook : mQueueEmptiers) hook.Release();
}

void MessageManager::Send(mrl::Uint32 id, const std::string& first, const std::string& second, float delay) {
  mQueue.push_back(PendingMessage{id, first, second, delay});
}

void MessageManager::SendNow(mrl::Uint32 id, const std::string& first, const std::string& second) {
  ReceiverList* receivers = FindReceivers(id);
  if (!receivers) return;
  // As in Update, objects a receiver destroys stay in memory until every receiver of this id has
  // run.
  const mrl::ObjectManager::EventWalkScope walk;
  receivers->Fire(id, first, second);
}

void MessageManager::Clear(mrl::Uint32 id) {
  // This goes through Erase, not mQueue.erase, so a Clear made by a receiver during Update also
  // moves the walk past a removed message.
  for (Queue::iterator message = mQueue.begin(); message != mQueue.end();)
    message = message->id == id ? Erase(message) : std::next(message);
}

void MessageManager::ClearQueue() {
  mQueue.clear();
  // Without this reset the walk's next position would point into the cleared list; at end, a
  // running Update stops once the current receiver returns.
  mWalkNext = mQueue.end();
}

MessageManager::Queue::iterator MessageManager::Erase(Queue::iterator message) {
  // This is checked before erasing, because the iterator is invalid afterwards.
  const bool walkWouldVisitIt = message == mWalkNext;
  const Queue::iterator next = mQueue.erase(message);
  if (walkWouldVisitIt) mWalkNext = next;
  return next;
}

MessageManager::ReceiverList& MessageManager::GetReceivers(mrl::Uint32 id) {
  // operator[] inserts a null pointer for a new id, which the next line replaces. The list is held
  // on the heap, so its address stays fixed when the map rehashes.
  std::unique_ptr<ReceiverList>& receivers = mReceivers[id];
  if (!receivers) receivers = std::make_unique<ReceiverList>();
  return *receivers;
}

MessageManager::ReceiverList* MessageManager::FindReceivers(mrl::Uint32 id) const {
  const auto found = mReceivers.find(id);
  return found == mReceivers.end() ? nullptr : found->second.get();
}

// It goes through the registered service, so it returns an empty source when no MessageManager is
// registered. With create false, an id without receivers also gives a null list.
EventHook::Source MessageManager::FindReceiverList(mrl::Uint32 id, bool create) {
  MessageManager* messages = mrl::Services::Get<MessageManager>();
  if (!messages) return {};
  return {create ? &messages->GetReceivers(id) : messages->FindReceivers(id), nullptr};
}

void MessageManager::Update(const mrl::GameTime& gameTime) {
  // The elapsed time is narrowed to float once per update.
  const float elapsed = static_cast<float>(gameTime.GetElapsedSeconds());
  // Objects a receiver destroys stay valid memory until the walk ends.
  const mrl::ObjectManager::EventWalkScope walk;
  // Messages sent meanwhile join the walk while it has not passed the end.
  for (mWalkNext = mQueue.begin(); mWalkNext != mQueue.end();) {
    // The walk advances before delivering, because Deliver splices the message out of mQueue and
    // an iterator left on it would point into the temporary list.
    const Queue::iterator message = mWalkNext++;
    // The subtraction is done in double and rounded back to float; e.g. a delay of 0.5 with 0.25
    // elapsed becomes 0.25, and a delay at or below 0 is delivered in this update.
    message->delay = static_cast<float>(static_cast<double>(message->delay) - static_cast<double>(elapsed));
    if (message->delay <= 0.0f) Deliver(message);
  }
}

void MessageManager::Deliver(Queue::iterator message) {
  Queue due;
  // Splicing moves the node without copying, so delivered refers to the message's own strings.
  // They stay valid while receivers run, even if they clear or refill mQueue, and due frees them
  // on return.
  due.splice(due.end(), mQueue, message);
  const PendingMessage& delivered = due.front();
  if (ReceiverList* receivers = FindReceivers(delivered.id)) receivers->Fire(delivered.id, delivered.first, delivered.second);
}

// All five events just empty the queue, and their arguments are unused.
void MessageManager::OnLevelBeginLoad(const char*) { ClearQueue(); }
void MessageManager::OnLevelLoad(const char*) { ClearQueue(); }
void MessageManager::OnLevelUnload() { ClearQueue(); }
void MessageManager::OnCheckpointBeginLoad(const char*, mrl::Uint32) { ClearQueue(); }
void MessageManager::OnCheckpointLoad(const char*, mrl::Uint32) { ClearQueue(); }

}  // namespace tvk
