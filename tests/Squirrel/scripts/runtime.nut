// Run-time behaviour and error texts that scripts written for Squirrel 2.2
// see and match on.
function tryit(label, f) {
    try { print(label + ": " + f() + "\n") } catch (e) { print(label + ": " + e + "\n") }
}
class A {
    v = 1
    function m() { return v }
    function helper() { return "helper" }
    function callsHelper() { return helper() }
}

// clone: only tables, instances and arrays.
foreach (value in [1, 1.5, true, "s", A, function() {}, print, null])
    tryit("clone " + typeof value, function():(value) { return clone value })
tryit("clone array", function() { return (clone [1, 2]).len() })
tryit("clone table", function() { return (clone { a = 3 }).a })
tryit("clone instance", function() { return (clone A()).v })

// delete
tryit("delete array slot", function() { local a = [1]; delete a[0] })
tryit("delete string slot", function() { local s = "x"; delete s[0] })
tryit("delete instance slot", function() { local i = A(); delete i.v })
tryit("delete missing key", function() { local t = {}; delete t.nothing })

// instanceof: the right operand's type comes first in the message.
tryit("5 instanceof A", function() { return 5 instanceof A })
tryit("A() instanceof 5", function() { return A() instanceof 5 })
tryit("A instanceof A", function() { return A instanceof A })
tryit("A() instanceof A", function() { return A() instanceof A })

// Methods called on the class itself do not see its fields as bare names.
tryit("A.m()", function() { return A.m() })
tryit("A().m()", function() { return A().m() })
tryit("A.v", function() { return A.v })
tryit("A.callsHelper()", function() { return A.callsHelper() })

// parent
tryit("instance.parent", function() { return A().parent })
tryit("array.parent", function() { return [].parent })
tryit("class.parent", function() { return A.parent })

// Metamethods
local log = { _newslot = function(k, v) { print("_newslot " + k + " " + v + "\n") } }
local viaDelegate = delegate log : {}
viaDelegate.x <- 1
tryit("slot stored", function():(viaDelegate) { return viaDelegate.rawin("x") })
local throwing = delegate { _get = function(k) { throw "from _get" }, _set = function(k, v) { throw "from _set" } } : {}
tryit("throwing _get", function():(throwing) { return throwing.x })
tryit("throwing _set", function():(throwing) { throwing.x = 1 })
// A class with _newmember takes no members itself: the metamethod gets them.
class Recorder {
    function _newmember(key, value, attributes) {
        print("_newmember " + key + "\n")
        ::recorded[key] <- value
    }
}
recorded <- {}
class Recorded extends Recorder {
    a = 1
    function b() { return 2 }
}
tryit("members given to _newmember", function() { return ::recorded.a + ::recorded.b() + " " + ("a" in Recorded) + " " + ("b" in Recorded) })

// Comparisons
class Cmp {
    n = 0
    constructor(x) { n = x }
    function _cmp(o) { print("_cmp "); return n - o.n }
}
class BadCmp { function _cmp(o) { return "x" } }
class ThrowingCmp { function _cmp(o) { throw "no" } }
tryit("Cmp(1) < Cmp(2)", function() { return Cmp(1) < Cmp(2) })
tryit("Cmp(1) < 5", function() { return Cmp(1) < 5 })
tryit("BadCmp() < BadCmp()", function() { return BadCmp() < BadCmp() })
tryit("ThrowingCmp() == ThrowingCmp()", function() { local t = ThrowingCmp(); return (t <= t) + " " + (t >= t) })
tryit("null < 1", function() { return null < 1 })
tryit("1 < null", function() { return 1 < null })
tryit("table vs table", function() { local t = {}; return (t <= t) + " " + ({} < {} || {} > {} || true) })
tryit("table < array", function() { return {} < [] })
tryit("\"a\" < 1", function() { return "a" < 1 })
tryit("true < 1", function() { return true < 1 })
tryit("0.1 < \"x\"", function() { return 0.1 < "x" })

// Values as strings
function form(value) {
    local s = "" + value
    local i = s.find(" : 0x0x")
    return i == null ? s : s.slice(0, i) + " : 0x0x...)"
}
print("" + null + " | " + null + "\n")
local kept = {}
foreach (value in [1, 1.5, 1.0e6, true, "s", null, {}, [], A, A(), function() {}, print,
                   (function() { yield 1 })(), newthread(print), kept.weakref()])
    print(typeof value + " " + form(value) + "\n")
class BadString { function _tostring() { return 5 } }
class ThrowingString { function _tostring() { throw "no" } }
print(form(BadString()) + " " + form(ThrowingString()) + "\n")

// Weak references answer null as soon as the last strong reference goes,
// and for values kept only by a cycle after collectgarbage().
class Node { other = null }
function weakTests() {
    foreach (make in [function() { return {} }, function() { return [] }, function() { return Node() }]) {
        local value = make()
        local weak = value.weakref()
        local kind = typeof weak.ref()
        value = null
        print(kind + " gone: " + (weak.ref() == null) + "\n")
    }
    local first = Node()
    local second = Node()
    first.other = second
    second.other = first
    local weak = first.weakref()
    first = null
    second = null
    local before = weak.ref() == null
    local freed = collectgarbage()
    print("cycle gone: " + before + " " + (weak.ref() == null) + " " + freed + "\n")
}
weakTests()
