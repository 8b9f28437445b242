function geny(n) {
    for (local i = 0; i < n; i += 1)
        yield i;
    return null;
}
local gtor = geny(3);
local x;
while ((x = resume gtor) != null) print(x + "\n");
print(gtor.getstatus() + "\n");
function fib() { local a = 0, b = 1; while (true) { yield a; local t = a + b; a = b; b = t; } }
local g = fib();
local s = "";
for (local i = 0; i < 10; i++) s += (resume g) + " ";
print(s + "\n");
foreach (i, v in geny(3)) print(i + ":" + v + " ");
print("\n");
