/*
 * Converts the preferences between a SettingsValues record and a store of named values, each a
 * 32-bit number, bytes or text. Loading walks a fixed table of names and hands each value, or null
 * when it is absent, to a rule that checks its kind and size and fills one field. The first value
 * that fails ends the load with a WrongKind result naming it. Saving writes "Savep" and, only when
 * it is set, walks a second table of writers. loadSettingsFile and saveSettingsFile wrap both
 * around a SettingsStore opened from a path, mapping a missing file to FirstRun and other store
 * failures to their own statuses.
 */
#include "app/SettingsValues.h"

#include <algorithm>
#include <limits>

namespace {

// Next goes on to the following row. Stop ends the load at this row: earlier rows stay applied and
// later ones are never read.
enum class Step { Next, Stop };

// One value of the store read into its target: v is null when the store lacks the value.
// On Stop, problem says what was wrong with it.
using ReadRule = Step (*)(const SettingsValue* v, SettingsValues& s, QString& problem);
using WriteRule = void (*)(const SettingsValues& s, SettingsStore& store, const QString& name);

struct ReadRow {
    QStringView name;
    ReadRule read;
};

struct WriteRow {
    QStringView name;
    WriteRule write;
};

// Kind names in Spanish, used inside the messages of a failed load. An enum value outside the four
// cases gives an empty name.
QString kindName(SettingsKind kind)
{
    switch (kind) {
    case SettingsKind::Dword:
        return QStringLiteral("un número");
    case SettingsKind::Binary:
        return QStringLiteral("bytes");
    case SettingsKind::String:
        return QStringLiteral("texto");
    case SettingsKind::Other:
        return QStringLiteral("otro tipo de dato");
    }
    return {};
}

bool hasKind(const SettingsValue& v, SettingsKind kind, QString& problem)
{
    if (v.kind == kind)
        return true;
    // For example, a number where text was wanted gives "se esperaba texto y hay un número".
    problem = QStringLiteral("se esperaba %1 y hay %2").arg(kindName(kind), kindName(v.kind));
    return false;
}

bool hasBytes(const SettingsValue& v, qsizetype count, QString& problem)
{
    // The kind is checked first, so a value of the wrong kind reports the kind and never a byte
    // count.
    if (!hasKind(v, SettingsKind::Binary, problem))
        return false;
    if (v.bytes.size() == count)
        return true;
    // For example, 3 bytes where 4 are needed gives "se esperaban 4 bytes y hay 3".
    problem = QStringLiteral("se esperaban %1 bytes y hay %2").arg(count).arg(v.bytes.size());
    return false;
}

// A value read as a 32-bit number: absent leaves the target alone, another kind stops.
template <typename Apply>
Step readDword(const SettingsValue* v, QString& problem, Apply apply)
{
    // An absent value leaves the field as the caller set it, so defaults survive a store without
    // that name.
    if (!v)
        return Step::Next;
    if (!hasKind(*v, SettingsKind::Dword, problem))
        return Step::Stop;
    apply(v->dword);
    return Step::Next;
}

template <bool SettingsValues::*Field>
Step readBool(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // Any nonzero number reads as true, 2 included.
    return readDword(v, problem, [&](std::uint32_t d) { s.*Field = d != 0; });
}

template <std::int32_t SettingsValues::*Field>
Step readInt(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // The bits are taken as signed, so a stored 0xFFFFFFFF becomes -1; writeInt turns it back the
    // same way.
    return readDword(v, problem, [&](std::uint32_t d) { s.*Field = static_cast<std::int32_t>(d); });
}

template <std::size_t N, std::array<std::uint8_t, N> SettingsValues::*Field>
Step readBytes(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    if (!v)
        return Step::Next;
    if (!hasBytes(*v, N, problem))
        return Step::Stop;
    // Exactly N bytes are copied, since hasBytes has already checked that the size is N.
    std::copy_n(v->bytes.cbegin(), N, (s.*Field).begin());
    return Step::Next;
}

Step readText(const SettingsValue* v, QString& target, QString& problem)
{
    if (!v)
        return Step::Next;
    if (!hasKind(*v, SettingsKind::String, problem))
        return Step::Stop;
    target = v->text;
    return Step::Next;
}

template <QString SettingsValues::*Field>
Step readString(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readText(v, s.*Field, problem);
}

template <std::size_t I>
Step readFile(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readText(v, s.files[I], problem);
}

// A stored false leaves the box checked: whoever unchecked it gets the question again.
Step readSavep(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readDword(v, problem, [&](std::uint32_t d) {
        if (d != 0)
            s.savep = true;
    });
}

Step readBackground(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    if (!v)
        return Step::Next;
    if (!hasBytes(*v, 4, problem))
        return Step::Stop;
    std::uint32_t colour = 0;
    // The four bytes are read as little-endian: stored 01 02 03 04 give 0x04030201. The cast to
    // unsigned char keeps a byte such as 0xFF from sign-extending and filling the upper bits.
    for (int i = 3; i >= 0; --i)
        colour = colour << 8 | static_cast<unsigned char>(v->bytes[i]);
    s.background = colour;
    return Step::Next;
}

Step readZoomFactor(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // Only the low 8 bits are kept: 256 becomes 0 and 0x1FF becomes 0xFF.
    return readDword(v, problem, [&](std::uint32_t d) { s.zoomFactor = static_cast<std::uint8_t>(d); });
}

// The control holds a 16-bit position and pins anything beyond it to its ends.
Step readPolifon(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readDword(v, problem, [&](std::uint32_t d) {
        const auto stored = static_cast<std::int32_t>(d);
        // The stored number is taken as signed and then clamped: 70000 becomes 32767, and
        // 0xFFFFFFFF stays -1.
        s.polifon = static_cast<std::int16_t>(std::clamp<std::int32_t>(
            stored, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    });
}

// Without the value the first output device is used; with an unreadable one, none.
Step readMidiDev(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    if (!v) {
        // Only the first byte is set; the other seven keep whatever values they held.
        s.midiDev[0] = 1;
        return Step::Next;
    }
    if (!hasBytes(*v, 8, problem)) {
        // On a bad value all eight bytes are cleared before the load stops.
        s.midiDev.fill(0);
        return Step::Stop;
    }
    std::copy_n(v->bytes.cbegin(), 8, s.midiDev.begin());
    return Step::Next;
}

// Input devices are only taken from bytes; a value of another kind is passed over.
Step readMidiInDev(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // A number or text here is skipped without stopping the load, but bytes of the wrong count
    // still stop it through readBytes.
    if (!v || v->kind != SettingsKind::Binary)
        return Step::Next;
    return readBytes<8, &SettingsValues::midiInDev>(v, s, problem);
}

// The order matters because a Stop leaves every later row unread. "playcolumn" and "Allowsatcero"
// both fill allowSatZero, so when both are stored the later "Allowsatcero" wins.
constexpr ReadRow kReadOrder[] = {
    {u"Savep", readSavep},
    {u"Background", readBackground},
    {u"PresentationMode", readBool<&SettingsValues::presentationMode>},
    {u"PresentationScroll", readBool<&SettingsValues::presentationScroll>},
    {u"ZoomFactor", readZoomFactor},
    {u"Rainbowmode", readInt<&SettingsValues::rainbowMode>},
    {u"poslive", readInt<&SettingsValues::posLive>},
    {u"sendinst", readBool<&SettingsValues::sendInst>},
    {u"vline", readBool<&SettingsValues::vline>},
    {u"Overpaste", readBool<&SettingsValues::overPaste>},
    {u"MidiEcho", readBool<&SettingsValues::midiEcho>},
    {u"UseMidiinfo", readBool<&SettingsValues::useMidiInfo>},
    {u"Inteli Stop", readBool<&SettingsValues::inteliStop>},
    {u"fill", readBool<&SettingsValues::fill>},
    {u"MidiDev", readMidiDev},
    {u"MidiInDev", readMidiInDev},
    {u"Movepos", readBytes<13, &SettingsValues::movePos>},
    {u"movescreen", readBool<&SettingsValues::moveScreen>},
    {u"playcolumn", readBool<&SettingsValues::allowSatZero>},
    {u"selection", readBool<&SettingsValues::selection>},
    {u"zoom", readBool<&SettingsValues::zoom>},
    {u"unused", readBool<&SettingsValues::unused>},
    {u"pndrawing", readBool<&SettingsValues::pnDrawing>},
    {u"pndrawing on zoom", readBool<&SettingsValues::pnDrawingOnZoom>},
    {u"pnselecting", readBool<&SettingsValues::pnSelecting>},
    {u"pnusing zoom", readBool<&SettingsValues::pnUsingZoom>},
    {u"Showposnum", readBool<&SettingsValues::showPosNum>},
    {u"channel10drum", readBool<&SettingsValues::channel10Drum>},
    {u"channel16drum", readBool<&SettingsValues::channel16Drum>},
    {u"Continousline", readBool<&SettingsValues::continuousLine>},
    {u"Allowsatcero", readBool<&SettingsValues::allowSatZero>},
    {u"Borrarp", readBool<&SettingsValues::borrarp>},
    {u"wheretopaste", readInt<&SettingsValues::whereToPaste>},
    {u"Polifon", readPolifon},
    {u"Anticolor-ch", readInt<&SettingsValues::antiColourChannel>},
    {u"mididir", readString<&SettingsValues::midiDir>},
    {u"picdir", readString<&SettingsValues::picDir>},
    {u"templdir", readString<&SettingsValues::templDir>},
    {u"file1", readFile<0>},
    {u"file2", readFile<1>},
    {u"file3", readFile<2>},
    {u"file4", readFile<3>},
};

template <bool SettingsValues::*Field>
void writeBool(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setDword(name, s.*Field ? 1 : 0);
}

template <std::int32_t SettingsValues::*Field>
void writeInt(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    // Negative values are stored as their 32-bit pattern: -1 becomes 0xFFFFFFFF, which readInt
    // reads back as -1.
    store.setDword(name, static_cast<std::uint32_t>(s.*Field));
}

template <std::size_t N, std::array<std::uint8_t, N> SettingsValues::*Field>
void writeBytes(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    const auto& bytes = s.*Field;
    // Exactly N bytes are written, so the size check in readBytes passes on the next load.
    store.setBinary(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N)));
}

template <QString SettingsValues::*Field>
void writeString(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setString(name, s.*Field);
}

template <std::size_t I>
void writeFile(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setString(name, s.files[I]);
}

void writeBackground(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>(s.background >> (8 * i) & 0xff));
    store.setBinary(name, bytes);
}

