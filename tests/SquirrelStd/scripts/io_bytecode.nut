// Closures serialised with writeclosuretofile load back with loadfile and
// dofile.
local base = "/tmp/sqstd_io_bytecode_" + time() + "_" + clock();
local compiled = base + ".cnut";
writeclosuretofile(compiled, function(a) { return a * 2 + 1; });
print(loadfile(compiled)(20) + "\n");

local script = base + ".nut";
local f = file(script, "wb");
foreach (c in "return \"from bytecode\";")
    f.writen(c, 'b');
f = null;
writeclosuretofile(compiled, loadfile(script));
print(typeof loadfile(compiled) + " " + dofile(compiled) + "\n");

remove(script);
remove(compiled);
print("done\n");
