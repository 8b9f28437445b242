local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ value = 0 }, Counter) end
function Counter:add(n) self.value = self.value + n return self end
function Counter:get() return self.value end
local c = Counter.new()
for i = 0, 3000000 - 1 do c:add(1) end
print(c:get())
