// The functions every action leaf calls. An action named "Patrol" runs
// g_btActions.Patrol(owner, dt), defined by a file of scripts/bt/actions.

function Run(name, id, dt) {
  local action = BaseName(name);
  if (!(action in g_btActions)) return 1;
  return g_btActions[action](name in g_btOwners ? g_btOwners[name] : null, dt);
}

function Clone(name, id) {
  ::g_btCopies += 1;
  return BaseName(name) + ":" + g_btCopies;
}

function Reset(name, id) {}

function SetParent(name, id, owner) {
  g_btOwners[name] <- owner;
}
