// The guard: attends to its needs in order of priority while their state
// bits are set, and walks its beat otherwise.
function CreateTree(name) {
  local root = _btlib.createtask("BTPrioritizedList");
  root.addchild(BuildNeed("SeesEnemy", 10, g_btTags.ALERT));
  root.addchild(BuildNeed("HasFood", 11, g_btTags.HUNGRY));
  root.addchild(BuildNeed("IsSafe", 12, g_btTags.TIRED));
  root.addchild(BuildBeat());
  _btlib.addtree(name, root);
}
