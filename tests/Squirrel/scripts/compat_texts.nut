// Error texts scripts and logs match on, word for word (the reference
// machine's wording and spelling included): setting slots where there are
// none, delegates, threads, compile errors and regular expressions.
function show(name, f) {
    try {
        print(name + ": " + f() + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

// Setting a slot on a string or on null names the key.
show("s.x = 1", function() { local s = "abc"; s.x = 1; });
show("s[0] = 'c'", function() { local s = "abc"; s[0] = 'c'; });
show("null.field = 1", function() { null.field = 1; });
show("n.field = 1", function() { local n = null; n.field = 1; });
show("(5).x = 1", function() { local i = 5; i.x = 1; });
show("s.x += 1", function() { local s = "abc"; s.x += 1; });

// Delegates.
show("t.setdelegate(5)", function() { return {}.setdelegate(5); });
show("delegate 5 : {}", function() { return delegate 5 : {}; });
show("delegate {} : 5", function() { return delegate {} : 5; });
show("delegate cycle", function() { local t = {}; return delegate t : t; });

// Threads.
show("wakeup of a thread never started", function() { return newthread(function() { return 1; }).wakeup(); });
show("wakeup of a finished thread", function() {
    local t = newthread(function() { return 1; });
    t.call();
    return t.wakeup();
});
show("wakeup of the running thread", function() {
    local t = newthread(function() { return ::running.wakeup(); });
    ::running <- t;
    return t.call();
});
show("newthread(5)", function() { return newthread(5); });
show("newthread(\"f\")", function() { return newthread("f"); });

// Compile errors, as compilestring raises them.
function visible(text) {
    local out = "";
    foreach (c in text) out += c == '\n' ? "\\n" : c < ' ' ? "\\x" + c : c.tochar();
    return out;
}
enum Colour { Red, Green }
foreach (source in [
    "return Colour.Blue",
    "function f(a = 1) { return a }",
    "function f(a = 1, b) { return a }",
    "function f(a, b = 1, ...) { return a }",
    "local f = function(a = 1, b = 2, c) {}",
    "class A { constructor(a = 1, b) {} }",
    "local c = ''",
    "local c = 'ab'",
    "local s = @'a'",
    "local x = 0x100000000;",
    "function f() { if (1) break; }",
    "while (1) { local f = function() { continue; } }",
    "switch (1) { case 1: continue; }",
    "while (1) { switch (1) { case 1: break; } break; }",
    "local f = function(a, b c) {}",
    "local t = { a = 1\n [\"b\"] = 2 }",
    "local x = 1\n[1, 2].len()",
    "if (1) {",
    "while (1) { local a = 1",
    "class extends {}",
    "# a comment elsewhere\nlocal a = 1",
    "local a = 1 # not a comment",
    "local x = 1\nconst C = x",
    "const C = 1 + 2",
    "const C = 1; local y = 2",
    "enum E { A } local y = 2",
    "local n = 078",
    "local s = \"a\x01\"\n\x01",
]) {
    local text = source;
    show("compile " + visible(text), function() : (text) { compilestring(text); return "compiles"; });
}
show("compile 08 + 09 + 017", function() { return compilestring("return 08 + 09 + 017")(); });
show("compile table slots on lines", function() { return compilestring("local t = { a = 1\n b = 2 }\nreturn t.b")(); });

// Regular expressions.
foreach (pattern in ["(", "(?:", "a(", "[a-", "[^a-", "[a-]", "[abc", "(ab", "a)", "[]", "[\\d-z]", "a{x}", "a{3", "a{1234567890}"]) {
    local p = pattern;
    show("regexp " + p, function() : (p) { regexp(p); return "compiles"; });
}
function captures(pattern, subject) {
    local spans = regexp(pattern).capture(subject);
    local text = "";
    foreach (span in spans) text += span.begin + "-" + span.end + " ";
    return text;
}
show("capture (\\d+) ([a-zA-Z]+)(\\p)", function() { return captures(@"(\d+) ([a-zA-Z]+)(\p)", "stuff 123 Test;"); });
show("capture (\\p)", function() { return captures(@"(\p)", "a;"); });
show("capture (\\d)(x)", function() { return captures(@"(\d)(x)", "a1x"); });
show("capture (\\p;)", function() { return captures(@"(\p;)", "a;;"); });
show("capture ([;])", function() { return captures(@"([;])", "a;"); });
