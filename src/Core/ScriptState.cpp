/*
 * Implements a game state whose behaviour comes from a script. Each state is kept in a static list
 * of live states, and its running flag is listed with PauseSystem. A table maps each Event to two
 * functions: one finds the event's list, the other joins the matching handler. Register stores
 * each joined hook in mRegistrations, and Unregister, Deactivate and the destructor drop them,
 * which releases the hooks. The update-name list decides whether the state is among the game's
 * updatables. Update, Draw and the On handlers reach the script through Call.
 */
#include "Core/ScriptState.h"

#include <Bind/Bind.h>

#include <algorithm>
#include <type_traits>

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "Core/PauseSystem.h"
#include "Core/ScriptedEventSystem.h"
#include "Tools/MessageManager.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/Game.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

namespace tvk {

namespace {

// A function-local static, so the list exists before any state is built, whatever order statics
// initialise in. The constructors push and the destructor erases, so the list holds only live
// states, in construction order.
std::vector<ScriptState*>& AllStates() {
  static std::vector<ScriptState*> states;
  return states;
}

// Gives null when the script manager service is missing or the load fails. The state then has no
// script, and every Call does nothing.
std::shared_ptr<Script> LoadScript(const mrl::Hash& resourceId) {
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  Script* script = scripts ? scripts->Load(resourceId) : nullptr;
  return script ? script->Share() : nullptr;
}

mrl::Game* FindGame() { return mrl::Services::Get<mrl::Game>(); }

// Keys are stored as Int32, so the message id is cast back to the unsigned id the receiver lists
// use. The create flag is passed through: Register asks for a list to be made, while Unregister
// and the hook's release only look one up.
EventHook::Source MessageReceivers(mrl::Int32 id, bool create) {
  return MessageManager::FindReceiverList(static_cast<mrl::Uint32>(id), create);
}

}  // namespace

// The handler member is fixed at compile time inside a captureless lambda. The kind therefore
// stays two plain function pointers, and one table can hold handlers whose signatures all differ.
template <auto Handler>
ScriptState::EventKind ScriptState::MakeKind(EventHook::Source (*find)(mrl::Int32, bool)) {
  return EventKind{find, [](ScriptState* state, EventHook& hook, EventHook::Source source, EventHook::Finder findAgain) {
                     return hook.Join<Handler>(state, std::move(source), std::move(findAgain));
                   }};
}

// The table is built once, on first use. An Event's value is its index, so a new Event needs an
// entry at the same position.
const ScriptState::EventKind& ScriptState::KindOf(Event event) {
  using Keyboard = vlm::KeyboardManager;
  using Mouse = vlm::MouseManager;
  // In the order of Event.
  static const EventKind kinds[] = {
      MakeKind<&ScriptState::OnKeyClick>([](mrl::Int32 layer, bool) {
        // Input kinds use the key as the filter layer or kOwnEvent, and ignore the create flag.
        return EventHook::InputEvent(layer, &Keyboard::OnKeyClick, &Keyboard::FilterEvent::OnKeyClick);
      }),
      MakeKind<&ScriptState::OnKeyUp>([](mrl::Int32 layer, bool) {
        return EventHook::InputEvent(layer, &Keyboard::OnKeyUp, &Keyboard::FilterEvent::OnKeyUp);
      }),
      MakeKind<&ScriptState::OnMouseClick>([](mrl::Int32 layer, bool) {
        return EventHook::InputEvent(layer, &Mouse::OnMouseClick, &Mouse::FilterEvent::OnMouseClick);
      }),
      MakeKind<&ScriptState::OnMouseUp>([](mrl::Int32 layer, bool) {
        return EventHook::InputEvent(layer, &Mouse::OnMouseUp, &Mouse::FilterEvent::OnMouseUp);
      }),
      MakeKind<&ScriptState::OnLevelBeginLoad>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&LevelManager::OnLevelBeginLoad); }),
      MakeKind<&ScriptState::OnLevelLoad>([](mrl::Int32, bool) { return EventHook::ServiceEvent(&LevelManager::OnLevelLoad); }),
      MakeKind<&ScriptState::OnLevelUnload>([](mrl::Int32, bool) { return EventHook::ServiceEvent(&LevelManager::OnLevelUnload); }),
      MakeKind<&ScriptState::OnCheckpointScheduledSave>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&CheckpointSystem::OnCheckpointScheduledSave); }),
      MakeKind<&ScriptState::OnCheckpointBeginSave>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&CheckpointSystem::OnCheckpointBeginSave); }),
      MakeKind<&ScriptState::OnCheckpointSave>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&CheckpointSystem::OnCheckpointSave); }),
      MakeKind<&ScriptState::OnCheckpointLoad>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&CheckpointSystem::OnCheckpointLoad); }),
      MakeKind<&ScriptState::OnCheckpointBeginLoad>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&CheckpointSystem::OnCheckpointBeginLoad); }),
      MakeKind<&ScriptState::OnWindowResized>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&vlm::GameWindow::OnResolutionApplied); }),
      MakeKind<&ScriptState::OnMessage>(&MessageReceivers),
      MakeKind<&ScriptState::OnObjectDestroy>([](mrl::Int32, bool) {
        // The object manager's own list is used here, not one looked up as a service.
        return EventHook::Source{&mrl::ObjectManager::Instance().OnObjectDestroy, nullptr};
      }),
      MakeKind<&ScriptState::OnScriptedEventPause>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&ScriptedEventSystem::OnInputPaused); }),
      MakeKind<&ScriptState::OnScriptedEventUnpause>(
          [](mrl::Int32, bool) { return EventHook::ServiceEvent(&ScriptedEventSystem::OnInputUnpaused); }),
  };
  // Catches a missing or extra entry at compile time. Two entries swapped with each other still
  // compile.
  static_assert(std::size(kinds) == static_cast<size_t>(Event::Count), "one kind per event, in the order of Event");
  return kinds[static_cast<size_t>(event)];
}

