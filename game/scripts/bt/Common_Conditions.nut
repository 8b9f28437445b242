// The functions every condition leaf calls: a condition named "SeesEnemy"
// tests g_btConditions.SeesEnemy(owner), defined in scripts/bt/conditions.

function Test(name, id) {
  local condition = BaseName(name);
  if (!(condition in g_btConditions)) return 1;
  return g_btConditions[condition](name in g_btOwners ? g_btOwners[name] : null);
}

function Clone(name, id) {
  ::g_btCopies += 1;
  return BaseName(name) + ":" + g_btCopies;
}

function SetParent(name, id, owner) {
  g_btOwners[name] <- owner;
}
