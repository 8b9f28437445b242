// The error printout: when the error handler runs, and what its LOCALS list
// holds. The printing parts run in a thread whose code is compiled under a
// fixed name, so the printout names no path.

// An error of the call itself, before the callee runs, reaches the try
// that catches it without the handler's printout.
function two(a, b) { return a + b; }
function tryit(label, f) {
    try { print(label + ": " + f() + "\n"); } catch (e) { print(label + ": caught " + e + "\n"); }
}
tryit("two.call(this, 1)", function() { return two.call(this, 1); });
tryit("two.call(this, 1, 2, 3)", function() { return two.call(this, 1, 2, 3); });
tryit("two.acall([this])", function() { return two.acall([this]); });
tryit("\"\".len.call([1])", function() { return "".len.call([1]); });
tryit("(5).tochar.call(\"x\")", function() { return (5).tochar.call("x"); });
tryit("print.call(this)", function() { return print.call(this); });
tryit("two.call(this, 1, 2)", function() { return two.call(this, 1, 2); });

// Inside a foreach loop the printout lists the loop's iterator and, when
// the loop names no key, its index, under the names scripts know.
function printout(name, text) {
    local worker = newthread(compilestring("suspend(0)\n" + text, name));
    worker.call();
    try { worker.wakeup(); } catch (e) { print("caught " + e + "\n"); }
}
printout("loops.nut", @"
local total = 0
foreach (i, v in [10, 20]) {
    foreach (c in ""ab"") {
        total += v
        if (c == 'b') throw ""stop""
    }
}
");
printout("after.nut", @"
foreach (x in [1]) {}
local after = 2
throw ""after the loop""
");
