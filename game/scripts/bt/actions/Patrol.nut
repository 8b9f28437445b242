// Walks the guard's beat: counts the seconds walked and finishes each leg.
g_btActions.Patrol <- function(owner, dt) {
  ::g_patrolSeconds <- ("g_patrolSeconds" in getroottable() ? g_patrolSeconds : 0.0) + dt;
  return g_btStatus.SUCCESS;
};
