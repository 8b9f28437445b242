// An error in a file run by dofile reaches the calling script: caught, it
// prints nothing; uncaught, the error handler reports it once.
try {
    dofile("helper_throws.nut");
} catch (e) {
    print("caught: " + e + "\n");
}
dofile("helper_throws.nut");
