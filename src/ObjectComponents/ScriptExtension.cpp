/*
 * Connects an object's scripts to engine events. The constructor gives the object a table under
 * g_root, and Deserialise loads the listed scripts. A script's reg/unreg call goes through
 * Register, which puts the script in a slot's set; the first script in a slot calls Hook, which
 * runs that slot's join function from a table that JoinOfSlot builds at compile time. The source
 * it joins is found on input layer 0, on a service, or through a component or animation finder
 * kept in static tables. When the source fires, the handler turns the arguments with
 * ScriptArgument and Deliver calls the slot's function in each script. The update slots instead
 * count calls and join the update set.
 */
#include "ObjectComponents/ScriptExtension.h"

#include <Bind/Bind.h>

#include <algorithm>
#include <sstream>
#include <type_traits>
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
// A function-local static is built on its first call, so a SetEventSource run by a start-up object
// in another file finds the table ready. Only FindComponentEvent reads it, for the component
// slots.
std::array<ErasedFinder, ScriptExtension::kSlotCount>& ComponentEventFinders() {
  static std::array<ErasedFinder, ScriptExtension::kSlotCount> finders;
  return finders;
}
}  // namespace detail

namespace {

using ExtensionClass = bind::Class<ScriptExtension, mrl::ObjectComponent>;

// Row i of kSlotTexts belongs to slot i. BindExtensionMembers prefixes the name, so row 0 gives
// regkeyclick and unregkeyclick, and Deliver calls the function column.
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
  // Handed to the finder as a std::string and sent to the script as its first argument after the
  // object.
  const char* animation;
  // Given to the finder, and to the script after the name unless it is kAnimationEnd.
  mrl::Int32 joint;
  mrl::Int32 keyFrame;
};
// End rows pass their keyFrame of 0 to the finder, but the script gets only the animation name.
constexpr mrl::Int32 kAnimationEnd = -1;
// 54 - 26 + 1 = 29 rows, one per animation slot.
constexpr size_t kAnimationSlotCount = ScriptExtension::LastAnimation - ScriptExtension::FirstAnimation + 1;
// Rows go by position: slot FirstAnimation + i reads row i. For example, slot 30
// (ruvevevedeathend) reads row 4 and slot 54 (switchtrigger) reads row 28.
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

// One finder serves all 29 animation slots. It is null until SetAnimationEventSource is called,
// and FindAnimationEvent reads it at every lookup.
ScriptExtension::AnimationEventFinder& AnimationFinder() {
  static ScriptExtension::AnimationEventFinder finder = nullptr;
  return finder;
}

// Index 0 is UpdateLightSlot and index 1 is any other slot. SetInViewTest and GetInViewTest only
// pass 14 or 15, and DeliverUpdate never passes 13, so index 1 is the model's.
ScriptExtension::InViewTest& InViewTestOf(size_t updateSlot) {
  static ScriptExtension::InViewTest tests[2] = {nullptr, nullptr};
  return tests[updateSlot == ScriptExtension::UpdateLightSlot ? 0 : 1];
}

// What the scripts receive for each kind of source argument.
mrl::Int32 ScriptArgument(vlm::Key::Code key) { return static_cast<mrl::Int32>(key); }
mrl::Int32 ScriptArgument(vlm::Mouse::Button button) { return static_cast<mrl::Int32>(button); }
mrl::Int32 ScriptArgument(mrl::Uint16 value) { return value; }
mrl::Int32 ScriptArgument(mrl::Int32 value) { return value; }
// Values above 2147483647 arrive negative on the usual two's-complement targets; for example,
// 4294967295 becomes -1.
mrl::Int32 ScriptArgument(mrl::Uint32 value) { return static_cast<mrl::Int32>(value); }
float ScriptArgument(float value) { return value; }
bool ScriptArgument(bool value) { return value; }
mrl::Object* ScriptArgument(mrl::Object* object) { return object; }
// A null level or text reaches the script as "".
std::string ScriptArgument(const char* text) { return text ? text : ""; }
std::string ScriptArgument(const std::string& text) { return text; }
// A position as the text "x|y|z", written as the standard stream writes floats.
std::string ScriptArgument(const mrl::Vector3f& position) {
  std::ostringstream text;
  // For example, (1, 2.5, -3) gives "1|2.5|-3". The stream's default precision of six significant
  // digits turns 1234567 into 1.23457e+06.
  text << position.x << '|' << position.y << '|' << position.z;
  return text.str();
}

