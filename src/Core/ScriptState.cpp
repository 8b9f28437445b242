#include "Core/ScriptState.h"

#include <Bind/Bind.h>

#include <algorithm>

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

std::vector<ScriptState*>& AllStates() {
  static std::vector<ScriptState*> states;
  return states;
}

std::shared_ptr<Script> LoadScript(const mrl::Hash& resourceId) {
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  Script* script = scripts ? scripts->Load(resourceId) : nullptr;
  return script ? script->Share() : nullptr;
}

mrl::Game* FindGame() { return mrl::Services::Get<mrl::Game>(); }

// An input manager's own event (layer kOwnEvent), or the same event of one
// layer of its filter stack, whose block the registration then holds.
template <typename Manager, typename List>
ScriptState::Source InputEvent(mrl::Int32 layer, List Manager::*own, List Manager::FilterEvent::*layered) {
  Manager* manager = mrl::Services::Get<Manager>();
  if (!manager) return {};
  if (layer == ScriptState::kOwnEvent) return {&(manager->*own), nullptr};
  if (layer < 0 || static_cast<size_t>(layer) >= manager->GetFilter().Size()) return {};
  std::shared_ptr<typename Manager::FilterEvent> block = manager->GetFilter().GetLayer(static_cast<size_t>(layer)).events;
  return {&((*block).*layered), block};
}

template <typename Service, typename List>
ScriptState::Source ServiceEvent(List Service::*event) {
  Service* service = mrl::Services::Get<Service>();
  return {service ? &(service->*event) : nullptr, nullptr};
}

ScriptState::Source MessageReceivers(mrl::Int32 id, bool create) {
  MessageManager* messages = mrl::Services::Get<MessageManager>();
  if (!messages) return {};
  const mrl::Uint32 messageId = static_cast<mrl::Uint32>(id);
  return {create ? &messages->GetReceivers(messageId) : messages->FindReceivers(messageId), nullptr};
}

// Joins and leaves a DelegateList with one handler of the state.
template <auto Handler, typename... Args>
struct Joiner {
  static void Add(ScriptState* state, void* list) {
    static_cast<DelegateList<Args...>*>(list)->template Add<ScriptState, Handler>(state);
  }
  static void Remove(ScriptState* state, void* list) {
    static_cast<DelegateList<Args...>*>(list)->template Remove<ScriptState, Handler>(state);
  }
};

}  // namespace

template <auto Handler, typename... Args>
ScriptState::EventHook ScriptState::MakeHook(void (ScriptState::*)(Args...), Source (*find)(mrl::Int32, bool)) {
  return EventHook{find, &Joiner<Handler, Args...>::Add, &Joiner<Handler, Args...>::Remove};
}

