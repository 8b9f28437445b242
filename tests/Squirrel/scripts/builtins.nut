local a = array(3, 0);
a.append(1); a.push(2); a.extend([5, 4]);
print(a.len() + " " + a.top() + " " + a.pop() + "\n");
a.insert(0, 9); a.remove(1);
a.sort();
local s = "";
foreach (v in a) s += v + " ";
print(s + "\n");
a.sort(function(x, y) { if (x < y) return 1; if (x > y) return -1; return 0; });
a.reverse();
print(a.slice(1, 3).len() + " " + a.slice(-2)[0] + "\n");
print("Hello".len() + " " + "Hello".slice(1, 3) + " " + "Hello".find("l") + " " + "Hello".toupper() + "\n");
print("42".tointeger() + 1 + " " + "1.5".tofloat() + " " + (65).tochar() + " " + 3.7.tointeger() + "\n");
local t = { x = 1 };
t.rawset("y", 2);
print(t.rawget("y") + " " + t.rawin("x") + " " + t.len() + "\n");
print(type(t) + " " + typeof compilestring("return 1")() + "\n");
local info = getstackinfos(1);
print(info.func + " " + info.line + "\n");
print(_intsize_ + " " + _floatsize_ + " " + _charsize_ + "\n");
assert(1);
try { assert(null); } catch (e) { print(e + "\n"); }
local cyc = {}
cyc.self <- cyc; cyc = null;
print((collectgarbage() >= 1) + "\n");