// Layer 0 (FILTER_GAME) of an input manager's filter stack.
template <typename Manager, auto Event>
EventHook::Source FindLayer0Event(mrl::Object&) {
  // The object is ignored: input lists are the managers' own, and the parameter only matches the
  // Find signature that JoinSource expects.
  return EventHook::LayerEvent<Manager>(0, Event);
}

template <auto Event>
EventHook::Source FindServiceEvent(mrl::Object&) {
  // Like FindLayer0Event, this takes no notice of the object.
  return EventHook::ServiceEvent(Event);
}

template <size_t Slot>
EventHook::Source FindComponentEvent(mrl::Object& object) {
  // Read again at every lookup, so a finder registered after this slot's scripts is used the next
  // time the slot hooks.
  const detail::ErasedFinder& finder = detail::ComponentEventFinders()[Slot];
  // With no finder, or with a finder that returns null for this object, the source's list is null.
  return {finder ? finder(object) : nullptr, nullptr};
}

template <size_t Slot>
EventHook::Source FindAnimationEvent(mrl::Object& object) {
  // Slot - FirstAnimation picks the row; slot 26 reads row 0.
  const AnimationKey& key = kAnimationKeys[Slot - ScriptExtension::FirstAnimation];
  ScriptExtension::AnimationEventFinder finder = AnimationFinder();
  return {finder ? finder(object, key.animation, key.joint, key.keyFrame) : nullptr, nullptr};
}

// Joins the handler to the list that Find gives on the extension's object,
// looked up again the same way when the hook is released.
template <auto Handler, EventHook::Source (*Find)(mrl::Object&)>
bool JoinSource(ScriptExtension& extension, EventHook& hook) {
  // The lookup copies the object pointer rather than the extension. The hook calls it again on
  // release to find the list. Join's result tells Hook whether to keep the hook.
  mrl::Object* object = extension.mObject;
  return hook.Join<Handler>(&extension, [object] { return Find(*object); });
}

// The slot's handler takes the arguments of the slot's event list.
template <size_t Slot, EventHook::Source (*Find)(mrl::Object&), typename... Args>
ScriptExtension::SlotJoin JoinFor(const DelegateList<Args...>*) {
  // The list pointer is never dereferenced. Its type only gives Args, so OnSourceEvent<Slot,
  // Args...> takes exactly what the list fires.
  return &JoinSource<&ScriptExtension::OnSourceEvent<Slot, Args...>, Find>;
}

template <typename Owner, typename List>
const List* ListOf(List Owner::*) {
  // Returns a null pointer typed after the member, so JoinFor can deduce a list's arguments from a
  // member pointer without any instance.
  return nullptr;
}