const ScriptState::EventHook& ScriptState::HookOf(Event event) {
  using Keyboard = vlm::KeyboardManager;
  using Mouse = vlm::MouseManager;
  // In the order of Event.
  static const EventHook hooks[] = {
      MakeHook<&ScriptState::OnKeyClick>(&ScriptState::OnKeyClick,
                                         [](mrl::Int32 layer, bool) {
                                           return InputEvent(layer, &Keyboard::OnKeyClick,
                                                             &Keyboard::FilterEvent::OnKeyClick);
                                         }),
      MakeHook<&ScriptState::OnKeyUp>(&ScriptState::OnKeyUp,
                                      [](mrl::Int32 layer, bool) {
                                        return InputEvent(layer, &Keyboard::OnKeyUp, &Keyboard::FilterEvent::OnKeyUp);
                                      }),
      MakeHook<&ScriptState::OnMouseClick>(&ScriptState::OnMouseClick,
                                           [](mrl::Int32 layer, bool) {
                                             return InputEvent(layer, &Mouse::OnMouseClick,
                                                               &Mouse::FilterEvent::OnMouseClick);
                                           }),
      MakeHook<&ScriptState::OnMouseUp>(&ScriptState::OnMouseUp,
                                        [](mrl::Int32 layer, bool) {
                                          return InputEvent(layer, &Mouse::OnMouseUp, &Mouse::FilterEvent::OnMouseUp);
                                        }),
      MakeHook<&ScriptState::OnLevelBeginLoad>(
          &ScriptState::OnLevelBeginLoad, [](mrl::Int32, bool) { return ServiceEvent(&LevelManager::OnLevelBeginLoad); }),
      MakeHook<&ScriptState::OnLevelLoad>(&ScriptState::OnLevelLoad,
                                          [](mrl::Int32, bool) { return ServiceEvent(&LevelManager::OnLevelLoad); }),
      MakeHook<&ScriptState::OnLevelUnload>(&ScriptState::OnLevelUnload,
                                            [](mrl::Int32, bool) { return ServiceEvent(&LevelManager::OnLevelUnload); }),
      MakeHook<&ScriptState::OnCheckpointScheduledSave>(
          &ScriptState::OnCheckpointScheduledSave,
          [](mrl::Int32, bool) { return ServiceEvent(&CheckpointSystem::OnCheckpointScheduledSave); }),
      MakeHook<&ScriptState::OnCheckpointBeginSave>(
          &ScriptState::OnCheckpointBeginSave,
          [](mrl::Int32, bool) { return ServiceEvent(&CheckpointSystem::OnCheckpointBeginSave); }),
      MakeHook<&ScriptState::OnCheckpointSave>(
          &ScriptState::OnCheckpointSave,
          [](mrl::Int32, bool) { return ServiceEvent(&CheckpointSystem::OnCheckpointSave); }),
      MakeHook<&ScriptState::OnCheckpointLoad>(
          &ScriptState::OnCheckpointLoad,
          [](mrl::Int32, bool) { return ServiceEvent(&CheckpointSystem::OnCheckpointLoad); }),
      MakeHook<&ScriptState::OnCheckpointBeginLoad>(
          &ScriptState::OnCheckpointBeginLoad,
          [](mrl::Int32, bool) { return ServiceEvent(&CheckpointSystem::OnCheckpointBeginLoad); }),
      MakeHook<&ScriptState::OnWindowResized>(
          &ScriptState::OnWindowResized,
          [](mrl::Int32, bool) { return ServiceEvent(&vlm::GameWindow::OnResolutionApplied); }),
      MakeHook<&ScriptState::OnMessage>(&ScriptState::OnMessage, &MessageReceivers),
      MakeHook<&ScriptState::OnObjectDestroy>(&ScriptState::OnObjectDestroy,
                                              [](mrl::Int32, bool) {
                                                return Source{&mrl::ObjectManager::Instance().OnObjectDestroy, nullptr};
                                              }),
      MakeHook<&ScriptState::OnScriptedEventPause>(
          &ScriptState::OnScriptedEventPause,
          [](mrl::Int32, bool) { return ServiceEvent(&ScriptedEventSystem::OnInputPaused); }),
      MakeHook<&ScriptState::OnScriptedEventUnpause>(
          &ScriptState::OnScriptedEventUnpause,
          [](mrl::Int32, bool) { return ServiceEvent(&ScriptedEventSystem::OnInputUnpaused); }),
  };
  static_assert(std::size(hooks) == static_cast<size_t>(Event::Count), "one hook per event, in the order of Event");
  return hooks[static_cast<size_t>(event)];
}

ScriptState::ScriptState(const mrl::Hash& resourceId, bool eventsWhilePaused)
    : mScript(LoadScript(resourceId)), mEventsWhilePaused(eventsWhilePaused) {
  AddToAllStates();
}

ScriptState::ScriptState(Script* script, bool eventsWhilePaused)
    : mScript(script ? script->Share() : nullptr), mEventsWhilePaused(eventsWhilePaused) {
  AddToAllStates();
}

ScriptState::~ScriptState() {
  UnregisterEverything();
  std::vector<ScriptState*>& states = AllStates();
  states.erase(std::remove(states.begin(), states.end(), this), states.end());
  std::vector<bool*>& flags = PauseSystem::ScriptStateRunningFlags();
  flags.erase(std::remove(flags.begin(), flags.end(), &mRunning), flags.end());
}

void ScriptState::AddToAllStates() {
  AllStates().push_back(this);
  PauseSystem::ScriptStateRunningFlags().push_back(&mRunning);
}

const std::vector<ScriptState*>& ScriptState::GetAllStates() { return AllStates(); }

void ScriptState::UnregisterEverything() {
  // Leaves what the script left registered: no event, pass list or receiver
  // list may go on pointing at a deleted state.
  for (const Registration& registration : mRegistrations) {
    const EventHook& hook = HookOf(registration.event);
    // A held filter block is the list itself; a service event is looked up
    // again, since the service may be gone (and its list with it).
    void* list = registration.source.block ? registration.source.list : hook.find(registration.key, false).list;
    if (list) hook.remove(this, list);
  }
  mRegistrations.clear();
  if (mrl::Game* game = FindGame()) {
    game->RemoveUpdatable(this);
    game->RemoveDrawable(this);
  }
  mUpdateFunctions.clear();
}

std::string ScriptState::GetScriptName() const { return mScript ? mScript->GetId().GetText() : std::string(); }

bool ScriptState::IsValidLayer(mrl::Int32 layer) { return layer >= 0 && layer < static_cast<mrl::Int32>(vlm::kFilterLayerCount); }

template <typename... Args>
void ScriptState::Call(const char* function, Args... arguments) {
  if (!mScript) return;
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  if (!vm) return;
  // The script may unload itself or destroy objects during the call.
  const std::shared_ptr<Script> script = mScript;
  const mrl::ObjectManager::EventWalkScope walk;
  bind::StackGuard guard(vm);
  script->Run();
  const bind::Function found(bind::Table::Root(vm), function);
  if (found.IsNull()) return;
  found.Execute(this, arguments...);
}

