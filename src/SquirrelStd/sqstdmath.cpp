// The math library: the C runtime's functions over script numbers, the
// random source, PI and RAND_MAX.
#include <SquirrelStd/sqstdmath.h>

#include "NativeHelpers.h"
#include "RandomSource.h"

#include <cmath>
#include <cstdlib>

namespace {

SQFloat FloatArgument(HSQUIRRELVM v, SQInteger idx)
{
    SQFloat f = 0;
    sqstd::native::GetFloat(v, idx, f);
    return f;
}

// One native function per table entry, with no free variables. The result is always pushed as a
// float, so floor(2.5) yields the float 2.0, not an integer.
template <double (*Function)(double)>
SQInteger Unary(HSQUIRRELVM v)
{
    sq_pushfloat(v, static_cast<SQFloat>(Function(FloatArgument(v, 2))));
    return 1;
}

// Parameters 2 and 3 go to Function in that order, so atan2 takes y from the script's first
// argument and x from its second.
template <double (*Function)(double, double)>
SQInteger Binary(HSQUIRRELVM v)
{
    sq_pushfloat(v, static_cast<SQFloat>(Function(FloatArgument(v, 2), FloatArgument(v, 3))));
    return 1;
}

// Plain wrappers give each overloaded C function one address.
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Fabs(double x) { return std::fabs(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Pow(double x, double y) { return std::pow(x, y); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

// abs of the integer value; the most negative integer, which has no positive
// counterpart, stays as it is instead of overflowing.
SQInteger Abs(HSQUIRRELVM v)
{
    SQInteger n = 0;
    sqstd::native::GetInteger(v, 2, n);
    // The negation is done in unsigned arithmetic, where wraparound is defined; for n = -5 this is
    // 0u - 0xFFFFFFFB = 5.
    const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    sq_pushinteger(v, static_cast<SQInteger>(magnitude));
    return 1;
}

SQInteger Rand(HSQUIRRELVM v)
{
    // Comes from the host's rand hook once sqstd_setrandomsource has installed one.
    sq_pushinteger(v, sqstd::RandomSource::Next());
    return 1;
}

SQInteger Srand(HSQUIRRELVM v)
{
    SQInteger seed = 0;
    sqstd::native::GetInteger(v, 2, seed);
    // Only the low 32 bits of the seed reach the random source.
    sqstd::RandomSource::Seed(static_cast<uint32_t>(seed));
    return 0;
}

// nparamscheck counts 'this', so 2 means one argument, and ".n" requires that argument to be an
// integer or a float. rand takes no argument and has no typemask.
const SQRegFunction g_mathFunctions[] = {
    {"sqrt", Unary<Sqrt>, 2, ".n"},
    {"sin", Unary<Sin>, 2, ".n"},
    {"cos", Unary<Cos>, 2, ".n"},
    {"asin", Unary<Asin>, 2, ".n"},
    {"acos", Unary<Acos>, 2, ".n"},
    {"log", Unary<Log>, 2, ".n"},
    {"log10", Unary<Log10>, 2, ".n"},
    {"tan", Unary<Tan>, 2, ".n"},
    {"atan", Unary<Atan>, 2, ".n"},
    {"atan2", Binary<Atan2>, 3, ".nn"},
    {"pow", Binary<Pow>, 3, ".nn"},
    {"floor", Unary<Floor>, 2, ".n"},
    {"ceil", Unary<Ceil>, 2, ".n"},
    {"exp", Unary<Exp>, 2, ".n"},
    {"fabs", Unary<Fabs>, 2, ".n"},
    {"abs", Abs, 2, ".n"},
    {"srand", Srand, 2, ".n"},
    {"rand", Rand, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Routes the C-style hook signature onto the random source.
SQInteger (*g_hostRand)() = nullptr;
// sqstd_setrandomsource sets or clears these together with the hook pair it installs, so HostNext
// and HostSeed only run while both are set.
void (*g_hostSrand)(SQUnsignedInteger) = nullptr;

int32_t HostNext()
{
    // The host's value is narrowed to the int32_t that the random source's hook signature expects.
    return static_cast<int32_t>(g_hostRand());
}

void HostSeed(uint32_t seed)
{
    g_hostSrand(static_cast<SQUnsignedInteger>(seed));
}

} // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v)
{
    sqstd::native::RegisterFunctions(v, g_mathFunctions, false);
    // Exported so that scripts can scale rand() results into a range.
    sqstd::native::RegisterInteger(v, "RAND_MAX", sqstd::RandomSource::Max, false);
    sqstd::native::RegisterFloat(v, "PI", static_cast<SQFloat>(3.14159265358979323846), false);
    return SQ_OK;
}

void sqstd_setrandomsource(SQInteger (*rand)(), void (*srand)(SQUnsignedInteger))
{
    // A pair with either hook missing clears both, so calls never go half to the host and half
    // elsewhere.
    if (rand && srand) {
        g_hostRand = rand;
        g_hostSrand = srand;
        sqstd::RandomSource::Install(HostNext, HostSeed);
    } else {
        g_hostRand = nullptr;
        g_hostSrand = nullptr;
        sqstd::RandomSource::Install(nullptr, nullptr);
    }
}
