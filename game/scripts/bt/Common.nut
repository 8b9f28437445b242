// Run once at start-up; "CloneArchetype" makes every copy of an archetype
// that a behaviour component or a subtree lookup asks for.

// Leaves keep their owner by name: every copy of a leaf gets a name of its
// own ("Patrol:12"), and "SetParent" files the owner under it.
function InitCommon() {
  ::g_btOwners <- {};
  ::g_btCopies <- 0;
  ::g_btActions <- {};
  ::g_btConditions <- {};
}

// A leaf copy's name without its copy number.
function BaseName(name) {
  local colon = name.find(":");
  return colon == null ? name : name.slice(0, colon);
}

function CloneArchetype(name, tree) {
  return tree.clonetask();
}
