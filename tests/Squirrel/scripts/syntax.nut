// source accepted or rejected by the compiler
function check(src) {
    try { compilestring(src); return "ok"; } catch (e) { return "error"; }
}
print(check("local a = 1") + "\n");
print(check("if (1) { a <- 1 } b <- 2") + "\n");
print(check("if (1) { a <- 1 }; b <- 2") + "\n");
print(check("local t = {}; t.x <- 1") + "\n");
print(check("local t = {}\nt.x <- 1") + "\n");
print(check("function f() {} f()") + "\n");
print(check("local x = 1e3") + "\n");
print(check("local x = .5") + "\n");
print(check("local function f() {}") + "\n");
print(check("# comment") + "\n");
print(check("local a = 1; a |= 2") + "\n");
print(check("const C = 1; C = 2") + "\n");
print(check("local a = 1 a = 2") + "\n");
print(check("local s = \"unterminated") + "\n");
print(check("x <- (((((((((1)))))))))") + "\n");
