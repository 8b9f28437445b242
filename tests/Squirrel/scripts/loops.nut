// Loop conditions are tested at the bottom of each turn; these cases check
// that the condition still runs exactly as often as the language says.
local calls = 0;
function cond(v) { ::calls <- ::calls + 1; return v; }
::calls <- 0;
local n = 0;
while (cond(n < 3)) n++;
print("while " + n + " tests " + ::calls + "\n");
::calls <- 0;
n = 10;
while (cond(n < 3)) n++;
print("while never " + n + " tests " + ::calls + "\n");
::calls <- 0;
n = 0;
do { n++; } while (cond(n < 3))
print("do " + n + " tests " + ::calls + "\n");
::calls <- 0;
for (local i = 0; cond(i < 4); i++) {}
print("for tests " + ::calls + "\n");

// continue goes to the step of a for, to the condition of a while
local s = "";
for (local i = 0; i < 6; i++) { if (i % 2) continue; s += i; }
print(s + "\n");
s = "";
n = 0;
while (n < 6) { n++; if (n == 3) continue; s += n; }
print(s + "\n");
s = "";
n = 0;
do { n++; if (n == 2) continue; s += n; } while (n < 4)
print(s + "\n");

// && and || in loop conditions
s = "";
for (local i = 0, j = 10; i < 5 && j > 7; i++, j--) s += i + ":" + j + " ";
print(s + "\n");
s = "";
for (local i = 0; i == 0 || i < 3; i++) s += i;
print(s + "\n");
s = "";
n = 0;
while (!(n >= 3)) { s += n; n++; }
print(s + "\n");

// comparisons with literals: integers, floats, mixed, strings
local f = 0.5;
s = "";
while (f < 2) { s += f + " "; f += 0.5; }
print(s + "\n");
print((3 < 2.5) + " " + (3 > 2.5) + " " + (2.5 == 2.5) + " " + (2 == 2.0) + " " + (2 != 2.0) + "\n");
if ("b" > "a") print("strings compare\n");
try { if ({} < 3) print("no\n"); } catch (e) { print("error: " + e + "\n"); }
try { local x = null; while (x < 3) x++; } catch (e) { print("error: " + e + "\n"); }

// arithmetic with a literal operand
local i = 7;
print((i + 1) + " " + (i - 1) + " " + (i * 3) + " " + (i / 2) + " " + (i % 4) + "\n");
print((i & 3) + " " + (i | 8) + " " + (i ^ 5) + " " + (i << 2) + " " + (-i >> 1) + " " + (-i >>> 28) + "\n");
print((i * 0.5) + " " + (i / 2.0) + " " + (1.5 + 1) + " " + (i % 2.5) + "\n");
print(("n" + 1) + " " + (i + "s") + "\n");
local big = 0x7FFFFFFF;
print((big + 1) + " " + (big * 2) + " " + ((-big - 1) / -1) + " " + ((-big - 1) % -1) + "\n");
try { print(i / 0); } catch (e) { print("error: " + e + "\n"); }
try { print(i % 0); } catch (e) { print("error: " + e + "\n"); }
try { print(i & 1.5); } catch (e) { print("error: " + e + "\n"); }
class V {
    x = 0;
    constructor(v) { x = v; }
    function _add(o) { return V(x + o); }
    function _mul(o) { return V(x * o); }
    function _cmp(o) { return x - o.x; }
}
local v = V(4) + 1;
print(v.x + " " + (V(2) * 3).x + " " + (V(5) < V(6)) + " " + (V(5) > V(6)) + "\n");
n = 0;
local w = V(0);
while (w < V(3)) { w = w + 1; n++; }
print("metamethod loop " + n + "\n");
const STEP = 2;
local sum = 0;
for (local k = 0; k < 10; k += STEP) sum += k * STEP;
print(sum + "\n");

// a call's result lands in its target whatever the target is
function two() { return 2; }
local arr = [0, 0];
arr[two() - 1] = two();
local t = { a = two() };
local r = two() + two() * two();
print(arr[1] + " " + t.a + " " + r + "\n");
