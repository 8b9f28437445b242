// The system library: clocks, dates, the environment, commands and files.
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

print(typeof clock() + " " + (clock() >= 0) + "\n");
print(typeof time() + " " + (time() > 1234567890) + "\n");

local d = date(1234567890, 'u');
print(d.year + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.min + ":" + d.sec + " " + d.wday + " " + d.yday + "\n");
d = date(0, 'u');
print(d.year + "-" + d.month + "-" + d.day + " " + d.wday + " " + d.yday + "\n");
local keys = [];
foreach (k, v in date())
    keys.append(k);
keys.sort();
foreach (k in keys)
    print(k + " ");
print("\n");
local local_date = date(1234567890);
print((local_date.sec == 30) + " " + (typeof date(time(), 'l').year) + "\n");

print((getenv("PATH") != null) + " " + (getenv("SQSTD_SURELY_UNSET_VARIABLE") == null) + "\n");
print((system("exit 0") == 0) + " " + (system("exit 3") != 0) + "\n");

local path = "/tmp/sqstd_system_" + time() + "_" + clock();
local f = file(path, "w");
f.writen('x', 'b');
f = null;
rename(path, path + ".moved");
tryit("remove the old name", function() : (path) { remove(path); });
remove(path + ".moved");
tryit("remove twice", function() : (path) { remove(path + ".moved"); });
tryit("rename a missing file", function() : (path) { rename(path, path + ".other"); });

// any format other than 'u' is local time
tryit("date with another format", function() {
    local other = date(1234567890, 'x');
    local here = date(1234567890);
    if (other.hour != here.hour || other.day != here.day || other.min != here.min) throw "differs";
});
fails("date of a string", function() { date("today"); });
fails("getenv of a number", function() { getenv(1); });
fails("system without command", function() { system(); });
fails("remove of null", function() { remove(null); });
fails("rename with one name", function() { rename("a"); });
tryit("getenv of a name with a zero byte", function() { getenv("PA\x00TH"); });
print("done\n");
