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
  // Perception: a noise near the watchman.
  MakeNoiseNearWatchman();
}

function Deactivate(state) {
  print("level01: the level script stops.");
}

function OnLevelUnload(state) {
  print("level01: leaving the level.");
}

// Perception: a noise of strength 10 three units from the watchman
// (Watchman01 at 4, 0, -4); it hears it 0.6 s later and says so.
function MakeNoiseNearWatchman() {
  local position = mrl.Vector3f();
  position.X = 1;
  position.Z = -4;
  _sensemanager.addSoundModality(10.0, 1.0, position, 1, null);
}