ScriptState::ScriptState(const mrl::Hash& resourceId, bool eventsWhilePaused)
    : mScript(LoadScript(resourceId)), mEventsWhilePaused(eventsWhilePaused) {
  AddToAllStates();
}

// A null script gives a state whose calls all do nothing. A non-null script is shared, so the
// state keeps it alive.
ScriptState::ScriptState(Script* script, bool eventsWhilePaused)
    : mScript(script ? script->Share() : nullptr), mEventsWhilePaused(eventsWhilePaused) {
  AddToAllStates();
}

// Registrations go first, while the state is still whole. After that the state leaves both static
// lists, so PauseSystem no longer holds the address of mRunning.
ScriptState::~ScriptState() {
  UnregisterEverything();
  std::vector<ScriptState*>& states = AllStates();
  states.erase(std::remove(states.begin(), states.end(), this), states.end());
  std::vector<bool*>& flags = PauseSystem::ScriptStateRunningFlags();
  flags.erase(std::remove(flags.begin(), flags.end(), &mRunning), flags.end());
}

void ScriptState::AddToAllStates() {
  AllStates().push_back(this);
  // PauseSystem keeps the address of mRunning, which stays usable only because the destructor
  // removes it.
  PauseSystem::ScriptStateRunningFlags().push_back(&mRunning);
}

const std::vector<ScriptState*>& ScriptState::GetAllStates() { return AllStates(); }

void ScriptState::UnregisterEverything() {
  // Leaves what the script left registered: no event, pass list or receiver
  // list may go on pointing at a deleted state. Each hook leaves only a list
  // that is still there.
  mRegistrations.clear();
  // Without a game service there is nothing to leave. The names are cleared anyway, so a later
  // RegisterUpdate starts from an empty list.
  if (mrl::Game* game = FindGame()) {
    game->RemoveUpdatable(this);
    game->RemoveDrawable(this);
  }
  mUpdateFunctions.clear();
}

std::string ScriptState::GetScriptName() const { return mScript ? mScript->GetId().GetText() : std::string(); }

// Both bounds are checked, so a negative layer from a script fails as well.
bool ScriptState::IsValidLayer(mrl::Int32 layer) { return layer >= 0 && layer < static_cast<mrl::Int32>(vlm::kFilterLayerCount); }

