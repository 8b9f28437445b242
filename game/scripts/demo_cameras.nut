// The demo cameras of the sample level (objects/Flycam.xml, Isocam.xml,
// Chasecam.xml): each lists its camera here while it lives, in the order
// the level creates them, so that the level script can make them active in
// turn (Tab).
if (!("g_democameras" in getroottable())) {
  ::g_democameras <- { order = [], cameras = {} };
}

function Initialise(obj, id) {
  local name = obj.getname();
  if (!(name in g_democameras.cameras)) g_democameras.order.append(name);
  g_democameras.cameras[name] <- obj.getType_Camera();
}

function Shutdown(obj, id) {
  local name = obj.getname();
  if (name in g_democameras.cameras) delete g_democameras.cameras[name];
  foreach (index, known in g_democameras.order) {
    if (known == name) {
      g_democameras.order.remove(index);
      break;
    }
  }
}
