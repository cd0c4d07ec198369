/*
 * Keeps the per-user settings as registry export text and turns that text into typed values and
 * back. load() reads at most one byte past the size limit and hands the bytes to parse(), which
 * splits them into decoded lines with splitIntoLines() and lets RegTextReader turn each value line
 * into a SettingsValue, then stores them through set(), which keeps m_values and the case-folded
 * m_index in step. save() runs serialize() before touching the disk, moves an unusable file aside
 * when load() or keepFileAsideOnSave() flagged one, and only then writes the new text. The flag
 * m_unusableFileOnDisk is shared by these steps: load() sets it and a successful move clears it.
 */
#include "core/SettingsStore.h"

#include "core/FileWriting.h"

#include <QtEndian>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <system_error>

namespace lumisona::core {

namespace {

// The reader compares this line, trimmed, with the first line of the file case-sensitively, and a
// file that lacks it is Corrupt as a whole.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
// The only key the reader accepts, compared without case. The C++ escapes stand for single
// backslashes in the file. Any other bracketed key line makes the whole file Corrupt.
const QString kKeyLine = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]");

// Registry type numbers that have a kind of their own when they come as "hex(N):".
constexpr std::uint32_t kRegSz = 1;
// Type 3 always becomes Binary. Type 4 becomes Dword only with exactly 4 bytes, and type 1 becomes
// String only when textFromUtf16 accepts its bytes; anything else is kept as Other.
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// Both the index key in set() and the lookup in find() go through this, so "Volume" and "VOLUME"
// reach the same entry.
QString foldedName(const QString& name) { return name.toCaseFolded(); }

// The tab is allowed, and DEL (0x7f) counts as a control character. Because splitIntoLines removes
// only one trailing carriage return, a carriage return anywhere else in a line counts as damage.
bool isControl(QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f; }

bool hasControl(QStringView text)
{
    for (QChar c : text)
        if (isControl(c))
            return true;
    return false;
}

// Returns -1 for anything but 0-9, a-f or A-F, so the callers can reject a token with a single
// test.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Plain hex digits only, with no sign, prefix or spaces. Callers pass at most 8 digits, so the
// shifted value fits in 32 bits. For example "ff" gives 255, while "" or "0g" gives nullopt.
std::optional<std::uint32_t> parseHexNumber(QStringView digits, qsizetype maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

// Text that can stand between quotes on one line and come back unchanged.
bool fitsInQuotes(const QString& text) { return text.isValidUtf16() && !hasControl(text); }

// Little-endian UTF-16 followed by a terminating zero unit, so "A" becomes 41,00,00,00. A text of
// kMaxStringChars units gives 65534 + 2 = 65536 bytes, exactly kMaxBinaryBytes, so readHexList
// still takes it back.
QByteArray utf16Bytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

// A text value kept as "hex(1):" holds UTF-16 with at most a terminating zero; anything
// else under that type is kept as it is.
std::optional<QString> textFromUtf16(const QByteArray& bytes)
{
    // An odd count of bytes cannot be UTF-16. The caller then keeps the value as Other with type
    // 1.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text;
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        const char16_t unit = static_cast<char16_t>(hi << 8 | lo);
        // A zero unit is accepted only as the last one. Bytes 41,00,00,00 give "A"; bytes
        // 41,00,00,00,42,00 give nullopt, since text after the terminator would be lost. Bytes
        // with no zero at all are taken whole.
        if (unit == 0)
            return i == units - 1 ? std::optional<QString>(text) : std::nullopt;
        text.append(QChar(unit));
    }
    return text;
}

// Only the backslash and the quote are escaped, which are the two escapes readQuoted accepts. For
// example a"b comes out as "a\"b".
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

// Two lower-case digits per byte, separated by commas and all on one line: bytes 0x0a and 0xff
// give "0a,ff". An empty array gives an empty list, which readHexList reads back as no bytes.
QString hexList(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out.append(u',');
        out.append(QString::number(static_cast<unsigned char>(bytes[i]), 16).rightJustified(2, u'0'));
    }
    return out;
}

