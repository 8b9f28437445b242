// Values and behaviour scripts written for the reference machine rely on,
// where a machine could easily differ: arithmetic on mixed types, number
// literals, function descriptions, class members, iteration, 'in', operator
// metamethods, the default delegates' checks on what they are called on,
// and the operand order of sort's comparison error.
function show(name, f) {
    try {
        print(name + ": " + f() + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

// Arithmetic other than "+" with a string is an error, whatever the operand
// order and whether the number is a constant or in a variable.
local one = 1;
show("\"a\" - 1", function() { return "a" - 1; });
show("\"a\" - one", function() : (one) { return "a" - one; });
show("\"a\" * 2", function() { return "a" * 2; });
show("2 / \"a\"", function() { return 2 / "a"; });
show("\"a\" % 2", function() { return "a" % 2; });
show("\"a\" - 1.5", function() { return "a" - 1.5; });
show("\"a\" - \"b\"", function() { return "a" - "b"; });
show("x -= 1 on a string", function() { local x = "a"; x -= 1; return x; });
show("slot -= 1 on a string", function() { local t = {s = "a"}; t.s -= 1; return t.s; });
show("{} - 1", function() { return {} - 1; });
show("[] * 1", function() { return [] * 1; });
show("null - 1", function() { return null - 1; });
show("true * 2", function() { return true * 2; });
show("1 - null", function() { return 1 - null; });
show("1 + true", function() { return 1 + true; });
show("\"a\" + 1 (joins)", function() { return "a" + 1; });
show("1 + \"a\" (joins)", function() { return 1 + "a"; });
show("5 - 1", function() { return 5 - 1; });
show("2.5 - 1", function() { return 2.5 - 1; });

// A leading zero makes an octal number only when an octal digit follows.
show("08", function() { return 08; });
show("09", function() { return 09; });
show("017", function() { return 017; });
show("00", function() { return 00; });
show("08.5", function() { return 08.5; });

// getinfos of a script function and of a native one.
function two(a, b) { return a + b; }
function many(first, ...) { return first; }
function join(items) {
    local text = "";
    foreach (i, x in items) text += (i > 0 ? "," : "") + x;
    return "[" + text + "]";
}
function describe(fn) {
    local infos = fn.getinfos();
    local keys = [];
    // src is the path the script was started with: shown apart, for compiled text.
    foreach (k, v in infos) if (k != "src") keys.append(k);
    keys.sort();
    local text = "";
    foreach (k in keys) text += k + "=" + (typeof infos[k] == "array" ? join(infos[k]) : infos[k]) + " ";
    return text;
}
show("two.getinfos()", function() { return describe(two); });
show("many.getinfos()", function() { return describe(many); });
show("print.getinfos()", function() { return describe(print); });
show("array's typecheck", function() { return describe([].insert); });
show("src of compiled code", function() { return compilestring("return 1", "chunk.nut").getinfos().src; });

// '=' through a class changes none of its members.
class Shape {
    kind = "shape";
    static count = 0;
    function describe() { return "a " + kind; }
}
show("Shape.kind = \"other\"", function() { Shape.kind = "other"; return Shape.kind; });
show("Shape.count = 1", function() { Shape.count = 1; return Shape.count; });
show("Shape.describe = null", function() { Shape.describe = null; return Shape.describe; });
show("Shape.count += 1", function() { Shape.count += 1; return Shape.count; });
show("after the assignments", function() { return Shape().describe() + " " + Shape.count; });
show("Shape.added <- 2 after an instance", function() { Shape.added <- 2; return Shape.added; });
show("instance field = works", function() { local s = Shape(); s.kind = "square"; return s.describe(); });

// foreach walks an instance only through _nexti.
class Walkable {
    items = null;
    constructor() { items = ["x", "y"]; }
    function _nexti(previous) {
        if (previous == null) return 0;
        return previous + 1 < items.len() ? previous + 1 : null;
    }
    function _get(i) { return items[i]; }
}
class Throwing {
    function _nexti(previous) { throw "own text"; }
}
show("foreach over a plain instance", function() { local n = 0; foreach (k, v in Shape()) n++; return n; });
show("foreach over an instance with _nexti", function() {
    local text = "";
    foreach (k, v in Walkable()) text += k + "=" + v + " ";
    return text;
});
show("foreach over a throwing _nexti", function() { foreach (k, v in Throwing()) {} return "done"; });

// 'in' looks at the slots, never at _get.
local catchAll = { _get = function(key) { return "made up"; } };
fresh <- delegate catchAll : { own = 1 };
inherited <- delegate { shared = 2 } : {};
show("\"fresh\" in t with _get", function() { return "fresh" in ::fresh; });
show("t.fresh with _get", function() { return ::fresh.fresh; });
show("\"own\" in t", function() { return "own" in ::fresh; });
show("slot of the delegate in t", function() { return "shared" in ::inherited; });
show("\"len\" in {}", function() { return "len" in {}; });
show("1 in [5, 6]", function() { return 1 in [5, 6]; });
show("\"kind\" in Shape()", function() { return "kind" in Shape(); });
class Lookup {
    function _get(key) { return 1; }
}
show("\"any\" in an instance with _get", function() { return "any" in Lookup(); });

// Subtracting a constant calls _sub, with the constant as it is written.
class Gauge {
    function _sub(other) { return "_sub(" + other + ")"; }
    function _add(other) { return "_add(" + other + ")"; }
}
gauge <- Gauge();
show("g - 1", function() { return ::gauge - 1; });
show("g - 2.5", function() { return ::gauge - 2.5; });
show("g - -3", function() { return ::gauge - -3; });
show("g + 1", function() { return ::gauge + 1; });
show("g -= 1", function() { local g = ::gauge; g -= 1; return g; });

// The default delegates' functions check what they are called on.
show("\"\".len.call([1])", function() { return "".len.call([1]); });
show("(5).tochar.call(\"x\")", function() { return (5).tochar.call("x"); });
show("(5).tofloat.call(\"x\")", function() { return (5).tofloat.call("x"); });
show("(5).tointeger.call(true)", function() { return (5).tointeger.call(true); });
show("\"a\".toupper.call(1)", function() { return "a".toupper.call(1); });
show("\"1\".tointeger.call(null)", function() { return "1".tointeger.call(null); });
show("[].len.call(\"x\")", function() { return [].len.call("x"); });
show("{}.len.call([])", function() { return {}.len.call([]); });
show("(5).tostring.call(\"x\")", function() { return (5).tostring.call("x"); });

// sort names the later operand first.
show("[1, \"a\"].sort()", function() { [1, "a"].sort(); });
show("[\"a\", 1].sort()", function() { ["a", 1].sort(); });
show("[3, \"a\", 1].sort()", function() { [3, "a", 1].sort(); });

// An instance's _get answers before the built-in methods; declared members
// do not reach it, and a throwing _get leaves the built-in methods reachable.
class CatchAll {
    declared = 1;
    function method() { return "m"; }
    function _get(key) { return "g_" + key; }
}
class RefusingGet {
    function _get(key) { throw "refused"; }
}
show("typeof getclass with _get", function() { return typeof CatchAll().getclass; });
show("typeof tostring with _get", function() { return typeof CatchAll().tostring; });
show("other name with _get", function() { return CatchAll().other; });
show("declared members with _get", function() { local a = CatchAll(); return a.declared + " " + a.method(); });
show("getclass with a throwing _get", function() { return RefusingGet().getclass() == RefusingGet; });
show("missing name with a throwing _get", function() { return RefusingGet().other; });

// Metamethods are no members of the class: 'in', indexing and foreach miss
// them, and they still work, inherited or added with <- before an instance.
class Summable {
    function method() { return 1; }
    function _add(other) { return "sum"; }
    function _tostring() { return "a summable"; }
}
class DerivedSummable extends Summable {}
show("\"_add\" in A", function() { return "_add" in Summable; });
show("\"_add\" in A()", function() { return "_add" in Summable(); });
show("\"method\" in A and A()", function() { return ("method" in Summable) + " " + ("method" in Summable()); });
show("A.rawin(\"_add\")", function() { return Summable.rawin("_add") + " " + Summable().rawin("_add"); });
show("A._add", function() { return Summable._add; });
show("A()._add", function() { return Summable()._add; });
show("A.getattributes(\"_add\")", function() { return Summable.getattributes("_add"); });
show("foreach over the class", function() { local keys = ""; foreach (k, v in Summable) keys += k + " "; return keys; });
show("A() + 1 and tostring", function() { local a = Summable(); return (a + 1) + " " + a.tostring(); });
show("inherited _add", function() { return (DerivedSummable() + 1) + " " + ("_add" in DerivedSummable); });
show("_sub added with <- before an instance", function() {
    local Late = class {};
    Late._sub <- function(other) { return "difference"; };
    return (Late() - 1) + " " + ("_sub" in Late);
});

// The first instance locks the class: no member is added or replaced with <-.
class Lockable {
    x = 1;
    function m() { return "m"; }
}
show("A.m <- before an instance", function() { Lockable.m <- function() { return "new m"; }; return Lockable().m(); });
show("A.m <- after an instance", function() { Lockable.m <- function() {}; return "replaced"; });
show("A.x <- after an instance", function() { Lockable.x <- 7; return "replaced"; });
show("A._add <- after an instance", function() { Lockable._add <- function(o) {}; return "added"; });
show("the locked class's members", function() { local l = Lockable(); return l.m() + " " + l.x; });

// Tables have no setdelegate or getdelegate, and classes no rawset.
show("{}.setdelegate({})", function() { return {}.setdelegate({}); });
show("{}.getdelegate()", function() { return {}.getdelegate(); });
show("A.rawset(\"k\", 1)", function() { local Open = class {}; return Open.rawset("k", 1); });

// Error texts of var args, acall without this and rawset with a null key.
function variadic(...) { return vargv[0]; }
show("vargv[0] without extra arguments", function() { return variadic(); });
show("vargv[1] with one extra argument", function() { local f = function(...) { return vargv[1]; }; return f(5); });
show("f.acall([])", function() { return variadic.acall([]); });
show("f.pacall([])", function() { return variadic.pacall([]); });
show("t.rawset(null, 1)", function() { return {}.rawset(null, 1); });

// format's float conversions take an integer through the machine's float;
// swap2 gives the low 16 bits swapped, unsigned.
show("format(\"%f %f\", 16777217, -2147483647)", function() { return format("%f %f", 16777217, -2147483647); });
show("format(\"%.9g %.8e\", 16777217, 123456789)", function() { return format("%.9g %.8e", 16777217, 123456789); });
show("swap2", function() { return swap2(255) + " " + swap2(0x1234) + " " + swap2(0xFF00) + " " + swap2(256); });

// find with an empty needle finds it only where the start lies inside the string.
show("find(\"\") from each start", function() {
    local found = "";
    foreach (row in [["", null], ["", 0], ["abc", null], ["abc", 2], ["abc", 3], ["abc", 4]]) {
        local at = row[1] == null ? row[0].find("") : row[0].find("", row[1]);
        found += (at == null ? "null" : at) + " ";
    }
    return found;
});
