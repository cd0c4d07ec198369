/*
 * Benchmarks the two colour-model calls, DecodeNote and HlsToColour, and supplies BENCHMARK_MAIN
 * as the entry point of this benchmark program. Each benchmark builds its inputs once, before
 * timing, then steps through them one call per iteration, wrapping at the end, so the reported
 * items per second count single calls.
 */
#include "colour/ColourModel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace lumisona::bench {

namespace {

// A mix like a painted canvas: channel colours at many velocity/saturation settings, greys, and
// arbitrary colours from opened pictures.
std::vector<std::uint32_t> variedColours()
{
    // The channel loop adds 16 × 16 = 256 colours (luminance 0 to 240 in steps of 16) and the grey
    // loop adds 32 more. Random colours then fill the list up to 4096.
    std::vector<std::uint32_t> colours;
    for (int channel = 0; channel < 16; ++channel) {
        for (int luminance = 0; luminance <= 240; luminance += 16)
            colours.push_back(colour::HlsToColour(luminance, std::uint8_t(channel + 1), 120));
    }
    for (int grey = 0; grey < 256; grey += 8)
        colours.push_back(
            core::colourvalue::fromComponents(std::uint8_t(grey), std::uint8_t(grey), std::uint8_t(grey)));
    // A fixed seed gives every run the same random colours, so timings can be compared.
    std::mt19937 random(20240601u);
    while (colours.size() < 4096)
        colours.push_back(random() & 0xffffffu);
    return colours;
}

void BM_DecodeNote(benchmark::State& state)
{
    const colour::ColourRules rules{16};
    const std::vector<std::uint32_t> colours = variedColours();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(colour::DecodeNote(colours[i], rules));
        // The index wraps, so a run longer than the list starts over from the first colour.
        i = (i + 1) % colours.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeNote);

struct HlsSetting {
    int luminance;
    std::uint8_t hueIndex;
    std::uint8_t saturation;
};

void BM_HlsToColour(benchmark::State& state)
{
    std::vector<HlsSetting> settings;
    // 31 luminances × 16 hue indexes × 11 saturations make 5456 settings, built before timing.
    for (int luminance = 0; luminance <= 240; luminance += 8) {
        for (int hueIndex = 1; hueIndex <= 16; ++hueIndex) {
            for (int saturation = 0; saturation <= 120; saturation += 12)
                settings.push_back({luminance, std::uint8_t(hueIndex), std::uint8_t(saturation)});
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const HlsSetting& s = settings[i];
        benchmark::DoNotOptimize(colour::HlsToColour(s.luminance, s.hueIndex, s.saturation));
        i = (i + 1) % settings.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HlsToColour);

} // namespace

} // namespace lumisona::bench

BENCHMARK_MAIN();
