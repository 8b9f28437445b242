Entity <- {}
function Entity::DoStuff() { return _name; }
local newentity = delegate Entity : { _name = "I'm the new entity" }
print(newentity.DoStuff() + "\n");
print((newentity.parent == Entity) + "\n");
local comparable = {
    _cmp = function(other) { if (name < other.name) return -1; if (name > other.name) return 1; return 0; }
}
local a = delegate comparable : { name = "Alberto" };
local b = delegate comparable : { name = "Wouter" };
if (a > b) print("a>b\n") else print("b<=a\n");
local d = { shared = 1 };
local child = delegate d : {};
child.shared = 2;
print(d.shared + " " + child.rawin("shared") + "\n");
local meta = {
    _get = function(k) { return "got " + k; }
    _set = function(k, v) { ::print("set " + k + "=" + v + "\n"); }
}
local m = delegate meta : {};
print(m.anything + "\n");
m.other = 5;
