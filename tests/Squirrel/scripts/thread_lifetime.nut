// A thread ends in every state a script can leave it in, and in every way:
// dropped, collected as part of a cycle, or kept until the machine closes.
// What its frames hold goes exactly once, and the functions it ran still work.
function inner(x) { suspend(x); return x; }
function down(n) {
    if (n == 0) { suspend("bottom"); return 0; }
    local r = down(n - 1);
    return r + 1;
}
function gen() { yield 1; suspend("in a generator"); yield 2; }
function walk(x) { local g = gen(); ::lastGenerator <- g; local s = 0; foreach (v in g) s += v; return s; }
function resumes(x) { local g = gen(); ::lastGenerator <- g; resume g; local r = resume g; return r; }
function fails(x) { local t = { x = x }; throw "failed " + x; }
function failsWhenWoken(x) { local t = [x]; suspend("before"); throw "woken into an error"; }
function tail(x) { return suspend(x); }
function finishes(x) { local t = {}; return x * 2; }

// Errors woken out of a thread are caught here: the handler stays quiet.
seterrorhandler(function(e) {});
function attempt(step) { try { return step(); } catch (e) { return "error: " + e; } }

// Each state: its name, the function the thread runs, the argument, and
// whether the thread is woken once after its first call.
local states = [
    ["idle", finishes, null, false],
    ["returned", finishes, 21, false],
    ["suspended in a script call", inner, 5, false],
    ["suspended 3000 calls deep", down, 3000, false],
    ["suspended in a foreach over a generator", walk, 0, false],
    ["suspended in a resumed generator", resumes, 0, false],
    ["suspended in a tail call", tail, 7, false],
    ["after an error", fails, 3, false],
    ["woken into an error", failsWhenWoken, 4, true],
    ["woken out of a generator", walk, 0, true],
];

// Makes the thread of a state; box gets a reference from the thread's
// function, so that box.th <- th closes a cycle.
function makeThread(state, box, report) {
    local body = state[1];
    local th = newthread(function(x):(body, box) { local r = body(x); return r; });
    if (state[0] != "idle") {
        local first = attempt(function():(th, state) { return th.call(state[2]); });
        local line = "  " + first;
        if (state[3]) line += ", woken: " + attempt(function():(th) { return th.wakeup("w"); });
        if (report) print(line + " (" + th.getstatus() + ")\n");
    }
    return th;
}

// The functions the threads ran are whole, and a new thread runs them.
function stillWorks() {
    local th = newthread(down);
    local a = th.call(10);
    local b = th.wakeup();
    local t2 = newthread(tail);
    t2.call(1);
    return typeof ::inner + " " + a + " " + b + " " + t2.wakeup("back");
}

// A register keeps its value until a later frame writes over it, as
// makeThread's locals stay in the registers of this loop's calls: these
// locals, declared without a value, write null over them.
function overwriteStaleRegisters() {
    local a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x;
}

::kept <- [];
foreach (state in states) {
    print(state[0] + "\n");
    ::lastGenerator <- null;
    local box = {};
    local th = makeThread(state, box, true);
    local w = th.weakref();
    th = null;
    overwriteStaleRegisters();
    local dropped = w.ref() == null;
    local generator = ::lastGenerator == null ? "" : ", generator " + ::lastGenerator.getstatus();

    box = {};
    th = makeThread(state, box, false);
    box.th <- th;
    w = th.weakref();
    th = null;
    box = null;
    overwriteStaleRegisters();
    local inCycle = w.ref() != null;
    collectgarbage();
    local collected = w.ref() == null;

    ::kept.append(makeThread(state, {}, false));
    print("  dropped: " + dropped + generator + "; in a cycle: " + inCycle + ", collected: " + collected + "; "
          + stillWorks() + "\n");
}
print("kept until the end: " + ::kept.len() + "\n");
