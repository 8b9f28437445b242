// Calls ending in a tail call: a closure, a method and a recursion.
local add = function(a, b) { return a + b; };
local twice = function(f, x) { return f(f(x, 1), 1); };
local acc = 0;
for (local i = 0; i < 400000; i++) acc = twice(add, acc) & 0xFFFFF;
class Counter { n = 0; function step(k) { n += k; return n; } function run(k) { return step(k); } }
local c = Counter();
for (local i = 0; i < 400000; i++) c.run(i & 7);
function down(n, s) { if (n == 0) return s; local t = { v = n }; return down(n - 1, s + t.v); }
local d = 0;
for (local i = 0; i < 40; i++) d += down(10000, 0) & 0xFFFF;
print(acc + " " + c.n + " " + d + "\n");
