// The guard's beat: two legs, from where the guard stood when it first
// patrolled to a point four units east of it and back. Each leg runs while
// the guard's Steering walks it there and succeeds on arrival. A guard
// without Steering finishes each leg at once. Counts the seconds walked.
g_btActions.Patrol <- function(owner, dt) {
  ::g_patrolSeconds <- ("g_patrolSeconds" in getroottable() ? g_patrolSeconds : 0.0) + dt;
  local steering = owner == null ? null : owner.getSteering();
  if (steering == null) return g_btStatus.SUCCESS;
  local beat = GuardBeat(owner);
  if (!beat.walking) {
    steering.clearveltarget();
    steering.settarget(beat.ends[beat.leg], false);
    beat.walking = true;
    return g_btStatus.RUNNING;
  }
  if (!steering.atgoal()) return g_btStatus.RUNNING;
  beat.walking = false;
  beat.leg = 1 - beat.leg;
  return g_btStatus.SUCCESS;
};

// Each guard's beat, by the guard's name, made at its first leg.
function GuardBeat(owner) {
  if (!("g_guardBeats" in getroottable())) ::g_guardBeats <- {};
  local name = owner.getname();
  if (!(name in g_guardBeats)) {
    local start = owner.getTransform().position;
    local east = mrl.Vector3f();
    east.X = start.X + 4.0;
    east.Z = start.Z;
    local west = mrl.Vector3f();
    west.X = start.X;
    west.Z = start.Z;
    g_guardBeats[name] <- { ends = [east, west], leg = 0, walking = false, looked = 0.0 };
  }
  return g_guardBeats[name];
}
