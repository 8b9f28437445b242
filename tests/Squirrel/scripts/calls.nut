// Plain calls of locals and globals: which function runs, its this, its
// free variables, and every kind of callee behind a local.
local k = 3;
local addK = function(x):(k) { return x + k; };
local s = 0;
for (local i = 0; i < 5; i++) s = addK(s) & 0xFF;
print("free variable: " + s + "\n");

// The function is chosen before the arguments run, even when an argument
// assigns the local that names it.
local pick = function(x) { return "first " + x; };
print(pick((pick = function(x) { return "second " + x; }) ? 1 : 0) + "\n");
print(pick(1) + "\n");
local count = function(x, y) { return "count " + x + " " + y; };
local n = 0;
print(count(n++, count = "x") + " " + n + "\n");

// A global function reassigned between calls, then the root table swapped.
function greet() { return "hello"; }
local results = [];
for (local i = 0; i < 2; i++) {
    results.append(greet());
    ::greet = function() { return "bye"; };
}
print(results[0] + " " + results[1] + "\n");
local savedRoot = getroottable();
local otherRoot = { greet = function() { return "other root"; }, print = print };
// Not found in this (the table), the name is looked up in the root table.
local probe = { run = function() { return greet(); } };
setroottable(otherRoot);
local fromOther = probe.run();
setroottable(savedRoot);
print(fromOther + " / " + probe.run() + "\n");

// A local function called inside a method sees the method's this.
class Counter {
    value = 40;
    function run() {
        local read = function() { return value + 2; };
        return read();
    }
}
print("this: " + Counter().run() + "\n");
local table = { value = "table", show = function() { local inner = function() { return value; }; return inner(); } };
print("this: " + table.show() + "\n");

// Callees that are not plain script functions.
local native = print;
native("native through a local\n");
local make = Counter;
print("class: " + make().value + "\n");
local callable = delegate { _call = function(self, a, b) { return "_call " + a + b; } } : {};
print(callable(1, 2) + "\n");
local gen = function() { yield 1; yield 2; };
local g = gen();
print("generator: " + resume g + resume g + "\n");
local unbound = function() { return name; };
local env = { name = "bound" };
local bound = unbound.bindenv(env);
print("bindenv: " + bound() + "\n");
local varargs = function(...) { return vargc; };
print("varargs: " + varargs(1, 2, 3) + "\n");
local nothing = null;
try { nothing(1); } catch (e) { print(e + "\n"); }
try { addK(); } catch (e) { print(e + "\n"); }
local deep = function(d) { return d == 0 ? 0 : 1 + this.deepCall(d - 1); };
deepCall <- deep;
print("depth: " + deep(300) + "\n");
local selfCall;
selfCall = function(d):(k) { return d == 0 ? k : d; };
print("recursion: " + selfCall(0) + "\n");


// A local initialised by a call: what the arguments left in temporaries is
// released with the statement, while a called function's registers keep
// their values until a later call's frame writes over them.
local pass = function(a, b) { return b; };
::weak <- null;
local made = function() { local t = { x = [2] }; ::weak = t.weakref(); return t; };
local passed = pass([1], made().x);
print("the called function's value kept: " + (::weak != null) + "\n");

// One lookup of a name in this, run on tables of different layouts, after
// the table grew, after the name was deleted and added again.
::probeName <- "root";
local readName = function() { return probeName; };
local first = { probeName = "first" };
local second = { a = 1, b = 2, c = 3, d = 4, probeName = "second" };
local names = [];
foreach (t in [first, second, first]) names.append(readName.call(t));
for (local i = 0; i < 40; i++) first["k" + i] <- i;
names.append(readName.call(first));
delete first.probeName;
names.append(readName.call(first));
first.probeName <- "again";
names.append(readName.call(first));
local line = "";
foreach (n in names) line += n + " ";
print("names: " + line + "\n");
