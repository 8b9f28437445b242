#include "ObjectComponents/ScriptExtension.h"

#include <Bind/Bind.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "Tools/MessageManager.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"
#include "vlm/Xml/Element.h"

namespace tvk::OC {

namespace detail {
std::array<ErasedFinder, ScriptExtension::kSlotCount>& ComponentEventFinders() {
  static std::array<ErasedFinder, ScriptExtension::kSlotCount> finders;
  return finders;
}
}  // namespace detail

namespace {

using ExtensionClass = bind::Class<ScriptExtension, mrl::ObjectComponent>;

struct SlotText {
  const char* name;      // after "reg" / "unreg"
  const char* function;  // the script function called
};

// In slot order.
constexpr SlotText kSlotTexts[ScriptExtension::kSlotCount] = {
    {"keyclick", "OnKeyClick"},
    {"keyup", "OnKeyUp"},
    {"keydown", "OnKeyDown"},
    {"mouseclick", "OnMouseClick"},
    {"mouseup", "OnMouseUp"},
    {"mousedown", "OnMouseDown"},
    {"mousemove", "OnMouseMove"},
    {"mousedrag", "OnMouseDrag"},
    {"mousewheel", "OnMouseWheel"},
    {"entercoll", "OnEnterCollision"},
    {"coll", "OnCollision"},
    {"leavecoll", "OnLeaveCollision"},
    {"message", "OnMessage"},
    {"update", "Update"},
    {"updatelight", "UpdateLight"},
    {"updatemodel", "UpdateModel"},
    {"pathreturned", "OnPathReturned"},
    {"pathcomplete", "OnPathComplete"},
    {"pathrequested", "OnPathRequested"},
    {"nopath", "OnNoPath"},
    {"pathapproximated", "OnPathApproximated"},
    {"sightevent", "OnSightEvent"},
    {"soundevent", "OnSoundEvent"},
    {"damageevent", "OnDamageEvent"},
    {"generalevent", "OnGeneralEvent"},
    {"targetreached", "OnTargetReached"},
    {"templarleftfoot", "OnTemplarLeftFoot"},
    {"templarrightfoot", "OnTemplarRightFoot"},
    {"ruveveverightfoot", "OnRuveveveRightFoot"},
    {"ruveveveleftfoot", "OnRuveveveLeftFoot"},
    {"ruvevevedeathend", "OnRuveveveDeathEnd"},
    {"ruvevevebodyhitfloor", "OnRuveveveBodyHitFloor"},
    {"ruvevevetoriftend", "OnRuveveveToRiftEnd"},
    {"dooranimend", "OnDoorAnimEnd"},
    {"attackanimend", "OnAttackAnimEnd"},
    {"confusionanimend", "OnConfusionAnimEnd"},
    {"valkyrieattack", "OnValkyrieAttack"},
    {"valkyrieattackstart", "OnValkyrieAttackStart"},
    {"valkyrieattackstrike", "OnValkyrieAttackStrike"},
    {"valkyriewingflapfly", "OnValkyrieWingFlapFly"},
    {"valkyriewingflapidle1", "OnValkyrieWingFlapIdle1"},
    {"valkyriewingflapidle2", "OnValkyrieWingFlapIdle2"},
    {"valkyriewingflapidle3", "OnValkyrieWingFlapIdle3"},
    {"valkyriewingflapidle4", "OnValkyrieWingFlapIdle4"},
    {"valkyrieincaphitfloor", "OnValkyrieIncapHitFloor"},
    {"valkyrierecoveryscream", "OnValkyrieRecoveryScream"},
    {"valkyriedeathhitfloor", "OnValkyrieDeathHitFloor"},
    {"valkyriedeathscream", "OnValkyrieDeathScream"},
    {"valkyrieincapscream", "OnValkyrieIncapScream"},
    {"valkyriesmite", "OnValkyrieSmite"},
    {"clericattacka", "OnClericAttackA"},
    {"clericattackb", "OnClericAttackB"},
    {"clericleftfoot", "OnClericLeftFoot"},
    {"clericrightfoot", "OnClericRightFoot"},
    {"switchtrigger", "OnSwitchTrigger"},
    {"doorchange", "OnDoorChange"},
    {"levelbeginload", "OnLevelBeginLoad"},
    {"levelload", "OnLevelLoad"},
    {"levelunload", "OnLevelUnload"},
    {"checkpointsave", "OnCheckpointSave"},
    {"checkpointload", "OnCheckpointLoad"},
    {"checkpointbeginload", "OnCheckpointBeginLoad"},
};

// The animation slots: which animation, and which key frame of which
// joint's track (joint -1: the animation's end).
struct AnimationKey {
  const char* animation;
  mrl::Int32 joint;
  mrl::Int32 keyFrame;
};
constexpr mrl::Int32 kAnimationEnd = -1;
constexpr size_t kAnimationSlotCount = ScriptExtension::LastAnimation - ScriptExtension::FirstAnimation + 1;
constexpr AnimationKey kAnimationKeys[kAnimationSlotCount] = {
    {"Move", 10, 40},          {"Move", 9, 8},           {"Move", 7, 38},
    {"Move", 9, 4},            {"RuveveveDeath", kAnimationEnd, 0},
    {"RuveveveDeath", 11, 44}, {"RuveveveCrouchToRift", kAnimationEnd, 0},
    {"DoorOpen", kAnimationEnd, 0},                      {"Attack", kAnimationEnd, 0},
    {"Confusion", kAnimationEnd, 0},                     {"Attack", 16, 96},
    {"Attack", 16, 0},         {"Attack", 16, 89},       {"Move", 22, 8},
    {"Idle", 26, 23},          {"Idle", 26, 46},         {"Idle", 26, 69},
    {"Idle", 26, 95},          {"IncapFall", 8, 38},     {"IncapRecover", 17, 18},
    {"Death", 5, 78},          {"Death", 5, 10},         {"IncapFall", 17, 10},
    {"Smite", 25, 35},         {"AttackA", 19, 47},      {"AttackB", 19, 27},
    {"Move", 24, 19},          {"Move", 2, 47},          {"FlipSwitch", 0, 35},
};

ScriptExtension::AnimationEventFinder& AnimationFinder() {
  static ScriptExtension::AnimationEventFinder finder = nullptr;
  return finder;
}

ScriptExtension::InViewTest& InViewTestOf(size_t updateSlot) {
  static ScriptExtension::InViewTest tests[2] = {nullptr, nullptr};
  return tests[updateSlot == ScriptExtension::UpdateLightSlot ? 0 : 1];
}

// What the scripts receive for each kind of source argument.
mrl::Int32 ScriptArgument(vlm::Key::Code key) { return static_cast<mrl::Int32>(key); }
mrl::Int32 ScriptArgument(vlm::Mouse::Button button) { return static_cast<mrl::Int32>(button); }
mrl::Int32 ScriptArgument(mrl::Uint16 value) { return value; }
mrl::Int32 ScriptArgument(mrl::Int32 value) { return value; }
mrl::Int32 ScriptArgument(mrl::Uint32 value) { return static_cast<mrl::Int32>(value); }
float ScriptArgument(float value) { return value; }
bool ScriptArgument(bool value) { return value; }
mrl::Object* ScriptArgument(mrl::Object* object) { return object; }
std::string ScriptArgument(const char* text) { return text ? text : ""; }
std::string ScriptArgument(const std::string& text) { return text; }
// A position as the text "x|y|z", written as the standard stream writes floats.
std::string ScriptArgument(const mrl::Vector3f& position) {
  std::ostringstream text;
  text << position.x << '|' << position.y << '|' << position.z;
  return text.str();
}

// Layer 0 (FILTER_GAME) of an input manager's filter stack.
template <typename Manager, auto Event>
ScriptExtension::Source FindLayer0Event(mrl::Object&) {
  Manager* manager = mrl::Services::Get<Manager>();
  if (!manager || manager->GetFilter().Size() == 0) return {};
  std::shared_ptr<typename Manager::FilterEvent> block = manager->GetFilter().GetLayer(0).events;
  return {&((*block).*Event), block};
}

template <typename Service, auto Event>
ScriptExtension::Source FindServiceEvent(mrl::Object&) {
  Service* service = mrl::Services::Get<Service>();
  return {service ? &(service->*Event) : nullptr, nullptr};
}

template <size_t Slot>
ScriptExtension::Source FindComponentEvent(mrl::Object& object) {
  const detail::ErasedFinder& finder = detail::ComponentEventFinders()[Slot];
  return {finder ? finder(object) : nullptr, nullptr};
}

template <size_t Slot>
ScriptExtension::Source FindAnimationEvent(mrl::Object& object) {
  const AnimationKey& key = kAnimationKeys[Slot - ScriptExtension::FirstAnimation];
  ScriptExtension::AnimationEventFinder finder = AnimationFinder();
  return {finder ? finder(object, key.animation, key.joint, key.keyFrame) : nullptr, nullptr};
}

// Joins and leaves a DelegateList with the slot's handler.
template <size_t Slot, typename... Args>
struct Joiner {
  static constexpr void (ScriptExtension::*kHandler)(Args...) = &ScriptExtension::OnSourceEvent<Slot, Args...>;
  static void Add(ScriptExtension* extension, void* list) {
    static_cast<DelegateList<Args...>*>(list)->template Add<ScriptExtension, kHandler>(extension);
  }
  static void Remove(ScriptExtension* extension, void* list) {
    static_cast<DelegateList<Args...>*>(list)->template Remove<ScriptExtension, kHandler>(extension);
  }
};

template <size_t Slot>
struct AnimationJoiner {
  static void Add(ScriptExtension* extension, void* list) {
    static_cast<DelegateList<>*>(list)->Add<ScriptExtension, &ScriptExtension::OnAnimationEvent<Slot>>(extension);
  }
  static void Remove(ScriptExtension* extension, void* list) {
    static_cast<DelegateList<>*>(list)->Remove<ScriptExtension, &ScriptExtension::OnAnimationEvent<Slot>>(extension);
  }
};

template <size_t Slot, typename... Args>
ScriptExtension::SlotHook MakeHook(const DelegateList<Args...>*, ScriptExtension::Source (*find)(mrl::Object&)) {
  return {find, &Joiner<Slot, Args...>::Add, &Joiner<Slot, Args...>::Remove};
}

template <size_t Slot, typename Owner, typename List>
ScriptExtension::SlotHook MakeHook(List Owner::*, ScriptExtension::Source (*find)(mrl::Object&)) {
  return MakeHook<Slot>(static_cast<const List*>(nullptr), find);
}

template <size_t Slot, auto Event>
ScriptExtension::SlotHook KeyboardHook() {
  return MakeHook<Slot>(Event, &FindLayer0Event<vlm::KeyboardManager, Event>);
}

template <size_t Slot, auto Event>
ScriptExtension::SlotHook MouseHook() {
  return MakeHook<Slot>(Event, &FindLayer0Event<vlm::MouseManager, Event>);
}

template <size_t Slot, typename Service, auto Event>
ScriptExtension::SlotHook ServiceHook() {
  return MakeHook<Slot>(Event, &FindServiceEvent<Service, Event>);
}

template <size_t Slot>
ScriptExtension::SlotHook HookFor() {
  using S = ScriptExtension;
  using Keys = vlm::KeyboardManager::FilterEvent;
  using Buttons = vlm::MouseManager::FilterEvent;
  if constexpr (Slot == S::KeyClick) return KeyboardHook<Slot, &Keys::OnKeyClick>();
  else if constexpr (Slot == S::KeyUp) return KeyboardHook<Slot, &Keys::OnKeyUp>();
  else if constexpr (Slot == S::KeyDown) return KeyboardHook<Slot, &Keys::OnKeyDown>();
  else if constexpr (Slot == S::MouseClick) return MouseHook<Slot, &Buttons::OnMouseClick>();
  else if constexpr (Slot == S::MouseUp) return MouseHook<Slot, &Buttons::OnMouseUp>();
  else if constexpr (Slot == S::MouseDown) return MouseHook<Slot, &Buttons::OnMouseDown>();
  else if constexpr (Slot == S::MouseMove) return MouseHook<Slot, &Buttons::OnMouseMove>();
  else if constexpr (Slot == S::MouseDrag) return MouseHook<Slot, &Buttons::OnMouseDrag>();
  else if constexpr (Slot == S::MouseWheel) return MouseHook<Slot, &Buttons::OnMouseWheel>();
  else if constexpr (Slot >= S::Message && Slot <= S::UpdateModelSlot) return {};  // no source of their own
  else if constexpr (Slot >= S::FirstAnimation && Slot <= S::LastAnimation)
    return {&FindAnimationEvent<Slot>, &AnimationJoiner<Slot>::Add, &AnimationJoiner<Slot>::Remove};
  else if constexpr (Slot == S::LevelBeginLoad) return ServiceHook<Slot, LevelManager, &LevelManager::OnLevelBeginLoad>();
  else if constexpr (Slot == S::LevelLoad) return ServiceHook<Slot, LevelManager, &LevelManager::OnLevelLoad>();
  else if constexpr (Slot == S::LevelUnload) return ServiceHook<Slot, LevelManager, &LevelManager::OnLevelUnload>();
  else if constexpr (Slot == S::CheckpointSave)
    return ServiceHook<Slot, CheckpointSystem, &CheckpointSystem::OnCheckpointSave>();
  else if constexpr (Slot == S::CheckpointLoad)
    return ServiceHook<Slot, CheckpointSystem, &CheckpointSystem::OnCheckpointLoad>();
  else if constexpr (Slot == S::CheckpointBeginLoad)
    return ServiceHook<Slot, CheckpointSystem, &CheckpointSystem::OnCheckpointBeginLoad>();
  else  // a component of the same object
    return MakeHook<Slot>(static_cast<const typename S::SlotEvent<Slot>::List*>(nullptr), &FindComponentEvent<Slot>);
}

template <size_t... Slots>
std::array<ScriptExtension::SlotHook, ScriptExtension::kSlotCount> MakeAllHooks(std::index_sequence<Slots...>) {
  return {HookFor<Slots>()...};
}

void BindExtensionMembers(ExtensionClass& scriptClass) {
  for (size_t slot = 0; slot < ScriptExtension::kSlotCount; ++slot) {
    if (slot == ScriptExtension::Message) continue;
    const std::string name = kSlotTexts[slot].name;
    scriptClass
        .Func(("reg" + name).c_str(),
              [slot](ScriptExtension& extension, const std::string& id) { extension.Register(slot, mrl::Hash(id)); })
        .Func(("unreg" + name).c_str(), [slot](ScriptExtension& extension, const std::string& id) {
          extension.Unregister(slot, mrl::Hash(id));
        });
  }
  scriptClass
      .Func("regmessage", [](ScriptExtension& extension, const std::string& id,
                             mrl::Int32 message) { extension.RegisterMessage(mrl::Hash(id), static_cast<mrl::Uint32>(message)); })
      .Func("unregmessage", [](ScriptExtension& extension, const std::string& id,
                               mrl::Int32 message) { extension.UnregisterMessage(mrl::Hash(id), static_cast<mrl::Uint32>(message)); })
      .Func("unregmessages",
            [](ScriptExtension& extension, const std::string& id) { extension.UnregisterMessages(mrl::Hash(id)); })
      .Func("unregevents",
            [](ScriptExtension& extension, const std::string& id) { extension.UnregisterAll(mrl::Hash(id)); });
}

const ComponentRegistrar<ScriptExtension> sRegistrar;
const ComponentAccessorBinding<ScriptExtension> sAccessors;
const ScriptClassBinding<ScriptExtension> sScriptClass(&BindExtensionMembers);

// The table g_root that the game's scripts make; null before they have.
bind::Table ObjectTables() {
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  if (!vm) return bind::Table();
  return bind::Table(bind::Table::Root(vm).GetSlot("g_root"));
}

bool Contains(const ScriptExtension::ScriptSet& scripts, const Script* script) {
  return std::any_of(scripts.begin(), scripts.end(),
                     [script](const std::shared_ptr<Script>& held) { return held.get() == script; });
}

// Adds the script once; true when it was not there.
bool AddOnce(ScriptExtension::ScriptSet& scripts, const std::shared_ptr<Script>& script) {
  if (Contains(scripts, script.get())) return false;
  scripts.push_back(script);
  return true;
}

bool RemoveFrom(ScriptExtension::ScriptSet& scripts, const Script* script) {
  const auto found = std::find_if(scripts.begin(), scripts.end(),
                                  [script](const std::shared_ptr<Script>& held) { return held.get() == script; });
  if (found == scripts.end()) return false;
  scripts.erase(found);
  return true;
}

}  // namespace

// The object's script table is made, moved and dropped through the machine's
// table API with the name as a key: names come from editable files and are
// never pasted into script text.
ScriptExtension::ScriptExtension(mrl::Object& owner) : WithComponentFile<Updatable>(owner, false) {
  mInitOrder = 0x7fffffff;  // after every other component of the object
  const bind::Table tables = ObjectTables();
  if (tables.IsNull()) return;
  tables.SetValue(owner.GetName().GetText().c_str(), bind::Table(tables.GetVM()));
}

ScriptExtension::~ScriptExtension() {
  ReleaseAllHooks();
  LeaveUpdateSet();
  const bind::Table tables = ObjectTables();
  if (!tables.IsNull()) tables.DeleteSlot(mObject->GetName().GetText().c_str());
}

void ScriptExtension::SetAnimationEventSource(AnimationEventFinder finder) { AnimationFinder() = finder; }

void ScriptExtension::SetInViewTest(Slot updateSlot, InViewTest test) {
  if (updateSlot == UpdateLightSlot || updateSlot == UpdateModelSlot) InViewTestOf(updateSlot) = test;
}

const char* ScriptExtension::GetSlotName(size_t slot) { return slot < kSlotCount ? kSlotTexts[slot].name : ""; }
const char* ScriptExtension::GetSlotFunction(size_t slot) {
  return slot < kSlotCount ? kSlotTexts[slot].function : "";
}

const ScriptExtension::SlotHook& ScriptExtension::HookOf(size_t slot) {
  static const std::array<SlotHook, kSlotCount> hooks = MakeAllHooks(std::make_index_sequence<kSlotCount>());
  return hooks[slot];
}

void ScriptExtension::Serialise(vlm::xml::Node* node) const {
  if (!node) return;
  for (const std::shared_ptr<Script>& script : mScripts) node->AppendElement("Script").SetText(script->GetId().GetText());
}

void ScriptExtension::Deserialise(const vlm::xml::Node* node) {
  ScriptManager* manager = mrl::Services::Get<ScriptManager>();
  if (!node || !manager) return;
  for (vlm::xml::Element element = node->FirstChildElement("Script"); element;
       element = element.NextSiblingElement("Script")) {
    const std::string id = element.GetText();
    if (id.empty()) continue;
    Script* script = manager->Load(mrl::Hash(id));
    if (script) AddOnce(mScripts, script->Share());
  }
}

void ScriptExtension::OnObjectRenamed(const mrl::Hash& oldName, const mrl::Hash& newName) {
  const bind::Table tables = ObjectTables();
  if (tables.IsNull() || !tables.HasSlot(oldName.GetText().c_str())) return;
  const bind::Object table = tables.GetSlot(oldName.GetText().c_str());
  tables.DeleteSlot(oldName.GetText().c_str());
  tables.SetValue(newName.GetText().c_str(), table);
}

// Works on the machine's stack directly: it runs once per script and event,
// every frame for the update slots.
template <typename... Args>
void ScriptExtension::CallScriptEvent(Script& script, const char* function, const Args&... arguments) {
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  if (!vm) return;
  bind::StackGuard guard(vm);
  const SQInteger root = sq_gettop(vm) + 1;
  sq_pushroottable(vm);
  // The function before the run stays on the stack, so that its closure
  // cannot be freed and its address taken by the new one.
  sq_pushstring(vm, function, -1);
  if (SQ_FAILED(sq_get(vm, root))) sq_pushnull(vm);
  script.Run();
  sq_pushstring(vm, function, -1);
  if (SQ_FAILED(sq_get(vm, root))) return;
  // Each run makes its functions anew; a function the run did not replace
  // was left by another script and is not this script's to call.
  HSQOBJECT before, after;
  sq_getstackobj(vm, root + 1, &before);
  sq_getstackobj(vm, root + 2, &after);
  const bool sameValue = sq_type(before) == sq_type(after) && before._unVal.pRefCounted == after._unVal.pRefCounted;
  if (sq_type(after) == OT_NULL || sameValue) return;
  sq_push(vm, root);
  std::string error;
  if (!bind::Value<mrl::Object*>::Push(vm, mObject, error)) return;
  if (!(bind::Value<std::decay_t<Args>>::Push(vm, arguments, error) && ...)) return;
  sq_call(vm, static_cast<SQInteger>(sizeof...(Args)) + 2, SQFalse, SQTrue);
}

template <typename... Args>
void ScriptExtension::Deliver(const ScriptSet& scripts, const char* function, const Args&... arguments) {
  const mrl::ObjectManager::EventWalkScope walk;  // before anything is called
  const ScriptSet snapshot = scripts;
  for (const std::shared_ptr<Script>& script : snapshot)
    if (Contains(scripts, script.get())) CallScriptEvent(*script, function, arguments...);
}

void ScriptExtension::Initialise() {
  const mrl::ObjectManager::EventWalkScope walk;
  const ScriptSet scripts = mScripts;
  for (const std::shared_ptr<Script>& script : scripts)
    CallScriptEvent(*script, "Initialise", script->GetId().GetText());
}

void ScriptExtension::Shutdown() {
  {
    const mrl::ObjectManager::EventWalkScope walk;
    const ScriptSet scripts = mScripts;
    for (auto script = scripts.rbegin(); script != scripts.rend(); ++script)
      CallScriptEvent(**script, "Shutdown", (*script)->GetId().GetText());
  }
  mScripts.clear();
}

void ScriptExtension::Update(const mrl::GameTime& gameTime) {
  const float seconds = static_cast<float>(gameTime.GetElapsedSeconds());
  DeliverUpdate(UpdateSlot, "Update", seconds);
  DeliverUpdate(UpdateLightSlot, "UpdateLight", seconds);
  DeliverUpdate(UpdateModelSlot, "UpdateModel", seconds);
}

void ScriptExtension::DeliverUpdate(size_t slot, const char* function, float seconds) {
  if (mEventSlots[slot].empty()) return;
  if (slot != UpdateSlot) {
    const InViewTest inView = InViewTestOf(slot);
    if (!inView || !inView(*mObject)) return;
  }
  Deliver(mEventSlots[slot], function, seconds);
}

template <size_t SlotNumber, typename... Args>
void ScriptExtension::OnSourceEvent(Args... arguments) {
  Deliver(mEventSlots[SlotNumber], kSlotTexts[SlotNumber].function, ScriptArgument(arguments)...);
}

template <size_t SlotNumber>
void ScriptExtension::OnAnimationEvent() {
  const AnimationKey& key = kAnimationKeys[SlotNumber - FirstAnimation];
  const std::string animation = key.animation;
  if (key.joint == kAnimationEnd) return Deliver(mEventSlots[SlotNumber], kSlotTexts[SlotNumber].function, animation);
  Deliver(mEventSlots[SlotNumber], kSlotTexts[SlotNumber].function, animation, key.joint, key.keyFrame);
}

void ScriptExtension::OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second) {
  Deliver(mMessageScripts[id], "OnMessage", static_cast<mrl::Int32>(id), first, second);
}

