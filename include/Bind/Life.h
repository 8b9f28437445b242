// Liveness of native objects seen by scripts.
//
// A script instance that refers to a native object it does not own holds a
// shared Life token. The engine marks the token dead when it destroys the
// object (bind::Forget, or by deriving from bind::Tracked); from then on every
// method call or member access through such an instance is refused with a
// script error instead of touching freed memory.
#pragma once

#include <memory>
#include <type_traits>
#include <unordered_map>

namespace bind {

struct Life {
  bool alive = true;
};

using LifeRef = std::shared_ptr<Life>;

// The address of the whole object: for polymorphic types the most-derived
// object, so that pointers to different bases of one object agree.
template <class T>
const void* IdentityOf(const T* object) {
  if constexpr (std::is_polymorphic_v<T>) {
    return dynamic_cast<const void*>(object);
  } else {
    return static_cast<const void*>(object);
  }
}

// Process-wide map from object identity to its life token. Tokens are made on
// the first hand-over of an object to a script and dropped when the object is
// forgotten, so a new object at a reused address gets a fresh token.
class LifeRegistry {
 public:
  static LifeRegistry& Instance() {
    static LifeRegistry registry;
    return registry;
  }

  LifeRef TokenFor(const void* identity) {
    LifeRef& token = mTokens[identity];
    if (!token) {
      token = std::make_shared<Life>();
    }
    return token;
  }

  // Marks the object's instances dead and keeps the identity dead until it
  // is forgotten: instances made of it meanwhile are born dead.
  void Retire(const void* identity) { TokenFor(identity)->alive = false; }

  void Forget(const void* identity) {
    auto found = mTokens.find(identity);
    if (found == mTokens.end()) {
      return;
    }
    found->second->alive = false;
    mTokens.erase(found);
  }

  bool IsKnown(const void* identity) const { return mTokens.count(identity) != 0; }

 private:
  std::unordered_map<const void*, LifeRef> mTokens;
};

// Marks every script instance referring to the object as stale. Call it
// before (or at the start of) the object's destruction; calling it for an
// object never handed to a script is harmless.
template <class T>
void Forget(const T* object) {
  if (object) {
    LifeRegistry::Instance().Forget(IdentityOf(object));
  }
}

// Base for native classes that want the guard without calling Forget: the
// object carries its own token and kills it when it is destroyed. A copy is a
// new object with a token of its own.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) {}
  Tracked& operator=(const Tracked&) { return *this; }
  ~Tracked() {
    if (mLife) {
      mLife->alive = false;
    }
  }

  const LifeRef& GetScriptLife() const {
    if (!mLife) {
      mLife = std::make_shared<Life>();
    }
    return mLife;
  }

 private:
  mutable LifeRef mLife;
};

// For objects whose end comes in two steps (shut down now, freed later):
// from now on every instance of the object, old or made later, is stale.
// Call Forget before the memory is released, so that a new object at the
// same address is not taken for this one.
template <class T>
void Retire(const T* object) {
  if (object) {
    LifeRegistry::Instance().Retire(IdentityOf(object));
  }
}

// The token for an object handed to a script by pointer or reference.
template <class T>
LifeRef LifeOf(const T* object) {
  if constexpr (std::is_base_of_v<Tracked, T>) {
    return static_cast<const Tracked*>(object)->GetScriptLife();
  } else {
    return LifeRegistry::Instance().TokenFor(IdentityOf(object));
  }
}

}  // namespace bind
