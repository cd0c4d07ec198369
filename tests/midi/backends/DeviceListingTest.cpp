/*
 * Checks the exact text deviceListingText produces for a TestMidiSystem built from lists of output
 * and input names. Each side is numbered from 0 under its own heading, and a side with no devices
 * prints a single "(ninguno)" line under its heading.
 */
#include "midi/system/DeviceListing.h"
#include "midi/system/test/TestMidiSystem.h"

#include <gtest/gtest.h>

namespace lumisona::midi {

namespace {

// One parameter set: name becomes the test's suffix through the lambda at the end of the
// instantiation, and expected is the whole listing, trailing newlines included.
struct ListingCase {
    const char* name;
    QStringList outputs;
    QStringList inputs;
    const char* expected;
};

class DeviceListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(DeviceListingTest, NumbersEveryDeviceUnderItsHeading)
{
    const ListingCase& c = GetParam();
    const TestMidiSystem system(c.outputs, c.inputs);
    EXPECT_EQ(deviceListingText(system), QString::fromUtf8(c.expected));
}

// PortsBothWays shows input numbering restarting at 0 even when the same ports are also outputs,
// and NothingAtAll shows both headings still printed with nothing under them.
INSTANTIATE_TEST_SUITE_P(
    Systems, DeviceListingTest,
    ::testing::Values(ListingCase{"SynthesizerOnly",
                                  {"Sintetizador interno (General MIDI)"},
                                  {},
                                  "Dispositivos de salida MIDI:\n"
                                  "  0: Sintetizador interno (General MIDI)\n"
                                  "Dispositivos de entrada MIDI:\n"
                                  "  (ninguno)\n"},
                      ListingCase{"PortsBothWays",
                                  {"Sintetizador interno (General MIDI)", "Midi Through:Midi Through Port-0 14:0",
                                   "Teclado USB:Teclado USB MIDI 1 20:0"},
                                  {"Midi Through:Midi Through Port-0 14:0", "Teclado USB:Teclado USB MIDI 1 20:0"},
                                  "Dispositivos de salida MIDI:\n"
                                  "  0: Sintetizador interno (General MIDI)\n"
                                  "  1: Midi Through:Midi Through Port-0 14:0\n"
                                  "  2: Teclado USB:Teclado USB MIDI 1 20:0\n"
                                  "Dispositivos de entrada MIDI:\n"
                                  "  0: Midi Through:Midi Through Port-0 14:0\n"
                                  "  1: Teclado USB:Teclado USB MIDI 1 20:0\n"},
                      ListingCase{"NothingAtAll",
                                  {},
                                  {},
                                  "Dispositivos de salida MIDI:\n"
                                  "  (ninguno)\n"
                                  "Dispositivos de entrada MIDI:\n"
                                  "  (ninguno)\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace

} // namespace lumisona::midi
