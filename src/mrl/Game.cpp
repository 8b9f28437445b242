#include "mrl/Game.h"

#include <algorithm>

#include "mrl/GameComponent.h"
#include "mrl/Services.h"

namespace mrl {

Game::Game(String name) : mName(std::move(name)), mComponents(*this) { Services::Add<Game>(this); }

Game::~Game() {
  if (Services::Get<Game>() == this) Services::Remove<Game>();
  // Components that outlive the game must not reach back into it.
  for (GameComponent* component : mAttached) component->mGame = nullptr;
}

void Game::Initialise() {
  // Scan afresh after every call: a component may add or remove others while
  // it initialises, and those added are initialised in turn.
  for (;;) {
    auto pending = std::find_if(mComponents.mEntries.begin(), mComponents.mEntries.end(),
                                [](const GameComponentCollection::Entry& entry) { return !entry.initialised; });
    if (pending == mComponents.mEntries.end()) break;
    mComponents.InitialiseEntry(pending->component);
  }
  mInitialised = true;
}

void Game::Update(const GameTime& gameTime) {
  RunPass(
      mUpdatables, [](const IUpdatable* updatable) { return updatable->mUpdateOrder; },
      [&gameTime](IUpdatable* updatable) {
        if (updatable->mEnabled) updatable->Update(gameTime);
      });
}

void Game::Draw(const GameTime& gameTime) {
  RunPass(
      mDrawables, [](const IDrawable* drawable) { return drawable->mDrawOrder; },
      [&gameTime](IDrawable* drawable) {
        if (drawable->mVisible) drawable->Draw(gameTime);
      });
}

void Game::Shutdown() {
  if (mShutDown) return;
  mShutDown = true;
  // Last added first, so a component goes down before those it was built on
  // (the graphics manager before the window it draws into).
  std::vector<GameComponent*> components = mComponents.Snapshot();
  for (auto it = components.rbegin(); it != components.rend(); ++it)
    if (mComponents.Contains(*it)) (*it)->Shutdown();
}

void Game::BeginRun() {}
void Game::EndRun() {}
void Game::BeginDraw() {}
void Game::EndDraw() {}

void Game::Run() {
  if (!mInitialised) Initialise();
  BeginRun();
  mFrameClock.Restart();
  while (!mExitRequested) RunOneFrame();
  EndRun();
  Shutdown();
}

void Game::RunOneFrame() {
  if (!mFrameClock.IsRunning()) mFrameClock.Restart();
  const double realSeconds = mFrameClock.GetElapsed().GetSeconds();
  mFrameClock.Restart();
  Tick(realSeconds);
}

void Game::Tick(double realSeconds) {
  const double elapsed = realSeconds * static_cast<double>(mUpdateTimeScale);
  mTotalGameTime += elapsed;
  mGameTime = GameTime(mTotalGameTime, elapsed);
  Update(mGameTime);
  BeginDraw();
  Draw(mGameTime);
  EndDraw();
}

void Game::AddUpdatable(IUpdatable* updatable) { AddToPass(mUpdatables, updatable); }
void Game::RemoveUpdatable(IUpdatable* updatable) { RemoveFromPass(mUpdatables, updatable); }
void Game::AddDrawable(IDrawable* drawable) { AddToPass(mDrawables, drawable); }
void Game::RemoveDrawable(IDrawable* drawable) { RemoveFromPass(mDrawables, drawable); }

template <typename T>
void Game::AddToPass(PassList<T>& list, T* item) {
  if (!item) return;
  if (std::any_of(list.begin(), list.end(), [item](const PassEntry<T>& entry) { return entry.item == item; })) return;
  list.push_back(PassEntry<T>{item, mNextSequence++});
}

template <typename T>
void Game::RemoveFromPass(PassList<T>& list, T* item) {
  if (!item) return;
  for (PassEntry<T>& entry : list)
    if (entry.item == item) entry.item = nullptr;
  if (mPassDepth == 0) Compact(list);
}

template <typename T>
void Game::Compact(PassList<T>& list) {
  std::erase_if(list, [](const PassEntry<T>& entry) { return entry.item == nullptr; });
}

template <typename T, typename OrderOf, typename Call>
void Game::RunPass(PassList<T>& list, OrderOf orderOf, Call call) {
  if (mPassDepth == 0) {
    Compact(list);
    // Orders are written directly by their owners, so sort every pass.
    std::sort(list.begin(), list.end(), [&orderOf](const PassEntry<T>& a, const PassEntry<T>& b) {
      const Int32 orderA = orderOf(a.item), orderB = orderOf(b.item);
      return orderA != orderB ? orderA < orderB : a.sequence < b.sequence;
    });
  }
  ++mPassDepth;
  // Entries added during the pass lie beyond the count and wait for the next
  // frame; entries removed during it have been cleared and are skipped. The
  // list may grow, so it is read by index.
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i)
    if (T* item = list[i].item) call(item);
  --mPassDepth;
  if (mPassDepth == 0) Compact(list);
}

void Game::Attach(GameComponent* component) { mAttached.push_back(component); }

void Game::Detach(GameComponent* component) { std::erase(mAttached, component); }

}  // namespace mrl
