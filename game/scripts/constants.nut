// Run by the game before any service initialises: the service globals,
// "_resources" and the constant tables do not exist yet. Game-wide constants
// that every later script may read go here.
g_game <- {
  NAME = "Tavik",
  FIRST_LEVEL = "level01",
  DEFAULT_TIME_SCALE = 1.0
};

print("Constants of " + g_game.NAME + " set.");

// The script tables of objects with scripts of their own, by object name.
g_root <- {};
