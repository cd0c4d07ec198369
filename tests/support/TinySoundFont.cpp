/*
 * Writes a minimal SoundFont 2 file: one preset, named by the caller, playing one instrument that
 * loops a single sine sample. The helpers build it bottom up: little writes integers low byte
 * first, chunk wraps a body in a RIFF header, and list nests chunks under a four-letter type.
 * name20 and generator make the fixed-size records. writeTinySoundFont nests the INFO, sdta and
 * pdta lists inside one RIFF sfbk chunk and writes it at once.
 */
#include "support/TinySoundFont.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstdint>

namespace lumisona::support {

namespace {

// Keeps only the lowest `bytes` bytes, low first: 0x1234 with bytes 2 gives 34 then 12.
void little(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out(id, 4);
    little(out, std::uint32_t(body.size()), 4);
    out += body;
    // The size field holds the unpadded length; an odd body gets one zero byte after it, so the
    // next chunk starts at an even offset.
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray list(const char* type, const QByteArray& chunks) { return chunk("LIST", QByteArray(type, 4) + chunks); }

QByteArray name20(const QString& name)
{
    // At most 19 characters, so the 20-byte field always ends in at least one zero: "EOP" gives 3
    // letters and 17 zeros.
    QByteArray bytes = name.toLatin1().left(19);
    bytes.append(QByteArray(20 - bytes.size(), '\0'));
    return bytes;
}

QByteArray generator(int operation, int amount)
{
    QByteArray out;
    little(out, std::uint32_t(operation), 2);
    little(out, std::uint32_t(amount), 2);
    return out;
}

} // namespace

bool writeTinySoundFont(const QString& path, const QString& presetName)
{
    constexpr int Rate = 44100;
    constexpr int Period = 100; // 441 Hz
    // Forty-four whole periods, 4400 samples, so the loop from 0 to Length joins without a step.
    constexpr int Length = Period * 44;

    QByteArray samples;
    // A negative value, cast through int16, keeps its two's complement low 16 bits, so each sample
    // takes exactly two bytes.
    for (int i = 0; i < Length; ++i)
        little(samples, std::uint32_t(std::int16_t(std::lround(12000 * std::sin(2 * M_PI * i / Period)))) & 0xFFFF, 2);
    samples.append(QByteArray(46 * 2, '\0')); // the silence every sample is followed by

    QByteArray version;
    little(version, 2, 2);
    little(version, 1, 2);
    const QByteArray info = list("INFO", chunk("ifil", version) + chunk("isng", QByteArray("EMU8000", 8)) +
                                             chunk("INAM", QByteArray("Lumisona prueba", 16)));
    const QByteArray sampleData = list("sdta", chunk("smpl", samples));

    QByteArray presets;
    // Each preset header is 38 bytes; the closing "EOP" record's bag index marks where the real
    // preset's bags end.
    for (const auto& [name, bagIndex] : {std::pair{presetName, 0}, std::pair{QStringLiteral("EOP"), 1}}) {
        presets += name20(name);
        little(presets, 0, 2); // program
        little(presets, 0, 2); // bank
        little(presets, std::uint32_t(bagIndex), 2);
        little(presets, 0, 4);
        little(presets, 0, 4);
        little(presets, 0, 4);
    }
    QByteArray presetBags;
    // Each bag is a generator index and a modulator index; the second bag closes the list at
    // generator 1, so the one zone holds generator 0 alone and the all-zero record ends the list.
    little(presetBags, 0, 2), little(presetBags, 0, 2);
    little(presetBags, 1, 2), little(presetBags, 0, 2);
    const QByteArray noModulator(10, '\0');
    const QByteArray presetGenerators = generator(41, 0) + generator(0, 0); // instrument 0

    QByteArray instruments = name20(QStringLiteral("Seno"));
    little(instruments, 0, 2);
    instruments += name20(QStringLiteral("EOI"));
    little(instruments, 1, 2);
    QByteArray instrumentBags;
    little(instrumentBags, 0, 2), little(instrumentBags, 0, 2);
    // The closing bag points at index 2, so the zone takes the first two instrument generators and
    // the third, all zero, ends the list.
    little(instrumentBags, 2, 2), little(instrumentBags, 0, 2);
    const QByteArray instrumentGenerators = generator(54, 1) + generator(53, 0) + generator(0, 0); // looped sample 0

    QByteArray sampleHeaders = name20(QStringLiteral("Seno"));
    little(sampleHeaders, 0, 4);      // start
    little(sampleHeaders, Length, 4); // end
    little(sampleHeaders, 0, 4);      // loop start
    little(sampleHeaders, Length, 4); // loop end
    little(sampleHeaders, Rate, 4);
    sampleHeaders.append(char(69)); // the sample's own key: A 440 (near enough)
    sampleHeaders.append('\0');
    little(sampleHeaders, 0, 2);
    little(sampleHeaders, 1, 2); // mono
    sampleHeaders += name20(QStringLiteral("EOS"));
    // Each sample header is 46 bytes; the closing "EOS" record is its name and 26 zeros.
    sampleHeaders.append(QByteArray(26, '\0'));

    const QByteArray presetData = list(
        "pdta", chunk("phdr", presets) + chunk("pbag", presetBags) + chunk("pmod", noModulator) +
                    chunk("pgen", presetGenerators) + chunk("inst", instruments) + chunk("ibag", instrumentBags) +
                    chunk("imod", noModulator) + chunk("igen", instrumentGenerators) + chunk("shdr", sampleHeaders));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray whole = chunk("RIFF", QByteArray("sfbk") + info + sampleData + presetData);
    // False when the file cannot be opened or fewer bytes than the whole were written.
    return file.write(whole) == whole.size();
}

} // namespace lumisona::support
