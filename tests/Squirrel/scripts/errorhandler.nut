// The error handler runs for an error that crosses call, acall or a thread's
// wakeup, even when a try further up catches it, and not for pcall, pacall,
// a thread's call or an error caught inside the same execution.
seterrorhandler(function(e) {
    local raiser = getstackinfos(2)
    print("handler: " + e + " raised in " + raiser.func + "() line " + raiser.line + "\n")
    print("handler level 1: " + getstackinfos(1).func + "\n")
})
function raiser(x) {
    local inside = x * 2
    throw "boom " + inside
}
function tryit(label, f) {
    try { f(); print(label + ": no error\n") } catch (e) { print(label + ": caught " + e + "\n") }
}
tryit("call", function() { raiser.call(this, 1) })
tryit("acall", function() { raiser.acall([this, 2]) })
tryit("pcall", function() { raiser.pcall(this, 3) })
tryit("pacall", function() { raiser.pacall([this, 4]) })
tryit("direct", function() { raiser(5) })
tryit("thread call", function() { newthread(raiser).call(6) })
tryit("wakeup", function() {
    local t = newthread(function() { suspend(1); raiser(7) })
    t.call()
    t.wakeup()
})
tryit("caught inside call", function() { (function() { try { raiser(8) } catch (e) {} }).call(this) })

// getstackinfos: level 0 is getstackinfos itself, 1 its caller.
function frames(a, b) {
    local c = a + b
    local here = getstackinfos(0)
    print(here.func + " " + here.src + " " + here.line + " " + here.locals.len() + "\n")
    local mine = getstackinfos(1)
    local names = []
    foreach (name, value in mine.locals) names.append(name)
    names.sort()
    foreach (name in names) print(name + " ")
    print("\n" + mine.func + " " + getstackinfos(2).func + " " + (getstackinfos(50) == null) + "\n")
}
frames(1, 2)
