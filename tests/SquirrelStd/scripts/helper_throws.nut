// Loaded by other scripts: fails while running.
function failing() {
    throw "thrown in a loaded file";
}
failing();
