local a = [];
for (local i = 0; i < 100000; i++) a.append(i);
local s = 0;
for (local r = 0; r < 40; r++) foreach (i, v in a) s += v;
print(s + "\n");
