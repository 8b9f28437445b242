local t = {};
for (local i = 0; i < 200000; i++) t[i] <- i * 2;
local total = 0;
for (local r = 0; r < 10; r++) for (local i = 0; i < 200000; i++) total += t[i];
local a = [];
for (local i = 0; i < 1000000; i++) a.append(i);
for (local i = 0; i < 1000000; i++) a[i] = a[i] + 1;
print(total + " " + a.len() + "\n");
