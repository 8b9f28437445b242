// The regexp class: its expression language, search, match and capture,
// starting positions, and bad patterns.
// Runs f and prints the error the library raised, if any.
function tryit(name, f) {
    try {
        f();
        print(name + ": no error\n");
    } catch (e) {
        print(name + ": error: " + e + "\n");
    }
}

// Runs f and tells only whether it failed: for calls that the machine's own
// parameter check refuses, whose wording is the machine's.
function fails(name, f) {
    try {
        f();
        print(name + ": no error\n");
    } catch (e) {
        print(name + ": error\n");
    }
}

function showsearch(pattern, text, ...) {
    local res = regexp(pattern).search(text, vargc > 0 ? vargv[0] : 0);
    if (res == null)
        print(pattern + " in \"" + text + "\": none\n");
    else
        print(pattern + " in \"" + text + "\": " + res.begin + "-" + res.end + " \"" + text.slice(res.begin, res.end) + "\"\n");
}

// the examples of the library's documentation
local ex = regexp(@"(\d+) ([a-zA-Z]+)(\p)");
local string = "stuff 123 Test;";
local res = ex.capture(string);
foreach (i, val in res)
    print(format("match number[%02d] %s\n", i, string.slice(val.begin, val.end)));
ex = regexp("[a-zA-Z]+");
string = "123 Test;";
res = ex.search(string);
print(string.slice(res.begin, res.end) + "\n");

showsearch("abc", "xxabcxx");
showsearch("^ab", "abab");
showsearch("ab$", "abab");
showsearch("a.c", "a-c");
showsearch("cat|dog", "hotdog");
showsearch("(?:ab)+", "xababa");
showsearch("a*", "bbb");
showsearch("a+", "baaab");
showsearch("colou?r", "my color");
showsearch("a{2}", "aaaa");
showsearch("a{2,}", "baaaab");
showsearch("a{1,3}", "aaaaa");
showsearch("[a-c]+", "xxbcaz");
showsearch("[^a-c]+", "abxyzc");
showsearch(@"[\d_]+", "ab1_2c");
showsearch(@"\w+", "  foo_1 ");
showsearch(@"\s+\S", "a \t b");
showsearch(@"\x+", "zz0fAg");
showsearch(@"\a+", "12abC3");
showsearch(@"\l+", "ABcdE");
showsearch(@"\u+", "abCDe");
// Word boundaries look at white space, at the position and the character
// after it.
showsearch(@"\bcat\b", "concat cat");
showsearch(@"\bcat\b", "cat dog");
showsearch(@"\bcat", "a cat");
showsearch(@"cat\b", "a cat");
showsearch(@"ca\bt", "cat ");
showsearch(@"\b", "  ab");
showsearch(@"x\b", "x!");
showsearch(@"\Bcat", "cat concat");
showsearch(@"\p+", "ab;,.c");
showsearch(@"[\p]+", "a!?b");
showsearch(@"\P+", ";;a b;");
showsearch(@"\.\*", "a.*b");
showsearch("\\t", "a\tb");
showsearch("xyz", "abc");
showsearch("b", "abcb", 2);
showsearch("^c", "abc", 2);
showsearch("", "abc", 3);

print(regexp("[0-9]+").match("123") + " " + regexp("[0-9]+").match("12a") + " " + regexp("a|ab").match("ab") + "\n");

// groups that take no part in the match, or match nothing, report 0 and 0
local groups = regexp("(a)|(b)").capture("xb");
foreach (i, g in groups)
    print(i + ": " + g.begin + " " + g.end + "\n");
foreach (i, g in regexp("x(y*)z").capture("axz"))
    print(i + ": " + g.begin + " " + g.end + "\n");
print((regexp("z(a)").capture("abc") == null) + "\n");
local again = regexp("([0-9])");
print(again.capture("a1b2", 2)[1].begin + "\n");
print(regexp("a").subexpcount() + " " + regexp("(a)(?:b)((c)|d)").subexpcount() + " " + typeof again + "\n");

// bad patterns, with the reference library's texts
foreach (pattern in ["(", "(ab", "ab)", "(?a)", "a{2,3", "[ab", "[a-]", "[a-", "[]", "[^]", "a**", "a+*", "ab\\", "a\tb",
                     @"[\d-z]", "a{x}", "a{3", "a{3x}", "a{1234567890}"])
    tryit("pattern " + pattern, function() : (pattern) { regexp(pattern); });
// accepted as the reference library accepts them
showsearch("*a", "b*a");
showsearch("a^b", "a^b");
showsearch("[z-a]", "za");
showsearch("a{3,1}", "aaa");
fails("pattern of a number", function() { regexp(1); });
tryit("start past the end", function() { regexp("a").search("abc", 4); });
tryit("negative start", function() { regexp("a").capture("abc", -1); });
fails("search of a number", function() { regexp("a").search(1); });
fails("match without argument", function() { regexp("a").match(); });
local nested = "";
for (local i = 0; i < 200; i++)
    nested = "(" + nested + ")";
tryit("method of another object", function() { regexp("a").match.pcall(blob(1), "a"); });
fails("constructor on a table", function() { regexp.constructor.pcall({}, "a"); });
tryit("constructed twice", function() { regexp("a").constructor("b"); });
tryit("a clone matches alike", function() { if (!(clone regexp("a+")).match("aa")) throw "no match"; });
// _cloned is a metamethod, which a script cannot call as a member
tryit("_cloned called by hand", function() { regexp("a")._cloned(regexp("b")); });
tryit("too deeply nested", function() : (nested) { regexp(nested); });
print((regexp("(a*)*(a*)*(a*)*b").search("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa") == null) + "\n");
print("done\n");
