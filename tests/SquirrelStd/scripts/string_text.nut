// strip, lstrip, rstrip and split.
// Runs f and prints the error the library raised, if any.
function tryit(name, f) {
    try {
        f();
        print(name + ": no error\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

// Runs f and tells only whether it failed: for calls that the machine's own
// parameter check refuses, whose wording is the machine's.
function fails(name, f) {
    try {
        f();
        print(name + ": no error\n");
    } catch (e) {
        print(name + ": error\n");
    }
}

function show(a) {
    local text = a.len() + ":";
    foreach (s in a)
        text += " <" + s + ">";
    print(text + "\n");
}

print("[" + strip("  a b \t\n") + "][" + lstrip("  a ") + "][" + rstrip("  a ") + "]\n");
print("[" + strip("") + "][" + strip(" \t\r\n ") + "][" + lstrip("x") + "][" + rstrip("x") + "]\n");
// Runs of separators, and separators at either end, give no empty pieces.
show(split("1.2-3;4/5", ".-/;"));
show(split("a,b,,c,", ","));
show(split(",lead", ","));
show(split("", ","));
show(split(",,,", ","));
show(split(" ; a;; b ;", "; "));
show(split("abc", "xyz"));
tryit("split with no separators", function() { split("abc", ""); });

fails("strip of a number", function() { strip(1); });
fails("lstrip without argument", function() { lstrip(); });
fails("rstrip of null", function() { rstrip(null); });
fails("split with one argument", function() { split("a"); });
fails("split with a number", function() { split("a", 1); });
print("done\n");
