local t = {}
local a = ["first", "second", "third"]
t.thearray <- a.weakref();
print(t.thearray[0] + "\n");
a = 123;
::print(typeof(t.thearray) + "\n")
local tt = {}
local weakobj = tt.weakref();
::print(typeof(weakobj) + "\n")
::print(typeof(weakobj.ref()) + "\n")
print((1).weakref() + "\n");