QString valueLine(const SettingsValue& v)
{
    QString data;
    switch (v.kind) {
    case SettingsKind::Dword:
        // Always 8 digits, because readDword rejects any other count. For example 255 is written
        // as dword:000000ff.
        data = QStringLiteral("dword:") + QString::number(v.dword, 16).rightJustified(8, u'0');
        break;
    case SettingsKind::Binary:
        data = QStringLiteral("hex:") + hexList(v.bytes);
        break;
    case SettingsKind::String:
        // Text that cannot sit between quotes, such as text holding a line break or an unpaired
        // surrogate, is kept as hex(1) UTF-16 instead, which the reader turns back into the same
        // String.
        data = fitsInQuotes(v.text) ? quoted(v.text) : QStringLiteral("hex(1):") + hexList(utf16Bytes(v.text));
        break;
    case SettingsKind::Other:
        // The type number is written in hex, as readTypedHex parses it, so otherType 7 gives
        // "hex(7):".
        data = QStringLiteral("hex(%1):").arg(v.otherType, 0, 16) + hexList(v.bytes);
        break;
    case SettingsKind::Damaged:
        // An empty line, so nothing is written for it. serialize() already skips these values.
        return {};
    }
    return quoted(v.name) + u'=' + data + u'\n';
}

QString checkWritable(const SettingsValue& v)
{
    // The same checks the reader applies: a name that is empty, longer than kMaxNameChars or unfit
    // for quotes could not be read back. Only the first 40 characters go into the message.
    if (v.name.isEmpty() || v.name.size() > SettingsStore::kMaxNameChars || !fitsInQuotes(v.name))
        return QStringLiteral("el nombre de valor «%1» no se puede guardar").arg(v.name.left(40));
    // Text is limited in UTF-16 units and everything else in bytes. A Dword's byte array is
    // normally empty, so it passes.
    const bool tooLong = v.kind == SettingsKind::String ? v.text.size() > SettingsStore::kMaxStringChars
                                                        : v.bytes.size() > SettingsStore::kMaxBinaryBytes;
    if (tooLong)
        return QStringLiteral("el valor «%1» es demasiado largo").arg(v.name);
    return {};
}

// Reads the text of a registry export, line by line. Every failure names the line, so a
// person who edited the file by hand can find what went wrong.
class RegTextReader {
public:
    explicit RegTextReader(QStringList lines) : m_lines(std::move(lines)) {}

    // Empty when the file can be used at all, otherwise what is wrong (Spanish, to go after
    // "está dañado"). Damaged value lines do not stop the reading: each one is listed in
    // damage(), and kept among the values when its name could be read.
    QString read(QList<SettingsValue>& values)
    {
        // Only the trimmed first line is checked for the header, and a file without it is refused
        // whole.
        if (m_lines.isEmpty() || QStringView(m_lines[0]).trimmed() != kHeader)
            return QStringLiteral("falta la primera línea «%1»").arg(kHeader);
        bool inKey = false;
        for (m_line = 1; m_line < m_lines.size(); ++m_line) {
            const QStringView line = QStringView(m_lines[m_line]).trimmed();
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (line.startsWith(u'[')) {
                // A second key line for the same key is accepted and reading simply goes on under
                // it.
                if (line.compare(kKeyLine, Qt::CaseInsensitive) != 0)
                    return lineError(QStringLiteral("la clave no es la de Lumisona"));
                inKey = true;
                continue;
            }
            if (!inKey)
                return lineError(QStringLiteral("hay un valor antes de la clave"));
            // Success still needs every physical line the value used, including continuation lines
            // consumed by readHexList, to have decoded as UTF-8 and to hold no control characters.
            // Otherwise a replacement character or stray byte would enter the value unnoticed.
            SettingsValue value;
            const qsizetype first = m_line;
            m_error.clear();
            if (readValue(line, value)) {
                for (qsizetype l = first; l <= m_line && m_error.isEmpty(); ++l) {
                    if (m_undecodable.contains(l))
                        fail(QStringLiteral("no es texto UTF-8 válido"));
                    else if (hasControl(m_lines[l]))
                        fail(QStringLiteral("tiene caracteres de control"));
                }
            }
            if (!m_error.isEmpty()) {
                m_damage.append(m_error);
                // A line whose name could not be read has nothing to file it under, so it appears
                // only in damage().
                if (value.name.isEmpty() || !m_nameRead)
                    continue;
                // The damaged value keeps its name and carries the message in text, so a later
                // save skips it and a caller can tell which setting was lost.
                value.kind = SettingsKind::Damaged;
                value.text = m_error;
                value.bytes.clear();
            }
            values.append(std::move(value));
        }
        return {};
    }