// Picks each slot's join at compile time. A component slot that has no SlotEvent specialisation
// fails to compile, because the primary template has no definition.
template <size_t Slot>
ScriptExtension::SlotJoin JoinOfSlot() {
  using S = ScriptExtension;
  using Keys = vlm::KeyboardManager::FilterEvent;
  using Buttons = vlm::MouseManager::FilterEvent;
  using Keyboard = vlm::KeyboardManager;
  using Mouse = vlm::MouseManager;
  // Slots 0 to 8 join layer 0 of the keyboard or mouse manager. Slots 12 to 15 get null, so Hook
  // does nothing for them: messages go through RegisterMessage and the update slots through
  // Update. CheckpointSave uses its own handler so that it can choose the function.
  if constexpr (Slot == S::KeyClick) return JoinFor<Slot, &FindLayer0Event<Keyboard, &Keys::OnKeyClick>>(ListOf(&Keys::OnKeyClick));
  else if constexpr (Slot == S::KeyUp) return JoinFor<Slot, &FindLayer0Event<Keyboard, &Keys::OnKeyUp>>(ListOf(&Keys::OnKeyUp));
  else if constexpr (Slot == S::KeyDown) return JoinFor<Slot, &FindLayer0Event<Keyboard, &Keys::OnKeyDown>>(ListOf(&Keys::OnKeyDown));
  else if constexpr (Slot == S::MouseClick) return JoinFor<Slot, &FindLayer0Event<Mouse, &Buttons::OnMouseClick>>(ListOf(&Buttons::OnMouseClick));
  else if constexpr (Slot == S::MouseUp) return JoinFor<Slot, &FindLayer0Event<Mouse, &Buttons::OnMouseUp>>(ListOf(&Buttons::OnMouseUp));
  else if constexpr (Slot == S::MouseDown) return JoinFor<Slot, &FindLayer0Event<Mouse, &Buttons::OnMouseDown>>(ListOf(&Buttons::OnMouseDown));
  else if constexpr (Slot == S::MouseMove) return JoinFor<Slot, &FindLayer0Event<Mouse, &Buttons::OnMouseMove>>(ListOf(&Buttons::OnMouseMove));
  else if constexpr (Slot == S::MouseDrag) return JoinFor<Slot, &FindLayer0Event<Mouse, &Buttons::OnMouseDrag>>(ListOf(&Buttons::OnMouseDrag));
  else if constexpr (Slot == S::MouseWheel) return JoinFor<Slot, &FindLayer0Event<Mouse, &Buttons::OnMouseWheel>>(ListOf(&Buttons::OnMouseWheel));
  else if constexpr (Slot >= S::Message && Slot <= S::UpdateModelSlot) return nullptr;  // no source of their own
  else if constexpr (Slot >= S::FirstAnimation && Slot <= S::LastAnimation)
    return &JoinSource<&ScriptExtension::OnAnimationEvent<Slot>, &FindAnimationEvent<Slot>>;
  else if constexpr (Slot == S::LevelBeginLoad)
    return JoinFor<Slot, &FindServiceEvent<&LevelManager::OnLevelBeginLoad>>(ListOf(&LevelManager::OnLevelBeginLoad));
  else if constexpr (Slot == S::LevelLoad)
    return JoinFor<Slot, &FindServiceEvent<&LevelManager::OnLevelLoad>>(ListOf(&LevelManager::OnLevelLoad));
  else if constexpr (Slot == S::LevelUnload)
    return JoinFor<Slot, &FindServiceEvent<&LevelManager::OnLevelUnload>>(ListOf(&LevelManager::OnLevelUnload));
  else if constexpr (Slot == S::CheckpointSave)
    return &JoinSource<&ScriptExtension::OnCheckpointSave, &FindServiceEvent<&CheckpointSystem::OnCheckpointSave>>;
  else if constexpr (Slot == S::CheckpointLoad)
    return JoinFor<Slot, &FindServiceEvent<&CheckpointSystem::OnCheckpointLoad>>(ListOf(&CheckpointSystem::OnCheckpointLoad));
  else if constexpr (Slot == S::CheckpointBeginLoad)
    return JoinFor<Slot, &FindServiceEvent<&CheckpointSystem::OnCheckpointBeginLoad>>(
        ListOf(&CheckpointSystem::OnCheckpointBeginLoad));
  else  // a component of the same object
    return JoinFor<Slot, &FindComponentEvent<Slot>>(static_cast<const typename S::SlotEvent<Slot>::List*>(nullptr));
}

template <size_t... Slots>
std::array<ScriptExtension::SlotJoin, ScriptExtension::kSlotCount> MakeAllJoins(std::index_sequence<Slots...>) {
  // One join per slot, 62 in all, built the first time JoinOf is called.
  return {JoinOfSlot<Slots>()...};
}

