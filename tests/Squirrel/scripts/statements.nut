local a = 0;
while (a < 3) a += 1;
print(a + "\n");
do { a -= 1; } while (a > 0)
print(a + "\n");
for (local i = 0; i < 3; i++) print(i);
print("\n");
foreach (i, v in [10, 20, 30]) print(i + "=" + v + " ");
print("\n");
foreach (v in "ab") print(v + " ");
print("\n");
function sw(x) {
    switch (x) {
    case 1: return "one";
    case 2:
    case 3: return "two or three";
    default: return "other";
    }
}
print(sw(1) + "," + sw(3) + "," + sw(9) + "\n");
local s = "";
for (local i = 0; i < 10; i++) {
    if (i == 2) continue;
    if (i == 5) break;
    s += i;
}
print(s + "\n");
try { throw { code = 42 }; } catch (e) { print("caught " + e.code + "\n"); }
const LIMIT = 3;
enum Colour { red, green = 10, blue }
print(LIMIT + " " + Colour.red + " " + Colour.green + " " + Colour.blue + "\n");
local x = 5
if (x > 3)
    print("big\n")
else
    print("small\n")