    // Lines that could not be read in full, as "línea N: what".
    const QStringList& damage() const { return m_damage; }
    // Lines whose bytes are not UTF-8: they are damaged, the others still read.
    void setUndecodableLines(QList<qsizetype> lines) { m_undecodable = std::move(lines); }

private:
    // The stored index starts at 0 and the message counts from 1, so the header is "línea 1".
    QString lineError(const QString& what) const { return QStringLiteral("línea %1: %2").arg(m_line + 1).arg(what); }

    // Returns false so a reader step can report and fail in one statement. m_error holds only the
    // most recent failure.
    bool fail(const QString& what)
    {
        m_error = lineError(what);
        return false;
    }

    bool readValue(QStringView line, SettingsValue& value)
    {
        qsizetype pos = 0;
        // Reset for every value line. read() uses it to decide whether a damaged line is kept as a
        // Damaged value.
        m_nameRead = false;
        if (!readQuoted(line, pos, value.name, SettingsStore::kMaxNameChars)) {
            value.name.clear();
            return false;
        }
        if (value.name.isEmpty())
            return fail(QStringLiteral("el valor no tiene nombre"));
        m_nameRead = true;
        const QStringView rest = line.mid(pos).trimmed();
        if (!rest.startsWith(u'='))
            return fail(QStringLiteral("falta el signo = tras el nombre"));
        // Spaces around the = sign are allowed, as in "name" = dword:00000001.
        return readData(rest.mid(1).trimmed(), value);
    }

    bool readData(QStringView data, SettingsValue& value)
    {
        if (data.startsWith(u'"'))
            return readString(data, value);
        // The type prefixes are matched without case. The order matters: "hex:" is tested before
        // "hex(", and neither can match the other.
        if (data.startsWith(u"dword:", Qt::CaseInsensitive))
            return readDword(data.mid(6), value);
        if (data.startsWith(u"hex:", Qt::CaseInsensitive)) {
            value.kind = SettingsKind::Binary;
            return readHexList(data.mid(4), value.bytes);
        }
        if (data.startsWith(u"hex(", Qt::CaseInsensitive))
            return readTypedHex(data.mid(4), value);
        return fail(QStringLiteral("el tipo del valor no se entiende"));
    }

    bool readString(QStringView data, SettingsValue& value)
    {
        qsizetype pos = 0;
        value.kind = SettingsKind::String;
        if (!readQuoted(data, pos, value.text, SettingsStore::kMaxStringChars))
            return false;
        if (!data.mid(pos).trimmed().isEmpty())
            return fail(QStringLiteral("sobra texto después de las comillas"));
        return true;
    }

    bool readDword(QStringView digits, SettingsValue& value)
    {
        digits = digits.trimmed();
        // Exactly 8 digits are required, so "dword:ff" is damage and not 255.
        const auto number = digits.size() == 8 ? parseHexNumber(digits, 8) : std::nullopt;
        if (!number)
            return fail(QStringLiteral("un dword lleva 8 cifras hexadecimales"));
        value.kind = SettingsKind::Dword;
        value.dword = *number;
        return true;
    }

    bool readTypedHex(QStringView data, SettingsValue& value)
    {
        const qsizetype close = data.indexOf(u')');
        // close > 0 demands at least one digit inside the parentheses. When no ')' is found, type
        // is nullopt, so the check short-circuits before close + 1 is used.
        const auto type = close > 0 ? parseHexNumber(data.left(close), 8) : std::nullopt;
        if (!type || data.mid(close + 1, 1) != u":")
            return fail(QStringLiteral("el tipo hex(...) no se entiende"));
        QByteArray bytes;
        if (!readHexList(data.mid(close + 2), bytes))
            return false;
        setTypedBytes(*type, std::move(bytes), value);
        return true;
    }

    static void setTypedBytes(std::uint32_t type, QByteArray bytes, SettingsValue& value)
    {
        if (type == kRegBinary) {
            value.kind = SettingsKind::Binary;
            value.bytes = std::move(bytes);
            return;
        }
        // A hex(4) value with any byte count other than 4 falls through to Other, and its bytes
        // are written back unchanged.
        if (type == kRegDword && bytes.size() == 4) {
            value.kind = SettingsKind::Dword;
            value.dword = dwordFromBytes(bytes);
            return;
        }
        if (type == kRegSz) {
            if (auto text = textFromUtf16(bytes)) {
                value.kind = SettingsKind::String;
                value.text = std::move(*text);
                return;
            }
        }
        value.kind = SettingsKind::Other;
        value.otherType = type;
        value.bytes = std::move(bytes);
    }