template <typename... Args>
void ScriptState::CallIfListening(const char* function, Args... arguments) {
  if (IsListening()) Call(function, arguments...);
}

void ScriptState::Activate() { Call("Activate"); }
void ScriptState::Deactivate() { Call("Deactivate"); }

void ScriptState::Resume() {
  mRunning = true;
  Call("Resume");
}

void ScriptState::Pause() {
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
    if (!IsListening()) return;
    const bool stillRegistered = std::any_of(mUpdateFunctions.begin(), mUpdateFunctions.end(),
                                             [&](const mrl::Hash& name) { return name.GetValue() == function.GetValue(); });
    if (stillRegistered) Call(function.GetText().c_str(), seconds);
  }
}

void ScriptState::Draw(const mrl::GameTime& gameTime) {
  CallIfListening("Draw", static_cast<float>(gameTime.GetElapsedSeconds()));
}

void ScriptState::RegisterUpdate(const std::string& function) {
  const mrl::Hash name(function);
  for (const mrl::Hash& registered : mUpdateFunctions)
    if (registered.GetValue() == name.GetValue()) return;
  if (mUpdateFunctions.empty())
    if (mrl::Game* game = FindGame()) game->AddUpdatable(this);
  mUpdateFunctions.push_back(name);
}

void ScriptState::UnregisterUpdate(const std::string& function) {
  const mrl::Hash name(function);
  const auto found = std::find_if(mUpdateFunctions.begin(), mUpdateFunctions.end(),
                                  [&](const mrl::Hash& registered) { return registered.GetValue() == name.GetValue(); });
  if (found == mUpdateFunctions.end()) return;
  mUpdateFunctions.erase(found);
  if (mUpdateFunctions.empty())
    if (mrl::Game* game = FindGame()) game->RemoveUpdatable(this);
}

void ScriptState::RegisterDraw() {
  if (mrl::Game* game = FindGame()) game->AddDrawable(this);
}

void ScriptState::UnregisterDraw() {
  if (mrl::Game* game = FindGame()) game->RemoveDrawable(this);
}

void ScriptState::Register(Event event, mrl::Int32 key) {
  const EventHook& hook = HookOf(event);
  Source source = hook.find(key, true);
  if (!source.list) return;
  hook.add(this, source.list);
  mRegistrations.push_back(Registration{event, key, std::move(source)});
}

void ScriptState::Unregister(Event event, mrl::Int32 key) {
  const EventHook& hook = HookOf(event);
  const Source source = hook.find(key, false);
  if (!source.list) return;
  const auto found = std::find_if(mRegistrations.begin(), mRegistrations.end(), [&](const Registration& registration) {
    return registration.event == event && registration.key == key && registration.source.list == source.list;
  });
  if (found == mRegistrations.end()) return;
  hook.remove(this, source.list);
  mRegistrations.erase(found);
}

void ScriptState::OnKeyClick(vlm::Key::Code key, mrl::Uint16 modifiers) {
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

void ScriptState::OnLevelBeginLoad(const char* level) { CallIfListening("OnLevelBeginLoad", std::string(level ? level : "")); }
void ScriptState::OnLevelLoad(const char* level) { CallIfListening("OnLevelLoad", std::string(level ? level : "")); }
void ScriptState::OnLevelUnload() { CallIfListening("OnLevelUnload"); }
void ScriptState::OnCheckpointScheduledSave() { CallIfListening("OnCheckpointScheduledSave"); }

void ScriptState::OnCheckpointBeginSave(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointBeginSave", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

void ScriptState::OnCheckpointSave(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointSave", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

void ScriptState::OnCheckpointLoad(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointLoad", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

void ScriptState::OnCheckpointBeginLoad(const char* level, mrl::Uint32 slot) {
  CallIfListening("OnCheckpointBeginLoad", std::string(level ? level : ""), static_cast<mrl::Int32>(slot));
}

void ScriptState::OnWindowResized(mrl::Uint32, mrl::Uint32, mrl::Uint32 windowWidth, mrl::Uint32 windowHeight,
                                  mrl::Uint16, float) {
  CallIfListening("OnWindowResized", static_cast<mrl::Int32>(windowWidth), static_cast<mrl::Int32>(windowHeight));
}

void ScriptState::OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second) {
  CallIfListening("OnMessage", static_cast<mrl::Int32>(id), first, second);
}

void ScriptState::OnObjectDestroy(mrl::Object* object) { CallIfListening("OnObjectDestroy", object); }
void ScriptState::OnScriptedEventPause() { CallIfListening("OnScriptedEventPause"); }
void ScriptState::OnScriptedEventUnpause() { CallIfListening("OnScriptedEventUnpause"); }

}  // namespace tvk
