// The steered sphere (objects/Steerer.xml): says when its Steering has
// brought it to the target the level script gave it, and then brakes to a
// stand (an arrived walker keeps whatever speed it had left).
function Initialise(obj, id) {
  obj.getScriptExtension().regtargetreached(id);
}

function OnTargetReached(obj) {
  print(obj.getname() + " reached its target.");
  local steering = obj.getSteering();
  steering.cleartarget();
  steering.setveltarget(mrl.Vector3f());
}