void BindExtensionMembers(ExtensionClass& scriptClass) {
  // Skips Message, which takes an extra id; this leaves 61 slots and 122 bound functions, plus the
  // four message functions below.
  for (size_t slot = 0; slot < ScriptExtension::kSlotCount; ++slot) {
    if (slot == ScriptExtension::Message) continue;
    const std::string name = kSlotTexts[slot].name;
    // The lambda copies slot, so each bound pair keeps its own slot number. The script's id text
    // is hashed before lookup.
    scriptClass
        .Func(("reg" + name).c_str(),
              [slot](ScriptExtension& extension, const std::string& id) { extension.Register(slot, mrl::Hash(id)); })
        .Func(("unreg" + name).c_str(), [slot](ScriptExtension& extension, const std::string& id) {
          extension.Unregister(slot, mrl::Hash(id));
        });
  }
  // The message id comes in as a script integer and is cast, so -1 becomes 4294967295.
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
// The script-class binding is given BindExtensionMembers to add the reg/unreg functions.
const ScriptClassBinding<ScriptExtension> sScriptClass(&BindExtensionMembers);

// The table g_root that the game's scripts make; null before they have.
bind::Table ObjectTables() {
  // Returns a null table when there is no VM, and every caller checks IsNull before using the
  // result.
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  if (!vm) return bind::Table();
  return bind::Table(bind::Table::Root(vm).GetSlot("g_root"));
}

// Compares by pointer, so two shared pointers to the same Script count as one.
bool Contains(const ScriptExtension::ScriptSet& scripts, const Script* script) {
  return std::any_of(scripts.begin(), scripts.end(),
                     [script](const std::shared_ptr<Script>& held) { return held.get() == script; });
}

// Adds the script once; true when it was not there.
bool AddOnce(ScriptExtension::ScriptSet& scripts, const std::shared_ptr<Script>& script) {
  // Appending keeps registration order, which is the order Deliver calls in.
  if (Contains(scripts, script.get())) return false;
  scripts.push_back(script);
  return true;
}

bool RemoveFrom(ScriptExtension::ScriptSet& scripts, const Script* script) {
  // Removes the first match only; AddOnce keeps at most one per set.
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
  // While g_root is not there, the object gets no table here.
  const bind::Table tables = ObjectTables();
  if (tables.IsNull()) return;
  tables.SetValue(owner.GetName().GetText().c_str(), bind::Table(tables.GetVM()));
}

ScriptExtension::~ScriptExtension() {
  // Hooks are released first, so no source can call into the extension while the rest of it is
  // taken down.
  ReleaseAllHooks();
  LeaveUpdateSet();
  const bind::Table tables = ObjectTables();
  // Deletes by the current name, the name OnObjectRenamed last moved the table to.
  if (!tables.IsNull()) tables.DeleteSlot(mObject->GetName().GetText().c_str());
}

void ScriptExtension::SetAnimationEventSource(AnimationEventFinder finder) { AnimationFinder() = finder; }

void ScriptExtension::SetInViewTest(Slot updateSlot, InViewTest test) {
  // Other slots are ignored: InViewTestOf would map them to index 1 and overwrite the model's
  // test.
  if (updateSlot == UpdateLightSlot || updateSlot == UpdateModelSlot) InViewTestOf(updateSlot) = test;
}

ScriptExtension::AnimationEventFinder ScriptExtension::GetAnimationEventSource() { return AnimationFinder(); }

ScriptExtension::InViewTest ScriptExtension::GetInViewTest(Slot updateSlot) {
  return updateSlot == UpdateLightSlot || updateSlot == UpdateModelSlot ? InViewTestOf(updateSlot) : nullptr;
}

// Out-of-range slots give "" rather than null.
const char* ScriptExtension::GetSlotName(size_t slot) { return slot < kSlotCount ? kSlotTexts[slot].name : ""; }
const char* ScriptExtension::GetSlotFunction(size_t slot) {
  return slot < kSlotCount ? kSlotTexts[slot].function : "";
}

// The slot must be below kSlotCount; Hook checks this before calling.
ScriptExtension::SlotJoin ScriptExtension::JoinOf(size_t slot) {
  static const std::array<SlotJoin, kSlotCount> joins = MakeAllJoins(std::make_index_sequence<kSlotCount>());
  return joins[slot];
}

bool ScriptExtension::IsHooked(size_t slot) const {
  const auto found = mHooks.find(slot);
  // Only a stored hook that still reports joined counts. A join that failed is never stored.
  return found != mHooks.end() && found->second.IsJoined();
}

void ScriptExtension::Serialise(vlm::xml::Node* node) const {
  if (!node) return;
  // Written in list order, so Deserialise restores the same order and the same Initialise order.
  for (const std::shared_ptr<Script>& script : mScripts) node->AppendElement("Script").SetText(script->GetId().GetText());
}

void ScriptExtension::Deserialise(const vlm::xml::Node* node) {
  ScriptManager* manager = mrl::Services::Get<ScriptManager>();
  // Deserialise appends without clearing: ids already listed are skipped by AddOnce, and empty or
  // unloadable ids are passed over.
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
  // The table is read before its slot is deleted, so the value survives to be set under the new
  // name. With no old slot, nothing moves.
  const bind::Object table = tables.GetSlot(oldName.GetText().c_str());
  tables.DeleteSlot(oldName.GetText().c_str());
  tables.SetValue(newName.GetText().c_str(), table);
}

template <typename... Args>
void ScriptExtension::CallScriptEvent(Script& script, const char* function, const Args&... arguments) {
  // The object always comes first, so a key handler runs as OnKeyClick(object, key).
  script.CallOwnFunction(function, mObject, arguments...);
}

template <typename... Args>
void ScriptExtension::Deliver(const ScriptSet& scripts, const char* function, const Args&... arguments) {
  const mrl::ObjectManager::EventWalkScope walk;  // before anything is called
  // The copy holds shared pointers, which keeps each script alive while its function runs even if
  // it leaves the set. scripts still refers to the live set, which is checked again before each
  // turn.
  const ScriptSet snapshot = scripts;
  for (const std::shared_ptr<Script>& script : snapshot)
    if (Contains(scripts, script.get())) CallScriptEvent(*script, function, arguments...);
}

void ScriptExtension::Initialise() {
  const mrl::ObjectManager::EventWalkScope walk;
  // Every listed script gets its Initialise with its own id text, with no check against the list
  // between calls.
  const ScriptSet scripts = mScripts;
  for (const std::shared_ptr<Script>& script : scripts)
    CallScriptEvent(*script, "Initialise", script->GetId().GetText());
}

void ScriptExtension::Shutdown() {
  {
    const mrl::ObjectManager::EventWalkScope walk;
    const ScriptSet scripts = mScripts;
    // Reverse order, so the script initialised last shuts down first.
    for (auto script = scripts.rbegin(); script != scripts.rend(); ++script)
      CallScriptEvent(**script, "Shutdown", (*script)->GetId().GetText());
  }
  // The walk's scope has already closed. Clearing drops only this list's ownership; the slot sets
  // keep theirs.
  mScripts.clear();
}

void ScriptExtension::Update(const mrl::GameTime& gameTime) {
  const float seconds = static_cast<float>(gameTime.GetElapsedSeconds());
  DeliverUpdate(UpdateSlot, "Update", seconds);
  DeliverUpdate(UpdateLightSlot, "UpdateLight", seconds);
  DeliverUpdate(UpdateModelSlot, "UpdateModel", seconds);
}

void ScriptExtension::DeliverUpdate(size_t slot, const char* function, float seconds) {
  // An empty slot returns before the in-view test runs. The update set is joined by a registration
  // in any of slots 13 to 15, so slot 13 may well be empty here.
  if (mEventSlots[slot].empty()) return;
  if (slot != UpdateSlot) {
    const InViewTest inView = InViewTestOf(slot);
    // With no test registered, UpdateLight and UpdateModel are never delivered.
    if (!inView || !inView(*mObject)) return;
  }
  Deliver(mEventSlots[slot], function, seconds);
}

template <size_t SlotNumber, typename... Args>
void ScriptExtension::OnSourceEvent(Args... arguments) {
  // For example, a SignalEvent of (position, 3, "x") reaches the script as (object, "px|py|pz", 3,
  // "x").
  Deliver(mEventSlots[SlotNumber], kSlotTexts[SlotNumber].function, ScriptArgument(arguments)...);
}

template <size_t SlotNumber>
void ScriptExtension::OnAnimationEvent() {
  const AnimationKey& key = kAnimationKeys[SlotNumber - FirstAnimation];
  const std::string animation = key.animation;
  // Slot 30 calls OnRuveveveDeathEnd(object, "RuveveveDeath"). Slot 54 calls
  // OnSwitchTrigger(object, "FlipSwitch", 0, 35).
  if (key.joint == kAnimationEnd) return Deliver(mEventSlots[SlotNumber], kSlotTexts[SlotNumber].function, animation);
  Deliver(mEventSlots[SlotNumber], kSlotTexts[SlotNumber].function, animation, key.joint, key.keyFrame);
}

void ScriptExtension::OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second) {
  // operator[] adds an empty set for an unregistered id, which delivers nothing. Entries are never
  // erased, and unordered_map references survive rehashing, so the reference stays valid if a
  // script registers a new id mid-walk.
  Deliver(mMessageScripts[id], "OnMessage", static_cast<mrl::Int32>(id), first, second);
}

