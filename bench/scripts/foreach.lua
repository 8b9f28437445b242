local a = {}
for i = 0, 100000 - 1 do a[#a + 1] = i end
local s = 0
for r = 0, 39 do for i, v in ipairs(a) do s = s + v end end
print(s)
