// The sample watchman (objects/Watchman.xml): it listens and watches, and
// says what it heard or saw, where, and from whom.
function Initialise(obj, id) {
  local extension = obj.getScriptExtension();
  extension.regsoundevent(id);
  extension.regsightevent(id);
}

function SourceText(source) { return source == "" ? "somewhere" : source; }

// position: "x|y|z"; extra: the poster's number.
function OnSoundEvent(obj, position, extra, source) {
  print(obj.getname() + " heard a noise at " + position + " (" + extra + ") from " + SourceText(source) + ".");
}

function OnSightEvent(obj, position, extra, source) {
  print(obj.getname() + " saw something at " + position + " (" + extra + ") from " + SourceText(source) + ".");
}
