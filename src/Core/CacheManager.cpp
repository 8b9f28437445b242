#include "Core/CacheManager.h"

#include <algorithm>

#include "Core/Cache.h"

namespace tvk {

CacheManager::CacheManager(mrl::Game& game) : mrl::GameComponent(game) {}

CacheManager::~CacheManager() = default;

void CacheManager::Update(const mrl::GameTime&) {
  // By index: a cache added while the caches are invalidated waits for the
  // next frame, and the array may reallocate meanwhile.
  const std::size_t count = mCaches.size();
  for (std::size_t index = 0; index < count && index < mCaches.size(); ++index) mCaches[index]->Invalidate();
}

void CacheManager::Initialise() { mCaches.reserve(sReservedCaches); }

void CacheManager::Shutdown() { mCaches.clear(); }

void CacheManager::Add(Cache* cache) {
  if (cache) mCaches.push_back(cache);
}

void CacheManager::Remove(Cache* cache) {
  auto found = std::find(mCaches.begin(), mCaches.end(), cache);
  if (found == mCaches.end()) return;
  *found = mCaches.back();
  mCaches.pop_back();
}

}  // namespace tvk
