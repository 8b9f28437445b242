#pragma once

namespace tvk {

// Values derived from other components (world matrices, camera and light
// matrices, model bounds) that are recomputed on demand at most once a frame.
// A component that keeps such values takes this as an extra base: it joins
// the cache manager when built and leaves it when destroyed, and the manager
// marks it stale once a frame through Invalidate.
class Cache {
 public:
  Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;
  virtual ~Cache();

  // Marks the derived values stale; the next reader recomputes them.
  virtual void Invalidate() = 0;
};

}  // namespace tvk