    // A quoted name or text with \\ and \" escaped; pos is left after the closing quote.
    bool readQuoted(QStringView line, qsizetype& pos, QString& out, qsizetype maxChars)
    {
        if (pos >= line.size() || line[pos] != u'"')
            return fail(QStringLiteral("falta la comilla inicial"));
        for (++pos; pos < line.size(); ++pos) {
            QChar c = line[pos];
            if (c == u'"') {
                ++pos;
                return true;
            }
            if (c == u'\\') {
                if (++pos >= line.size() || (line[pos] != u'\\' && line[pos] != u'"'))
                    return fail(QStringLiteral("una barra invertida debe escribirse \\\\"));
                c = line[pos];
            }
            // The limit is checked before each append, so at most maxChars characters are taken:
            // 16383 for a name and 32767 for a text.
            if (out.size() >= maxChars)
                return fail(QStringLiteral("el texto es demasiado largo"));
            out.append(c);
        }
        return fail(QStringLiteral("falta la comilla final"));
    }

    // Byte list "00,ff,..."; a line ending in a backslash goes on in the next line.
    bool readHexList(QStringView first, QByteArray& bytes)
    {
        QString text = first.trimmed().toString();
        // Each continuation advances m_line, so a failure is reported at the line where it
        // happened, and read() resumes after the last line consumed.
        while (text.endsWith(u'\\')) {
            text.chop(1);
            if (++m_line >= m_lines.size())
                return fail(QStringLiteral("el valor sigue después del final del archivo"));
            text.append(QStringView(m_lines[m_line]).trimmed());
        }
        // "hex:" with nothing after it is a valid empty value.
        if (text.trimmed().isEmpty())
            return true;
        for (QStringView token : QStringView(text).split(u',')) {
            const auto byte = parseByte(token.trimmed());
            if (!byte)
                return fail(QStringLiteral("«%1» no es un byte en hexadecimal").arg(token.trimmed().left(8)));
            // Checked before appending, so at most kMaxBinaryBytes bytes are kept, matching what
            // checkWritable lets through.
            if (bytes.size() >= SettingsStore::kMaxBinaryBytes)
                return fail(QStringLiteral("el valor es demasiado largo"));
            bytes.append(static_cast<char>(*byte));
        }
        return true;
    }

    static std::optional<std::uint32_t> parseByte(QStringView token)
    {
        // Exactly two digits, so "f" and "0ff" are both rejected.
        return token.size() == 2 ? parseHexNumber(token, 2) : std::nullopt;
    }

    QStringList m_lines;
    qsizetype m_line = 0;
    QString m_error;
    bool m_nameRead = false;
    QStringList m_damage;
    QList<qsizetype> m_undecodable;
};

// Checks that the bytes are text at all and splits them into lines without their endings.
// A line that is not UTF-8 is listed in undecodable: the reader counts it as damaged (its
// name may still be read), the other lines still count.
QString splitIntoLines(const QByteArray& fileBytes, QStringList& lines, QList<qsizetype>& undecodable)
{
    // load() reads at most kMaxFileBytes + 1 bytes, so an oversized file is caught here even
    // though it was not read in full.
    if (fileBytes.size() > SettingsStore::kMaxFileBytes)
        return QStringLiteral("es demasiado grande");
    // A file with zero bytes is refused whole, which includes text saved as UTF-16.
    if (fileBytes.contains('\0'))
        return QStringLiteral("contiene bytes nulos");
    QByteArrayView bytes(fileBytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QList<QByteArray> rawLines = bytes.toByteArray().split('\n');
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        // A new stateless decoder for each line keeps an error in one line from spilling into the
        // next, and makes the index i match the reader's line numbers.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = decoder.decode(rawLines[i]);
        if (decoder.hasError()) {
            // The first line holds the header, so a file whose first line cannot be decoded is of
            // no use at all.
            if (i == 0)
                return QStringLiteral("no es texto UTF-8 válido");
            undecodable.append(i);
        }
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line);
    }
    return {};
}

// The leading space lets the label follow "preferencias" directly, and an in-memory store with no
// path adds nothing.
QString fileLabel(const QString& path) { return path.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(path); }

} // namespace

