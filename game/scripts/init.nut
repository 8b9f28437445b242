// Run by the game once every service has initialised: the services are root
// globals ("_levels", "_scripts", ...), and "_resources", "g_pause", "g_IF"
// and "g_phys" are filled.
local resourceCount = _resources.len();
print("Start-up: " + resourceCount + " resources, " + g_phys.BitTypes.len() + " collision bits, pause mask " +
      g_pause.ALL_SYSTEMS + ".");

if (_game != null) {
  print("The game " + g_game.NAME + " is ready.");
}

// Object scripts hear keys and the mouse through the game's filter layer (a
// cut scene, the UI or a loading screen switch higher layers on over it).
_keyboard.filter.set(g_IF.FILTER_GAME, true);
_mouse.filter.set(g_IF.FILTER_GAME, true);

// The first level; it builds over the next frames.
if (_levels != null) {
  _levels.load(g_game.FIRST_LEVEL);
}

// The demo menu (gui/menu.xml) over the level, top left.
if (_ui != null) {
  _ui.loadfile("menu", "menu");
}