std::shared_ptr<Script> ScriptExtension::FindLoaded(const mrl::Hash& resourceId) const {
  ScriptManager* manager = mrl::Services::Get<ScriptManager>();
  Script* script = manager ? manager->Get(resourceId) : nullptr;
  return script ? script->Share() : nullptr;
}

bool ScriptExtension::RegisterScript(size_t slot, const mrl::Hash& resourceId) {
  if (slot >= kSlotCount) return false;
  const std::shared_ptr<Script> script = FindLoaded(resourceId);
  if (!script) return false;
  return AddOnce(mEventSlots[slot], script) && mEventSlots[slot].size() == 1;
}

bool ScriptExtension::UnregisterScript(size_t slot, const mrl::Hash& resourceId) {
  if (slot >= kSlotCount) return false;
  const std::shared_ptr<Script> script = FindLoaded(resourceId);
  if (!script) return false;
  return RemoveFrom(mEventSlots[slot], script.get()) && mEventSlots[slot].empty();
}

void ScriptExtension::Register(size_t slot, const mrl::Hash& resourceId) {
  if (slot == Message || slot >= kSlotCount) return;
  const bool first = RegisterScript(slot, resourceId);
  if (slot >= UpdateSlot && slot <= UpdateModelSlot) return CountUpdateRegistration(true);
  if (first) Hook(slot);
}

