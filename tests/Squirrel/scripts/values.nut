print(typeof 1 + " " + typeof 1.0 + " " + typeof "s" + " " + typeof null + " " + typeof true + "\n");
print(typeof {} + " " + typeof [] + " " + typeof print + " " + typeof function(){} + "\n");
class C {}
print(typeof C + " " + typeof C() + "\n");
print((0.1 + 0.2 == 0.3) + "\n");
print((2147483647 + 1) + " " + (-2147483647 - 2) + "\n");
print((-8 >>> 1) + " " + (-8 >> 1) + " " + (1 << 31) + "\n");
print((7 / 2) + " " + (-7 / 2) + " " + (7 % -3) + " " + (7.0 / 2) + "\n");
local t = {};
t[1] <- "int"; t[1.0] <- "float";
print(t[1] + " " + t[1.0] + " " + t.len() + "\n");
print((1 == 1.0) + "\n");
try { print(1 / 0); } catch (e) { print("error: " + e + "\n"); }
print((-2147483647 - 1) / -1 + "\n");
