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
  // Latching: LatchOrigin latches; the hovered post is logged.
  WatchLatching(state);
}

function Deactivate(state) {
  print("level01: the level script stops.");
}

function OnLevelUnload(state) {
  print("level01: leaving the level.");
}

// Latching: the origin is LatchOrigin and walls block its line; every frame
// the hovered latchable's name is logged when it changes.
function WatchLatching(state) {
  ::g_hoveredLatch <- "";
  _latching.setoriginobj("LatchOrigin");
  _latching.setlinecolltypes(_physics.getcollisionbitvaluelist("Wall"));
  state.regupdate("OnLatchUpdate");
}

function OnLatchUpdate(state, seconds) {
  local hovered = _latching.gethovered();
  local name = hovered == null ? "" : hovered.getobject().getname();
  if (name == g_hoveredLatch) return;
  ::g_hoveredLatch <- name;
  print("level01: hovering " + (name == "" ? "nothing" : name) + ".");
}
