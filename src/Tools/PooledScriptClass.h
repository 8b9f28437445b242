#pragma once
// Value classes that scripts hold in a fixed pool of 1024 values each (the
// maths types): a construction or copy beyond that is a script error.
#include <Bind/Bind.h>

#include <cstddef>

namespace tvk {

inline constexpr std::size_t kScriptPoolSize = 1024;

template <class T>
using ScriptObjectPool = bind::FixedPool<T, kScriptPoolSize>;

// A pooled value class with its default construction and "set", which copies
// another value of the same class into the receiver.
template <class T>
bind::Class<T> PooledClass(const bind::Table& space, const char* name) {
  bind::Class<T> scriptClass(space, name);
  scriptClass.template UseStorage<ScriptObjectPool<T>>()
      .template Ctor<>()
      .Func("set", [](T& self, const T& other) { self = other; });
  return scriptClass;
}

}  // namespace tvk
