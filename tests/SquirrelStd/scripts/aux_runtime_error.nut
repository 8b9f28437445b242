// An uncaught error prints the error, the call stack and every frame's locals
// (here parameters, one of each kind of value).
function inner(nothing, number, real, text, list, table, yes, no, cls, inst, fn, native, gen, weak, thread) {
    throw "something broke";
}

function outer() {
    local list = [1];
    inner(null, 7, 1.5, "seven", list, {}, true, false, blob, blob(1), function() {}, print,
          (function() { yield 1; })(), list.weakref(), ::newthread(function() {}));
}

outer();
