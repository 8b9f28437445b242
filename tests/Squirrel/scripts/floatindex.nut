// Floats used as integers: out-of-range values never wrap around into range.
local a = [10, 20, 30]
local s = "abc"
function tryPrint(label, f) {
    try { print(label + ": " + f() + "\n") } catch (e) { print(label + ": " + e + "\n") }
}
foreach (x in [1.9, -1.0e23, 3000000000.0, 1.0e23]) {
    tryPrint("array[" + x + "]", function():(a, x) { return a[x] })
    tryPrint("string[" + x + "]", function():(s, x) { return s[x] })
    tryPrint("set array[" + x + "]", function():(a, x) { a[x] = 1; return a[x] })
    tryPrint("string slice(0, " + x + ")", function():(s, x) { return s.slice(0, x) })
    tryPrint("array slice(" + x + ")", function():(a, x) { return a.slice(x).len() })
}
function varargs(i, ...) { return vargv[i] }
foreach (x in [1.5, 3000000000.0, -3000000000.0]) tryPrint("vargv[" + x + "]", function():(x) { return varargs(x, 7, 8) })
print((3000000000.0).tointeger() + " " + (-3000000000.0).tointeger() + " " + (1.0e23).tointeger() + "\n")
print(a.len() + "\n")
