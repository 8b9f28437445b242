// The guard's beat: a patrol leg, then a look around, again and again.
function BuildBeat() {
  local beat = _btlib.createtask("BTSequence");
  beat.addchild(_btlib.createaction("Patrol", 1));
  beat.addchild(_btlib.createaction("LookAround", 2));
  local forever = _btlib.createtask("BTIndefiniteFilter");
  forever.addchild(beat);
  return forever;
}

// A need the guard attends to while the tag's state bit is set.
function BuildNeed(condition, id, tag) {
  local need = _btlib.createcondition(condition, id);
  need.SetTagBit(tag);
  return need;
}
