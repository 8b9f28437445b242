#include "Core/Cache.h"

#include "Core/CacheManager.h"
#include "mrl/Services.h"

namespace tvk {

Cache::Cache() {
  // Caches belong to game objects, which live only while the game (and so
  // the cache manager) exists; without a manager there is nothing to join.
  if (CacheManager* manager = mrl::Services::Get<CacheManager>()) manager->Add(this);
}

Cache::~Cache() {
  if (CacheManager* manager = mrl::Services::Get<CacheManager>()) manager->Remove(this);
}

}  // namespace tvk
