#pragma once
#include <cstddef>
#include <vector>

#include "mrl/GameComponent.h"

namespace tvk {

class Cache;

// The service that tells every cache, once a frame at its place in the
// update order, that its derived values are stale. It holds the caches in
// order of registration and does not own them.
class CacheManager : public mrl::GameComponent {
 public:
  explicit CacheManager(mrl::Game& game);
  ~CacheManager() override;

  // Invalidates every cache, front to back.
  void Update(const mrl::GameTime& gameTime) override;
  // Makes room for the caches of a typical level up front.
  void Initialise() override;
  // Forgets every cache without calling it.
  void Shutdown() override;

  // Called by the cache base class when a cache is built.
  void Add(Cache* cache);
  // The last cache takes the place of the removed one, so removal never
  // shifts the array; a cache that is not held is ignored.
  void Remove(Cache* cache);

  std::size_t GetCount() const { return mCaches.size(); }
  Cache* GetCache(std::size_t index) const { return mCaches[index]; }

 private:
  static constexpr std::size_t sReservedCaches = 500;

  std::vector<Cache*> mCaches;
};

}  // namespace tvk
