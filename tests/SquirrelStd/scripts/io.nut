// The io library: the file class as a stream, the standard streams, loading,
// running and serialising scripts, and the errors of each.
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

// The file stays open until a later call writes over the register that holds
// it, so what it was given is flushed for the reads that follow.
function writetext(path, text) {
    local f = file(path, "wb");
    foreach (c in text)
        f.writen(c, 'b');
    f.flush();
}

local base = "/tmp/sqstd_io_" + time() + "_" + clock();

local f = file(base, "wb+");
f.writen(42, 'i');
f.writen(1.25, 'f');
f.writen(-3, 'c');
f.writen(0.5, 'd');
print(f.len() + " " + f.tell() + " " + (f.eos() != null) + "\n");
f.seek(0);
print(f.readn('i') + " " + f.readn('f') + " " + f.readn('c') + " " + f.readn('d') + "\n");
f.seek(-9, 'e');
print(f.tell() + " ");
f.seek(1, 'c');
print(f.tell() + " ");
f.seek(2);
print(f.tell() + " " + (f.eos() == null) + "\n");
f.seek(0);
local b = f.readblob(100);
print(typeof b + " " + b.len() + " " + f.tell() + "\n");
f.seek(0, 'e');
f.writeblob(b);
print(f.len() + " " + ((f.flush()) != null) + "\n");
tryit("read past the end", function() : (f) { f.readn('i'); });
tryit("readblob at the end", function() : (f) { f.readblob(4); });
tryit("bad origin", function() : (f) { f.seek(0, 'x'); });
tryit("seek before the start", function() : (f) { print(f.seek(-1) + " " + f.seek(0) + " "); });
tryit("bad read format", function() : (f) { f.readn('z'); });
fails("writeblob of a number", function() : (f) { f.writeblob(1); });
f = null;

// a file opened for reading only refuses writes
local r = file(base, "rb");
print(r.len() + " " + r.readn('i') + "\n");
tryit("write to a read-only file", function() : (r) { r.writen(1, 'i'); });
r = null;

// scripts from files
local script = base + ".nut";
writetext(script, "return 6 * 7;");
print(dofile(script) + "\n");
local fn = loadfile(script);
print(typeof fn + " " + fn() + "\n");
writetext(script, "\xef\xbb\xbfreturn \"bom skipped\";");
print(dofile(script) + "\n");
writetext(script, "viaDofile <- this.marker; return null;");
local env = { marker = "this of the caller" };
print(dofile.pcall(env, script) + " ");
print(env.viaDofile + "\n");

// a file that begins like a UTF-8 byte order mark must be one
writetext(script, "\xef\xbbreturn 1;");
tryit("broken byte order mark", function() : (script) { loadfile(script); });
writetext(script, "\xef\xbb");
tryit("truncated byte order mark", function() : (script) { dofile(script); });

local compiled = base + ".cnut";
// compile errors: without raiseerror nothing is printed, with it the
// compiler error handler prints the line first
writetext(script, "local x = ;");
tryit("loadfile of a syntax error", function() : (script) { loadfile(script); });
tryit("dofile of a syntax error", function() : (script) { dofile(script); });

tryit("dofile of a missing file", function() : (base) { dofile(base + ".missing"); });
tryit("loadfile of a missing file", function() : (base) { loadfile(base + ".missing"); });
tryit("open a missing file", function() : (base) { file(base + ".missing", "r"); });
tryit("bad mode", function() : (base) { file(base, "q"); });
tryit("mode with a command", function() : (base) { file(base, "r; ls"); });
tryit("no mode", function() : (base) { file(base); });
tryit("path of a number", function() { file(1, "r"); });
tryit("mode of a number", function() : (base) { file(base, 1); });
tryit("serialise a native function", function() : (compiled) { writeclosuretofile(compiled, print); });
tryit("write to a missing folder", function() { writeclosuretofile("/nonexistent_sqstd_dir/x.cnut", function() {}); });
fails("serialise a string", function() : (compiled) { writeclosuretofile(compiled, "text"); });
tryit("constructor on a blob", function() : (base) { file.constructor.pcall(blob(1), base, "r"); });
tryit("a clone has no stream", function() : (base) { (clone file(base, "r")).len(); });
tryit("constructed twice", function() : (base) { local g = file(base, "r"); g.constructor(base, "r"); });

stdout.writen('o', 'b');
stdout.writen('k', 'b');
stdout.writen('\n', 'b');
stdout.flush();
print(typeof stdin + " " + typeof stdout + " " + typeof stderr + " " + typeof file(base, "r") + "\n");

remove(script);
remove(base);
print("done\n");
