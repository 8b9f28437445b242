#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "mrl/Delegate.h"
#include "mrl/Services.h"
#include "mrl/Types.h"

namespace tvk {

// One handler of one receiver joined to one event list (a DelegateList)
// that was found when it joined: an event of a registered service, of an
// input filter layer, of a message id or of a component. Releasing the hook,
// or destroying it, takes the handler out again, but only from a list that
// is still there: a held filter-layer block keeps its list alive, and any
// other list is looked up again and left alone when the lookup no longer
// gives it (its service or component is gone, and the list with it).
//
//   EventHook mLevelLoad;
//   mLevelLoad.Join<&Listener::OnLevelLoad>(this, EventHook::OfService(&LevelManager::OnLevelLoad));
//   ...
//   mLevelLoad.Release();  // or let the destructor do it
class EventHook {
 public:
  // Where a list was found: the list, and for a filter layer the layer's
  // block of events, held so that the list outlives a script replacing the
  // manager's filter stack.
  struct Source {
    void* list = nullptr;
    std::shared_ptr<void> block;
  };
  // Looks the list up now; a null list when there is none.
  using Finder = std::function<Source()>;

  EventHook() = default;
  ~EventHook() { Release(); }
  EventHook(EventHook&& other) noexcept { *this = std::move(other); }
  EventHook& operator=(EventHook&& other) noexcept;
  EventHook(const EventHook&) = delete;
  EventHook& operator=(const EventHook&) = delete;

  // Joins the handler (a member function of the receiver's class, taking
  // the arguments of the list's events) to the source's list; find looks
  // the list up again when the hook is released. A hook that was joined is
  // released first. False, joining nothing, when the source has no list.
  template <auto Handler, class Receiver>
  bool Join(Receiver* receiver, Source source, Finder find);
  // The same with the list that find gives now.
  template <auto Handler, class Receiver>
  bool Join(Receiver* receiver, Finder find) {
    Source source = find ? find() : Source();
    return Join<Handler>(receiver, std::move(source), std::move(find));
  }
  // Takes the handler out of its list when that list is still there.
  void Release();

  bool IsJoined() const { return mSource.list != nullptr; }
  const void* GetList() const { return mSource.list; }

  // The event list of the registered service now; no list without one.
  template <class Service, class List>
  static Source ServiceEvent(List Service::*event) {
    Service* service = mrl::Services::Get<Service>();
    return {service ? &(service->*event) : nullptr, nullptr};
  }
  // The same, looked up at each call.
  template <class Service, class List>
  static Finder OfService(List Service::*event) {
    return [event] { return ServiceEvent(event); };
  }
  // An input manager's own event (layer kOwnEvent), or the same event of one
  // layer of its filter stack, whose block the source then holds; no list
  // for a layer the stack does not have or without the manager.
  static constexpr mrl::Int32 kOwnEvent = -1;
  template <class Manager, class List>
  static Source InputEvent(mrl::Int32 layer, List Manager::*own, List Manager::FilterEvent::*layered) {
    return layer == kOwnEvent ? ServiceEvent(own) : LayerEvent<Manager>(layer, layered);
  }
  template <class Manager, class List>
  static Source LayerEvent(mrl::Int32 layer, List Manager::FilterEvent::*event) {
    Manager* manager = mrl::Services::Get<Manager>();
    if (!manager || layer < 0 || static_cast<size_t>(layer) >= manager->GetFilter().Size()) return {};
    std::shared_ptr<typename Manager::FilterEvent> block =
        manager->GetFilter().GetLayer(static_cast<size_t>(layer)).events;
    return {&((*block).*event), block};
  }

 private:
  using Remover = void (*)(void* receiver, void* list);

  // Adds and removes one handler of class C on a DelegateList of Args.
  template <class C, class... Args>
  struct Joiner {
    using Class = C;
    template <void (C::*Handler)(Args...)>
    static void Add(void* receiver, void* list) {
      static_cast<DelegateList<Args...>*>(list)->template Add<C, Handler>(static_cast<C*>(receiver));
    }
    template <void (C::*Handler)(Args...)>
    static void Remove(void* receiver, void* list) {
      static_cast<DelegateList<Args...>*>(list)->template Remove<C, Handler>(static_cast<C*>(receiver));
    }
  };
  template <class C, class... Args>
  static Joiner<C, Args...> JoinerOf(void (C::*)(Args...));

  Source mSource;
  Finder mFind;
  void* mReceiver = nullptr;
  Remover mRemove = nullptr;
};

template <auto Handler, class Receiver>
bool EventHook::Join(Receiver* receiver, Source source, Finder find) {
  using Hooks = decltype(JoinerOf(Handler));
  Release();
  // Erased as the handler's class, which the stubs cast back to.
  typename Hooks::Class* const handlerObject = receiver;
  if (!handlerObject || !source.list) return false;
  Hooks::template Add<Handler>(handlerObject, source.list);
  mSource = std::move(source);
  mFind = std::move(find);
  mReceiver = handlerObject;
  mRemove = &Hooks::template Remove<Handler>;
  return true;
}

}  // namespace tvk
