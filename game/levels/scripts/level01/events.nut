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
  // Camera controls: Tab cycles the demo cameras, from the first-person one.
  StartDemoCameraCycle(state);
}

function Deactivate(state) {
  print("level01: the level script stops.");
}

function OnLevelUnload(state) {
  print("level01: leaving the level.");
}

// Camera controls: Tab makes the next demo camera active (first-person,
// isometric, third-person, in the order the level lists them; see
// scripts/demo_cameras.nut).
// The keyboard manager's own key event: no filter layer is switched on for
// the game yet, so a layer's event would stay silent.
function StartDemoCameraCycle(state) {
  g_level01.democamera <- 0;
  state.regkeyclick();
}

function OnKeyClick(state, key, modifiers) {
  local KEY_TAB = 280;  // vlm::Key::Tab
  if (key == KEY_TAB) CycleDemoCamera();
}

function CycleDemoCamera() {
  if (!("g_democameras" in getroottable())) return;
  local cameras = g_democameras.cameras;
  if (cameras.len() == 0) return;
  g_level01.democamera = (g_level01.democamera + 1) % cameras.len();
  cameras[g_level01.democamera].camera.setasactive();
}
