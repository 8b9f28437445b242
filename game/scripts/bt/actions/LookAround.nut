// Looks about at the end of a leg.
g_btActions.LookAround <- function(owner, dt) {
  ::g_lookCount <- ("g_lookCount" in getroottable() ? g_lookCount : 0) + 1;
  return g_btStatus.SUCCESS;
};

// The decision tree's one step: guards always guard.
g_btActions.ChooseGuard <- function(owner, dt) {
  if (owner != null) owner.getBehavior().SetBehavior("guard");
  return g_btStatus.RUNNING;
};
