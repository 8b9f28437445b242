// The jointed figure of the sample level (objects/Figure.xml) walks a loop
// of 1.5 units round (-2, 0, 2): it stands, strikes once ("Attack", which
// holds its mover off), walks, runs and slows down again, over and over.
// Every frame it writes its Transform and its body's velocity; the mover
// chooses idle, walk or run from that velocity.
if (!("g_figures" in getroottable())) {
  ::g_figures <- {
    centreX = -2.0, centreZ = 2.0, radius = 1.5,
    // Seconds from the start of each phase's cycle, and the speed in it.
    phases = [[0.0, 0.0], [4.0, 1.2], [9.0, 3.2], [13.0, 1.2], [15.0, 0.0]],
    cycle = 16.0,
    walkers = {},
    // The axis the figures turn about, made once.
    up = mrl.Vector3f()
  };
  g_figures.up.Y = 1.0;
}

function Initialise(obj, id) {
  g_figures.walkers[obj.getname()] <- { angle = 0.0, time = 0.0, struck = false };
  local controller = obj.getAnimationController();
  controller.registeranimation("Attack", "ANIM_FigureAttack", 1.0, 0.0);
  local extension = obj.getScriptExtension();
  extension.regupdate(id);
  extension.regattackanimend(id);
}

// The object's script slots go with its script extension. An object being
// destroyed (as when its level is left) answers "isdestroying" alone; its
// entry is replaced when a figure of its name starts again.
function Shutdown(obj, id) {
  if (obj.isdestroying()) return;
  local name = obj.getname();
  if (name in g_figures.walkers) delete g_figures.walkers[name];
}

function FigureSpeedAt(time) {
  local speed = 0.0;
  foreach (phase in g_figures.phases) if (time >= phase[0]) speed = phase[1];
  return speed;
}

function Update(obj, seconds) {
  local name = obj.getname();
  if (!(name in g_figures.walkers)) return;
  local walker = g_figures.walkers[name];
  walker.time += seconds;
  if (walker.time >= g_figures.cycle) {
    walker.time -= g_figures.cycle;
    walker.struck = false;
  }
  // Standing at the start of the cycle, it strikes once.
  if (!walker.struck && walker.time > 1.0) {
    walker.struck = true;
    obj.getAnimationController().run("Attack", 1, false, 1, 42);
  }
  local speed = FigureSpeedAt(walker.time);
  walker.angle += seconds * speed / g_figures.radius;
  local angle = walker.angle;
  local transform = obj.getTransform();
  transform.position.X = g_figures.centreX + g_figures.radius * cos(angle);
  transform.position.Y = 0.0;
  transform.position.Z = g_figures.centreZ + g_figures.radius * sin(angle);
  // Moving along (-sin a, 0, cos a); the figure faces its Z axis.
  transform.orientation = tvk.Quaternion.createfromangleaxis(-angle, g_figures.up);
  local velocity = obj.getPhysics().getbody().velocity;
  velocity.X = -speed * sin(angle);
  velocity.Y = 0.0;
  velocity.Z = speed * cos(angle);
}

function OnAttackAnimEnd(obj, animation) {
  print("figure: " + obj.getname() + " finished its " + animation + ".");
}
