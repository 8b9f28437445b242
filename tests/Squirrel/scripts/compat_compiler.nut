// What the compiler makes of scripts written for the reference machine:
// default parameter values on every kind of function and through every
// kind of call, foreach over a variable that the loop body assigns, and
// parameters named like the values a function captures.
function show(name, f) {
    try {
        print(name + ": " + f() + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

// Default parameter values fill the parameters a call leaves out.
function f(a, b = 10) { return a + b; }
show("f(1)", function() { return f(1); });
show("f(1, 2)", function() { return f(1, 2); });
show("f()", function() { return f(); });
show("f(1, 2, 3)", function() { return f(1, 2, 3); });
function three(a, b = "b", c = "c") { return a + b + c; }
show("three(1) three(1, 2) three(1, 2, 3)", function() { return three(1) + " " + three(1, 2) + " " + three(1, 2, 3); });
show("an expression's default", function() { local g = function(x = 2 * 3 + 1) { return x; }; return g(); });
show("null as an argument is no default", function() {
    local kind = function(a, b = 1) { return typeof b; };
    return kind(0, null);
});

// Methods, constructors and table functions take them.
class Box {
    size = 0;
    constructor(s = 3) { size = s; }
    function grown(by = 1) { return size + by; }
}
function Box::later(n = 2) { return size * n; }
show("Box().size Box(5).size", function() { return Box().size + " " + Box(5).size; });
show("Box().grown() Box().grown(10)", function() { return Box().grown() + " " + Box().grown(10); });
show("Box(1, 2)", function() { return Box(1, 2); });
local tbl = { function twice(x = 4) { return x * 2; } };
show("tbl.twice()", function() : (tbl) { return tbl.twice(); });
show("function Box::later(n = 2)", function() { return Box(4).later(); });

// Every way of calling a function fills them in.
show("call acall pcall", function() {
    return f.call(this, 1) + " " + f.acall([this, 2]) + " " + f.pcall(this, 3);
});
show("sort's comparison", function() {
    local a = [3, 1, 2];
    a.sort(function(x, y, sign = -1) { return sign * (x < y ? -1 : x > y ? 1 : 0); });
    local s = "";
    foreach (v in a) s += v;
    return s;
});
function tail(x) { return f(x); }
show("tail call", function() { return tail(5); });
function upTo(n = 3) { for (local i = 0; i < n; i++) yield i; }
show("generator", function() {
    local s = "";
    foreach (v in upTo()) s += v;
    foreach (v in upTo(2)) s += v;
    return s;
});
show("bindenv", function() {
    local g = function(x = 1) { return x + k; };
    local env = { k = 10 };
    local sum = g.bindenv(env)();
    return sum;
});

// The defaults are evaluated once, where the function value is made.
function count() { return ++::counted; }
::counted <- 0;
function counting(x = count()) { return x; }
show("a default that counts, three calls", function() { return counting() + counting() + counting() + " counted " + ::counted; });
function keep(v, into = []) { into.append(v); return into.len(); }
show("a default array is one array", function() { return keep(1) + " " + keep(2) + " " + keep(3, []) + " " + keep(4); });
show("made in a loop", function() {
    local fs = [];
    for (local i = 0; i < 3; i++) fs.append(function(x = i) { return x; });
    return fs[0]() + " " + fs[1]() + " " + fs[2]() + " " + fs[2](9);
});
show("a method's default, per class", function() {
    local s = "";
    for (local i = 0; i < 2; i++) {
        local C = class { function m(x = i) { return x; } };
        s += C().m();
    }
    return s;
});

// foreach over a local reads the local at every step: assigning it inside
// the loop changes what the loop walks, from the index it reached.
show("foreach over a local assigned in the loop", function() {
    local a = [1, 2, 3, 4], s = "";
    foreach (v in a) { s += v + " "; a = [9]; }
    return s;
});
show("foreach going on in a longer array", function() {
    local a = [1, 2], s = "";
    foreach (i, v in a) { s += v + " "; if (i == 0) a = [10, 20, 30]; }
    return s;
});
show("foreach over a parameter", function() {
    local walk = function(a) { local s = ""; foreach (v in a) { s += v.tochar(); a = "xy"; } return s; };
    return walk("abcd");
});
show("foreach with continue and break", function() {
    local a = [1, 2, 3, 4, 5, 6], s = "";
    foreach (v in a) {
        if (v == 2) { a = [0, 0, 7, 8, 9, 10]; continue; }
        if (v == 9) break;
        s += v + " ";
    }
    return s;
});
show("foreach over a table local", function() {
    local t = { a = 1 }, n = 0;
    foreach (k, v in t) { n += v; t = {}; }
    return n;
});
show("foreach over a generator local", function() {
    local g = upTo(4), s = "";
    foreach (v in g) { s += v; if (s == "01") g = upTo(3); }
    return s;
});
// Other containers are walked from a copy taken at the start.
show("foreach over a member", function() {
    local t = { a = [1, 2, 3] }, s = "";
    foreach (v in t.a) { s += v; t.a = [9]; }
    return s;
});
::walked <- [1, 2, 3];
show("foreach over a global", function() {
    local s = "";
    foreach (v in walked) { s += v; ::walked = [9]; }
    return s;
});

// A parameter is what its name means in the body, even when the function
// also captures a value of that name.
local p = 5;
show("function(p) : (p)", function() : (p) {
    local g = function(p) : (p) { return p; };
    return g(1);
});
show("assigning the parameter", function() : (p) {
    local g = function(p) : (p) { p = p + 1; return p; };
    return g(1) + " " + p;
});
