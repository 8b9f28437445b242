#pragma once
#include <Bind/Life.h>

#include <memory>
#include <string>
#include <vector>

#include "Tools/EventHook.h"
#include "mrl/GameState.h"
#include "mrl/Hash.h"
#include "mrl/IDrawable.h"
#include "mrl/IUpdatable.h"
#include "mrl/Types.h"
#include "vlm/Input/KeyCodes.h"
#include "vlm/Input/MouseButtons.h"

namespace mrl {
class Object;
}

namespace tvk {

class Script;

// A game state whose behaviour is a script. The game-state manager's calls
// become the script functions "Activate", "Deactivate", "Pause" and "Resume"
// (after "Deactivate" the state leaves every registration the script left);
// the registered update functions run every frame and "Draw" in the draw
// pass; engine events the script registers for (keys, mouse buttons, level
// and checkpoint events, window size, messages, object destruction, cut-scene
// input pauses) call the script functions "On" + the event. A checkpoint
// save that was not written calls "OnCheckpointSaveFailed" in place of
// "OnCheckpointSave" (same arguments; registered with the same call).
//
// Every call first runs the script's top-level code again (so it defines its
// functions anew), then calls the function from the root table with the
// state as first argument, when the script defined it: a function another
// script left in the root table is not called (Script::CallOwnFunction, the
// rule script extensions keep too).
//
// A state is listening while it runs or when it was built to hear events
// while paused; updates, draws and events reach the script only then. The
// four game-state calls reach it always. The state holds a share of its
// script, and when destroyed it leaves every event, the game's updatables
// and its drawables, whatever the script did or forgot to do.
class ScriptState : public mrl::GameState, public mrl::IUpdatable, public mrl::IDrawable, public bind::Tracked {
 public:
  // The events a state can hear. The input events take a filter layer, or
  // kOwnEvent for the manager's own event; the messages take a message id.
  enum class Event {
    KeyClick,
    KeyUp,
    MouseClick,
    MouseUp,
    LevelBeginLoad,
    LevelLoad,
    LevelUnload,
    CheckpointScheduledSave,
    CheckpointBeginSave,
    CheckpointSave,
    CheckpointLoad,
    CheckpointBeginLoad,
    WindowResized,
    Messages,
    ObjectDestroy,
    ScriptedEventPause,
    ScriptedEventUnpause,
    Count
  };
  static constexpr mrl::Int32 kOwnEvent = EventHook::kOwnEvent;

  // The script of the resource id, loaded through the script manager.
  explicit ScriptState(const mrl::Hash& resourceId, bool eventsWhilePaused = false);
  // A script already loaded (null: a state that does nothing).
  explicit ScriptState(Script* script, bool eventsWhilePaused = false);
  ~ScriptState() override;

  void Activate() override;
  void Deactivate() override;
  void Resume() override;
  void Pause() override;
  // Registered update functions, in registration order, with the frame's
  // seconds; runs only while the state is among the game's updatables.
  void Update(const mrl::GameTime& gameTime) override;
  // The script's "Draw" with the frame's seconds; runs only while the state
  // is among the game's drawables.
  void Draw(const mrl::GameTime& gameTime) override;

  // Every live state, in order of construction.
  static const std::vector<ScriptState*>& GetAllStates();

  bool IsRunning() const { return mRunning; }
  // The running flag alone: no "Pause" or "Resume" call.
  void SetRunning(bool running) { mRunning = running; }
  bool GetEventsWhilePaused() const { return mEventsWhilePaused; }
  bool IsListening() const { return mRunning || mEventsWhilePaused; }
  Script* GetScript() const { return mScript.get(); }
  // The text of the script's id; empty when the script did not load.
  std::string GetScriptName() const;

  // The update function of that name joins (the first one adds the state to
  // the game's updatables) or leaves (the last one takes it out). A name
  // already there, or not there, is ignored.
  void RegisterUpdate(const std::string& function = "Update");
  void UnregisterUpdate(const std::string& function = "Update");
  const std::vector<mrl::Hash>& GetUpdateFunctions() const { return mUpdateFunctions; }
  // Adds the state to the game's drawables / takes it out.
  void RegisterDraw();
  void UnregisterDraw();

  // One delegate of the state joins / leaves the event. The source is looked
  // up in the service registry at each call; a missing source, or an input
  // layer the manager's filter stack does not have, changes nothing.
  // Registering twice delivers twice.
  void Register(Event event, mrl::Int32 key = kOwnEvent);
  void Unregister(Event event, mrl::Int32 key = kOwnEvent);
  // The registrations the state holds now.
  size_t GetRegistrationCount() const { return mRegistrations.size(); }

  // The input-filter layers a "reg..." function accepts: 0 to 3.
  static bool IsValidLayer(mrl::Int32 layer);

 private:
  // How one kind of event is found and joined. `find` gives the event list
  // now; `create` is false when only an existing list will do (message
  // receiver lists are made by the first registration). `join` joins the
  // kind's handler to the source, `findAgain` serving its release.
  struct EventKind {
    EventHook::Source (*find)(mrl::Int32 key, bool create);
    bool (*join)(ScriptState* state, EventHook& hook, EventHook::Source source, EventHook::Finder findAgain);
  };
  struct Registration {
    Event event;
    mrl::Int32 key;
    EventHook hook;
  };

  static const EventKind& KindOf(Event event);
  template <auto Handler>
  static EventKind MakeKind(EventHook::Source (*find)(mrl::Int32, bool));
  void AddToAllStates();
  void UnregisterEverything();

  // Runs the top-level code, then the script's own root function with the
  // state and the arguments. Nothing without a script.
  template <typename... Args>
  void Call(const char* function, Args... arguments);
  template <typename... Args>
  void CallIfListening(const char* function, Args... arguments);

  // The event handlers.
  void OnKeyClick(vlm::Key::Code key, mrl::Uint16 modifiers);
  void OnKeyUp(vlm::Key::Code key, mrl::Uint16 modifiers);
  void OnMouseClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button);
  void OnMouseUp(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button);
  void OnLevelBeginLoad(const char* level);
  void OnLevelLoad(const char* level);
  void OnLevelUnload();
  void OnCheckpointScheduledSave();
  void OnCheckpointBeginSave(const char* level, mrl::Uint32 slot);
  void OnCheckpointSave(const char* level, mrl::Uint32 slot, bool written);
  void OnCheckpointLoad(const char* level, mrl::Uint32 slot);
  void OnCheckpointBeginLoad(const char* level, mrl::Uint32 slot);
  void OnWindowResized(mrl::Uint32 resolutionWidth, mrl::Uint32 resolutionHeight, mrl::Uint32 windowWidth,
                       mrl::Uint32 windowHeight, mrl::Uint16 bitsPerPixel, float aspectRatio);
  void OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second);
  void OnObjectDestroy(mrl::Object* object);
  void OnScriptedEventPause();
  void OnScriptedEventUnpause();

  std::shared_ptr<Script> mScript;
  bool mRunning = true;
  bool mEventsWhilePaused = false;
  std::vector<mrl::Hash> mUpdateFunctions;
  std::vector<Registration> mRegistrations;
};

}  // namespace tvk
