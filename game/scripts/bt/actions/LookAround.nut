// Looks about at the end of a leg: the guard brakes to a stand and faces
// south (+Z) for a second. A guard without Steering looks at once. Counts
// the looks finished.
g_btActions.LookAround <- function(owner, dt) {
  local steering = owner == null ? null : owner.getSteering();
  if (steering != null) {
    local beat = GuardBeat(owner);
    if (beat.looked == 0.0) {
      steering.cleartarget();
      steering.setveltarget(mrl.Vector3f());
      local position = owner.getTransform().position;
      local ahead = mrl.Vector3f();
      ahead.X = position.X;
      ahead.Z = position.Z + 1.0;
      steering.setlookat(ahead);
    }
    beat.looked += dt;
    if (beat.looked < 1.0) return g_btStatus.RUNNING;
    beat.looked = 0.0;
    steering.clearlookat();
  }
  ::g_lookCount <- ("g_lookCount" in getroottable() ? g_lookCount : 0) + 1;
  return g_btStatus.SUCCESS;
};

// The decision tree's one step: guards always guard.
g_btActions.ChooseGuard <- function(owner, dt) {
  if (owner != null) owner.getBehavior().SetBehavior("guard");
  return g_btStatus.RUNNING;
};