void ScriptExtension::Unregister(size_t slot, const mrl::Hash& resourceId) {
  if (slot == Message || slot >= kSlotCount) return;
  const bool last = UnregisterScript(slot, resourceId);
  if (slot >= UpdateSlot && slot <= UpdateModelSlot) return CountUpdateRegistration(false);
  if (last) Unhook(slot);
}

// Scripts may rely on the count: two "regupdate" calls need two
// "unregupdate" calls, whichever scripts made them.
void ScriptExtension::CountUpdateRegistration(bool join) {
  if (join) {
    if (mUpdateRegistrations++ == 0) JoinUpdateSet();
    return;
  }
  if (mUpdateRegistrations <= 0) return;
  if (--mUpdateRegistrations == 0) LeaveUpdateSet();
}

void ScriptExtension::Hook(size_t slot) {
  const SlotHook& hook = HookOf(slot);
  if (!hook.find) return;
  Source source = hook.find(*mObject);
  if (!source.list) return;  // no source now: the slot records its scripts only
  hook.add(this, source.list);
  mHooks[slot] = std::move(source);
}

void ScriptExtension::Unhook(size_t slot) {
  Source& held = mHooks[slot];
  if (!held.list) return;
  const SlotHook& hook = HookOf(slot);
  // A held filter block is the list itself. A service or component is looked
  // up again: it may be gone, and its list with it.
  if (held.block || hook.find(*mObject).list == held.list) hook.remove(this, held.list);
  held = Source();
}

