// The sample ball (objects/Ball.xml): it rolls along the floor, bounces off
// whatever it runs into and says when a contact begins and ends.
function Initialise(obj, id) {
  local extension = obj.getScriptExtension();
  extension.regentercoll(id);
  extension.regleavecoll(id);
}

function OnEnterCollision(obj, other) {
  if (other == null || other.isdestroying()) return;
  print(obj.getname() + " hit " + other.getname() + ".");
  // Back the way it came, a little slower.
  local body = obj.getPhysics().getbody();
  local velocity = body.velocity;
  velocity.X = -velocity.X * 0.5;
  velocity.Z = -velocity.Z * 0.5;
  body.velocity = velocity;
}

function OnLeaveCollision(obj, other) {
  if (other == null || other.isdestroying()) return;
  print(obj.getname() + " left " + other.getname() + ".");
}
