/*
 * Converts between a SettingsStore and the fields of SettingsValues through one table of rows,
 * each pairing a stored name with a read rule, a write rule and the row's place in the write
 * order. Loading walks the rows in table order, looks each name up and lets its read rule check
 * the kind, convert the value and bring it into range, stopping at the first value of the wrong
 * kind or from a damaged line. Saving puts the rows in write order and writes them until it finds
 * saveOnExit unset. The file functions wrap both in a store load or save, turning store statuses
 * into a SettingsLoadResult. Compile-time checks keep the write positions a permutation with
 * "Savep" first.
 */
#include "core/SettingsValues.h"

#include <algorithm>
#include <array>
#include <limits>

namespace lumisona::core {

namespace {

// Next lets loading go on to the following row; Stop ends it, and the rule has filled in problem
// for the message.
enum class Step { Next, Stop };

// One value of the store read into its target: v is null when the store lacks the value.
// On Stop, problem says what was wrong with it.
using ReadRule = Step (*)(const SettingsValue* v, SettingsValues& s, QString& problem);
using WriteRule = void (*)(const SettingsValues& s, SettingsStore& store, const QString& name);

// One table row; writePosition is the row's index in the save order, from 0 to one less than the
// row count, as the static_assert below checks.
struct ValueRow {
    QStringView name;
    ReadRule read;
    WriteRule write;
    int writePosition;
};

// Spanish name of a kind for the problem messages; a value outside the enum gives an empty name.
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
    case SettingsKind::Damaged:
        return QStringLiteral("una línea dañada");
    }
    return {};
}

// A damaged value carries its own description in text, which becomes the problem so the message
// says what was wrong with that line rather than naming a kind.
bool isDamaged(const SettingsValue& v, QString& problem)
{
    if (v.kind != SettingsKind::Damaged)
        return false;
    problem = v.text;
    return true;
}

// A damaged line reports its own text before any kind mismatch; otherwise, expecting Dword and
// finding String gives "se esperaba un número y hay texto".
bool hasKind(const SettingsValue& v, SettingsKind kind, QString& problem)
{
    if (v.kind == kind)
        return true;
    if (isDamaged(v, problem))
        return false;
    problem = QStringLiteral("se esperaba %1 y hay %2").arg(kindName(kind), kindName(v.kind));
    return false;
}

// The length must match exactly: 3 bytes where 4 are expected gives "se esperaban 4 bytes y hay
// 3"; a longer value fails the same way.
bool hasBytes(const SettingsValue& v, qsizetype count, QString& problem)
{
    if (!hasKind(v, SettingsKind::Binary, problem))
        return false;
    if (v.bytes.size() == count)
        return true;
    problem = QStringLiteral("se esperaban %1 bytes y hay %2").arg(count).arg(v.bytes.size());
    return false;
}

// A value read as a 32-bit number: absent leaves the target alone, another kind stops.
template <typename Apply>
Step readDword(const SettingsValue* v, QString& problem, Apply apply)
{
    if (!v)
        return Step::Next;
    if (!hasKind(*v, SettingsKind::Dword, problem))
        return Step::Stop;
    apply(v->dword);
    return Step::Next;
}

// Any non-zero number reads as true, so a stored 2 becomes true and is written back as 1.
template <bool SettingsValues::*Field>
Step readBool(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readDword(v, problem, [&](std::uint32_t d) { s.*Field = d != 0; });
}

// The 32 bits are taken as signed, so 0xFFFFFFFF reads as -1; writeInt casts back, so every value
// survives a round trip unchanged.
template <std::int32_t SettingsValues::*Field>
Step readInt(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readDword(v, problem, [&](std::uint32_t d) { s.*Field = static_cast<std::int32_t>(d); });
}

