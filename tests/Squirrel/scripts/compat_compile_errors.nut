// Compile errors as scripts written for 2.2 meet them: the text, and the line
// and column the compiler error handler prints. The place is where the lexer
// stands when the compiler finds the fault: for a fault in a construct, once
// the construct is read and the token after it is the current one. Then the
// forms those scripts use that must compile.

// The compiler error handler prints the place of an error in a file loaded
// with loadfile(path, true), under the file's path. Each source goes to a
// file named after its text, so that the printout is the same on every run.
// Two runs side by side (this script through sq and through the game) may
// share that file: it is written whole under a name of this run's own and
// renamed over the shared name, and a load that finds it already removed by
// the other run writes it again.
local ownSuffix = ".";
foreach (c in "" + time() + clock() + {}.tostring()) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) ownSuffix += c.tochar();
}

function textHash(text) {
    local h = 0;
    foreach (c in text) h = h * 31 + c;
    return h;
}

function writeText(path, text) {
    local f = file(path, "wb");
    foreach (c in text) f.writen(c, 'b');
}

function removeQuietly(path) {
    try { remove(path); } catch (e) {}
}

// Loads source from a file with error printing on; prints "compiles" when it does.
function compileAsFile(source) : (ownSuffix) {
    local path = "/tmp/sq_compile_" + format("%08x", textHash(source)) + ".nut";
    for (local attempt = 1; ; attempt++) {
        writeText(path + ownSuffix, source);
        rename(path + ownSuffix, path);
        try {
            loadfile(path, true);
            print("compiles\n");
            break;
        } catch (e) {
            if (e != "cannot open the file" || attempt == 10) break;
        }
    }
    removeQuietly(path);
}

local manyLocals = "";
for (local i = 0; i < 300; i++) manyLocals += "local v" + i + " = " + i + ";\n";
local manyParameters = "function f(p0";
for (local i = 1; i < 300; i++) manyParameters += ", p" + i;
manyParameters += ") {}";

foreach (row in [
    // Assignments: once the value assigned is read.
    ["a free variable assigned", "local a = 1; local f = function() : (a) { a = 2; }"],
    ["the same, its value ending a line", "local a = 1; local f = function() : (a) {\n a = 2\n}"],
    ["a constant given a new slot", "const K = 1\nK <- 2;"],
    ["a new slot in a local", "local a; a <- 3;"],
    // delete: once its operand is read.
    ["delete of a local", "class A {} local a = A(); delete a;"],
    ["delete this", "delete this;"],
    // A class statement: once its name is read.
    ["a class named like a local", "local X = 1; class X {}"],
    ["a class named like a local, extending", "class B {}\nlocal X = 1; class X extends B {}"],
    ["a class named by a string", "class \"X\" {}"],
    ["a class named by a number", "class 5 {}"],
    // An enum member: once the member's name is read, wherever it is used.
    ["an enum without the member", "enum E { A } local x = E.Q;"],
    ["an enum without the member, called", "enum E { A }\nE.Q();"],
    ["an enum without the member, assigned", "enum E { A }\nE.Q = 1;"],
    // At the token where the parser stops.
    ["parent set", "local t = {}\nt.parent = 1;"],
    ["parent given a new slot", "class A {} class B extends A {} local b = B(); b.parent <- 1;"],
    ["parent added to", "class A {} A.parent += 1;"],
    ["a case after the default", "switch (1) { default: break; case 2: break; }"],
    ["a second default", "switch (1) { default: break; default: break; }"],
    ["an increment of an increment", "local a = 1; a++ ++;"],
    ["a const followed on its line", "const C = 1 print(C)"],
    ["code after an enum's ';' on its line", "enum E { A }; print(1)"],
    // Registers running out: once the local or the parameter list is read.
    ["300 locals", manyLocals],
    ["300 parameters", manyParameters],
]) {
    print(row[0] + ": ");
    compileAsFile(row[1]);
}

// Forms scripts written for 2.2 use.
function show(name, source) {
    try {
        print(name + ": " + compilestring(source)() + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}
show("call arguments without commas", "function f(a, b) { return a + b; } return f(1 2);");
show("call arguments without commas, on lines", "function f(a, b, c) { return a + b + c; } return f(1\n2 \"3\");");
show("a statement after an enum on its line", "enum E { A, B } return E.B;");
show("an enum then a statement in a block", "if (true) { enum F { A, B, C } return F.C; }");
show("(a) = 2, (a)++", "local a = 1; (a) = 2; (a)++; return a;");
show("a comma after the last argument", "function f(a, b) { return a + b; } return f(1, 2,);");
show("class A {};", "class A {}; return typeof A;");
show("if (1) ; else ;", "if (1) ; else ; return \"empty branches\";");
show("this = 1", "this = 1;");
