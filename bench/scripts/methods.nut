class Counter {
    value = 0;
    function add(n) { value += n; return this; }
    function get() { return value; }
}
local c = Counter();
for (local i = 0; i < 3000000; i++) c.add(1);
print(c.get() + "\n");
