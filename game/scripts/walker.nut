// The walking block of the sample level (objects/Walker.xml): it walks a
// circle of 5 units round the level's middle, one turn in about 21 seconds,
// turned so that its Z axis points back along its way (the third-person
// camera stands there).
if (!("g_walker" in getroottable())) {
  ::g_walker <- { radius = 5.0, speed = 0.3, angles = {} };
}

function Initialise(obj, id) {
  g_walker.angles[obj.getname()] <- 0.0;
  obj.getScriptExtension().regupdate(id);
}

function Update(obj, seconds) {
  local name = obj.getname();
  if (!(name in g_walker.angles)) return;
  local angle = g_walker.angles[name] + seconds * g_walker.speed;
  g_walker.angles[name] = angle;
  local transform = obj.getTransform();
  transform.position.X = g_walker.radius * cos(angle);
  transform.position.Z = g_walker.radius * sin(angle);
  // Moving along (-sin a, 0, cos a): the Z axis, turned by PI - a about Y,
  // points the other way.
  local up = mrl.Vector3f();
  up.Y = 1.0;
  transform.orientation = tvk.Quaternion.createfromangleaxis(PI - angle, up);
}