// The hook erases the list's type: the handler must take what it fires.
static_assert(std::is_same_v<decltype(CheckpointSystem::OnCheckpointSave), DelegateList<const char*, mrl::Uint32, bool>>);

void ScriptExtension::OnCheckpointSave(const char* level, mrl::Uint32 slot, bool written) {
  // Both functions get (level, slot); the written flag itself is not passed.
  Deliver(mEventSlots[CheckpointSave], written ? kSlotTexts[CheckpointSave].function : "OnCheckpointSaveFailed",
          ScriptArgument(level), ScriptArgument(slot));
}

std::shared_ptr<Script> ScriptExtension::FindLoaded(const mrl::Hash& resourceId) const {
  ScriptManager* manager = mrl::Services::Get<ScriptManager>();
  // Get only finds scripts that are already loaded, unlike Deserialise's Load. A script that was
  // never loaded cannot register.
  Script* script = manager ? manager->Get(resourceId) : nullptr;
  return script ? script->Share() : nullptr;
}

bool ScriptExtension::RegisterScript(size_t slot, const mrl::Hash& resourceId) {
  if (slot >= kSlotCount) return false;
  const std::shared_ptr<Script> script = FindLoaded(resourceId);
  if (!script) return false;
  // Example: in an empty slot, A gives true. Then B gives false, and A again gives false because
  // AddOnce refuses it.
  return AddOnce(mEventSlots[slot], script) && mEventSlots[slot].size() == 1;
}