// The copy runs only after hasBytes has confirmed exactly N bytes; an absent value leaves the
// array as it was.
template <std::size_t N, std::array<std::uint8_t, N> SettingsValues::*Field>
Step readBytes(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    if (!v)
        return Step::Next;
    if (!hasBytes(*v, N, problem))
        return Step::Stop;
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

// Splits the stored text on tabs into the eight entries: "a\tb" gives "a", "b" and six empty
// names, since QStringList::value returns an empty string past the end; parts beyond the eighth
// are dropped.
template <std::array<QString, 8> SettingsValues::*Field>
Step readNames(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    QString text;
    const Step step = readText(v, text, problem);
    // readText returns Next for an absent value too, so the v check is what keeps a missing value
    // from clearing all eight names.
    if (step == Step::Next && v) {
        const QStringList names = text.split(u'\t');
        for (std::size_t i = 0; i < (s.*Field).size(); ++i)
            (s.*Field)[i] = names.value(qsizetype(i));
    }
    return step;
}

// Only a Windows drive could hold the templates under the old default; here it means
// the templates installed with the program.
Step readTemplateFolder(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    const Step step = readText(v, s.templateFolder, problem);
    // The comparison runs whatever readText returned, so it also applies to a folder kept from
    // before when the value is absent or of the wrong kind.
    if (s.templateFolder == QLatin1String("D:\\"))
        s.templateFolder.clear();
    return step;
}

// The window's size: nothing below 1 pixel; a value too large for any screen is brought
// onto one when the window is placed.
Step readWindowExtent(const SettingsValue* v, std::int32_t& target, QString& problem)
{
    // The stored bits are read as signed before clamping, so 0xFFFFFFFF becomes -1 and then 0, and
    // 200000 becomes 100000.
    return readDword(v, problem,
                     [&](std::uint32_t d) { target = std::clamp(static_cast<std::int32_t>(d), 0, 100000); });
}

template <std::int32_t SettingsValues::*Field>
Step readExtent(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readWindowExtent(v, s.*Field, problem);
}

template <std::size_t I>
Step readFile(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readText(v, s.recentFiles[I], problem);
}

// A stored false leaves the box checked: whoever unchecked it gets the question again.
Step readSavep(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // Only a non-zero value changes the field, so a stored 0 leaves saveOnExit at whatever it
    // held.
    return readDword(v, problem, [&](std::uint32_t d) {
        if (d != 0)
            s.saveOnExit = true;
    });
}

Step readBackground(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    if (!v)
        return Step::Next;
    if (!hasBytes(*v, 4, problem))
        return Step::Stop;
    // Exactly four bytes are required; dwordFromBytes turns them into the colour value.
    s.background = dwordFromBytes(v->bytes);
    return Step::Next;
}

Step readZoomFactor(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // Only the low 8 bits are kept, so a stored 258 gives a zoom of 2.
    return readDword(v, problem, [&](std::uint32_t d) { s.presentationZoom = static_cast<std::uint8_t>(d); });
}

// The control holds a 16-bit position and pins anything beyond it to its ends.
Step readPolifon(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    return readDword(v, problem, [&](std::uint32_t d) {
        // Read as signed and then clamped to the 16-bit range: 40000 becomes 32767 and 0xFFFF0000,
        // that is -65536, becomes -32768.
        const auto stored = static_cast<std::int32_t>(d);
        s.polyphonyPosition = static_cast<std::int16_t>(std::clamp<std::int32_t>(
            stored, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    });
}

// The canvas zoom, a value of our own: anything out of 1..8 is brought inside.
Step readCanvasZoom(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // The conversion to int makes 0xFFFFFFFF -1, which clamps to 1; 0 also becomes 1, and 12
    // becomes 8.
    return readDword(v, problem, [&](std::uint32_t d) { s.canvasZoom = std::clamp(int(d), 1, 8); });
}

// The synthesizer's gain, a value of our own: anything out of 0..100 is brought inside.
Step readSynthGain(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // Compared as unsigned, so 0xFFFFFFFF becomes 100 rather than being taken as a negative gain.
    return readDword(v, problem, [&](std::uint32_t d) { s.synthGain = int(std::min<std::uint32_t>(d, 100)); });
}

// Without the value the first output device is used. Stored as anything but bytes it
// chooses no device, and the loading goes on; a damaged line or bytes of another length
// stop it, as for any value.
Step readMidiDev(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // Only device 0 is switched on; the other seven entries keep whatever values held.
    if (!v) {
        s.outputDevices[0] = 1;
        return Step::Next;
    }
    // A number, text or other kind turns every output device off and loading goes on without a
    // problem.
    if (v->kind != SettingsKind::Binary && v->kind != SettingsKind::Damaged) {
        s.outputDevices.fill(0);
        return Step::Next;
    }
    // Reached for a damaged line or bytes; the devices are cleared before stopping, so a failed
    // read never leaves an earlier choice in place.
    if (!hasBytes(*v, 8, problem)) {
        s.outputDevices.fill(0);
        return Step::Stop;
    }
    std::copy_n(v->bytes.cbegin(), 8, s.outputDevices.begin());
    return Step::Next;
}

// Input devices are only taken from bytes; a value of another kind is passed over.
Step readMidiInDev(const SettingsValue* v, SettingsValues& s, QString& problem)
{
    // A damaged line is checked before the kind, so it stops loading even though other non-byte
    // values are passed over.
    if (v && isDamaged(*v, problem))
        return Step::Stop;
    if (!v || v->kind != SettingsKind::Binary)
        return Step::Next;
    // Bytes still go through the length check, so anything but 8 bytes stops loading.
    return readBytes<8, &SettingsValues::inputDevices>(v, s, problem);
}

template <bool SettingsValues::*Field>
void writeBool(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    // Writes true as 1 and false as 0, the form readBool reads back.
    store.setDword(name, s.*Field ? 1 : 0);
}

template <std::int32_t SettingsValues::*Field>
void writeInt(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setDword(name, static_cast<std::uint32_t>(s.*Field));
}

template <std::size_t N, std::array<std::uint8_t, N> SettingsValues::*Field>
void writeBytes(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    const auto& bytes = s.*Field;
    // The array is written as exactly N raw bytes, the length readBytes requires on the next load.
    store.setBinary(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N)));
}

template <QString SettingsValues::*Field>
void writeString(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setString(name, s.*Field);
}

// Eight names in one text, a tab between each (no device name has one).
template <std::array<QString, 8> SettingsValues::*Field>
void writeNames(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    // Empty names still take their place, so the text always has seven tabs and readNames gets the
    // same eight entries back.
    store.setString(name, QStringList((s.*Field).begin(), (s.*Field).end()).join(u'\t'));
}

template <std::size_t I>
void writeFile(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setString(name, s.recentFiles[I]);
}

void writeBackground(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setBinary(name, bytesOfDword(s.background));
}

void writeSavep(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    store.setDword(name, s.saveOnExit ? 1 : 0);
}

void writeZoomFactor(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    // The byte is widened to a 32-bit number, so readZoomFactor gets the same value back.
    store.setDword(name, s.presentationZoom);
}

void writePolifon(const SettingsValues& s, SettingsStore& store, const QString& name)
{
    // Sign-extended before the cast, so -5 is stored as 0xFFFFFFFB and readPolifon reads it back
    // as -5.
    store.setDword(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(s.polyphonyPosition)));
}

