// Loading a compiled script: the reader checks every instruction of every
// function before the script may run. Writes one compiled script of many
// functions (calls, loops, foreach, classes, try, switch) and loads it
// again and again. Run by sq alone, it has no Lua counterpart:
//   build-bench/bin/sq bench/scripts/load_compiled.nut [file for the compiled script]
// or under callgrind for instruction counts.
local path = ARGS.len() > 0 ? ARGS[0] : "/tmp/tvk_load_compiled.cnut";
local loads = 400;

local source = "";
for (local i = 0; i < 60; i++) {
    source += "class C" + i + " { v = " + i + "; function get(a, b = 2) { return v + a * b; } }\n";
    source += "function f" + i + "(n, ...) {\n"
        + "  local sum = 0, t = { a = 1, b = [1, 2, 3] };\n"
        + "  for (local k = 0; k < n; k++) { sum += k % 7; if (sum > 100) sum -= 50; }\n"
        + "  foreach (key, value in t.b) sum += value * key;\n"
        + "  try { sum += C" + i + "().get(n); } catch (e) { sum = -1; }\n"
        + "  switch (n) { case 1: sum++; break; case 2: sum--; break; default: sum *= 2; }\n"
        + "  local g = function(x) : (sum) { return x + sum; };\n"
        + "  return g(vargc) + f" + i + ".getinfos().name.len();\n"
        + "}\n";
}
writeclosuretofile(path, compilestring(source));

local start = clock();
for (local i = 0; i < loads; i++) loadfile(path);
print(format("%.1f us a load\n", (clock() - start) * 1000000.0 / loads));
