// The script of level01 (events.nut). It runs as a persistent game state while the level
// is loaded; every call into it runs this top level first, so it keeps its
// state in root slots created once.
if (!("g_level01" in getroottable())) {
  ::g_level01 <- { activations = 0 };
}

function Activate(state) {
  g_level01.activations++;
  state.reglevelunload();
  print("level01: the level script is running.");
  // A click greets the level (the sound group "SOUND" of game/sounds/Tavik.xml).
  _sounds.playsnd("click");
  // Evening falls over the first minute.
  _levels.transitionlights("dusk", 60.0);
  CutsceneActivate(state);  // the sample cut scene on the key C (below)
}

function Deactivate(state) {
  print("level01: the level script stops.");
}

function OnLevelUnload(state) {
  print("level01: leaving the level.");
}

// --- Cut scene: the key C plays the sample cut scene scripts/events/intro.nut.
// The level script hears when the cut scene takes input away and gives it
// back, and starts no second one meanwhile.
function CutsceneActivate(state) {
  g_level01.cutscenePlaying <- false;
  state.regkeyclick();
  state.regscriptedeventpause();
  state.regscriptedeventunpause();
}

function OnKeyClick(state, key, modifiers) {
  if (key == 'c' && !g_level01.cutscenePlaying)
    _sevents.runevent("scripts/events/intro.nut");
}

function OnScriptedEventPause(state) {
  g_level01.cutscenePlaying = true;
  print("level01: a cut scene holds the input.");
}

function OnScriptedEventUnpause(state) {
  g_level01.cutscenePlaying = false;
  print("level01: the cut scene gave the input back.");
}
