local k = 3
local f = function(x) return x + k end
local s = 0
for i = 0, 3000000 - 1 do s = f(s) & 0xFFFFF end
print(s)
