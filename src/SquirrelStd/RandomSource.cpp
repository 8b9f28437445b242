/*
 * Keeps the rand/srand generator in file-local state: Next and Seed call the host's installed pair
 * when one is set, else the built-in generator. Install sets both functions or clears both.
 */
#include "RandomSource.h"

namespace sqstd {

namespace {

uint32_t g_state = 1;
RandomSource::NextFunction g_next = nullptr;
RandomSource::SeedFunction g_seed = nullptr;

} // namespace

int32_t RandomSource::BuiltInNext()
{
    // Wraps modulo 2^32. From state 1 the new state is 1103527590, giving 16838.
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int32_t>((g_state / 65536u) % 32768u);
}

void RandomSource::BuiltInSeed(uint32_t seed)
{
    g_state = seed;
}

int32_t RandomSource::Next()
{
    return g_next ? g_next() : BuiltInNext();
}

void RandomSource::Seed(uint32_t seed)
{
    if (g_seed)
        g_seed(seed);
    else
        BuiltInSeed(seed);
}

void RandomSource::Install(NextFunction next, SeedFunction seed)
{
    if (next && seed) {
        g_next = next;
        g_seed = seed;
    } else {
        g_next = nullptr;
        g_seed = nullptr;
    }
}

} // namespace sqstd
