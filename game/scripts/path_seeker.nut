// The path seeker (objects/path_seeker.xml): once the level has loaded it asks
// its Pathfinder for the nearest waypoint it has not visited, says where the
// path leads, and asks again until no waypoint is left.
function Initialise(obj, id) {
  local extension = obj.getScriptExtension();
  extension.reglevelload(id);
  extension.regpathreturned(id);
  extension.regnopath(id);
}

function OnLevelLoad(obj, level) {
  obj.getPathfinder().submitdijkstrarequest(500);
}

function OnPathReturned(obj, goal) {
  print(obj.getname() + " found a path to " + goal + ".");
  obj.getPathfinder().submitdijkstrarequest(500);
}

function OnNoPath(obj) {
  print(obj.getname() + " has no waypoint left to walk to.");
}
