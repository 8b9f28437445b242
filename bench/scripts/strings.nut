local n = 0;
for (local r = 0; r < 200; r++) {
    local s = "";
    for (local i = 0; i < 500; i++) s += "x" + i;
    n += s.len();
}
print(n + "\n");
