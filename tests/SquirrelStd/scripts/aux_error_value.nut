// An error value that is not a string is reported as unknown.
local count = 3;
throw count;