bool ScriptExtension::UnregisterScript(size_t slot, const mrl::Hash& resourceId) {
  if (slot >= kSlotCount) return false;
  const std::shared_ptr<Script> script = FindLoaded(resourceId);
  if (!script) return false;
  // The removal must happen and leave the slot empty. Removing A from {A, B} gives false.
  return RemoveFrom(mEventSlots[slot], script.get()) && mEventSlots[slot].empty();
}

void ScriptExtension::Register(size_t slot, const mrl::Hash& resourceId) {
  if (slot == Message || slot >= kSlotCount) return;
  const bool first = RegisterScript(slot, resourceId);
  // The count rises on every call, even when RegisterScript refused the script.
  if (slot >= UpdateSlot && slot <= UpdateModelSlot) return CountUpdateRegistration(true);
  if (first) Hook(slot);
}

void ScriptExtension::Unregister(size_t slot, const mrl::Hash& resourceId) {
  if (slot == Message || slot >= kSlotCount) return;
  const bool last = UnregisterScript(slot, resourceId);
  // The count falls on every call, whether or not the script was in the slot.
  if (slot >= UpdateSlot && slot <= UpdateModelSlot) return CountUpdateRegistration(false);
  if (last) Unhook(slot);
}

// Scripts may rely on the count: two "regupdate" calls need two
// "unregupdate" calls, whichever scripts made them.
void ScriptExtension::CountUpdateRegistration(bool join) {
  if (join) {
    // Example: reg, reg gives 2 and joins once. Then unreg gives 1 and stays joined, and unreg
    // again gives 0 and leaves.
    if (mUpdateRegistrations++ == 0) JoinUpdateSet();
    return;
  }
  // Never below zero: an extra unreg at 0 is ignored.
  if (mUpdateRegistrations <= 0) return;
  if (--mUpdateRegistrations == 0) LeaveUpdateSet();
}

