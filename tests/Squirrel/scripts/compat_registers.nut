// What a call's frame leaves in the registers: a register keeps its value
// until the machine writes that register, after a return and after an error
// too; a new frame does not clear its registers (a local declared without a
// value writes null); a tail call moves this and the arguments down to the
// caller's first registers, releases the var args and leaves the caller's
// other registers to the callee.
function g() { return this.v; }

function mk() { local t = {}; ::w <- t.weakref(); return 1; }
function mkFails() { local t = {}; ::w <- t.weakref(); throw "failed"; }
function noop() { local a = 1, b = 2, c = 3, d = 4, e = 5; }
function afterCalls() {
    mk();
    local r1 = (::w == null);
    noop();
    local r2 = (::w == null);
    try { mkFails(); } catch (e) {}
    local r3 = (::w == null);
    return "after return: " + r1 + ", after another call: " + r2 + ", after an error: " + r3;
}
print(afterCalls() + "\n");

function mk3(p1, p2, p3) { local t = {}; ::w <- t.weakref(); return 1; }
function chk() { return (::w == null); }
function chkWide() { local a, b, c, d, e, f; return (::w == null); }
function overTheSlot() {
    mk3(1, 2, 3);
    local narrow = chk();
    mk3(1, 2, 3);
    local wide = chkWide();
    return "a narrow frame over the slot: " + narrow + ", a frame with locals over it: " + wide;
}
print(overTheSlot() + "\n");

function show(name, f) {
    try {
        print(name + ": " + f() + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

function run(b) { delete ::cache; local r = b(); return r; }
function viaEnv() {
    local a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6;
    local env = { v = 7 };
    ::cache <- env;
    return run(g.bindenv(env));
}
show("an environment its register keeps across a tail call", viaEnv);

function runWeak(w) { delete ::holder; local r = w.ref(); return r == null ? "dead" : "alive"; }
function viaWeak() {
    local a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6;
    local t = {};
    ::holder <- t;
    return runWeak(t.weakref());
}
show("a weak reference's target its register keeps", viaWeak);

function runCollect(w) {
    delete ::holder;
    local n = collectgarbage();
    return n + " " + (w.ref() == null ? "dead" : "alive");
}
function viaCycle() {
    local a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6;
    local t = {};
    t.self <- t;
    ::holder <- t;
    return runCollect(t.weakref());
}
collectgarbage();
show("a cycle its register keeps from the collector", viaCycle);

function viaVargv(...) { return g.bindenv(vargv[0])(); }
show("an environment held only by vargv", function() { return viaVargv({ v = 12 }); });

function runLow(b) { collectgarbage(); return b(); }
function viaLow() {
    local x = 0, y = 0;
    local env = { v = 22 };
    return runLow(g.bindenv(env));
}
show("an environment whose register the callee's call writes", viaLow);
