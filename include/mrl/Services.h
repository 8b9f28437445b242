#pragma once
#include <cstdint>
#include <map>
#include <string_view>

#include "mrl/Assert.h"
#include "mrl/Hash.h"
#include "mrl/TypeName.h"

namespace mrl {

// The key of a service type: by default its bare class name (vlm::GameWindow
// is "GameWindow"), taken from the type itself so it cannot go stale.
// Specialise for a type that must be found under another name.
template <typename T>
struct ServiceName {
  static constexpr std::string_view Get() { return TypeName<T>(); }
};

// Registry of the process's services, keyed by the Hash of the class name.
// It never owns what it holds. Add and Get must use the same T: the pointer
// is stored untyped and handed back as the T* it was added as.
//   Services::Add<GameWindow>(window);  ...  Services::Get<GameWindow>()
class Services {
 public:
  static Services& Instance();

  // Misuse is reported (logs quote lines 34, 35 and 50: keep them there) and the registry
  // goes on: a null service is stored; a second of a type leaves the first.
  template <typename T>
  static void Add(T* service) {
    auto& services = Instance().mServices;
    const uint32_t hash = Key<T>().GetValue();
    if (!service) Assert("service", "Expression is false. Expected true.", __FILE__, __LINE__);
    if (services.find(hash) != services.end()) Assert("mServices.find( hash ) == mServices.end()", "Service type already exists.", __FILE__, __LINE__);
    else services.emplace(hash, static_cast<void*>(service));
  }

  // Null when no service of the type is registered; never asserts.
  template <typename T>
  static T* Get() {
    auto found = Instance().mServices.find(Key<T>().GetValue());
    return found == Instance().mServices.end() ? nullptr : static_cast<T*>(found->second);
  }
  // Forgets the service; the service itself is not touched.
  template <typename T>
  static void Remove() {
    auto& services = Instance().mServices;
    auto eraseIt = services.find(Key<T>().GetValue());
    if (eraseIt == services.end()) { Assert("eraseIt != mServices.end()", "Service type does not exist!", __FILE__, __LINE__); return; }
    services.erase(eraseIt);
  }

  // The untyped pointer registered under a name ("GameWindow"), or null;
  // for callers that know services by name only, such as script bindings.
  static void* Find(const Hash& name) {
    auto found = Instance().mServices.find(name.GetValue());
    return found == Instance().mServices.end() ? nullptr : found->second;
  }

  size_t Count() const { return mServices.size(); }

 private:
  Services() = default;

  // Built on first use, destroyed at exit.
  template <typename T>
  static const Hash& Key() {
    static const Hash key(ServiceName<T>::Get());
    return key;
  }

  std::map<uint32_t, void*> mServices;
};

}  // namespace mrl
