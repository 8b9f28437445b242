// The demo cameras of the sample level (objects/Flycam.xml, Isocam.xml,
// Chasecam.xml): each lists its camera here in the order the level creates
// them, so that the level script can make them active in turn (Tab).
// Cameras of objects destroyed since (an earlier load of the level) are
// dropped when the next one joins: a destroyed object's instance still
// answers "isdestroying", and nothing else.
if (!("g_democameras" in getroottable())) {
  ::g_democameras <- { cameras = [] };
}

function Initialise(obj, id) {
  local alive = [];
  foreach (entry in g_democameras.cameras) {
    if (!entry.object.isdestroying()) alive.append(entry);
  }
  alive.append({ object = obj, camera = obj.getType_Camera() });
  g_democameras.cameras = alive;
}
