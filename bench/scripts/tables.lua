local t = {}
for i = 0, 200000 - 1 do t[i] = i * 2 end
local total = 0
for r = 0, 9 do for i = 0, 200000 - 1 do total = total + t[i] end end
local a = {}
for i = 0, 1000000 - 1 do a[#a + 1] = i end
for i = 1, 1000000 do a[i] = a[i] + 1 end
print(total .. " " .. #a)
