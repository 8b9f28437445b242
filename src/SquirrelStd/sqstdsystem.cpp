// The system library: environment, commands, clocks, dates and files.
#include <SquirrelStd/sqstdsystem.h>

#include "CalendarTime.h"
#include "NativeHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A string argument as a C string; false when it is no string or holds a
// zero byte (which would silently cut it short).
bool GetCString(HSQUIRRELVM v, SQInteger idx, std::string& out)
{
    std::string_view text;
    if (!sqstd::native::GetString(v, idx, text) || text.find('\0') != std::string_view::npos)
        return false;
    out.assign(text);
    return true;
}

SQInteger GetEnv(HSQUIRRELVM v)
{
    std::string name;
    if (!GetCString(v, 2, name))
        return sq_throwerror(v, "invalid parameter: a string is expected");
    // The value is copied into a script string by the push, because getenv's storage may be
    // changed by later environment calls.
    const char* value = std::getenv(name.c_str());
    if (value)
        sq_pushstring(v, value, -1);
    else
        sq_pushnull(v);
    return 1;
}

// Runs the command through the command interpreter: this is the one function
// of the libraries meant to run commands.
SQInteger System(HSQUIRRELVM v)
{
    std::string command;
    if (!GetCString(v, 2, command))
        return sq_throwerror(v, "invalid parameter: a string is expected");
    // Flushing every C output stream first keeps output the script has already buffered ahead of
    // the command's own output.
    std::fflush(nullptr);
    // The result is the platform-dependent status that std::system returns.
    sq_pushinteger(v, static_cast<SQInteger>(std::system(command.c_str())));
    return 1;
}

SQInteger Clock(HSQUIRRELVM v)
{
    // Processor time used by the program, in seconds, not wall-clock time.
    sq_pushfloat(v, static_cast<SQFloat>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC));
    return 1;
}

SQInteger Time(HSQUIRRELVM v)
{
    sq_pushinteger(v, static_cast<SQInteger>(std::time(nullptr)));
    return 1;
}

void SetSlot(HSQUIRRELVM v, const SQChar* name, SQInteger value)
{
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_createslot(v, -3);
}

SQInteger Date(HSQUIRRELVM v)
{
    const SQInteger top = sq_gettop(v);
    // With no time argument, the current time is used; a given time is taken as seconds of the
    // same scale std::time returns.
    int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    if (top >= 2) {
        SQInteger given = 0;
        if (!sqstd::native::GetInteger(v, 2, given))
            return sq_throwerror(v, "invalid parameter: a time is expected");
        seconds = given;
    }
    // 'u' asks for universal time; any other format is local time.
    SQInteger format = 'l';
    // The format is an integer character code, such as 'u'. The "n" mask also admits floats, which
    // GetInteger may reject.
    if (top >= 3 && !sqstd::native::GetInteger(v, 3, format))
        return sq_throwerror(v, "invalid format");
    sqstd::CalendarTime date;
    // A failed conversion is reported to the script as an error rather than as a partial table.
    if (!sqstd::CalendarTime::FromTime(seconds, format == 'u', date))
        return sq_throwerror(v, "crt api failure");
    sq_newtable(v);
    SetSlot(v, "sec", date.second);
    SetSlot(v, "min", date.minute);
    SetSlot(v, "hour", date.hour);
    SetSlot(v, "day", date.day);
    SetSlot(v, "month", date.month);
    SetSlot(v, "year", date.year);
    SetSlot(v, "wday", date.weekDay);
    SetSlot(v, "yday", date.yearDay);
    return 1;
}

SQInteger Remove(HSQUIRRELVM v)
{
    std::string path;
    if (!GetCString(v, 2, path))
        return sq_throwerror(v, "invalid parameter: a path is expected");
    if (std::remove(path.c_str()) != 0)
        return sq_throwerror(v, "remove() failed");
    // Returning 0 pushes nothing, so the script call yields null on success.
    return 0;
}

SQInteger Rename(HSQUIRRELVM v)
{
    std::string from;
    std::string to;
    if (!GetCString(v, 2, from) || !GetCString(v, 3, to))
        return sq_throwerror(v, "invalid parameters: two paths are expected");
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return sq_throwerror(v, "rename() failed");
    return 0;
}

// For "date", -1 allows zero, one or two arguments after the environment object; each "." accepts
// any value as the environment.
const SQRegFunction g_systemFunctions[] = {
    {"getenv", GetEnv, 2, ".s"},
    {"system", System, 2, ".s"},
    {"clock", Clock, 1, nullptr},
    {"time", Time, 1, nullptr},
    {"date", Date, -1, ".nn"},
    {"remove", Remove, 2, ".s"},
    {"rename", Rename, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v)
{
    sqstd::native::RegisterFunctions(v, g_systemFunctions, false);
    return SQ_OK;
}