// Every value of the store, once, in the order it is read; each row also says where it
// is written ("Savep" first, the device choices after the anti-colour channel).
constexpr ValueRow kValues[] = {
    {u"Savep", readSavep, writeSavep, 0},
    {u"Background", readBackground, writeBackground, 1},
    {u"PresentationMode", readBool<&SettingsValues::presentationMode>, writeBool<&SettingsValues::presentationMode>, 2},
    {u"PresentationScroll", readBool<&SettingsValues::presentationScroll>,
     writeBool<&SettingsValues::presentationScroll>, 3},
    {u"ZoomFactor", readZoomFactor, writeZoomFactor, 4},
    {u"Rainbowmode", readInt<&SettingsValues::rainbowMode>, writeInt<&SettingsValues::rainbowMode>, 5},
    {u"poslive", readInt<&SettingsValues::positionLabelLifetime>, writeInt<&SettingsValues::positionLabelLifetime>, 6},
    {u"sendinst", readBool<&SettingsValues::programInstruments>, writeBool<&SettingsValues::programInstruments>, 7},
    {u"vline", readBool<&SettingsValues::centreLine>, writeBool<&SettingsValues::centreLine>, 8},
    {u"Overpaste", readBool<&SettingsValues::pasteOver>, writeBool<&SettingsValues::pasteOver>, 9},
    {u"MidiEcho", readBool<&SettingsValues::midiEcho>, writeBool<&SettingsValues::midiEcho>, 10},
    {u"UseMidiinfo", readBool<&SettingsValues::useMidiChannelInfo>, writeBool<&SettingsValues::useMidiChannelInfo>, 11},
    {u"Inteli Stop", readBool<&SettingsValues::autoStop>, writeBool<&SettingsValues::autoStop>, 12},
    {u"fill", readBool<&SettingsValues::fillShapes>, writeBool<&SettingsValues::fillShapes>, 13},
    {u"MidiDev", readMidiDev, writeBytes<8, &SettingsValues::outputDevices>, 33},
    {u"MidiInDev", readMidiInDev, writeBytes<8, &SettingsValues::inputDevices>, 34},
    {u"Movepos", readBytes<13, &SettingsValues::movePosition>, writeBytes<13, &SettingsValues::movePosition>, 14},
    {u"movescreen", readBool<&SettingsValues::ignoreChannels11To16>, writeBool<&SettingsValues::ignoreChannels11To16>,
     15},
    {u"playcolumn", readBool<&SettingsValues::allowSaturationZero>, writeBool<&SettingsValues::allowSaturationZero>,
     16},
    {u"selection", readBool<&SettingsValues::showColumnPosition>, writeBool<&SettingsValues::showColumnPosition>, 17},
    {u"zoom", readBool<&SettingsValues::magnifierGrid>, writeBool<&SettingsValues::magnifierGrid>, 18},
    {u"unused", readBool<&SettingsValues::useBackground>, writeBool<&SettingsValues::useBackground>, 19},
    {u"pndrawing", readBool<&SettingsValues::scrollWhenDrawingOutside>,
     writeBool<&SettingsValues::scrollWhenDrawingOutside>, 20},
    {u"pndrawing on zoom", readBool<&SettingsValues::soundWhileDrawing>, writeBool<&SettingsValues::soundWhileDrawing>,
     21},
    {u"pnselecting", readBool<&SettingsValues::soundWhileDrawingInMagnifier>,
     writeBool<&SettingsValues::soundWhileDrawingInMagnifier>, 22},
    {u"pnusing zoom", readBool<&SettingsValues::soundWhileSelecting>, writeBool<&SettingsValues::soundWhileSelecting>,
     23},
    {u"Showposnum", readBool<&SettingsValues::showNote>, writeBool<&SettingsValues::showNote>, 24},
    {u"channel10drum", readBool<&SettingsValues::channel10Drum>, writeBool<&SettingsValues::channel10Drum>, 25},
    {u"channel16drum", readBool<&SettingsValues::channel16Drum>, writeBool<&SettingsValues::channel16Drum>, 26},
    {u"Continousline", readBool<&SettingsValues::continuousLine>, writeBool<&SettingsValues::continuousLine>, 27},
    {u"Allowsatcero", readBool<&SettingsValues::allowSaturationZero>, writeBool<&SettingsValues::allowSaturationZero>,
     28},
    {u"Borrarp", readBool<&SettingsValues::clearPreviousScreen>, writeBool<&SettingsValues::clearPreviousScreen>, 29},
    {u"wheretopaste", readInt<&SettingsValues::whereToPaste>, writeInt<&SettingsValues::whereToPaste>, 30},
    {u"Polifon", readPolifon, writePolifon, 31},
    {u"Anticolor-ch", readInt<&SettingsValues::antiColourChannel>, writeInt<&SettingsValues::antiColourChannel>, 32},
    {u"mididir", readString<&SettingsValues::midiFolder>, writeString<&SettingsValues::midiFolder>, 35},
    {u"picdir", readString<&SettingsValues::pictureFolder>, writeString<&SettingsValues::pictureFolder>, 36},
    {u"templdir", readTemplateFolder, writeString<&SettingsValues::templateFolder>, 37},
    {u"file1", readFile<0>, writeFile<0>, 38},
    {u"file2", readFile<1>, writeFile<1>, 39},
    {u"file3", readFile<2>, writeFile<2>, 40},
    {u"file4", readFile<3>, writeFile<3>, 41},
    {u"CanvasZoom", readCanvasZoom, writeInt<&SettingsValues::canvasZoom>, 42},
    {u"SynthGain", readSynthGain, writeInt<&SettingsValues::synthGain>, 43},
    {u"WindowLeft", readInt<&SettingsValues::windowLeft>, writeInt<&SettingsValues::windowLeft>, 44},
    {u"WindowTop", readInt<&SettingsValues::windowTop>, writeInt<&SettingsValues::windowTop>, 45},
    {u"WindowWidth", readExtent<&SettingsValues::windowWidth>, writeInt<&SettingsValues::windowWidth>, 46},
    {u"WindowHeight", readExtent<&SettingsValues::windowHeight>, writeInt<&SettingsValues::windowHeight>, 47},
    {u"WindowMaximized", readBool<&SettingsValues::windowMaximized>, writeBool<&SettingsValues::windowMaximized>, 48},
    {u"SoundFont", readString<&SettingsValues::soundFont>, writeString<&SettingsValues::soundFont>, 49},
    {u"MidiDevNames", readNames<&SettingsValues::outputDeviceIds>, writeNames<&SettingsValues::outputDeviceIds>, 50},
    {u"MidiInDevNames", readNames<&SettingsValues::inputDeviceIds>, writeNames<&SettingsValues::inputDeviceIds>, 51},
    {u"Tool", readInt<&SettingsValues::tool>, writeInt<&SettingsValues::tool>, 52},
    {u"ToolsShown", readInt<&SettingsValues::toolsShown>, writeInt<&SettingsValues::toolsShown>, 53},
    {u"ToolsLeft", readInt<&SettingsValues::toolsLeft>, writeInt<&SettingsValues::toolsLeft>, 54},
    {u"ToolsTop", readInt<&SettingsValues::toolsTop>, writeInt<&SettingsValues::toolsTop>, 55},
    {u"BeatGrid", readBool<&SettingsValues::beatGrid>, writeBool<&SettingsValues::beatGrid>, 56},
    {u"BeatsPerBar", readInt<&SettingsValues::beatsPerBar>, writeInt<&SettingsValues::beatsPerBar>, 57},
    {u"TimeZoom", readInt<&SettingsValues::timeZoom>, writeInt<&SettingsValues::timeZoom>, 58},
    {u"SnapToBeat", readInt<&SettingsValues::snapToBeat>, writeInt<&SettingsValues::snapToBeat>, 59},
};

