#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ObjectComponents/Updatable.h"
#include "Tools/EventHook.h"
#include "mrl/Delegate.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {
class Script;
}

namespace tvk::OC {

// Gives its object scripts of its own. The object file lists script resource
// ids ("Script" elements); the object gets a script table, g_root[name],
// which follows the object through renames and goes with it. "Initialise"
// of each listed script runs when the object initialises (in list order),
// "Shutdown" when it shuts down (in reverse order).
//
// Scripts subscribe to engine events through 62 numbered event slots
// ("regkeyclick", "reglevelload", ... on the script class ScriptExtension).
// The first script in a slot hooks the slot's source, the last one to leave
// unhooks it; each firing calls the slot's script function ("OnKeyClick",
// ...) of every script in the slot with the object first (a checkpoint save
// that was not written calls "OnCheckpointSaveFailed" instead of
// "OnCheckpointSave", with the same arguments). The update slots
// put the extension in the component update set by a count of reg calls.
//
// Every call into a script runs the script's top-level code first, so
// scripts that define functions of the same names each reach their own.
//
// A delivery walks the scripts that were in the slot when the event came:
// a script that leaves the slot (itself or another) before its turn is not
// called; a script that joins is called from the next event on.
//
// Sources that a component of the same object fires (collisions, paths,
// perception, steering, animation, doors) are found through finders that
// those components register with SetEventSource / SetAnimationEventSource;
// while no finder is registered, or the object lacks the component, a slot
// records its scripts and hooks nothing.
//
// Destroying the extension releases every hook it still holds and leaves
// the update set, whatever the scripts forgot to unregister.
class ScriptExtension final : public WithComponentFile<Updatable> {
 public:
  static constexpr size_t kSlotCount = 62;
  enum Slot : size_t {
    KeyClick = 0,
    KeyUp = 1,
    KeyDown = 2,
    MouseClick = 3,
    MouseUp = 4,
    MouseDown = 5,
    MouseMove = 6,
    MouseDrag = 7,
    MouseWheel = 8,
    EnterCollision = 9,
    Collision = 10,
    LeaveCollision = 11,
    Message = 12,
    UpdateSlot = 13,
    UpdateLightSlot = 14,
    UpdateModelSlot = 15,
    PathReturned = 16,
    PathComplete = 17,
    PathRequested = 18,
    NoPath = 19,
    PathApproximated = 20,
    SightEvent = 21,
    SoundEvent = 22,
    DamageEvent = 23,
    GeneralEvent = 24,
    TargetReached = 25,
    FirstAnimation = 26,
    LastAnimation = 54,
    DoorChange = 55,
    LevelBeginLoad = 56,
    LevelLoad = 57,
    LevelUnload = 58,
    CheckpointSave = 59,
    CheckpointLoad = 60,
    CheckpointBeginLoad = 61,
  };

  // The event list a component source fires for each component slot.
  using CollisionEvent = DelegateList<mrl::Object*>;                        // 9 to 11: the other object
  using PathPointEvent = DelegateList<const mrl::Vector3f&>;                // 16: the path's first point
  using PlainEvent = DelegateList<>;                                        // 17 to 20, 25, animations
  using SignalEvent = DelegateList<const mrl::Vector3f&, mrl::Int32, const std::string&>;  // 21, 22, 24
  using DamageSignalEvent = DelegateList<float, mrl::Int32, const std::string&>;           // 23
  using DoorEvent = DelegateList<bool>;                                                    // 55

  template <size_t SlotNumber>
  struct SlotEvent;

  // How a component source is found on an object: its event list for the
  // slot, or null when the object has no such component.
  template <size_t SlotNumber>
  using EventFinder = typename SlotEvent<SlotNumber>::List* (*)(mrl::Object&);
  // The animation controller's event list for a key frame of a joint's track
  // (joint and key frame at or above 0) or for the end of the animation
  // (joint -1); null when the object has no controller or no such animation.
  using AnimationEventFinder = PlainEvent* (*)(mrl::Object&, const std::string& animation, mrl::Int32 joint,
                                               mrl::Int32 keyFrame);
  // Whether the object's light (slot 14) or model (slot 15) is in view.
  using InViewTest = bool (*)(const mrl::Object&);

  template <size_t SlotNumber>
  static void SetEventSource(EventFinder<SlotNumber> finder);
  static void SetAnimationEventSource(AnimationEventFinder finder);
  static void SetInViewTest(Slot updateSlot, InViewTest test);
  static AnimationEventFinder GetAnimationEventSource();
  static InViewTest GetInViewTest(Slot updateSlot);

  // A start-up object of the component that answers the in-view test of an
  // update slot.
  struct InViewTestRegistrar {
    InViewTestRegistrar(Slot updateSlot, InViewTest test) { SetInViewTest(updateSlot, test); }
  };

