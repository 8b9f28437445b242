// Compiler behaviour that scripts written for Squirrel 2.2 rely on.
function tryCompile(src) {
    try { compilestring(src); return "ok" } catch (e) { return e }
}

// A statement ending in '}' followed by ';' and more code on one line,
// inside any block.
{
    local t = { a = 1 }; print(t.a + "\n")
    local g = function() { return 2 }; print(g() + "\n")
}
function body() { local t = { a = 3 }; print(t.a + "\n"); local h = function() { return 4 }; print(h() + "\n") }
body()
if (true) { local c = class { x = 5 }; print(c().x + "\n") }
print(tryCompile("while (false) { local t = {}; local u = 1 }") + "\n")

// Numbers: an exponent needs a dot.
print(tryCompile("local x = 1e3") + "\n")
print(tryCompile("local x = 2E5") + "\n")
print(tryCompile("local x = 1.0e3; return x") + " " + compilestring("return 1.0e3")() + "\n")
print(tryCompile("local x = 0x123456789") + "\n")

// Expected tokens are quoted.
foreach (src in ["local 5", "function (a) {}", "enum { A }", "local t = { 1 = 2 }", "const = 3", "local x = (1"])
    print(tryCompile(src) + "\n")

// The enum counter counts only members without a value.
enum E { A, B, C = 10, D, F = 20, G }
print(E.A + " " + E.B + " " + E.C + " " + E.D + " " + E.F + " " + E.G + "\n")
enum S { X = "x", Y, Z = -1.5, W }
print(S.X + " " + S.Y + " " + S.Z + " " + S.W + "\n")
print(tryCompile("enum Q { A = true }") + "\n")
print(tryCompile("enum Q { A = -\"s\" }") + "\n")

// Free variables are read-only copies.
local c = 7
local inc = function():(c) { c++; c += 5; ++c; c -= 1; return c }
print(inc() + " " + c + "\n")
local post = function():(c) { return c++ }
local pre = function():(c) { return ++c }
local plus = function():(c) { return c += 3 }
print(post() + " " + pre() + " " + plus() + " " + inc() + "\n")
print(tryCompile("local c = 1; local f = function():(c) { c = 5 }") + "\n")
print(tryCompile("local c = 1; local f = function():(c) { c <- 5 }") + "\n")
print(tryCompile("local c = 1; local f = function():(c) { local d = c; d = 5; return d }") + "\n")

// Constants and enum members: the same compile error; ++ and += change nothing.
const K = 40
print(tryCompile("K = 2") + "\n")
print(tryCompile("K <- 2") + "\n")
print(tryCompile("E.A = 3") + "\n")
local k = K++
print(k + " " + K + " " + (K += 2) + " " + (E.D += 1) + " " + E.D + "\n")
print(tryCompile("local K = 1; K = 2; return K") + "\n")
print(tryCompile("local x = 1; x <- 2") + "\n")

// A compiled chunk takes only 'this'.
local chunk = compilestring("return 11")
print(chunk() + "\n")
try { chunk(1) } catch (e) { print(e + "\n") }
