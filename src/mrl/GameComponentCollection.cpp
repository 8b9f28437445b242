/*
 * Keeps an ordered list of components, each with its drawable view and an initialised flag, and
 * mirrors membership into the game's update and draw lists. Add registers with the game and may
 * initialise at once; Remove drops the entry before unregistering. Snapshot copies the pointers so
 * callers can walk them while the list changes.
 */
#include "mrl/GameComponentCollection.h"

#include <algorithm>

#include "mrl/DrawableGameComponent.h"
#include "mrl/Game.h"
#include "mrl/GameComponent.h"

namespace mrl {

void GameComponentCollection::Add(GameComponent* component, bool initialiseNow) {
  if (!component || Contains(component)) return;
  // The dynamic_cast is done once, here; a component that is not an IDrawable stores null and is
  // never put in the draw list.
  mEntries.push_back(Entry{component, dynamic_cast<IDrawable*>(component), false});
  mGame.AddUpdatable(component);
  if (IDrawable* drawable = mEntries.back().drawable) mGame.AddDrawable(drawable);
  if (initialiseNow) InitialiseEntry(component);
}

void GameComponentCollection::Remove(GameComponent* component) {
  auto found = std::find_if(mEntries.begin(), mEntries.end(),
                            [component](const Entry& entry) { return entry.component == component; });
  if (found == mEntries.end()) return;
  // Read before erase, since erasing invalidates the iterator.
  IDrawable* drawable = found->drawable;
  mEntries.erase(found);
  mGame.RemoveUpdatable(component);
  if (drawable) mGame.RemoveDrawable(drawable);
}

bool GameComponentCollection::Contains(const GameComponent* component) const {
  return std::any_of(mEntries.begin(), mEntries.end(),
                     [component](const Entry& entry) { return entry.component == component; });
}

GameComponentCollection::Entry* GameComponentCollection::Find(const GameComponent* component) {
  for (Entry& entry : mEntries)
    if (entry.component == component) return &entry;
  return nullptr;
}

std::vector<GameComponent*> GameComponentCollection::Snapshot() const {
  std::vector<GameComponent*> components;
  components.reserve(mEntries.size());
  for (const Entry& entry : mEntries) components.push_back(entry.component);
  return components;
}

void GameComponentCollection::InitialiseEntry(GameComponent* component) {
  Entry* entry = Find(component);
  if (!entry || entry->initialised) return;
  // Marked first: the entry may move while the component initialises.
  entry->initialised = true;
  component->Initialise();
}

}  // namespace mrl
