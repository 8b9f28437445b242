// Threads, native calls and generators nested without end all run on one
// native stack: each ends in a script error the caller can catch.
seterrorhandler(function(e) {})
function viaThreads() { newthread(viaThreads).call() }
function viaCall() { viaCall.call(this) }
function viaThreadsAndGenerators() {
    newthread(function() { foreach (x in (function() { yield viaThreadsAndGenerators() })()) {} }).call()
}
foreach (f in [viaThreads, viaCall, viaThreadsAndGenerators]) {
    try {
        f()
        print("returned\n")
    } catch (e) {
        print("caught: " + e + "\n")
    }
}
// Nesting within the limit still works.
function countdown(n) { return n == 0 ? 0 : newthread(countdown).call(n - 1) + 1 }
print(countdown(30) + "\n")