// The copy of the shared pointer, not mScript, keeps the script alive. Arguments go on by value.
template <typename... Args>
void ScriptState::Call(const char* function, Args... arguments) {
  // The script may unload itself during the call: the share keeps it whole.
  if (const std::shared_ptr<Script> script = mScript) script->CallOwnFunction(function, this, arguments...);
}

template <typename... Args>
void ScriptState::CallIfListening(const char* function, Args... arguments) {
  if (IsListening()) Call(function, arguments...);
}

// Activate, Deactivate, Resume and Pause call the script whether or not the state is listening.
void ScriptState::Activate() { Call("Activate"); }
// A state is deactivated only as the manager drops it; it is deleted later,
// when the frame ends. What its script left registered goes now, so that the
// dropped state hears nothing meanwhile (a level replaced within a frame).
void ScriptState::Deactivate() {
  Call("Deactivate");
  UnregisterEverything();
}

void ScriptState::Resume() {
  // The flag is set before the call, so the script's Resume already runs in a listening state.
  mRunning = true;
  Call("Resume");
}

void ScriptState::Pause() {
  // The flag is cleared before the call. During Pause, a state not built to hear events while
  // paused has already stopped listening.
  mRunning = false;
  Call("Pause");
}

void ScriptState::Update(const mrl::GameTime& gameTime) {
  const float seconds = static_cast<float>(gameTime.GetElapsedSeconds());
  // The functions may register and unregister names meanwhile: the walk goes
  // over the names as they stood, skipping one unregistered before its turn;
  // names added are called from the next frame on.
  const std::vector<mrl::Hash> functions = mUpdateFunctions;
  for (const mrl::Hash& function : functions) {
    // If a function pauses a state that is not built to hear events while paused, the rest of this
    // frame's walk stops.
    if (!IsListening()) return;
    // Names are compared by hash value, the same test the register functions use. Example: with
    // names A and B, if A unregisters B, then B is skipped this frame.
    const bool stillRegistered = std::any_of(mUpdateFunctions.begin(), mUpdateFunctions.end(),
                                             [&](const mrl::Hash& name) { return name.GetValue() == function.GetValue(); });
    if (stillRegistered) Call(function.GetText().c_str(), seconds);
  }
}

void ScriptState::Draw(const mrl::GameTime& gameTime) {
  CallIfListening("Draw", static_cast<float>(gameTime.GetElapsedSeconds()));
}

// A duplicate hash returns early, so each name joins only once. Only the first name adds the state
// to the updatables. Example: regupdate() then regupdate("Tick") adds the state once, and each
// frame calls Update, then Tick.
void ScriptState::RegisterUpdate(const std::string& function) {
  const mrl::Hash name(function);
  for (const mrl::Hash& registered : mUpdateFunctions)
    if (registered.GetValue() == name.GetValue()) return;
  if (mUpdateFunctions.empty())
    if (mrl::Game* game = FindGame()) game->AddUpdatable(this);
  mUpdateFunctions.push_back(name);
}

// An unknown name returns without touching anything. Only the removal that empties the list takes
// the state out of the updatables.
void ScriptState::UnregisterUpdate(const std::string& function) {
  const mrl::Hash name(function);
  const auto found = std::find_if(mUpdateFunctions.begin(), mUpdateFunctions.end(),
                                  [&](const mrl::Hash& registered) { return registered.GetValue() == name.GetValue(); });
  if (found == mUpdateFunctions.end()) return;
  mUpdateFunctions.erase(found);
  if (mUpdateFunctions.empty())
    if (mrl::Game* game = FindGame()) game->RemoveUpdatable(this);
}

// No count is kept here, so a single UnregisterDraw asks the game to remove the state, whatever
// number of RegisterDraw calls came before.
void ScriptState::RegisterDraw() {
  if (mrl::Game* game = FindGame()) game->AddDrawable(this);
}

void ScriptState::UnregisterDraw() {
  if (mrl::Game* game = FindGame()) game->RemoveDrawable(this);
}

