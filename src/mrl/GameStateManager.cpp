/*
 * A single global manager owns game states in a stack and a named persistent list, and applies
 * requested changes only from its frame hook. Push, Pop, ClearStack and the persistent add and
 * remove calls queue a Change and make sure the hook is registered with the Game service; Update
 * then applies, in order, the changes present when it starts. States leaving the stack or list are
 * deactivated and moved to a retired list that Update deletes after applying. Pushing pauses the
 * old top and popping resumes the new one, with the mActive and mPaused flags keeping each hook to
 * one call.
 */
#include "mrl/GameStateManager.h"

#include <algorithm>

#include <limits>

#include "mrl/Game.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace mrl {

GameStateManager& GameStateManager::Instance() {
  // Never destroyed: states left at exit are not torn down after the
  // services they use.
  static GameStateManager* instance = new GameStateManager();
  return *instance;
}

GameStateManager::GameStateManager() { mFrameHook.mUpdateOrder = std::numeric_limits<Int32>::min(); }

// The hook carries no state of its own: each frame it forwards to the singleton's Update, whatever
// the GameTime.
void GameStateManager::FrameHook::Update(const GameTime&) { GameStateManager::Instance().Update(); }

void GameStateManager::EnsureFrameHook() {
  // The game ignores an updatable it already has, and a new game picks the
  // hook up with the next change.
  if (Game* game = Services::Get<Game>()) game->AddUpdatable(&mFrameHook);
}

void GameStateManager::Queue(Change change) {
  mPending.push_back(std::move(change));
  EnsureFrameHook();
}

// Fails on a null factory or when a factory is already registered under the same hash value; the
// first registration is kept, since emplace does not overwrite.
bool GameStateManager::RegisterState(const Hash& stateName, StateFactory factory) {
  if (!factory) return false;
  return mFactories.emplace(stateName.GetValue(), factory).second;
}

GameState* GameStateManager::CreateState(const Hash& stateName) const {
  const auto found = mFactories.find(stateName.GetValue());
  if (found == mFactories.end()) {
    MRL_LOG(LOG_ERROR) << "Unknown game state " << stateName.GetText();
    return nullptr;
  }
  GameState* state = found->second();
  // A state whose factory left its name empty takes the name it was registered under.
  if (state && state->GetName().IsEmpty()) state->SetName(stateName);
  return state;
}

// A state counts as owned if it is on the stack, in the persistent list, waiting in a queued
// change, or retired and not yet deleted; taking ownership a second time would give it two
// unique_ptr owners.
bool GameStateManager::IsOwned(const GameState* state) const {
  const auto same = [state](const auto& owned) { return owned.get() == state; };
  return std::any_of(mStack.begin(), mStack.end(), same) ||
         std::any_of(mPersistent.begin(), mPersistent.end(),
                     [state](const PersistentEntry& entry) { return entry.state.get() == state; }) ||
         std::any_of(mPending.begin(), mPending.end(), [state](const Change& change) { return change.state.get() == state; }) ||
         std::any_of(mRetired.begin(), mRetired.end(), same);
}

void GameStateManager::Push(const Hash& stateName) { Push(CreateState(stateName)); }

void GameStateManager::Push(GameState* state) {
  if (!state) return;
  if (IsOwned(state)) {
    MRL_LOG(LOG_ERROR) << "Game state " << state->GetName().GetText() << " is already held by the manager";
    return;
  }
  // Ownership passes to the queued change; the state is not activated until Update applies it.
  Queue(Change{ChangeKind::Push, state->GetName(), std::unique_ptr<GameState>(state)});
}

void GameStateManager::Pop() { Queue(Change{ChangeKind::Pop, Hash(), nullptr}); }

void GameStateManager::ClearStack() { Queue(Change{ChangeKind::ClearStack, Hash(), nullptr}); }

void GameStateManager::AddPersistent(const Hash& name, const Hash& stateName) {
  AddPersistent(name, CreateState(stateName));
}

void GameStateManager::AddPersistent(const Hash& name, GameState* state) {
  if (!state) return;
  if (IsOwned(state)) {
    MRL_LOG(LOG_ERROR) << "Game state " << state->GetName().GetText() << " is already held by the manager";
    return;
  }
  Queue(Change{ChangeKind::AddPersistent, name, std::unique_ptr<GameState>(state)});
}

void GameStateManager::AddPersistentNow(const Hash& name, const Hash& stateName) {
  AddPersistentNow(name, CreateState(stateName));
}

void GameStateManager::AddPersistentNow(const Hash& name, GameState* state) {
  if (!state) return;
  if (IsOwned(state)) {
    MRL_LOG(LOG_ERROR) << "Game state " << state->GetName().GetText() << " is already held by the manager";
    return;
  }
  AddPersistentNow(name, std::unique_ptr<GameState>(state));
}

void GameStateManager::RemovePersistent(const Hash& name) {
  Queue(Change{ChangeKind::RemovePersistent, name, nullptr});
}

void GameStateManager::RemovePersistentNow(const Hash& name) {
  const auto found = FindPersistent(name);
  if (found == mPersistent.end()) {
    MRL_LOG(LOG_WARNING) << "No persistent game state " << name.GetText() << " to remove";
    return;
  }
  // Out of the list first, so that Deactivate sees the manager as it will be.
  std::unique_ptr<GameState> state = std::move(found->state);
  mPersistent.erase(found);
  Retire(std::move(state));
}

void GameStateManager::PausePersistent(const Hash& name) {
  const auto found = FindPersistent(name);
  if (found == mPersistent.end()) {
    MRL_LOG(LOG_WARNING) << "No persistent game state " << name.GetText() << " to pause";
    return;
  }
  GameState* state = found->state.get();
  // Pause and Resume are called only when the flag changes, so repeated calls are no-ops.
  if (state->mPaused) return;
  state->mPaused = true;
  state->Pause();
}