void writeZoomFactor(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setDword(name, s.zoomFactor);
}

void writePolifon(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    // The value is sign-extended through 32 bits: -5 is stored as 0xFFFFFFFB, and readPolifon
    // turns that back into -5.
    store.setDword(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(s.polifon)));
}

// Everything but "Savep", which is always written first.
constexpr WriteRow kWriteOrder[] = {
    {u"Background", writeBackground},
    {u"PresentationMode", writeBool<&SettingsValues::presentationMode>},
    {u"PresentationScroll", writeBool<&SettingsValues::presentationScroll>},
    {u"ZoomFactor", writeZoomFactor},
    {u"Rainbowmode", writeInt<&SettingsValues::rainbowMode>},
    {u"poslive", writeInt<&SettingsValues::posLive>},
    {u"sendinst", writeBool<&SettingsValues::sendInst>},
    {u"vline", writeBool<&SettingsValues::vline>},
    {u"Overpaste", writeBool<&SettingsValues::overPaste>},
    {u"MidiEcho", writeBool<&SettingsValues::midiEcho>},
    {u"UseMidiinfo", writeBool<&SettingsValues::useMidiInfo>},
    {u"Inteli Stop", writeBool<&SettingsValues::inteliStop>},
    {u"fill", writeBool<&SettingsValues::fill>},
    {u"Movepos", writeBytes<13, &SettingsValues::movePos>},
    {u"movescreen", writeBool<&SettingsValues::moveScreen>},
    {u"playcolumn", writeBool<&SettingsValues::allowSatZero>},
    {u"selection", writeBool<&SettingsValues::selection>},
    {u"zoom", writeBool<&SettingsValues::zoom>},
    {u"unused", writeBool<&SettingsValues::unused>},
    {u"pndrawing", writeBool<&SettingsValues::pnDrawing>},
    {u"pndrawing on zoom", writeBool<&SettingsValues::pnDrawingOnZoom>},
    {u"pnselecting", writeBool<&SettingsValues::pnSelecting>},
    {u"pnusing zoom", writeBool<&SettingsValues::pnUsingZoom>},
    {u"Showposnum", writeBool<&SettingsValues::showPosNum>},
    {u"channel10drum", writeBool<&SettingsValues::channel10Drum>},
    {u"channel16drum", writeBool<&SettingsValues::channel16Drum>},
    {u"Continousline", writeBool<&SettingsValues::continuousLine>},
    {u"Allowsatcero", writeBool<&SettingsValues::allowSatZero>},
    {u"Borrarp", writeBool<&SettingsValues::borrarp>},
    {u"wheretopaste", writeInt<&SettingsValues::whereToPaste>},
    {u"Polifon", writePolifon},
    {u"Anticolor-ch", writeInt<&SettingsValues::antiColourChannel>},
    {u"MidiDev", writeBytes<8, &SettingsValues::midiDev>},
    {u"MidiInDev", writeBytes<8, &SettingsValues::midiInDev>},
    {u"mididir", writeString<&SettingsValues::midiDir>},
    {u"picdir", writeString<&SettingsValues::picDir>},
    {u"templdir", writeString<&SettingsValues::templDir>},
    {u"file1", writeFile<0>},
    {u"file2", writeFile<1>},
    {u"file3", writeFile<2>},
    {u"file4", writeFile<3>},
};

