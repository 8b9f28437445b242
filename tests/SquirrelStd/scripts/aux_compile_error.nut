// A syntax error is reported by the compiler error handler.
local fine = 1;
local broken = ;
