// The path seeker (objects/path_seeker.xml): once the level has loaded it
// asks its Pathfinder for the nearest waypoint it has not visited; its
// Steering takes the path that comes back and walks it there. On arrival it
// lets go of the reached target (or its Steering would walk back to it when
// it drifts off) and brakes while it asks again, until no waypoint is left.
// The search has no pass limit: with no waypoint left it covers the grid
// (24 x 24 cells) and answers OnNoPath, where a limit below the cell count
// would end it as a failed search instead.
function Initialise(obj, id) {
  local extension = obj.getScriptExtension();
  extension.reglevelload(id);
  extension.regpathreturned(id);
  extension.regnopath(id);
  extension.regtargetreached(id);
}

function OnLevelLoad(obj, level) {
  obj.getPathfinder().submitdijkstrarequest(0);
}

function OnPathReturned(obj, goal) {
  print(obj.getname() + " found a path to " + goal + " and walks there.");
  obj.getSteering().clearveltarget();
}

function OnTargetReached(obj) {
  print(obj.getname() + " reached a waypoint.");
  local steering = obj.getSteering();
  steering.cleartarget();
  steering.setveltarget(mrl.Vector3f());
  obj.getPathfinder().submitdijkstrarequest(0);
}

function OnNoPath(obj) {
  print(obj.getname() + " has no waypoint left to walk to.");
}
