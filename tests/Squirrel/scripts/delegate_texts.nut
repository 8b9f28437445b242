// Texts and results of the array and string default delegates and of sort,
// as scripts written for the reference machine see them (its misspellings
// included: scripts and logs match on them).
function show(name, f) {
    try {
        local r = f();
        if (typeof r == "array") {
            local text = "";
            foreach (x in r) text += "[" + x + "]";
            r = text;
        }
        print(name + ": " + r + "\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

// array
show("pop of an empty array", function() { return [].pop(); });
show("top of an empty array", function() { return [].top(); });
show("remove past the end", function() { return [1].remove(1); });
show("remove negative", function() { return [1].remove(-1); });
show("insert at the end", function() { local a = [1]; a.insert(1, 2); return a; });
show("insert past the end", function() { return [1].insert(2, 0); });
show("insert negative", function() { return [1].insert(-1, 0); });
show("insert with a string index", function() { return [1].insert("a", 0); });

// slice of arrays and strings: negative ends count from the end
foreach (range in [[1, 3], [-2, null], [0, -1], [2, 1], [-1, -2], [1, 5], [-5, 2], [3, null], [4, null]]) {
    local s = range[0], e = range[1];
    show("slice " + s + " " + e, function() : (s, e) { return e == null ? [0, 1, 2].slice(s) : [0, 1, 2].slice(s, e); });
    show("string slice " + s + " " + e, function() : (s, e) { return e == null ? "abc".slice(s) : "abc".slice(s, e); });
}

// string to number: a '.' makes a float, anything else reads as a base-10
// integer; leading spaces count, trailing text does not
foreach (text in ["42", " 7x", "1.9", "-1.9", "1e3", "1.5e3", "0x10", ".5", "99999999999", "-99999999999", "", "abc", " ", "."]) {
    show("\"" + text + "\".tointeger()", function() : (text) { return text.tointeger(); });
    show("\"" + text + "\".tofloat()", function() : (text) { return text.tofloat(); });
}

// sort
function sorted(a, ...) {
    if (vargc == 0) a.sort(); else a.sort(vargv[0]);
    return a;
}
show("sort", function() { return sorted([3, 1.5, 2, -1]); });
show("sort strings", function() { return sorted(["b", "a", "c"]); });
show("sort descending", function() { return sorted([1, 3, 2], function(a, b) { return b - a; }); });
show("sort of mixed types", function() { return sorted([1, "a"]); });
show("sort of a table and an array", function() { return sorted([{}, []]); });
show("comparator throws a string", function() { return sorted([1, 2], function(a, b) { throw "mine"; }); });
show("comparator throws an integer", function() { return sorted([1, 2], function(a, b) { throw 5; }); });
show("comparator throws a table", function() { return sorted([1, 2], function(a, b) { throw {}; }); });
show("comparator with one parameter", function() { return sorted([1, 2], function(a) { return 0; }); });
show("comparator with a runtime error", function() { return sorted([1, 2], function(a, b) { return a.x; }); });
show("comparator returns null", function() { return sorted([1, 2], function(a, b) { return null; }); });
show("comparator returns a string", function() { return sorted([1, 2], function(a, b) { return "1"; }); });
show("comparator returns floats", function() { return sorted([30, 10, 20], function(a, b) { return (a - b) * 0.25; }); });
print("done\n");