void ScriptExtension::RegisterMessage(const mrl::Hash& resourceId, mrl::Uint32 messageId) {
  RegisterScript(Message, resourceId);
  const std::shared_ptr<Script> script = FindLoaded(resourceId);
  if (!script) return;
  ScriptSet& scripts = mMessageScripts[messageId];
  MessageManager* messages = mrl::Services::Get<MessageManager>();
  if (messages && scripts.empty() && !mMessageHooks.count(messageId)) {
    MessageManager::ReceiverList& receivers = messages->GetReceivers(messageId);
    receivers.Add<ScriptExtension, &ScriptExtension::OnMessage>(this);
    mMessageHooks[messageId] = &receivers;
  }
  AddOnce(scripts, script);
}

void ScriptExtension::UnregisterMessage(const mrl::Hash& resourceId, mrl::Uint32 messageId) {
  UnregisterScript(Message, resourceId);
  ScriptSet& scripts = mMessageScripts[messageId];
  if (!scripts.empty())
    if (const std::shared_ptr<Script> script = FindLoaded(resourceId)) RemoveFrom(scripts, script.get());
  if (!scripts.empty()) return;
  const auto hooked = mMessageHooks.find(messageId);
  if (hooked == mMessageHooks.end()) return;
  MessageManager* messages = mrl::Services::Get<MessageManager>();
  if (messages && messages->FindReceivers(messageId) == hooked->second)
    messages->FindReceivers(messageId)->Remove<ScriptExtension, &ScriptExtension::OnMessage>(this);
  mMessageHooks.erase(hooked);
}

void ScriptExtension::UnregisterMessages(const mrl::Hash& resourceId) {
  std::vector<mrl::Uint32> ids;
  for (const auto& [id, scripts] : mMessageScripts) ids.push_back(id);
  for (const mrl::Uint32 id : ids) UnregisterMessage(resourceId, id);
}

void ScriptExtension::UnregisterAll(const mrl::Hash& resourceId) {
  UnregisterMessages(resourceId);
  for (size_t slot = 0; slot < kSlotCount; ++slot)
    if (slot != Message) Unregister(slot, resourceId);
}

void ScriptExtension::ReleaseAllHooks() {
  for (size_t slot = 0; slot < kSlotCount; ++slot) Unhook(slot);
  MessageManager* messages = mrl::Services::Get<MessageManager>();
  for (const auto& [id, list] : mMessageHooks)
    if (messages && messages->FindReceivers(id) == list)
      messages->FindReceivers(id)->Remove<ScriptExtension, &ScriptExtension::OnMessage>(this);
  mMessageHooks.clear();
}

}  // namespace tvk::OC