void GameStateManager::ResumePersistent(const Hash& name) {
  const auto found = FindPersistent(name);
  if (found == mPersistent.end()) {
    MRL_LOG(LOG_WARNING) << "No persistent game state " << name.GetText() << " to resume";
    return;
  }
  GameState* state = found->state.get();
  if (!state->mPaused) return;
  state->mPaused = false;
  state->Resume();
}

void GameStateManager::Update() {
  if (mUpdating) return;  // a state calling back into Update changes nothing
  mUpdating = true;
  // Only the changes queued before this pass are applied: count caps the loop, so a change queued
  // by an Activate or Deactivate waits for the next frame. With 2 pending, if the first Push
  // queues a Pop, the loop still runs twice and the Pop stays queued.
  for (size_t count = mPending.size(); count > 0 && !mPending.empty(); --count) {
    Change change = std::move(mPending.front());
    mPending.pop_front();
    Apply(change);
  }
  mUpdating = false;
  DeleteRetired();
}

void GameStateManager::DeleteRetired() {
  // A destructor may hand the manager further states to drop.
  while (!mRetired.empty()) {
    std::vector<std::unique_ptr<GameState>> retired;
    // Swapping empties mRetired before any destructor runs, so states a destructor retires are
    // collected by the next pass; the batch is deleted when retired goes out of scope.
    retired.swap(mRetired);
  }
}

void GameStateManager::Apply(Change& change) {
  switch (change.kind) {
    case ChangeKind::Push:
      PushNow(std::move(change.state));
      break;
    case ChangeKind::Pop:
      PopNow();
      break;
    case ChangeKind::ClearStack:
      ClearStackNow();
      break;
    case ChangeKind::AddPersistent:
      AddPersistentNow(change.name, std::move(change.state));
      break;
    case ChangeKind::RemovePersistent:
      RemovePersistentNow(change.name);
      break;
  }
}

void GameStateManager::PushNow(std::unique_ptr<GameState> state) {
  // Only the top runs unpaused: the old top is paused before the new state is pushed and
  // activated.
  if (GameState* top = GetTop(); top && !top->mPaused) {
    top->mPaused = true;
    top->Pause();
  }
  GameState* pushed = state.get();
  mStack.push_back(std::move(state));
  pushed->mActive = true;
  // Activate runs with the new state already on top, so GetTop inside it returns the state itself.
  pushed->Activate();
}

void GameStateManager::PopNow() {
  if (mStack.empty()) {
    MRL_LOG(LOG_WARNING) << "Pop on an empty game state stack";
    return;
  }
  std::unique_ptr<GameState> popped = std::move(mStack.back());
  mStack.pop_back();
  // Retired and deactivated before the new top resumes, so Resume sees the popped state gone from
  // the stack.
  Retire(std::move(popped));
  if (GameState* top = GetTop(); top && top->mPaused) {
    top->mPaused = false;
    top->Resume();
  }
}

void GameStateManager::ClearStackNow() {
  while (!mStack.empty()) {
    std::unique_ptr<GameState> popped = std::move(mStack.back());
    mStack.pop_back();
    Retire(std::move(popped));
  }
}

void GameStateManager::AddPersistentNow(const Hash& name, std::unique_ptr<GameState> state) {
  if (FindPersistent(name) != mPersistent.end()) {
    MRL_LOG(LOG_ERROR) << "A persistent game state " << name.GetText() << " already exists; the new one is dropped";
    mRetired.push_back(std::move(state));  // never activated: only deleted
    EnsureFrameHook();
    return;
  }
  GameState* added = state.get();
  mPersistent.push_back(PersistentEntry{name, std::move(state)});
  added->mActive = true;
  added->Activate();
}

void GameStateManager::Retire(std::unique_ptr<GameState> state) {
  GameState* retired = state.get();
  mRetired.push_back(std::move(state));
  EnsureFrameHook();
  // Deactivate is called once, and only for an active state; the state is already in mRetired, so
  // it stays alive through the call.
  if (!retired->mActive) return;
  retired->mActive = false;
  retired->Deactivate();
}

// Tears everything down at once, outside the frame: queued changes are discarded, the stack is
// cleared, and persistent states are removed from the last added back.
void GameStateManager::Clear() {
  mPending.clear();
  ClearStackNow();
  while (!mPersistent.empty()) RemovePersistentNow(mPersistent.back().name);
  // Deactivate may have queued further changes: they have nothing left to act on.
  mPending.clear();
  DeleteRetired();
}

GameState* GameStateManager::GetTop() const { return mStack.empty() ? nullptr : mStack.back().get(); }

GameState* GameStateManager::GetStackState(size_t index) const {
  return index < mStack.size() ? mStack[index].get() : nullptr;
}

GameState* GameStateManager::GetPersistent(const Hash& name) const {
  const auto found = FindPersistent(name);
  return found == mPersistent.end() ? nullptr : found->state.get();
}

std::vector<GameStateManager::PersistentEntry>::iterator GameStateManager::FindPersistent(const Hash& name) {
  return std::find_if(mPersistent.begin(), mPersistent.end(),
                      [&name](const PersistentEntry& entry) { return entry.name == name; });
}

std::vector<GameStateManager::PersistentEntry>::const_iterator GameStateManager::FindPersistent(
    const Hash& name) const {
  return std::find_if(mPersistent.begin(), mPersistent.end(),
                      [&name](const PersistentEntry& entry) { return entry.name == name; });
}

}  // namespace mrl
