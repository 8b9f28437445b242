// suspend() stops a thread only when a script function of the thread calls
// it: through a native call or a metamethod it is refused, and the thread
// goes on running (it cannot wake itself) or ends with the error.
seterrorhandler(function(e) { print("  (error handler: " + e + ")\n"); });

function inner(x) { suspend(x); return x; }
local stringer = { _tostring = suspend };
class Built {}
Built.constructor <- suspend;
class Adds {}
Adds._add <- suspend;
class Compares {}
Compares._cmp <- suspend;
class Gets { _get = function(k) { suspend(k); return 1; } }

local shapes = [
    ["a plain call", function() { return "after " + suspend(5); }],
    ["suspend.call", function() { return "after " + suspend.call(this, 5); }],
    ["suspend.pcall", function() { return "after " + suspend.pcall(this, 5); }],
    ["suspend.acall", function() { return "after " + suspend.acall([this, 5]); }],
    ["a script function through call", function() { return "after " + inner.call(this, 5); }],
    ["_tostring through +", function():(stringer) {
        local t = {}; delegate stringer : t; return ("" + t).slice(0, 7); }],
    ["_tostring through tostring()", function():(stringer) {
        local t = {}; delegate stringer : t; return t.tostring().slice(0, 7); }],
    ["a constructor", function() { local b = Built(); return "built"; }],
    ["_add", function() { return "sum " + (Adds() + 1); }],
    ["a _get that suspends", function() { return "got " + Gets().missing; }],
    ["a debug hook", function() { setdebughook(suspend); local x = 1; setdebughook(null); return "hooked"; }],
    ["a sort comparator", function() { local a = [3, 1, 2]; a.sort(suspend); return "sorted"; }],
    ["a sort through _cmp", function() { local a = [Compares(), Compares(), Compares()]; a.sort(); return "sorted " + a.len(); }],
];

foreach (shape in shapes) {
    local th = newthread(shape[1]);
    local line = shape[0] + ": ";
    try { line += th.call(); } catch (e) { line += "error: " + e; }
    line += " (" + th.getstatus() + ")";
    try { line += ", woken: " + th.wakeup("w") + " (" + th.getstatus() + ")"; }
    catch (e) { line += ", wakeup: " + e; }
    print(line + "\n");
}

// After a refused suspend the thread is still running: it cannot wake itself.
local box = {};
box.th <- newthread(function():(box) {
    try { suspend.call(this, 1); } catch (e) { print("refused: " + e + "\n"); }
    print("status inside: " + box.th.getstatus() + "\n");
    try { box.th.wakeup(2); } catch (e) { print("self wakeup: " + e + "\n"); }
    return "ran to the end";
});
print(box.th.call() + " (" + box.th.getstatus() + ")\n");

// A thread whose function is suspend itself has no script call to stop.
local bare = newthread(suspend);
try { print(bare.call(7) + "\n"); } catch (e) { print("call: " + e + " (" + bare.getstatus() + ")\n"); }
try { print(bare.wakeup(2) + "\n"); } catch (e) { print("wakeup: " + e + "\n"); }

// return suspend(x) returns the wakeup value, and nothing after it runs.
local th = newthread(function() { return suspend(1); });
print(th.call() + " ");
print(th.wakeup(2) + " (" + th.getstatus() + ")\n");
local th2 = newthread(function() { return suspend(1); print("this is now " + this + "\n"); });
th2.call();
print(th2.wakeup("the wakeup value") + "\n");
local th3 = newthread(function(n) { local r = suspend(n); return suspend(r + 1); });
print(th3.call(1) + " " + th3.wakeup(10) + " " + th3.wakeup(100) + " (" + th3.getstatus() + ")\n");
local g = function() { yield suspend("in a generator"); };
local th4 = newthread(function():(g) { foreach (v in g()) return "yielded " + v; });
print(th4.call() + " " + th4.wakeup("w") + "\n");
local g2 = function() { yield 1; return suspend("returned from a generator"); };
local th5 = newthread(function():(g2) { local s = 0; foreach (v in g2()) s += v; return "sum " + s; });
print(th5.call() + " " + th5.wakeup("w") + "\n");
