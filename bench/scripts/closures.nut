local k = 3;
local f = function(x):(k) { return x + k; };
local s = 0;
for (local i = 0; i < 3000000; i++) s = f(s) & 0xFFFFF;
print(s + "\n");
