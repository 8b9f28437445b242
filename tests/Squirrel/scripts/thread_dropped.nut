// A thread dropped while suspended in a script call.
function inner(x) { suspend(x); return x; }
local th = newthread(function(a) { return inner(a) + 1; });
print(th.call(5) + "\n");
th = null;
collectgarbage();
print(typeof ::inner + "\n");

// Dropped 3000 plain calls deep, and another left suspended as deep until
// the machine closes.
function down(n) {
    if (n == 0) { suspend("bottom"); return 0; }
    return down(n - 1) + 1;
}
local deep = newthread(down);
print(deep.call(3000) + "\n");
deep = null;
::left <- newthread(down);
print(::left.call(3000) + "\n");
local again = newthread(down);
again.call(20);
print(again.wakeup() + "\n");