// Each writePosition must fall in range and be used at most once; with as many positions as rows
// this means each is used exactly once, which saveSettingsValues needs because it dereferences
// every slot it fills.
constexpr bool writePositionsAreAPermutation()
{
    std::array<bool, std::size(kValues)> taken{};
    for (const ValueRow& row : kValues) {
        if (row.writePosition < 0 || std::size_t(row.writePosition) >= taken.size() ||
            taken[std::size_t(row.writePosition)])
            return false;
        taken[std::size_t(row.writePosition)] = true;
    }
    return true;
}
static_assert(writePositionsAreAPermutation(), "every value is written exactly once");
// Saving checks saveOnExit after each row, so "Savep" must come first for it to be written whether
// or not the rest are.
static_assert(kValues[0].writePosition == 0, "\"Savep\" is read and written first");

// Corrupt maps to StoreCorrupt and every other failure to StoreUnreadable; no value name is given,
// and the store's reason is passed on.
SettingsLoadResult fromStoreFailure(const SettingsStoreResult& failure)
{
    const auto status = failure.status == SettingsStoreStatus::Corrupt ? SettingsLoadStatus::StoreCorrupt
                                                                       : SettingsLoadStatus::StoreUnreadable;
    return {status, {}, failure.reason};
}

} // namespace