SettingsStore::SettingsStore(QString path) : m_path(std::move(path)) {}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Lumisona/settings.reg");
}

QString SettingsStore::corruptCopyPath(const QString& path, int copy)
{
    // Copy 0 is settings.reg.corrupt, copy 1 is settings.reg.corrupt.1, and so on.
    return path + QStringLiteral(".corrupt") + (copy > 0 ? QStringLiteral(".%1").arg(copy) : QString());
}

SettingsStoreResult SettingsStore::load()
{
    clear();
    // Reset before anything else, so a file that does not exist is never moved aside by the next
    // save.
    m_unusableFileOnDisk = false;
    QFile file(m_path);
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return {SettingsStoreStatus::NotFound,
                QStringLiteral("No existe el archivo de preferencias%1.").arg(fileLabel(m_path))};
    // From here on the file exists. Any failure to read or parse it keeps the flag set, so save()
    // moves it aside instead of overwriting it.
    m_unusableFileOnDisk = true;
    if (QFileInfo(m_path).isDir())
        return readFailure(QStringLiteral("es una carpeta"));
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(file.errorString());
    // One byte past the limit is enough to know the file is too big, and never reads
    // without end from something that is not a regular file.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return readFailure(file.errorString());
    SettingsStoreResult result = parse(bytes);
    // Damaged is not ok(), so a file with some unreadable lines is moved aside as well and its
    // lost lines survive in the copy.
    m_unusableFileOnDisk = !result.ok();
    return result;
}

SettingsStoreResult SettingsStore::readFailure(const QString& why) const
{
    return {SettingsStoreStatus::ReadFailed,
            QStringLiteral("No se pudo leer el archivo de preferencias%1: %2.").arg(fileLabel(m_path), why)};
}

SettingsStoreResult SettingsStore::parse(const QByteArray& fileBytes)
{
    // parse() empties the store first, so a Corrupt result leaves it empty.
    clear();
    QStringList lines;
    QList<qsizetype> undecodable;
    QString problem = splitIntoLines(fileBytes, lines, undecodable);
    QList<SettingsValue> values;
    QStringList damage;
    if (problem.isEmpty()) {
        RegTextReader reader(std::move(lines));
        reader.setUndecodableLines(std::move(undecodable));
        problem = reader.read(values);
        damage = reader.damage();
    }
    if (!problem.isEmpty())
        return {SettingsStoreStatus::Corrupt,
                QStringLiteral("El archivo de preferencias%1 está dañado (%2).").arg(fileLabel(m_path), problem)};
    // Values enter the store only after the whole text was read. A name that appears twice keeps
    // its last line's value under its first spelling.
    for (SettingsValue& v : values)
        set(std::move(v));
    if (!damage.isEmpty())
        return {SettingsStoreStatus::Damaged, QStringLiteral("El archivo de preferencias%1 tiene líneas dañadas (%2).")
                                                  .arg(fileLabel(m_path), damage.join(QStringLiteral("; ")))};
    return {};
}

SettingsStoreResult SettingsStore::serialize(QByteArray& fileBytes) const
{
    // A header, a blank line and the key line: the shape the reader expects back.
    QString text = kHeader + QStringLiteral("\n\n") + kKeyLine + u'\n';
    for (const SettingsValue& v : m_values) {
        if (v.kind == SettingsKind::Damaged)
            continue; // its line is in the copy of the damaged file
        const QString problem = checkWritable(v);
        if (!problem.isEmpty())
            return {SettingsStoreStatus::WriteFailed,
                    QStringLiteral("No se pudieron guardar las preferencias: %1.").arg(problem)};
        text += valueLine(v);
    }
    fileBytes = text.toUtf8();
    // This check comes after encoding because the limit is in UTF-8 bytes, which the character
    // count does not give.
    if (fileBytes.size() > kMaxFileBytes)
        return {SettingsStoreStatus::WriteFailed,
                QStringLiteral("No se pudieron guardar las preferencias: ocupan demasiado.")};
    return {};
}

