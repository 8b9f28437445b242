// The guards' decision tree: picks the guard behaviour every frame.
function CreateTree(name) {
  _btlib.addtree(name, _btlib.createaction("ChooseGuard", 20));
}
