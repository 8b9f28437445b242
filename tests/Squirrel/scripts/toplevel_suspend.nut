// suspend() in the script's top level suspends the machine: the run ends
// there as if the script had finished, and the machine closes clean although
// it stopped inside a generator the top level resumed.
function gen() { yield 1; suspend("in a generator"); yield 2; }
local g = gen();
print("resumed: " + resume g + "\n");
try { newthread(function() { suspend(1); }).call(); print("a thread suspends\n"); }
catch (e) print("error: " + e + "\n");
resume g;
print("not reached\n");