void ScriptExtension::Hook(size_t slot) {
  const SlotJoin join = slot < kSlotCount ? JoinOf(slot) : nullptr;
  if (!join) return;
  EventHook hook;
  // No source now: the slot records its scripts only.
  if (join(*this, hook)) mHooks[slot] = std::move(hook);
}

// The hook leaves only a list that is still there: a service or component
// may be gone, and its list with it.
void ScriptExtension::Unhook(size_t slot) { mHooks.erase(slot); }

void ScriptExtension::RegisterMessage(const mrl::Hash& resourceId, mrl::Uint32 messageId) {
  // The script is also put in slot 12, so GetSlotSize shows message users; delivery reads
  // mMessageScripts.
  RegisterScript(Message, resourceId);
  const std::shared_ptr<Script> script = FindLoaded(resourceId);
  if (!script) return;
  ScriptSet& scripts = mMessageScripts[messageId];
  // The join is tried only while the id's set is empty and no hook is held. It passes
  // FindReceiverList with true for the join and with false for the later lookup.
  if (scripts.empty() && !mMessageHooks.count(messageId)) {
    EventHook hook;
    if (hook.Join<&ScriptExtension::OnMessage>(this, MessageManager::FindReceiverList(messageId, true),
                                               [messageId] { return MessageManager::FindReceiverList(messageId, false); }))
      mMessageHooks.emplace(messageId, std::move(hook));
  }
  AddOnce(scripts, script);
}

void ScriptExtension::UnregisterMessage(const mrl::Hash& resourceId, mrl::Uint32 messageId) {
  // Every call takes the script out of slot 12, whichever message it was registered for.
  UnregisterScript(Message, resourceId);
  ScriptSet& scripts = mMessageScripts[messageId];
  if (!scripts.empty())
    if (const std::shared_ptr<Script> script = FindLoaded(resourceId)) RemoveFrom(scripts, script.get());
  // An empty set drops the id's hook. Its map entry stays, empty.
  if (scripts.empty()) mMessageHooks.erase(messageId);
}

void ScriptExtension::UnregisterMessages(const mrl::Hash& resourceId) {
  std::vector<mrl::Uint32> ids;
  // The ids are copied first, so the loop does not walk the map while UnregisterMessage works on
  // it.
  for (const auto& [id, scripts] : mMessageScripts) ids.push_back(id);
  for (const mrl::Uint32 id : ids) UnregisterMessage(resourceId, id);
}

void ScriptExtension::UnregisterAll(const mrl::Hash& resourceId) {
  UnregisterMessages(resourceId);
  // Unregister lowers the update count once for each of slots 13 to 15, whatever the script
  // registered there, so unregevents lowers it by up to three.
  for (size_t slot = 0; slot < kSlotCount; ++slot)
    if (slot != Message) Unregister(slot, resourceId);
}

void ScriptExtension::ReleaseAllHooks() {
  // Destroying each hook leaves its list. The slot sets, the message sets and the update count
  // stay as they are.
  mHooks.clear();
  mMessageHooks.clear();
}

}  // namespace tvk::OC