// The hook joins a list found with create set to true. findAgain is kept for the hook's release
// and only looks the list up again. A failed join stores nothing. A successful one is stored even
// when the same event and key are already held.
void ScriptState::Register(Event event, mrl::Int32 key) {
  const EventKind& kind = KindOf(event);
  EventHook hook;
  // The key is captured by value, so the lambda still works after Register returns.
  const auto findAgain = [find = kind.find, key] { return find(key, false); };
  if (!kind.join(this, hook, kind.find(key, true), findAgain)) return;
  mRegistrations.push_back(Registration{event, key, std::move(hook)});
}

void ScriptState::Unregister(Event event, mrl::Int32 key) {
  // When no list exists, no hook can be on it.
  const void* list = KindOf(event).find(key, false).list;
  if (!list) return;
  // Only the first matching record is erased, so after two registrations one Unregister leaves
  // one. A record whose hook sits on a list that has since been replaced does not match.
  const auto found = std::find_if(mRegistrations.begin(), mRegistrations.end(), [&](const Registration& registration) {
    return registration.event == event && registration.key == key && registration.hook.GetList() == list;
  });
  // Erasing releases the hook.
  if (found != mRegistrations.end()) mRegistrations.erase(found);
}

void ScriptState::OnKeyClick(vlm::Key::Code key, mrl::Uint16 modifiers) {
  // Enum and unsigned values are cast to Int32 before they reach the script.
  CallIfListening("OnKeyClick", static_cast<mrl::Int32>(key), static_cast<mrl::Int32>(modifiers));
}

void ScriptState::OnKeyUp(vlm::Key::Code key, mrl::Uint16 modifiers) {
  CallIfListening("OnKeyUp", static_cast<mrl::Int32>(key), static_cast<mrl::Int32>(modifiers));
}

void ScriptState::OnMouseClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
  CallIfListening("OnMouseClick", x, y, static_cast<mrl::Int32>(button));
}

void ScriptState::OnMouseUp(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
  CallIfListening("OnMouseUp", x, y, static_cast<mrl::Int32>(button));
}

// A null level name reaches the script as an empty string.
void ScriptState::OnLevelBeginLoad(const char* level) { CallIfListening("OnLevelBeginLoad", std::string(level ? level : "")); }
void ScriptState::OnLevelLoad(const char* level) { CallIfListening("OnLevelLoad", std::string(level ? level : "")); }
void ScriptState::OnLevelUnload() { CallIfListening("OnLevelUnload"); }
void ScriptState::OnCheckpointScheduledSave() { CallIfListening("OnCheckpointScheduledSave"); }

void ScriptState::OnCheckpointBeginSave(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointBeginSave", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

// The hook erases the list's type: the handler must take what it fires.
static_assert(std::is_same_v<decltype(CheckpointSystem::OnCheckpointSave), DelegateList<const char*, mrl::Uint32, bool>>);

void ScriptState::OnCheckpointSave(const char* level, mrl::Uint32 slot, bool written) {
  // One registration serves both outcomes: written picks the function, and the level and slot are
  // the same either way.
  CallIfListening(written ? "OnCheckpointSave" : "OnCheckpointSaveFailed", std::string(level ? level : ""),
                  static_cast<mrl::Int32>(slot));
}

void ScriptState::OnCheckpointLoad(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointLoad", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

void ScriptState::OnCheckpointBeginLoad(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointBeginLoad", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

void ScriptState::OnWindowResized(mrl::Uint32, mrl::Uint32, mrl::Uint32 windowWidth, mrl::Uint32 windowHeight,
                                  mrl::Uint16, float) {
  // Only the window size reaches the script. Resolution, bits per pixel and aspect ratio are
  // dropped.
  CallIfListening("OnWindowResized", static_cast<mrl::Int32>(windowWidth), static_cast<mrl::Int32>(windowHeight));
}

void ScriptState::OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second) {
  // The id is cast to Int32, just as regmessages casts the id it registers with.
  CallIfListening("OnMessage", static_cast<mrl::Int32>(id), first, second);
}

// The object pointer is handed to the script as it comes, while the destroy event is firing.
void ScriptState::OnObjectDestroy(mrl::Object* object) { CallIfListening("OnObjectDestroy", object); }
void ScriptState::OnScriptedEventPause() { CallIfListening("OnScriptedEventPause"); }
void ScriptState::OnScriptedEventUnpause() { CallIfListening("OnScriptedEventUnpause"); }

}  // namespace tvk
