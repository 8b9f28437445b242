#pragma once

#include <cstdint>

namespace sqstd {

// The generator behind the script functions "rand" and "srand". By default a
// small linear congruential generator of range 0..32767; a host can install
// its own pair of functions (the engine installs its one seeded generator).
class RandomSource {
public:
    static constexpr int32_t Max = 32767;

    using NextFunction = int32_t (*)();
    using SeedFunction = void (*)(uint32_t);

    static int32_t Next();
    static void Seed(uint32_t seed);

    // Null for either function restores the built-in generator for both.
    static void Install(NextFunction next, SeedFunction seed);

private:
    static int32_t BuiltInNext();
    static void BuiltInSeed(uint32_t seed);
};

} // namespace sqstd
