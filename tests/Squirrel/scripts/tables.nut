// Integer keys 0, 1, 2, ... and every other key in one table.
local t = {};
t[2] <- "two"; t[0] <- "zero"; t[1] <- "one"; t.x <- "x"; t[-1] <- "neg"; t[3] <- null;
t[1.0] <- "float one";
print(t.len() + " " + (3 in t) + " " + (4 in t) + " " + t[1] + " " + t[1.0] + "\n");
delete t[1];
print(t.len() + " " + (1 in t) + " " + t.rawin(1) + " " + (1.0 in t) + "\n");
try { print(t[1]); } catch (e) { print("error: " + e + "\n"); }
t[1] <- "again";
delete t[3];
delete t[2];
local keys = [];
foreach (k, v in t) keys.append(k);
keys.sort(function(a, b) { if (typeof a != typeof b) return typeof a < typeof b ? -1 : 1; return a < b ? -1 : (a > b ? 1 : 0); });
foreach (k in keys) print(k + "=" + t[k] + " ");
print("\n");
local c = clone t;
c[2] <- "c2";
print(t.len() + " " + c.len() + " " + (2 in t) + " " + c[2] + "\n");
t.clear();
print(t.len() + " " + (0 in t) + "\n");

// values written through existing slots, compound assignment, deletes while iterating
local sq = {};
for (local i = 0; i < 100; i++) sq[i] <- i * i;
local total = 0;
foreach (k, v in sq) total += v;
print(sq.len() + " " + total + " " + sq[99] + "\n");
for (local i = 0; i < 100; i++) sq[i] += 1;
print(sq[0] + " " + sq[10] + "\n");
foreach (k, v in sq) if (k % 2) delete sq[k];
print(sq.len() + " " + (1 in sq) + " " + (2 in sq) + "\n");

// weak references stored in slots are read through
local obj = { name = "obj" };
local wt = {};
wt[0] <- obj.weakref();
wt[1] <- 5;
print(wt[0].name + " " + typeof wt[0] + "\n");
obj = null;
print(wt[0] + " " + wt.len() + "\n");

// keys that differ only in high bits, and whole-number floats, stay fast
local many = {};
for (local i = 0; i < 20000; i++) many[i << 16] <- i;
for (local i = 0; i < 20000; i++) many[i * 4096 + 1] <- i;
for (local i = 0; i < 20000; i++) many[i * 1.0] <- i;
for (local i = 0; i < 20000; i++) many[-i - 1] <- i;
print(many.len() + " " + many[1 << 16] + " " + many[4097] + " " + many[7.0] + " " + many[-20000] + "\n");
