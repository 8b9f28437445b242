local sum = 0
for i = 0, 20000000 - 1 do sum = (sum + i * 3 - (i % 7)) & 0xFFFFFF end
print(sum)
