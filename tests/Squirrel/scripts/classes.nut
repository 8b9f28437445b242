class Foo </ test = "class attr" /> {
    constructor(a) { testy = a; }
    function PrintTesty() { return "testy=" + testy; }
    </ flippy = 10 />
    testy = null;
    static classname = "Foo";
}
local f = Foo(3);
print(f.PrintTesty() + " " + Foo.classname + " " + f.classname + "\n");
print(Foo.getattributes(null).test + " " + Foo.getattributes("testy").flippy + "\n");
class Base {
    constructor() { print("Base constructor\n"); }
    function DoSomething() { return "base"; }
    function DoIt() { return DoSomething(); }
}
class Child extends Base {
    constructor() { ::Base.constructor(); print("Child constructor\n"); }
    function DoSomething() { return "derived"; }
    function Both() { return ::Base.DoSomething() + "+" + DoSomething(); }
}
local c = Child();
print(c.DoIt() + " " + c.Both() + " " + (c instanceof Base) + " " + (Child.parent == Base) + "\n");
print((c.getclass() == Child) + "\n");
try { Foo.added <- 1; } catch (e) { print(e + "\n"); }
// "=" through the class changes no member: only <- adds or replaces one.
try { Foo.testy = "default changed"; } catch (e) { print(e + "\n"); }
print(Foo.testy + "\n");
class Vector3 {
    constructor(...) { if (vargc >= 3) { x = vargv[0]; y = vargv[1]; z = vargv[2]; } }
    function _add(o) { return ::Vector3(x + o.x, y + o.y, z + o.z); }
    function _tostring() { return x + "," + y + "," + z; }
    x = 0; y = 0; z = 0;
}
local v = Vector3(1, 2, 3) + Vector3(11, 12, 13);
print(v + "\n");
// An instance is walked only through its class's _nexti.
try {
    foreach (k, val in Vector3(1, 2, 3)) print(k + "\n");
} catch (e) { print(e + "\n"); }