SettingsLoadResult fromStoreFailure(const SettingsStoreResult& failure)
{
    // Corrupt maps to StoreCorrupt, and any other failure to StoreUnreadable. The store's reason
    // is passed on and no value name is given.
    const auto status = failure.status == SettingsStoreStatus::Corrupt ? SettingsLoadStatus::StoreCorrupt
                                                                        : SettingsLoadStatus::StoreUnreadable;
    return {status, {}, failure.reason};
}

} // namespace

QString settingsFailureTitle() { return QStringLiteral("Oops!"); }

QString settingsFailureText()
{
    return QStringLiteral("Algo inesperado ocurrió. Si éste problema persiste, intente reinstalando el programa.");
}

SettingsLoadResult loadSettingsValues(const SettingsStore& store, SettingsValues& values)
{
    // Rows already read stay written into values when a later row stops, so the caller gets the
    // values read up to that point.
    for (const ReadRow& row : kReadOrder) {
        const QString name = row.name.toString();
        QString problem;
        // A wrong value gives a message naming it, such as «Background» with "se esperaban 4 bytes
        // y hay 3", and the name itself in the result.
        if (row.read(store.find(name), values, problem) == Step::Stop)
            return {SettingsLoadStatus::WrongKind, name,
                    QStringLiteral("El valor «%1» de las preferencias no se pudo leer: %2.").arg(name, problem)};
    }
    // On success the result is default-constructed.
    return {};
}

