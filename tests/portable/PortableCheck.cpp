// The arithmetic that must give the same results on every processor, checked without Qt or a
// test framework so that it can be built for another processor and run under an emulator
// (the test script does so for 64-bit ARM and 32-bit x86): the hue of every colour, and the
// scaled divisions that place a stream's events in time.
#include "core/ScaledDivision.h"
#include "portable/HueReference.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

namespace {

int g_failures = 0;

void expect(bool ok, const char* what)
{
    if (!ok) {
        ++g_failures;
        std::printf("FAILED: %s\n", what);
    }
}

void checkHues()
{
    const std::uint64_t fingerprint = lumisona::testing::hueFingerprint();
    std::printf("hue fingerprint %016" PRIx64 "\n", fingerprint);
    expect(fingerprint == lumisona::testing::PinnedHueFingerprint, "the hues of all colours are the pinned ones");
    if (!lumisona::testing::HasExtendedPrecision) {
        std::printf("no x87 extended precision here: the fingerprint stands for it\n");
        return;
    }
    long differences = 0;
    for (int sector = 1; sector <= 6; ++sector)
        for (int middle = 0; middle <= 255; ++middle)
            for (int saturation = -255; saturation <= 255; ++saturation)
                if (saturation != 0 && lumisona::colour::hueInSector(sector, middle, saturation) !=
                                           lumisona::testing::extendedPrecisionHue(sector, middle, saturation))
                    ++differences;
    std::printf("%ld hues differ from the extended-precision ones\n", differences);
    expect(differences == 0, "every hue equals the extended-precision one");
}

void checkScaledDivisions()
{
    using lumisona::core::scaledCeilDivision;
    using lumisona::core::scaledFloorDivision;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t a;
        std::uint32_t b, c;
        std::int64_t floor;
        std::uint64_t remainder;
        std::int64_t ceil;
    };
    const Case cases[] = {
        {0, 120, 500000, 0, 0, 0},
        {1, 1, 2, 0, 1, 1},
        {-1, 1, 2, -1, 1, 0},
        {7, 3, 7, 3, 0, 3},
        {-7, 3, 7, -3, 0, -3},
        {-8, 3, 7, -4, 4, -3},
        // a day of microseconds at 960 ticks a quarter of 0.5 s: 165 888 000 ticks
        {86400000000, 960, 500000, 165888000, 0, 165888000},
        // the products pass 2^64; the quotients fit
        {most, 0xffffffffu, 0xffffffffu, most, 0, most},
        {most / 2, 4000000000u, 4000000001u, 4611686017274466398, 2725533602, 4611686017274466399},
        {-(most / 2), 4000000000u, 4000000001u, -4611686017274466399, 1274466399, -4611686017274466398},
        {std::numeric_limits<std::int64_t>::min(), 1, 3, -3074457345618258603, 1, -3074457345618258602},
        // a partial product below the smallest 64-bit integer, a quotient that fits
        {std::numeric_limits<std::int64_t>::min(), 960, 960, std::numeric_limits<std::int64_t>::min(), 0,
         std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        const lumisona::core::ScaledQuotient q = scaledFloorDivision(c.a, c.b, c.c);
        const std::int64_t ceil = scaledCeilDivision(c.a, c.b, c.c);
        if (q.quotient != c.floor || q.remainder != c.remainder || ceil != c.ceil) {
            std::printf("%" PRId64 " * %u / %u: %" PRId64 " rest %" PRIu64 ", up %" PRId64 "\n", c.a, c.b, c.c,
                        q.quotient, q.remainder, ceil);
            expect(false, "a scaled division");
        }
    }
}

} // namespace

int main()
{
    std::printf("pointer %zu bits, long double %d significant bits\n", sizeof(void*) * 8,
                std::numeric_limits<long double>::digits);
    checkHues();
    checkScaledDivisions();
    std::printf("%s\n", g_failures == 0 ? "all checks passed" : "checks FAILED");
    return g_failures == 0 ? 0 : 1;
}