QString settingsFailureTitle() { return QStringLiteral("Oops!"); }

// Fixed Spanish text shown for any load that is not ok(); the details are in the result's reason.
QString settingsFailureText()
{
    return QStringLiteral("Algo inesperado ocurrió. Si éste problema persiste, intente reinstalando el programa.");
}

SettingsLoadResult loadSettingsValues(const SettingsStore& store, SettingsValues& values)
{
    // Rows are read in table order, so a Stop leaves every earlier row applied and every later one
    // untouched.
    for (const ValueRow& row : kValues) {
        const QString name = row.name.toString();
        QString problem;
        // store.find gives null for a missing name, which each rule takes as absent; a Stop
        // returns WrongKind with the name and the rule's problem in the message.
        if (row.read(store.find(name), values, problem) == Step::Stop)
            return {SettingsLoadStatus::WrongKind, name,
                    QStringLiteral("El valor «%1» de las preferencias no se pudo leer: %2.").arg(name, problem)};
    }
    // A default result is Loaded with an empty value name and reason.
    return {};
}

// "Savep" is always written; the others only when it is set, so without it the store
// keeps what an earlier run wrote.
void saveSettingsValues(const SettingsValues& values, SettingsStore& store)
{
    // Puts each row at its write position, for example "MidiDev" at 33, right after "Anticolor-ch"
    // at 32.
    std::array<const ValueRow*, std::size(kValues)> byPosition{};
    for (const ValueRow& row : kValues)
        byPosition[std::size_t(row.writePosition)] = &row;
    for (const ValueRow* row : byPosition) {
        row->write(values, store, row->name.toString());
        // Checked after the write, so row 0, "Savep", is always written; with saveOnExit false
        // nothing else is, and the store keeps its earlier values.
        if (!values.saveOnExit)
            return;
    }
}

