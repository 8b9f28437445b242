#include "Core/OCUpdateDrawHandler.h"

namespace tvk {

namespace {

// Calls every entry of the pass set in ascending pointer order. The set is
// emptied as it goes, so an entry erased from it by a call made earlier in
// the pass is never reached, and one erased from the registered set is
// skipped as well.
template <typename T, typename Call>
void RunPass(std::set<T*>& pass, const std::set<T*>& registered, Call call) {
  while (!pass.empty()) {
    T* item = *pass.begin();
    pass.erase(pass.begin());
    if (registered.contains(item)) call(item);
  }
}

}  // namespace

OCUpdateDrawHandler::OCUpdateDrawHandler(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  mEnabled = false;
  mVisible = false;
}

OCUpdateDrawHandler::~OCUpdateDrawHandler() = default;

void OCUpdateDrawHandler::Update(const mrl::GameTime& gameTime) {
  mPassUpdatables.clear();
  for (mrl::IUpdatable* updatable : mUpdatables)
    if (updatable->mEnabled) mPassUpdatables.insert(updatable);
  RunPass(mPassUpdatables, mUpdatables, [&gameTime](mrl::IUpdatable* updatable) { updatable->Update(gameTime); });
}

void OCUpdateDrawHandler::Initialise() {}

void OCUpdateDrawHandler::Shutdown() {
  mUpdatables.clear();
  mDrawables.clear();
  mPassUpdatables.clear();
  mPassDrawables.clear();
}

void OCUpdateDrawHandler::Draw(const mrl::GameTime& gameTime) {
  mPassDrawables.clear();
  for (mrl::IDrawable* drawable : mDrawables)
    if (drawable->mVisible) mPassDrawables.insert(drawable);
  RunPass(mPassDrawables, mDrawables, [&gameTime](mrl::IDrawable* drawable) { drawable->Draw(gameTime); });
}

void OCUpdateDrawHandler::InsertUpdatable(mrl::IUpdatable* updatable) {
  if (updatable) mUpdatables.insert(updatable);
}

void OCUpdateDrawHandler::EraseUpdatable(mrl::IUpdatable* updatable) {
  mUpdatables.erase(updatable);
  mPassUpdatables.erase(updatable);
}

void OCUpdateDrawHandler::InsertDrawable(mrl::IDrawable* drawable) {
  if (drawable) mDrawables.insert(drawable);
}

void OCUpdateDrawHandler::EraseDrawable(mrl::IDrawable* drawable) {
  mDrawables.erase(drawable);
  mPassDrawables.erase(drawable);
}

}  // namespace tvk