  explicit ScriptExtension(mrl::Object& owner);
  ~ScriptExtension() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // "Initialise" of each listed script, in list order.
  void Initialise() override;
  // "Shutdown" of each listed script, last first; then the list is empty.
  // Slots and the update count stay: scripts release them themselves.
  void Shutdown() override;
  // One "Script" element per listed script, its text the resource id.
  void Serialise(vlm::xml::Node* node) const override;
  // Loads and appends the scripts named by the "Script" elements.
  void Deserialise(const vlm::xml::Node* node) override;
  // Moves the object's script table to the new name.
  void OnObjectRenamed(const mrl::Hash& oldName, const mrl::Hash& newName) override;
  // "Update", then "UpdateLight" and "UpdateModel" while in view.
  void Update(const mrl::GameTime& gameTime) override;

  // True when the script was added and is now the slot's only one.
  bool RegisterScript(size_t slot, const mrl::Hash& resourceId);
  // True when the script was removed and the slot is now empty.
  bool UnregisterScript(size_t slot, const mrl::Hash& resourceId);

  // The script methods: joining a slot hooks its source at the first
  // script, leaving unhooks it with the last; the update slots count calls.
  void Register(size_t slot, const mrl::Hash& resourceId);
  void Unregister(size_t slot, const mrl::Hash& resourceId);
  void RegisterMessage(const mrl::Hash& resourceId, mrl::Uint32 messageId);
  void UnregisterMessage(const mrl::Hash& resourceId, mrl::Uint32 messageId);
  void UnregisterMessages(const mrl::Hash& resourceId);
  // "unregevents": every slot and every message id.
  void UnregisterAll(const mrl::Hash& resourceId);

  // The slot's reg/unreg name without the prefix ("keyclick") and script
  // function ("OnKeyClick").
  static const char* GetSlotName(size_t slot);
  static const char* GetSlotFunction(size_t slot);

  const std::vector<std::shared_ptr<Script>>& GetScripts() const { return mScripts; }
  size_t GetSlotSize(size_t slot) const { return slot < kSlotCount ? mEventSlots[slot].size() : 0; }
  bool IsHooked(size_t slot) const;
  mrl::Int32 GetUpdateRegistrations() const { return mUpdateRegistrations; }

  using ScriptSet = std::vector<std::shared_ptr<Script>>;
  // Per slot: joins the slot's handler to its source on the extension's
  // object; false when there is no source now. Null for the slots without a
  // source of their own.
  using SlotJoin = bool (*)(ScriptExtension& extension, EventHook& hook);

  // The handlers the sources call, one per slot.
  template <size_t SlotNumber, typename... Args>
  void OnSourceEvent(Args... arguments);
  template <size_t SlotNumber>
  void OnAnimationEvent();
  void OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second);
  // The checkpoint-save slot: "OnCheckpointSave" for a written save,
  // "OnCheckpointSaveFailed" for any other.
  void OnCheckpointSave(const char* level, mrl::Uint32 slot, bool written);

 private:
  static SlotJoin JoinOf(size_t slot);
  std::shared_ptr<Script> FindLoaded(const mrl::Hash& resourceId) const;
  void Hook(size_t slot);
  void Unhook(size_t slot);
  void ReleaseAllHooks();
  void CountUpdateRegistration(bool join);
  void DeliverUpdate(size_t slot, const char* function, float seconds);

  // Calls the function of every script of the set that is still there at
  // its turn, inside one event walk.
  template <typename... Args>
  void Deliver(const ScriptSet& scripts, const char* function, const Args&... arguments);
  // Runs the script's top-level code, then its function with the object
  // and the arguments; a missing function is passed over.
  template <typename... Args>
  void CallScriptEvent(Script& script, const char* function, const Args&... arguments);

  ScriptSet mScripts;
  std::array<ScriptSet, kSlotCount> mEventSlots;
  // The hooks of the slots whose source is joined now.
  std::unordered_map<size_t, EventHook> mHooks;
  std::unordered_map<mrl::Uint32, ScriptSet> mMessageScripts;
  std::unordered_map<mrl::Uint32, EventHook> mMessageHooks;
  mrl::Int32 mUpdateRegistrations = 0;
};

// clang-format off
template <> struct ScriptExtension::SlotEvent<ScriptExtension::EnterCollision> { using List = CollisionEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::Collision> { using List = CollisionEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::LeaveCollision> { using List = CollisionEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::PathReturned> { using List = PathPointEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::PathComplete> { using List = PlainEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::PathRequested> { using List = PlainEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::NoPath> { using List = PlainEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::PathApproximated> { using List = PlainEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::SightEvent> { using List = SignalEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::SoundEvent> { using List = SignalEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::DamageEvent> { using List = DamageSignalEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::GeneralEvent> { using List = SignalEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::TargetReached> { using List = PlainEvent; };
template <> struct ScriptExtension::SlotEvent<ScriptExtension::DoorChange> { using List = DoorEvent; };
// clang-format on

namespace detail {
using ErasedFinder = std::function<void*(mrl::Object&)>;
std::array<ErasedFinder, ScriptExtension::kSlotCount>& ComponentEventFinders();
}  // namespace detail

template <size_t SlotNumber>
void ScriptExtension::SetEventSource(EventFinder<SlotNumber> finder) {
  detail::ComponentEventFinders()[SlotNumber] =
      finder ? detail::ErasedFinder([finder](mrl::Object& object) -> void* { return finder(object); })
             : detail::ErasedFinder();
}

}  // namespace tvk::OC