SettingsLoadResult loadSettingsFile(const QString& path, SettingsValues& values)
{
    SettingsStore store(path);
    const SettingsStoreResult loaded = store.load();
    // A missing file leaves values untouched and counts as a first run.
    if (loaded.status == SettingsStoreStatus::NotFound)
        return {SettingsLoadStatus::FirstRun, {}, {}};
    // A damaged file is still read, since its undamaged lines are usable; any other failure ends
    // here.
    if (!loaded.ok() && loaded.status != SettingsStoreStatus::Damaged)
        return fromStoreFailure(loaded);
    SettingsLoadResult result = loadSettingsValues(store, values);
    if (loaded.status == SettingsStoreStatus::Damaged) {
        // The damaged lines are told whether or not the loading reached them.
        if (result.ok())
            result = {SettingsLoadStatus::StoreDamaged, {}, {}};
        // The store's reason comes first, followed by a space and the loading's reason if there is
        // one, so both problems reach the message.
        result.reason = loaded.reason + (result.reason.isEmpty() ? QString() : u' ' + result.reason);
    }
    return result;
}

SettingsStoreResult saveSettingsFile(const QString& path, const SettingsValues& values)
{
    // A file that could not be read whole (damaged lines, or not a settings file at all) is
    // moved aside by save(); its good lines not of this table are written back. One with a
    // value of the wrong kind is moved aside too: the values after it were never shown and
    // are about to be replaced, but the user may still want them.
    SettingsStore store(path);
    // Only a file that loaded whole is probed; the others are moved aside by save(). The probe
    // reads into a default SettingsValues so values itself is never touched.
    if (store.load().ok()) {
        SettingsValues probe;
        if (loadSettingsValues(store, probe).status == SettingsLoadStatus::WrongKind)
            store.keepFileAsideOnSave();
    }
    // Writes into the store as loaded, so names not in the table are written back along with ours.
    saveSettingsValues(values, store);
    return store.save();
}

} // namespace lumisona::core
