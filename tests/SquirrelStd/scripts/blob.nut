// The blob library: the blob class as a stream and as a byte array, the
// global casts and byte swaps, and the errors of each.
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

local b = blob(4);
print(typeof b + " " + b.len() + " " + b.tell() + " " + (b.eos() == null) + "\n");
b.writen(0x11223344, 'i');
print(b.len() + " " + b.tell() + " " + (b.eos() != null) + " " + (b.flush() != null) + "\n");
print(format("%02x %02x %02x %02x\n", b[0], b[1], b[2], b[3]));

// every number format, read back in order
b.writen(-2, 's');
b.writen(65535, 'w');
b.writen(-1, 'c');
b.writen(255, 'b');
b.writen(1.5, 'f');
b.writen(2.25, 'd');
b.writen(-7, 'l');
b.writen(300, 'b');
print(b.len() + "\n");
b.seek(0);
foreach (t in ['i', 's', 'w', 'c', 'b', 'f', 'd', 'l', 'b'])
    print(b.readn(t) + " ");
print("\n");
print(b.eos() + "\n");

// seeking from each origin
b.seek(-4, 'e');
print(b.tell() + " ");
b.seek(2, 'c');
print(b.tell() + " ");
b.seek(3, 'b');
print(b.tell() + " ");
b.seek(0, 'e');
print(b.tell() + "\n");

// byte order swaps and resizing
local c = blob();
c.writen(0x0102, 's');
c.writen(0x0304, 's');
c.writen(0x05, 'b');
c.swap2();
c.seek(0);
print(format("%04x %04x %02x\n", c.readn('w'), c.readn('w'), c.readn('b')));
c.swap4();
c.seek(0);
print(format("%08x %02x\n", c.readn('i'), c.readn('b')));
c.resize(2);
print(c.len() + " " + c.tell() + "\n");
// a larger size leaves the length as it is; writes lengthen a blob
c.resize(6);
print(c.len() + " " + c.tell() + "\n");
c.resize(0x7fffffff);
c.seek(0, 'e');
c.writen(0, 'i');
print(c.len() + " " + c[5] + " " + c.tell() + "\n");
c.seek(2);

// whole blobs in and out of a stream
local d = blob();
d.writeblob(c);
d.writeblob(blob(0));
print(d.len() + " " + d.tell() + "\n");
c.seek(1);
local e = c.readblob(3);
print(typeof e + " " + e.len() + " " + c.tell() + "\n");
c.seek(4);
print(c.readblob(100).len() + " " + c.tell() + "\n");

// byte access and iteration; a float index is truncated
e[0] = 0x1ff;
e[1] = -1;
e[2.7] = 65.9;
print(e[0] + " " + e[1] + " " + e[2] + " " + e[1.5] + "\n");
foreach (i, v in e)
    print(i + ":" + v + " ");
print("\n");
foreach (i, v in blob(0))
    print("never\n");

// a clone has bytes of its own
local f = clone e;
f[0] = 1;
print(e[0] + " " + f[0] + " " + f.len() + "\n");

// casts and swaps of single numbers
print(castf2i(1.0) + " " + castf2i(-2.0) + "\n");
print(casti2f(1065353216) + " " + casti2f(castf2i(0.75)) + "\n");
print(format("%x %x %d\n", swap2(0x1234), swap2(0x7fff1234), swap2(0x80)));
// swap2 reads the low 16 bits and gives them swapped as an unsigned value
print(swap2(255) + " " + swap2(0xFF00) + " " + swap2(256) + " " + swap2(-1) + "\n");
print(format("%x %x\n", swap4(0x11223344), swap4(1)));
print(castf2i(swapfloat(1.0)) + " " + swapfloat(swapfloat(3.5)) + "\n");

// a blob made by a derived class
class Packet extends blob {
    constructor() {
        ::blob.constructor(2);
    }
}
local p = Packet();
p.writen(9, 'b');
print(p.len() + " " + p[0] + "\n");

tryit("negative size", function() { blob(-1); });
fails("size of wrong type", function() { blob("a"); });
// A bad index is the machine's own missing-index error.
tryit("index past the end", function() { local x = blob(2); x[2] = 1; });
tryit("negative index", function() { local x = blob(2); return x[-1]; });
tryit("float index past the end", function() { local x = blob(2); return x[2.5]; });
tryit("string index", function() { local x = blob(2); return x["nothing"]; });
tryit("unknown member", function() { local x = blob(2); return x.nothing; });
tryit("null index", function() { local x = blob(2); return x[null]; });
tryit("value of a string", function() { local x = blob(2); x[0] = "a"; });
// seek answers 0 when it moved and -1, leaving the pointer, when it could not
tryit("seek to the end", function() { local x = blob(2); print(x.seek(2) + " " + x.tell() + " "); });
tryit("seek past the end", function() { local x = blob(2); x.seek(1); print(x.seek(3) + " " + x.tell() + " "); });
tryit("seek before the start", function() { local x = blob(2); print(x.seek(-1, 'c') + " "); });
tryit("seek past the end from the end", function() { local x = blob(2); print(x.seek(1, 'e') + " "); });
tryit("bad origin", function() { local x = blob(2); x.seek(0, 'z'); });
tryit("read past the end", function() { local x = blob(2); x.readn('i'); });
tryit("bad read format", function() { local x = blob(2); x.readn('q'); });
tryit("bad write format", function() { local x = blob(2); x.writen(1, 'q'); });
fails("write of a string", function() { local x = blob(2); x.writen("1", 'i'); });
tryit("readblob at the end", function() { local x = blob(0); x.readblob(4); });
tryit("readblob of nothing", function() { local x = blob(2); x.readblob(0); });
tryit("readblob negative", function() { local x = blob(2); x.readblob(-1); });
fails("writeblob of a string", function() { local x = blob(2); x.writeblob("text"); });
tryit("writeblob of another object", function() { local x = blob(2); x.writeblob(regexp("a")); });
tryit("resize negative", function() { local x = blob(2); x.resize(-5); });
tryit("constructed twice", function() { local x = blob(2); x.constructor(3); });
tryit("method of another object", function() { blob.len.pcall(regexp("a")); });
tryit("blob method of another object", function() { blob.swap2.pcall(regexp("a")); });
tryit("blob without a buffer", function() { blob.instance().len(); });
tryit("blob method without a buffer", function() { blob.instance().resize(1); });
fails("constructor on a table", function() { blob.constructor.pcall({}, 4); });
tryit("constructor on another class", function() { blob.constructor.pcall(regexp("a"), 4); });
// _cloned is a metamethod, which a script cannot call as a member
tryit("_cloned called by hand", function() { local x = blob(1); x._cloned(blob(2)); });
tryit("clone of a clone", function() { local x = clone clone blob(3); return x.len() == 3 ? null : x; });
fails("castf2i of a string", function() { castf2i("1"); });
fails("swap2 without argument", function() { swap2(); });
// A blob written into itself writes the bytes it held when the call began.
local self = blob(4);
for (local i = 0; i < 4; i++) self[i] = 65 + i;
self.seek(2); self.writeblob(self); self.writeblob(self);
print("written into itself: " + self.len() + " " + self[2] + self[3] + self[4] + self[5] + "\n");
print("done\n");
