// The math library: each function, the constants, the random source and
// wrong arguments.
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

print(abs(-5) + " " + abs(5) + " " + abs(-2.7) + " " + typeof abs(-2.7) + "\n");
print(abs(-2147483647) + "\n");
print(fabs(-2.5) + " " + fabs(3) + " " + typeof fabs(3) + "\n");
print(format("%.4f %.4f %.4f %.4f\n", sqrt(2), sqrt(16), sin(PI / 2), cos(0)));
print(format("%.4f %.4f %.4f %.4f\n", asin(1), acos(1), atan(1), tan(PI / 4)));
print(format("%.4f %.4f %.4f\n", atan2(1, 0), atan2(0, 1), atan2(-1, -1)));
print(format("%.4f %.4f %.4f %.4f\n", log(1), log(exp(2)), log10(1000), exp(1)));
print(format("%.1f %.4f %.4f\n", pow(2, 10), pow(2, 0.5), pow(10, -2)));
print(floor(2.7) + " " + ceil(2.1) + " " + floor(-2.5) + " " + ceil(-2.5) + " " + floor(3) + "\n");
print(typeof floor(2.7) + " " + typeof ceil(1) + " " + typeof sqrt(4) + " " + typeof sin(0) + "\n");
print(format("%.5f %d\n", PI, RAND_MAX));

srand(1);
print(rand() + " " + rand() + " " + rand() + "\n");
srand(1);
print((rand() == 16838) + "\n");
local inRange = true;
for (local i = 0; i < 2000; i++) {
    local x = rand();
    if (typeof x != "integer" || x < 0 || x > RAND_MAX)
        inRange = false;
}
print(inRange + "\n");
srand(2.9);
local fromFloat = rand();
srand(2);
print((fromFloat == rand()) + "\n");

// sqrt(-1) is a NaN and compares as on the reference machine: greater than
// any other number, either way round, and equal to itself.
local nan = sqrt(-1);
print(nan + " " + log(0) + " " + (nan == nan) + " " + (nan == sqrt(-1)) + " " + (nan != nan) + " " + (nan == 1.0) + " " + (nan == 1) + "\n");
foreach (other in [1.0, 1, -1.0, 0, 1.0e30])
    print((nan < other) + " " + (nan <= other) + " " + (nan > other) + " " + (nan >= other) + " | " +
          (other < nan) + " " + (other <= nan) + " " + (other > nan) + " " + (other >= nan) + "\n");
print((nan > 1.5) + " " + (nan < 1.5) + " " + (nan <= nan) + " " + (nan < nan) + "\n");

fails("sqrt of a string", function() { sqrt("x"); });
fails("sin without argument", function() { sin(); });
fails("pow with one argument", function() { pow(1); });
fails("abs of null", function() { abs(null); });
fails("atan2 of a table", function() { atan2({}, 1); });
fails("srand of a string", function() { srand("1"); });
fails("rand with an argument", function() { rand(1); });
print("done\n");
