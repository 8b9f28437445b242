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
  StartDemoCameraCycle();
  CutsceneActivate(state);  // the sample cut scene on the key P (below)
  // One registration for every key this script handles (OnKeyClick below).
  state.regkeyclick();
  // Perception: a noise near the watchman.
  MakeNoiseNearWatchman();
  // Latching: LatchOrigin latches; the hovered post is logged.
  WatchLatching(state);
  ScreenEffectsActivate();  // screen effects: the NPC lantern's shadow caster (below)
  // Luminance: the key L prints the carried crate's light value (below).
  // Steering: Steerer01 walks round a wall to its target (below).
  SendSteerer();
  // Formations: six units round a leader that walks to the player (below).
  StartFormationDemo(state);
  // Scripted movement: the patrol guard and the wanderer (below).
  ReportScriptedMovers();
}

function Deactivate(state) {
  print("level01: the level script stops.");
}

function OnLevelUnload(state) {
  print("level01: leaving the level.");
}

// The keys of the demo. The keyboard manager's own key event: the cut scene
// switches the game's filter layer off, and Tab and P should work regardless.
function OnKeyClick(state, key, modifiers) {
  local KEY_TAB = 280;  // vlm::Key::Tab
  if (key == KEY_TAB) CycleDemoCamera();
  else if (key == 'p' && !g_level01.cutscenePlaying)
    _sevents.runevent("scripts/events/intro.nut");
  else if (key == 'f') FlashScreen(state);  // the screen flash (below)
  else if (key == 'b') ToggleBulletTime();
  else if (key == 'l') PrintCrateLuminance();
}

// Camera controls: Tab makes the next demo camera active (first-person,
// isometric, third-person, in the order the level lists them; see
// scripts/demo_cameras.nut).
function StartDemoCameraCycle() {
  g_level01.democamera <- 0;
}

function CycleDemoCamera() {
  if (!("g_democameras" in getroottable())) return;
  local cameras = g_democameras.cameras;
  if (cameras.len() == 0) return;
  g_level01.democamera = (g_level01.democamera + 1) % cameras.len();
  cameras[g_level01.democamera].camera.setasactive();
}

// --- Cut scene: the key P plays the sample cut scene scripts/events/intro.nut
// (C is the first-person camera's "down").
// The level script hears when the cut scene takes input away and gives it
// back, and starts no second one meanwhile.
function CutsceneActivate(state) {
  g_level01.cutscenePlaying <- false;
  state.regscriptedeventpause();
  state.regscriptedeventunpause();
}

function OnScriptedEventPause(state) {
  g_level01.cutscenePlaying = true;
  print("level01: a cut scene holds the input.");
}

function OnScriptedEventUnpause(state) {
  g_level01.cutscenePlaying = false;
  print("level01: the cut scene gave the input back.");
}

// Perception: a noise of strength 10 three units from the watchman
// (Watchman01 at 4, 0, -4); it hears it 0.6 s later and says so.
function MakeNoiseNearWatchman() {
  local position = mrl.Vector3f();
  position.X = 1;
  position.Z = -4;
  _sensemanager.addSoundModality(10.0, 1.0, position, 1, null);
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

// --- Screen flash: the key F whitens the screen at once and lets it fade
// back over half a second.
function FlashScreen(state) {
  _renderpasses.getscreenflash().intensity = 1.0;
  _renderpasses.getrenderpass("ScreenFlash").enabled = true;
  state.regupdate("OnFlashUpdate");
}

function OnFlashUpdate(state, seconds) {
  local flash = _renderpasses.getscreenflash();
  flash.intensity -= seconds * 2.0;
  if (flash.intensity > 0.0) return;
  flash.intensity = 0.0;
  _renderpasses.getrenderpass("ScreenFlash").enabled = false;
  state.unregupdate("OnFlashUpdate");
}

// --- Screen effects: the box below the NPC lantern throws the lantern's
// shadow; B switches the bullet-time look on and off.
function ScreenEffectsActivate() {
  local lantern = _objects.get("NpcLantern01");
  local box = _objects.get("NpcShadowBox01");
  if (lantern == null || box == null) return;
  lantern.getLight().registermodelshadow(box.getModel());
}

function ToggleBulletTime() {
  local bulletTime = _renderpasses.getbullettimepass();
  if (bulletTime == null) return;
  bulletTime.desaturate = 0.8;
  bulletTime.enabled = !bulletTime.enabled;
  print("level01: bullet time " + (bulletTime.enabled ? "on." : "off."));
}

// Luminance: CarriedCrate01 rides on the walking block across the level's
// luminance map (levels/level01.lmap, dark in the west, bright in the east);
// the key L prints its light value as it is now.
function PrintCrateLuminance() {
  local crate = _objects.get("CarriedCrate01");
  local luminance = crate == null ? null : crate.getLuminance();
  if (luminance == null) return;
  print("level01: the carried crate's light value is " + luminance.getlightvalue() + ".");
}

// Steering: Steerer01 (-8.5, 0.3, -9.5) asks for a path to (-8.5, 0, -5.5),
// round the walls SteerWall01 to SteerWall03 between them.
function SendSteerer() {
  local steerer = _objects.get("Steerer01");
  if (steerer == null) return;
  local target = mrl.Vector3f();
  target.X = -8.5;
  target.Z = -5.5;
  steerer.getSteering().settarget(target, true);
}

// --- Formations: FormationUnit01 to 06 join "_formations", whose leader
// FORMATION_LEADER_ walks towards the player Ruveveve and halts 1.0 from it
// (2.5 ring radii). Every frame each unit is sent to its slot on the leader's
// ring (radius 0.2 / sin(PI / n), slot i at the angle i / n of a turn) when
// the slot has moved.
function StartFormationDemo(state) {
  ::g_formationUnits <- [];
  for (local i = 1; i <= 6; i++) {
    local unit = _objects.get("FormationUnit0" + i);
    if (unit != null && _formations.addunit(unit.getTransform())) g_formationUnits.append(unit.getname());
  }
  state.regupdate("OnFormationUpdate");
}

function OnFormationUpdate(state, seconds) {
  local leader = _objects.get("FORMATION_LEADER_");
  local count = g_formationUnits.len();
  if (leader == null || count == 0) return;
  local centre = leader.getTransform().position;
  local radius = count > 1 ? 0.2 / sin(PI / count) : 0.0;
  foreach (slot, name in g_formationUnits) {
    local unit = _objects.get(name);
    if (unit == null) continue;
    local angle = slot.tofloat() / count * 2 * PI;
    local target = mrl.Vector3f();
    target.X = centre.X + cos(angle) * radius;
    target.Z = centre.Z + sin(angle) * radius;
    local steering = unit.getSteering();
    local goal = steering.goal();
    if (!goal.HasPosition() || goal.getpos().getdist(target) > 0.05) steering.settarget(target, false);
  }
}

// --- Scripted movement: PatrolGuard01 walks GuardRoute01 and Wanderer01
// roams WanderZone01 on their own (objects/patrol_guard.xml, Wanderer.xml);
// the script says who walks by what. "set" switches a mover to another
// route or zone, "Pause" stops it and "Resume" sends it on to its next
// waypoint.
function ReportScriptedMovers() {
  foreach (name, movementObject in { PatrolGuard01 = "GuardRoute01", Wanderer01 = "WanderZone01" }) {
    local mover = _objects.get(name);
    local movement = mover == null ? null : mover.getScriptedMovement();
    if (movement != null && movement.HasMovementType())
      print("level01: " + name + " walks by " + movementObject + ".");
    else
      print("level01: " + name + " stands: it has no movement object.");
  }
}
