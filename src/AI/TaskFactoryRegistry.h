#pragma once
#include <string_view>
#include <unordered_map>

#include "mrl/Hash.h"
#include "mrl/TypeName.h"

namespace tvk {

// Creation by name of one family of AI objects (behaviour-tree tasks,
// actuators, constraints, sensors): each family has its own registry, so one
// name may stand in two families. Names are keyed by their 32-bit hash value
// alone; the first registration of a value stays.
template <class Base>
class TaskFactoryRegistry {
 public:
  using Creator = Base* (*)();

  // Built on first use, so registrations from static initialisers in any
  // order find it; lives until the program exits.
  static TaskFactoryRegistry& Instance() {
    static TaskFactoryRegistry registry;
    return registry;
  }

  // False (and nothing changes) when the name's value is taken.
  bool Register(const mrl::Hash& name, Creator creator) {
    return mCreators.try_emplace(name.GetValue(), Entry{name, creator}).second;
  }

  // A new object of the class registered under the name, owned by the
  // caller; null for a name no class registered.
  Base* Create(std::string_view name) const {
    const auto found = mCreators.find(mrl::Hash(name).GetValue());
    return found == mCreators.end() ? nullptr : found->second.creator();
  }

  bool IsRegistered(std::string_view name) const { return mCreators.contains(mrl::Hash(name).GetValue()); }

 private:
  struct Entry {
    mrl::Hash name;
    Creator creator;
  };

  TaskFactoryRegistry() = default;
  ~TaskFactoryRegistry() { mCreators.clear(); }

  std::unordered_map<uint32_t, Entry> mCreators;
};

// A static object in the source file of each concrete class: registers T
// under its bare class name ("BTSelector") with its default construction, in
// the registry of its family (the base names itself as RegistryBase).
template <class T>
struct TaskRegistration {
  using Base = typename T::RegistryBase;
  TaskRegistration() {
    TaskFactoryRegistry<Base>::Instance().Register(mrl::Hash(mrl::TypeName<T>()), [] { return static_cast<Base*>(new T()); });
  }
};

}  // namespace tvk
