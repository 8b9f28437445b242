print((1 && 2) + " " + (null || "b") + " " + (!null) + "\n");
local a, k;
a = (k = 1, k + 2);
print(a + "\n");
print((1 < 2 ? "yes" : "no") + "\n");
local t = { foo = "I'm foo", [123] = "num" };
print(("foo" in t) + " " + (123 in t) + " " + ("bar" in t) + "\n");
t.newslot <- 5;
print(t.newslot + "\n");
print((delete t.newslot) + " " + ("newslot" in t) + "\n");
try { t.missing = 1; } catch (e) { print(e + "\n"); }
local c = clone t;
c.foo = "changed";
print(t.foo + " / " + c.foo + "\n");
local i = 5;
print(i++ + " " + i + " " + ++i + " " + (~0) + " " + (5 & 3) + " " + (5 | 3) + " " + (5 ^ 3) + "\n");
print("abc" + 1 + 2.5 + null + true + "\n");
