function gen() {
    local i = 0;
    while (true) {
        local got = ::suspend("in generator " + i);
        yield i + ":" + got;
        i++;
    }
}
function body() {
    local g = gen();
    local out = "";
    for (local n = 0; n < 3; n++) out += resume g + " ";
    try { local d = gen(); resume d; } catch (e) { out += "never"; }
    return out;
}
local t = newthread(body);
local r = t.call();
local n = 0;
while (t.getstatus() == "suspended") {
    print("suspended with " + r + "\n");
    r = t.wakeup("w" + n++);
}
print("returned " + r + "\n");
function g2() { yield 1; yield 2; return 3; }
local g = g2();
print(resume g + " " + resume g + " " + resume g + " " + g.getstatus() + "\n");
try { resume g; } catch (e) { print("error: " + e + "\n"); }
function g3() { try { yield 1; throw "inside"; } catch (e) { yield "caught " + e; } }
local h = g3();
print(resume h + " " + resume h + "\n");
function g4() { yield 1; throw "escaped"; }
local k = g4();
resume k;
try { resume k; } catch (e) { print("error: " + e + " " + k.getstatus() + "\n"); }
// a generator driven by foreach may suspend the thread too
function counter(n) {
    for (local i = 0; i < n; i++) {
        local w = ::suspend("count " + i);
        yield i * 10 + ":" + w;
    }
    return "ignored";
}
function walk() {
    local s = "";
    foreach (k, v in counter(3)) s += k + "=" + v + " ";
    foreach (v in counter(0)) s += "never";
    return s;
}
local th = newthread(walk);
local got = th.call();
local turn = 0;
while (th.getstatus() == "suspended") {
    print("suspended with " + got + "\n");
    got = th.wakeup("t" + turn++);
}
print("walked " + got + "\n");
function selfish() { foreach (v in ::me) yield v; }
::me <- selfish();
try { foreach (v in ::me) print(v); } catch (e) { print("error: " + e + "\n"); }
function broken() { yield 1; throw "broken"; }
try { foreach (v in broken()) print("got " + v + "\n"); } catch (e) { print("error: " + e + "\n"); }
