// The sample cut scene of level01, run through "_sevents.runevent" by the
// level script (key P). It does not act itself: each call appends a step to
// the batch "_seb", which then plays over the following frames, one step
// after another.
local Point = function(x, y, z) {
  local point = mrl.Vector3f();
  point.X = x;
  point.Y = y;
  point.Z = z;
  return point;
};

_seb.pause();                                   // input goes to the cut-scene layer
_seb.togglecam(true);                           // start from the player's view
_seb.lookpt(Point(4, 0, 4), 1.5);               // towards the beacon
_seb.setfocusobjname("Beacon01");
_seb.moveobj_cubicinout(0, 1.5, 0, 1.0);        // it rises
_seb.moveobj_cubicinout(0, -1.5, 0, 1.0);       // and settles again
_seb.looksr(_seb.getregion("CutsceneMark01"), 0, 1.5);
_seb.setfocusobj(_seb.getcamera());
_seb.focusobjcmd("_sobj.getCameraShake().horizontalshake(1.0, 4.0, 0.05);");
_seb.wait(1.0);
_seb.lookptzoom(Point(0, 0, 0), 1.5, 3.0);      // the level's centre, three units farther out
_seb.wait(0.5);
_seb.togglecam(false);                          // the game camera goes on from here
_seb.unpause();
