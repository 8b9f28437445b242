local n = 0
for r = 0, 199 do
    local s = ""
    for i = 0, 499 do s = s .. "x" .. i end
    n = n + #s
end
print(n)
