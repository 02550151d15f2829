/*
 * Draws numbers from one shared 64-bit Mersenne Twister, built at the first draw or seeding. Each
 * draw and each reseeding holds the generator's mutex, because advancing the engine changes its
 * state.
 */
#include "platform/device/RandomSource.h"

#include "platform/engine/Log.h"

#include <mutex>
#include <random>

namespace Platform {
namespace {

struct Generator
{
    std::mutex mutex;
    std::mt19937_64 engine;

    Generator()
    {
        std::random_device device;
        // The seed sequence mixes four device values into the engine's large state, giving more
        // starting states than one value could.
        std::seed_seq seq{device(), device(), device(), device()};
        engine.seed(seq);
    }
};

Generator &Shared()
{
    static Generator generator;
    return generator;
}

} // namespace

int RandomSource::Int(int lo, int hi)
{
    if (hi < lo) {
        Log::Error(QStringLiteral("[RandomSource] Empty range [%1, %2] (%3:%4)")
                       .arg(lo)
                       .arg(hi)
                       .arg(QString::fromLatin1(__FILE__))
                       .arg(__LINE__));
        return lo;
    }
    Generator &g = Shared();
    std::lock_guard lock(g.mutex);
    return std::uniform_int_distribution<int>(lo, hi)(g.engine);
}

double RandomSource::Double()
{
    Generator &g = Shared();
    std::lock_guard lock(g.mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(g.engine);
}

double RandomSource::Double(double lo, double hi)
{
    // Written as a negation so that a NaN bound also returns lo: a comparison with NaN is false.
    if (!(hi > lo)) {
        return lo;
    }
    Generator &g = Shared();
    std::lock_guard lock(g.mutex);
    return std::uniform_real_distribution<double>(lo, hi)(g.engine);
}

void RandomSource::SetSeed(std::uint64_t seed)
{
    Generator &g = Shared();
    std::lock_guard lock(g.mutex);
    g.engine.seed(seed);
}

} // namespace Platform