void saveSettingsValues(const SettingsValues& values, SettingsStore& store)
{
    // "Savep" is set on every save. When it is false, none of the other values are set in the
    // store.
    store.setDword(QStringLiteral("Savep"), values.savep ? 1 : 0);
    if (!values.savep)
        return;
    for (const WriteRow& row : kWriteOrder)
        row.write(values, store, row.name.toString());
}

SettingsLoadResult loadSettingsFile(const QString& path, SettingsValues& values)
{
    SettingsStore store(path);
    const SettingsStoreResult loaded = store.load();
    // A missing file is a first run, and values keep what the caller put in them.
    if (loaded.status == SettingsStoreStatus::NotFound)
        return {SettingsLoadStatus::FirstRun, {}, {}};
    if (!loaded.ok())
        return fromStoreFailure(loaded);
    return loadSettingsValues(store, values);
}

SettingsStoreResult saveSettingsFile(const QString& path, const SettingsValues& values)
{
    // A damaged or unreadable file leaves the store empty and is moved aside by save().
    // One with a value of the wrong kind is moved aside too: the values after it were never
    // shown and are about to be replaced, but the user may still want them.
    SettingsStore store(path);
    if (store.load().ok()) {
        SettingsValues probe;
        // The probe is read into a fresh record so that the values being saved are not
        // overwritten. Only a WrongKind result sets the file aside; a file that reads through is
        // simply rewritten.
        if (loadSettingsValues(store, probe).status == SettingsLoadStatus::WrongKind)
            store.keepFileAsideOnSave();
    }
    saveSettingsValues(values, store);
    return store.save();
}
