#pragma once

#include <cstdint>

namespace Platform {

// The process's one random generator, seeded from std::random_device at first use.
// Safe to call from any thread.
class RandomSource final
{
public:
    RandomSource() = delete;

    // A uniform integer in [lo, hi], both ends included; lo when hi < lo (logged).
    [[nodiscard]] static int Int(int lo, int hi);
    // A uniform double in [0, 1).
    [[nodiscard]] static double Double();
    // A uniform double in [lo, hi); lo when hi <= lo.
    [[nodiscard]] static double Double(double lo, double hi);
    // Restarts the generator from `seed`, so that a test sees a repeatable sequence.
    static void SetSeed(std::uint64_t seed);
};

} // namespace Platform
