/*
 * Exercises the channel setup against a test MIDI system with two output devices and no inputs. It
 * covers routing each channel to a device and a program channel, sending programs and pans, solo
 * and mute, and percussion name lists loaded from list files. Each test builds a fresh Setup
 * fixture and often calls initialise() first. It then clears the recorded messages before the step
 * it checks, so sent() holds only the bytes that step produced.
 */
#include "midi/ChannelSetup.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumisona::midi {

namespace {

// Packs a raw MIDI message. A negative d2 leaves it two bytes long, as for a program change:
// bytes(0xC3, 127) gives C3 7F.
QByteArray bytes(int status, int d1, int d2 = -1)
{
    QByteArray b;
    b.append(char(status));
    b.append(char(d1));
    if (d2 >= 0)
        b.append(char(d2));
    return b;
}

// The channel setup on a bank whose device 0 (of two) is open and used, as at start-up.
struct Setup : ::testing::Test {
    // The first list names the two output devices; the second, empty here, gives the input names.
    TestMidiSystem system{{QStringLiteral("Salida A"), QStringLiteral("Salida B")}, {}};
    MidiPortBank ports{system};
    ChannelValues channelValues = defaultChannelValues();
    // Declared after ports and channelValues, so both already exist when the setup is built from
    // them.
    ChannelSetup channels{ports, channelValues};

    Setup()
    {
        // Selecting and then using output 0 makes it the device that initialise() routes every
        // channel to.
        ports.setSelected(MidiPortBank::Side::Output, 0, true);
        ports.useDevice(MidiPortBank::Side::Output, 0, true);
    }

    // Reduces the recorded messages of one output device to their bytes and drops their times, so
    // tests compare byte lists only.
    QList<QByteArray> sent(unsigned device = 0) const
    {
        QList<QByteArray> out;
        for (const auto& m : system.messages(device))
            out << m.bytes;
        return out;
    }
};

} // namespace

TEST_F(Setup, InitialiseRoutesEveryChannelToTheReferenceDeviceWithItsDefaultProgram)
{
    channels.initialise();
    for (int c = 0; c < ChannelSetup::Channels; ++c) {
        const ChannelState& s = channels.channel(c);
        EXPECT_EQ(s.device, 0) << c;
        EXPECT_EQ(s.programChannel, c) << c;
        // Each channel takes instruments::Defaults at its own index, and that choice also leaves a
        // program change C0+c on device 0.
        EXPECT_EQ(s.instrument, instruments::Defaults[std::size_t(c)]) << c;
        EXPECT_TRUE(channels.deviceUsed(c));
        EXPECT_TRUE(sent().contains(bytes(0xC0 + c, instruments::Defaults[std::size_t(c)]))) << c;
    }
}

TEST_F(Setup, AnInstrumentPastTheChannelsNamesLeavesNoChoiceAndSendsNothing)
{
    channels.initialise();
    system.clearMessages();
    channels.changeInstrument(ChannelSetup::DrumChannel10, 127); // the drum list ends at 126
    // The drum name is past the list, so the choice is cleared to -1. Channel 3 below takes 127
    // and sends C3 7F; since sent() holds that message alone, the drum change sent nothing.
    EXPECT_EQ(channels.channel(ChannelSetup::DrumChannel10).instrument, -1);
    channels.changeInstrument(3, 127);
    EXPECT_EQ(sent(), QList<QByteArray>{bytes(0xC3, 127)});
}

TEST_F(Setup, SoloAndMuteSwitchEveryChannelAndTellEachChangeOnce)
{
    QList<int> told;
    QObject::connect(&channels, &ChannelSetup::channelChanged, [&](int c) { told << c; });
    // Solo leaves only channel 4 enabled and emits channelChanged once for each channel whose
    // state actually changed.
    channels.solo(4);
    for (int c = 0; c < ChannelSetup::Channels; ++c)
        EXPECT_EQ(channels.channel(c).enabled, c == 4);
    EXPECT_EQ(told.size(), 15) << "channel 4 was on already";
    told.clear();
    channels.mute(4);
    for (int c = 0; c < ChannelSetup::Channels; ++c)
        EXPECT_EQ(channels.channel(c).enabled, c != 4);
    // Mute(4) changes every channel: channel 4 goes off, and the other 15, off after the solo,
    // come back on.
    EXPECT_EQ(told.size(), 16);
}

TEST_F(Setup, PanAndVolumeGoToEveryChannelWithADeviceOnItsOwnNumber)
{
    channels.initialise();
    // Device -1 takes channel 7 off every device, so the pan loop below skips it.
    channels.setDevice(7, -1);
    channels.setPan(2, 200); // kept inside 0..127
    system.clearMessages();
    channels.sendPans();
    QList<QByteArray> expected;
    for (int c = 0; c < ChannelSetup::Channels; ++c)
        if (c != 7)
            expected << bytes(0xB0 + c, 10, c == 2 ? 127 : 64);
    EXPECT_EQ(sent(), expected);
}

TEST_F(Setup, ProgramsGoOnlyToDevicesInUseAndOnTheProgramChannel)
{
    channels.initialise();
    ports.useDevice(MidiPortBank::Side::Output, 1, true);
    // Channel 5 moves to device 1 and its program goes out on channel 12, so the program change is
    // status C0+12 = CC, on device 1 only.
    channels.setDevice(5, 1);
    channels.setProgramChannel(5, 12);
    system.clearMessages();
    channels.sendProgram(5);
    EXPECT_EQ(sent(1), QList<QByteArray>{bytes(0xCC, instruments::Defaults[5])});
    // Once device 1 is no longer used, the program is not sent and deviceUsed reports channel 5's
    // device as unused.
    ports.useDevice(MidiPortBank::Side::Output, 1, false);
    system.clearMessages();
    channels.sendProgram(5);
    EXPECT_TRUE(sent(1).isEmpty());
    EXPECT_FALSE(channels.deviceUsed(5));
}

TEST_F(Setup, PercussionNamesComeFromTheListFilesAndKeepTheChoice)
{
    QTemporaryDir empty;
    // The empty folder has no list file, so turning percussion on reports the missing file. It
    // still sets the box and keeps the melodic names.
    channels.setListFolder(empty.path());
    channels.setInstrument(ChannelSetup::DrumChannel16, 20);
    const QString missing = channels.setPercussion(ChannelSetup::DrumChannel16, true);
    EXPECT_TRUE(missing.startsWith(QStringLiteral("Falta el archivo"))) << qPrintable(missing);
    EXPECT_TRUE(channels.percussion(ChannelSetup::DrumChannel16)) << "the box state changes all the same";
    EXPECT_EQ(channels.instrumentNames(ChannelSetup::DrumChannel16).value(0), QStringLiteral("1 Grand Piano"));

    // With the test resources folder, the drum list loads and replaces the names while keeping
    // instrument 20.
    channels.setListFolder(QStringLiteral(LUMISONA_TEST_RESOURCES));
    EXPECT_EQ(channels.setPercussion(ChannelSetup::DrumChannel16, true), QString());
    EXPECT_EQ(channels.instrumentNames(ChannelSetup::DrumChannel16).value(0), QStringLiteral("1 Standart Kit 1"));
    EXPECT_EQ(channels.channel(ChannelSetup::DrumChannel16).instrument, 20);
    EXPECT_EQ(channels.setPercussion(3, true), QString()) << "only channels 10 and 16 have the box";
    EXPECT_FALSE(channels.percussion(3));
}

} // namespace lumisona::midi
