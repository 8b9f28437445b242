// literals and comments
/* block
   comment */
print(34 + " " + 0xFF00A120 + " " + 0753 + " " + 'a' + "\n");
print(1.52 + " " + 1.e2 + " " + 1.e-2 + "\n");
print("esc\t\"q\"\\" + "\n");
print(@"verbatim\n" + "\n");
print(@"say ""hi""" + "\n");
print(0xFFFFFFFF + " " + 0x7FFFFFFF + "\n");
print("\x41\x42" + "\n");
