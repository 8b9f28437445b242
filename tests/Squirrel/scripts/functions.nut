function add(a, b, c = 10) { return a + b + c; }
print(add(1, 2) + " " + add(1, 2, 3) + "\n");
function va(a, ...) {
    local s = a + ":";
    for (local i = 0; i < vargc; i++) s += vargv[i] + ",";
    return s;
}
print(va(1, 2, 3) + "\n");
local x = 10, y = 20;
function free(a):(x, y) { return a + x + y; }
print(free(1) + "\n");
T <- {};
function T::hello(n) { return "hello " + n; }
print(T.hello("T") + "\n");
function loopy(n) { if (n > 0) return loopy(n - 1); return "done"; }
print(loopy(100000) + "\n");
local obj = { name = "obj" };
function whoami() { return name; }
local bound = whoami.bindenv(obj);
print(bound() + "\n");
print(add.call(this, 1, 1) + " " + add.acall([this, 2, 2]) + "\n");
try { add(1); } catch (e) { print(e + "\n"); }
function outer() { local hidden = 1; return function() { return typeof hidden; }; }
hidden <- "global";
print(outer()() + "\n");
