-- Calls ending in a tail call: a closure, a method and a recursion.
local add = function(a, b) return a + b end
local twice = function(f, x) return f(f(x, 1), 1) end
local acc = 0
for i = 0, 400000 - 1 do acc = twice(add, acc) & 0xFFFFF end
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ n = 0 }, Counter) end
function Counter:step(k) self.n = self.n + k return self.n end
function Counter:run(k) return self:step(k) end
local c = Counter.new()
for i = 0, 400000 - 1 do c:run(i & 7) end
local function down(n, s) if n == 0 then return s end local t = { v = n } return down(n - 1, s + t.v) end
local d = 0
for i = 0, 40 - 1 do d = d + (down(10000, 0) & 0xFFFF) end
print(acc .. " " .. c.n .. " " .. d)
