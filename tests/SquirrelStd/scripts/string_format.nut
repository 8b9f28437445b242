// format: every conversion with flags, widths and precisions, and the faults
// of format strings and arguments.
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

print(format("%s %d 0x%02X\n", "this is a test :", 123, 10));
print(format("[%d][%i][%5d][%-5d][%05d][%+d][% d][%.3d]\n", 42, -42, 42, 42, -42, 42, 42, 7));
print(format("[%x][%X][%#x][%08X][%x]\n", 255, 255, 255, 48879, -1));
print(format("[%o][%#o][%5o]\n", 8, 8, 64));
print(format("[%c%c%c][%3c][%-3c]\n", 'a', 'b', 'c', 'x', 'y'));
print(format("[%s][%8s][%-8s][%.3s][%6.2s]\n", "abc", "abc", "abc", "abcdef", "xyz"));
print(format("[%f][%.2f][%8.3f][%-8.1f][%+.1f][%010.4f]\n", 1.5, 3.14159, -2.5, 2.25, 2.0, 3.14159));
print(format("[%e][%.2E][%12.3e]\n", 12345.678, 0.000123, -1.0));
print(format("[%g][%G][%.3g][%g][%10g]\n", 0.0001, 1.0e-10, 3.14159, 100000.0, 0.5));
print(format("[%d][%x][%f][%e]\n", 2.9, 10.5, 7, 1));
// an integer passes through the machine's 32-bit float for every float conversion
print(format("[%f][%f][%.8e][%.9g]\n", 16777217, -2147483647, 123456789, 16777217));
print(format("100%% [%s]\n", ""));
print(format("no conversions\n"));
print(format("%d", 1, 2, 3) + "\n");
local long = format("%-99s|", "x");
print(long.len() + "\n");

tryit("missing argument", function() { format("%d %d", 1); });
tryit("dangling percent, no argument", function() { format("abc%"); });
tryit("missing argument before a bad spec", function() { format("%100d"); });
tryit("integer of a string", function() { format("%d", "12"); });
tryit("hex of null", function() { format("%x", null); });
tryit("char of a string", function() { format("%c", "a"); });
tryit("integer of a bool", function() { format("%i", true); });
tryit("float of a table", function() { format("%f", {}); });
tryit("string of a number", function() { format("%s", 1); });
tryit("string of a float", function() { format("%s", 1.5); });
tryit("star width", function() { format("%*d", 5, 1); });
tryit("star precision", function() { format("%.*f", 2, 1.0); });
tryit("unknown conversion", function() { format("%q", 1); });
tryit("length modifier", function() { format("%ld", 1); });
tryit("pointer", function() { format("%p", 1); });
tryit("store count", function() { format("%n", 1); });
tryit("capital F", function() { format("%F", 1.0); });
tryit("dangling percent", function() { format("abc%", 1); });
tryit("width without conversion", function() { format("%5", 1); });
tryit("width of three digits", function() { format("%100d", 1); });
tryit("width of two digits", function() { format("%99d", 1); });
tryit("precision of three digits", function() { format("%.100f", 1.0); });
tryit("precision of two digits", function() { format("%.99f", 1.0); });
tryit("spec of 21 characters", function() { format("%-------------------99d", 1); });
tryit("spec of 20 characters", function() { format("%------------------99d", 1); });
fails("format of a number", function() { format(1); });
fails("no format", function() { format(); });
print("done\n");