SettingsStoreResult SettingsStore::save()
{
    QByteArray bytes;
    // Serializing first means a value the reader would refuse fails the save before the disk is
    // touched.
    SettingsStoreResult result = serialize(bytes);
    if (!result.ok())
        return result;
    if (m_path.isEmpty())
        return {SettingsStoreStatus::WriteFailed,
                QStringLiteral("No se pudieron guardar las preferencias: no hay archivo donde guardarlas.")};
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return {SettingsStoreStatus::WriteFailed,
                QStringLiteral("No se pudo crear la carpeta de las preferencias «%1».")
                    .arg(QFileInfo(m_path).absolutePath())};
    if (m_unusableFileOnDisk) {
        // The file must be moved before the new one is written, or the write would replace the
        // only copy of the user's old values.
        result = keepUnusableFileAside();
        if (!result.ok())
            return result;
    }
    return writeAtomically(bytes);
}

SettingsStoreResult SettingsStore::keepUnusableFileAside()
{
    // A rename keeps every byte and needs no permission to read the file. An earlier copy
    // is never replaced: it may hold values this one has lost.
    int copy = 0;
    // exists() follows symbolic links, so a link that points nowhere looks absent. The isSymLink()
    // test keeps such a link from being taken as a free name and replaced by the rename. For
    // example, with .corrupt and .corrupt.1 present, copy 2 is used.
    while (QFileInfo::exists(corruptCopyPath(m_path, copy)) || QFileInfo(corruptCopyPath(m_path, copy)).isSymLink())
        ++copy;
    const QString keptAs = corruptCopyPath(m_path, copy);
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing.
    std::filesystem::rename(QFile::encodeName(m_path).toStdString(), QFile::encodeName(keptAs).toStdString(), error);
    if (error)
        return {SettingsStoreStatus::WriteFailed,
                QStringLiteral("No se guardaron las preferencias: el archivo dañado «%1» no se pudo apartar como «%2» "
                               "(%3).")
                    .arg(m_path, keptAs, QString::fromStdString(error.message()))};
    // Cleared only after the rename succeeded, so a later save in the same session writes over the
    // new file instead of moving it aside again.
    m_unusableFileOnDisk = false;
    return {};
}

SettingsStoreResult SettingsStore::writeAtomically(const QByteArray& fileBytes)
{
    QString why;
    // The outcome and its reason come from writeWholeFile. On failure its reason becomes part of
    // the message.
    if (writeWholeFile(m_path, fileBytes, why))
        return {};
    return {SettingsStoreStatus::WriteFailed,
            QStringLiteral("No se pudieron guardar las preferencias en «%1»: %2.").arg(m_path, why)};
}

const SettingsValue* SettingsStore::find(const QString& name) const
{
    const auto it = m_index.constFind(foldedName(name));
    // The pointer points into m_values, so it may not stay valid after a later set() or clear().
    return it == m_index.constEnd() ? nullptr : &m_values[*it];
}

void SettingsStore::setDword(const QString& name, std::uint32_t value)
{
    SettingsValue v;
    v.name = name;
    v.kind = SettingsKind::Dword;
    v.dword = value;
    set(std::move(v));
}

void SettingsStore::setBinary(const QString& name, const QByteArray& bytes)
{
    SettingsValue v;
    v.name = name;
    v.kind = SettingsKind::Binary;
    v.bytes = bytes;
    set(std::move(v));
}

void SettingsStore::setString(const QString& name, const QString& text)
{
    SettingsValue v;
    v.name = name;
    v.kind = SettingsKind::String;
    v.text = text;
    set(std::move(v));
}

void SettingsStore::clear()
{
    m_values.clear();
    m_index.clear();
}

void SettingsStore::set(SettingsValue value)
{
    // Example: with "Volume" stored at position 2, setting "VOLUME" finds position 2 through the
    // folded key and replaces the value there.
    const QString key = foldedName(value.name);
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd()) {
        // The position is taken before the append, so it is the index the new value will have.
        m_index.insert(key, m_values.size());
        m_values.append(std::move(value));
        return;
    }
    // Like the registry: a value written again under another spelling keeps its first one.
    value.name = m_values[*it].name;
    m_values[*it] = std::move(value);
}

std::uint32_t dwordFromBytes(const QByteArray& fourBytes)
{
    // Any size other than 4 gives 0. Bytes 01,00,00,00 give 1.
    return fourBytes.size() == 4 ? qFromLittleEndian<quint32>(fourBytes.constData()) : 0;
}

QByteArray bytesOfDword(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    // Least significant byte first, matching dwordFromBytes, so 1 becomes 01,00,00,00.
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

} // namespace lumisona::core
