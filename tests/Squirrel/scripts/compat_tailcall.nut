// A tail call (`return f(...)`) reuses its caller's frame: this and the
// arguments move down to the frame's first registers and the var args go,
// while the caller's other registers keep their values until the called
// function writes them, so a function bound to a local environment, or a
// weak reference to a local, still reaches it. A register keeps its value
// after a return and an error too, until a later frame writes over it.
// Tail calls still run in constant stack and memory.
function show(name, f) {
    try {
        print(name + ": " + f() + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

function g() { return this.v; }
function h(w) { local r = w.ref(); return r == null ? "null" : r.v; }
class Owner { v = 4; function m() { return v; } }

show("bound to a local table, called at once", function() { local env = { v = 7 }; return g.bindenv(env)(); });
show("weak reference to a local as argument", function() { local t = { v = 3 }; return h(t.weakref()); });
show("bound function in a local", function() { local env = { v = 11 }; local b = g.bindenv(env); return b(); });
show("method bound to its instance", function() { local c = Owner(); return c.m.bindenv(c)(); });
function f6(n) { local env = { v = n }; if (n == 0) return g.bindenv(env)(); return f6(n - 1); }
show("bound call at the end of a tail recursion", function() { return f6(3); });
function viaVargv(...) { return g.bindenv(vargv[0])(); }
show("environment held only by vargv", function() { return viaVargv({ v = 12 }); });
// A value read from a table slot holding a weak reference is its target,
// or null once the target is gone.
function refOf(w) { ::held <- w; return w.ref(); }
show("native callee of a tail call", function() {
    local r = (function() { local t = { v = 13 }; return refOf(t.weakref()); })();
    local v = r.v;
    r = null;
    return v + " " + (::held == null);
});
show("called from native code", function() {
    return (function() { local env = { v = 14 }; return g.bindenv(env)(); }).call(this);
});
function gen() { local env = { v = 15 }; yield g.bindenv(env)(); return g.bindenv(env)(); }
show("in a generator", function() { local s = ""; foreach (x in gen()) s += x; return s; });
function waits(w) { suspend("waiting"); local r = w.ref(); return r == null ? "null" : r.v; }
show("across a suspend", function() {
    local th = newthread(function() { local t = { v = 16 }; return waits(t.weakref()); });
    local first = th.call();
    collectgarbage();
    return first + " " + th.wakeup();
});
show("with a debug hook", function() {
    setdebughook(function(event, source, line, name) {});
    local r = (function() { local env = { v = 17 }; return g.bindenv(env)(); })();
    setdebughook(null);
    return r;
});

// After a return or an error the frame's values stay until a later frame
// writes over them: here a native callee's value or nothing does.
function capture(w) { ::held <- w; return w.ref() != null; }
show("caller's values released on return", function() {
    local ok = (function() { local t = {}; return capture(t.weakref()); })();
    return ok + " " + (::held == null);
});
function fail(w) { ::held <- w; throw "failed"; }
show("caller's values released by an error", function() {
    try {
        (function() { local t = {}; return fail(t.weakref()); })();
    } catch (e) {
        return e + " " + (::held == null);
    }
});
// Each level's values go when the next level writes over their registers.
function chain(n, w1, w2) {
    local t = { n = n };
    if (n == 0) return (w1.ref() != null) + " " + (w2.ref() == null);
    return chain(n - 1, t.weakref(), w1);
}
show("the caller's values held, the ones before released", function() {
    local t = {};
    return chain(5, t.weakref(), t.weakref());
});

// A value another register of the frame holds too, or the this of a method
// call an earlier caller made, stays while the callee runs.
function reads(w) { collectgarbage(); local r = w.ref(); return r == null ? "null" : r.v; }
show("a local held by two registers", function() { local t = { v = 18 }; local u = t; return reads(u.weakref()); });
function readsThroughALocal(w) { local x = w.ref(); return reads(x.weakref()); }
show("a local an earlier caller's kept value holds", function() {
    local outer = { inner = { v = 19 } };
    return readsThroughALocal(outer.inner.weakref());
});

// The callee takes the frame whatever it needs of its own: default values,
// var args, free variables, more registers than the caller.
local k = 100;
function withDefault(a, b = 20) { return a + b; }
function variadicSum(a, ...) { local s = a; for (local i = 0; i < vargc; i++) s += vargv[i]; return s; }
local addK = function(x) : (k) { return x + k; };
function wide(a) { local p = a, q = a, r = a, s = a, t = a, u = a; return p + q + r + s + t + u; }
function thisValue() { return this.v; }
foreach (row in [
    ["a default value", function() { return withDefault(1); }],
    ["var args", function() { local t = {}; return variadicSum(1, 2, 3); }],
    ["a free variable", function() : (addK) { return addK(1); }],
    ["more registers than the caller", function() { return wide(2); }],
    ["this and arguments from high registers", function() {
        local a = 1, b = 2, c = 3, d = 4;
        return withDefault(a + b + c + d, { v = 5 }.v);
    }],
    ["a method on another object", function() { return thisValue.call({ v = 6 }); }],
    ["a method of a table", function() { local t = { v = 7, m = thisValue }; return t.m(); }],
]) {
    show("a tail call to " + row[0], row[1]);
}

// A million tail calls deep, far past the 20000 frames the machine allows:
// each reuses its caller's frame.
function deep(n, acc) {
    if (n == 0) return acc;
    return deep(n - 1, acc + n % 2);
}
show("a million tail calls", function() { return deep(1000000, 0); });

// vargv indexed with a string: without extra arguments there are no var args.
function va(...) { return vargv["x"]; }
show("vargv[\"x\"] with no extra arguments", function() { return va(); });
show("vargv[\"x\"] with extra arguments", function() { return va(1); });

// A debug hook sees a return for each function of a tail chain.
function c3(x) { return x; }
function c2(x) { return c3(x); }
function c1(x) { return c2(x); }
show("a debug hook along a tail chain", function() {
    ::events <- "";
    setdebughook(function(event, source, line, name) {
        if (name == "c1" || name == "c2" || name == "c3") ::events += " " + event.tochar() + ":" + name;
    });
    c1(1);
    setdebughook(null);
    return ::events;
});

// In a script's top-level function `return f()` is a plain call and a
// return: f sees the script's function among its callers.
function whoCalls() {
    return getstackinfos(1).func + " " + getstackinfos(2).func + " " + getstackinfos(3).func;
}
function runsAScript(source) { local r = compilestring(source)(); return r; }
show("the callers of a function a script's top level returns", function() {
    return runsAScript("return whoCalls();");
});
